// A deterministic automaton for the ASCII patterns that schemas use: classes,
// escapes, groups, alternation and quantifiers, anchored or not. It is built
// whole when the schema compiles, so that a match is one table step per
// character with no locking and no per-call set-up; patterns whose automaton
// would be large, and texts that are not ASCII, are left to the other matchers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace base::jsonschema::internal {

class PatternDfa {
 public:
  // The automaton for `pattern` (ECMA-262 syntax), or nullopt when the pattern
  // uses anything beyond the forms above or the automaton would be too large.
  static std::optional<PatternDfa> Build(std::string_view pattern);

  // Whether the pattern matches somewhere in `text`; nullopt for a text with
  // non-ASCII bytes, which the caller must ask another matcher about.
  std::optional<bool> Matches(std::string_view text) const;

 private:
  // What reaching a state means.
  enum Verdict : uint8_t { kGoOn, kMatchAtEnd, kMatched, kDead };

  std::array<uint8_t, 128> class_of_{};
  size_t classes_ = 0;
  std::vector<uint16_t> next_;  // [state * classes_ + class]
  std::vector<Verdict> verdict_;
};

}  // namespace base::jsonschema::internal
