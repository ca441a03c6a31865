// A deterministic automaton for the ASCII patterns that schemas use: classes,
// escapes, groups, alternation and quantifiers, anchored or not. It is built
// whole when the schema compiles, so that a match is one table step per
// character with no locking and no per-call set-up; patterns whose automaton
// would be large, and texts that are not ASCII, are left to the other matchers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
  // Inline: most texts are a few bytes, and the call would cost as much.
  std::optional<bool> Matches(std::string_view text) const {
    if (always_) return true;
    int32_t at = 0;
    for (char c : text) {
      at = next_[static_cast<size_t>(at) + class_of_[static_cast<unsigned char>(c)]];
      if (at < 0) {
        if (at == kNotAscii) return std::nullopt;
        return at == kMatched;
      }
    }
    return next_[static_cast<size_t>(at) + end_column_] != 0;
  }

 private:
  // Table entries: the offset of the next state's row, or one of these.
  static constexpr int32_t kMatched = -1;  // the text matches whatever follows
  static constexpr int32_t kDead = -2;     // the text cannot match whatever follows
  static constexpr int32_t kNotAscii = -3;

  // Bytes of 128 and above have the column after the classes, which holds kNotAscii.
  std::array<uint8_t, 256> class_of_{};
  size_t row_ = 0;  // columns of a row: one per class, one for bytes of 128 and above, and end_column_
  // The column of a row that holds 1 when a text that ends there matches:
  // read in place, where finding the state's number would take a division.
  size_t end_column_ = 0;
  std::vector<int32_t> next_;  // [row offset + class]
  bool always_ = false;        // matches before reading anything
};

// The same automaton with its states made as texts reach them, for the
// patterns whose whole table would be large (counted repetitions side by
// side: "(a{0,61}.)*b{0,61}") while the texts met visit few of its states.
// Matching may add states; threads share them, and a match that finds its
// next step known takes no lock.
class LazyPatternDfa {
 public:
  static std::optional<LazyPatternDfa> Build(std::string_view pattern);

  // As PatternDfa::Matches; also nullopt when the text needs a state beyond
  // the most that are made.
  std::optional<bool> Matches(std::string_view text) const;

 private:
  static constexpr int32_t kMatched = -1;
  static constexpr int32_t kDead = -2;
  static constexpr int32_t kNotAscii = -3;
  static constexpr int32_t kUnknown = -4;  // not worked out yet
  static constexpr int32_t kFull = -5;     // no state left to make
  struct Table;

  std::array<uint8_t, 256> class_of_{};
  bool always_ = false;
  std::shared_ptr<Table> table_;
};

}  // namespace base::jsonschema::internal
