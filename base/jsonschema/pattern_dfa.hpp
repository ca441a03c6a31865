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
    const uint32_t* next = next_.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    const uint32_t start = start_;
    uint32_t at = start;
    // The rows that settle the answer lead to themselves, so steps need no
    // test in between; a look every four steps ends long texts early.
    for (; n >= 4; n -= 4, p += 4) {
      at = next[at + class_of_[p[0]]];
      at = next[at + class_of_[p[1]]];
      at = next[at + class_of_[p[2]]];
      at = next[at + class_of_[p[3]]];
      if (at < start) break;
    }
    if (at >= start) {
      switch (n & 3) {
        case 3:
          at = next[at + class_of_[*p++]];
          [[fallthrough]];
        case 2:
          at = next[at + class_of_[*p++]];
          [[fallthrough]];
        case 1:
          at = next[at + class_of_[*p]];
          break;
        default:
          break;
      }
    }
    if (at == not_ascii_) return std::nullopt;
    return next[at + end_column_] != 0;
  }

 private:
  // The first rows of the table: the text matches whatever follows; it
  // cannot match whatever follows; it holds a byte of 128 or above. Each
  // leads to itself. The states of the automaton follow, the start first.
  static constexpr uint32_t kMatchedRow = 0;
  static constexpr uint32_t kDeadRow = 1;
  static constexpr uint32_t kNotAsciiRow = 2;
  static constexpr uint32_t kFirstState = 3;

  // Bytes of 128 and above have the column after the classes.
  std::array<uint8_t, 256> class_of_{};
  uint32_t row_ = 0;  // columns of a row: one per class, one for bytes of 128 and above, and end_column_
  // The column of a row that holds 1 when a text that ends there matches:
  // read in place, where finding the state's number would take a division.
  uint32_t end_column_ = 0;
  uint32_t start_ = 0;          // the offset of the start's row, kFirstState * row_
  uint32_t not_ascii_ = 0;      // the offset of kNotAsciiRow
  std::vector<uint32_t> next_;  // [row offset + class]: the offset of the next row
  bool always_ = false;         // matches before reading anything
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
