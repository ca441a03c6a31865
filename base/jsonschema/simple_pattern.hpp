// A matcher for the patterns that most schemas use: an optionally anchored
// sequence of single characters, classes and escapes, each with a quantifier
// ("^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$"). It runs in time linear in the text
// times the pattern and needs none of a regex engine's per-call set-up. Anything
// else (groups, alternation, non-ASCII) is left to RE2.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace base::jsonschema::internal {

// Pieces of ECMA-262 pattern syntax over ASCII, shared by the matchers that
// run without RE2. Each returns false for what it does not handle.
using AsciiSet = std::array<bool, 128>;
inline constexpr size_t kUnboundedRepeat = std::numeric_limits<size_t>::max();
// The escape whose letter is `e` (outside a class) into `set`.
bool ParseAsciiEscape(char e, AsciiSet& set);
// A class whose '[' sits just before `i`; `i` moves past its ']'.
bool ParseAsciiClass(std::string_view p, size_t& i, AsciiSet& set);
// An optional quantifier at `i` into `min` and `max` (left as they are when there is none).
bool ParseQuantifier(std::string_view p, size_t& i, size_t& min, size_t& max);
// What '.' matches.
AsciiSet AnyButLineEnds();

class SimplePattern {
 public:
  // The matcher for `pattern` (ECMA-262 syntax), or nullopt when it is not of the simple form.
  static std::optional<SimplePattern> Parse(std::string_view pattern);

  // Whether the pattern matches somewhere in `text`; nullopt when the text is
  // outside what this matcher handles (non-ASCII or long), so that the caller asks RE2.
  std::optional<bool> Matches(std::string_view text) const;

 private:
  struct Atom {
    AsciiSet chars{};
    size_t min = 1;
    size_t max = 1;
  };
  struct Run;
  bool MatchFrom(Run& run, size_t atom, size_t pos) const;
  bool anchored_start_ = false;
  bool anchored_end_ = false;
  std::vector<Atom> atoms_;
};

}  // namespace base::jsonschema::internal
