// Schema patterns are ECMA-262 regular expressions; we run them on RE2, which
// has no backtracking and so no catastrophic inputs. The constructs that RE2
// can express are rewritten into its syntax; the rest (look-around,
// back-references) are refused when the schema is compiled.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/jsonschema/pattern_dfa.hpp"
#include "base/jsonschema/simple_pattern.hpp"

namespace re2 {
class RE2;
}

namespace base::jsonschema::internal {

// `pattern` rewritten from ECMA-262 into RE2 syntax.
std::string TranslatePattern(std::string_view pattern);

// A compiled pattern: RE2, and the matchers without RE2's per-call cost where
// the pattern allows them (the automaton first; where its whole table would
// be too large, the one made as texts need it, then the simple matcher).
class Pattern {
 public:
  Pattern(std::unique_ptr<const re2::RE2> re, std::optional<PatternDfa> dfa,
          std::optional<LazyPatternDfa> lazy, std::optional<SimplePattern> simple);
  ~Pattern();

  // True when the pattern matches somewhere in `text`.
  bool Matches(std::string_view text) const {
    if (dfa_) {
      if (auto m = dfa_->Matches(text)) return *m;
    }
    return MatchesWithoutTable(text);
  }

 private:
  bool MatchesWithoutTable(std::string_view text) const;
  std::unique_ptr<const re2::RE2> re_;
  std::optional<PatternDfa> dfa_;
  std::optional<LazyPatternDfa> lazy_;
  std::optional<SimplePattern> simple_;
};

// Compiles an ECMA-262 pattern for unanchored searching, or explains why RE2 refuses it.
Result<std::shared_ptr<const Pattern>> CompilePattern(std::string_view pattern);

inline bool PatternMatches(const Pattern& p, std::string_view text) { return p.Matches(text); }

}  // namespace base::jsonschema::internal
