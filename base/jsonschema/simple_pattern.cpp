/*
 * Parses a pattern into a flat list of atoms, each a set of ASCII characters with a minimum and
 * maximum repeat, and matches by backtracking over that list. The parsing helpers advance the
 * caller's index and return false for syntax they cannot represent, which makes Parse give up with
 * nullopt. Matching keeps its state in a Run on the stack, so a parsed pattern is not changed by
 * use.
 */
#include "base/jsonschema/simple_pattern.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace base::jsonschema::internal {
namespace {

// Longer texts go to RE2; the buffers below live on the stack.
constexpr size_t kMaxText = 256;
// The memo of failed (atom, position) pairs has a fixed size too.
constexpr size_t kMaxAtoms = 16;
// One bit for each position from 0 to 256, the end of the text included: (256 + 1 + 63) / 64 = 5
// words.
constexpr size_t kWords = (kMaxText + 1 + 63) / 64;

// Both bounds must be ASCII, or the index would leave the set. The int counter can pass 127
// without wrapping as a signed char would.
void AddRange(AsciiSet& set, char lo, char hi) {
  for (int c = static_cast<unsigned char>(lo); c <= static_cast<unsigned char>(hi); ++c) set[c] = true;
}

// A class escape (\d \w \D \W) into `set`; false for anything else.
bool ClassEscape(char e, AsciiSet& set) {
  // Built apart from `set` so that \D and \W invert their own members and not what a class has
  // gathered before them.
  AsciiSet s{};
  switch (e) {
    case 'd':
    case 'D':
      AddRange(s, '0', '9');
      break;
    case 'w':
    case 'W':
      AddRange(s, '0', '9');
      AddRange(s, 'A', 'Z');
      AddRange(s, 'a', 'z');
      s['_'] = true;
      break;
    default:
      return false;
  }
  for (size_t c = 0; c < s.size(); ++c) {
    if (s[c] != (e == 'D' || e == 'W')) set[c] = true;
  }
  return true;
}

// The character an identity or control escape stands for, or -1.
int LiteralEscape(char e) {
  switch (e) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    default:
      break;
  }
  // Punctuation stands for itself, as in "\." or "\/". Other letters and digits are refused, so
  // "\b", "\s" and "\1" make the parse fail.
  if (static_cast<unsigned char>(e) < 128 && !std::isalnum(static_cast<unsigned char>(e))) return e;
  return -1;
}

}  // namespace

bool ParseAsciiEscape(char e, AsciiSet& set) {
  if (ClassEscape(e, set)) return true;
  int lit = LiteralEscape(e);
  if (lit < 0) return false;
  set[lit] = true;
  return true;
}

// `set` must be empty on entry, because '^' flips the whole of it at the end. After a false
// return, `i` and `set` may be left half advanced.
bool ParseAsciiClass(std::string_view p, size_t& i, AsciiSet& set) {
  bool negate = i < p.size() && p[i] == '^';
  if (negate) ++i;
  bool first = true;
  while (i < p.size()) {
    char d = p[i];
    if (static_cast<unsigned char>(d) >= 128 || d == '[') return false;
    if (d == ']' && !first) {
      ++i;
      if (negate) {
        for (bool& b : set) b = !b;
      }
      return true;
    }
    if (d == ']') return false;  // "[]" and "[^]" mean other things in ECMA-262
    first = false;
    int lo;
    if (d == '\\') {
      if (i + 1 >= p.size()) return false;
      if (ClassEscape(p[i + 1], set)) {
        i += 2;
        continue;
      }
      lo = LiteralEscape(p[i + 1]);
      if (lo < 0) return false;
      i += 2;
    } else {
      lo = d;
      ++i;
    }
    // A '-' just before ']' is a literal: in "[a-z0-9-]" the last one fails this test and is added
    // alone. A reversed range such as "z-a" is refused.
    if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
      char hi = p[i + 1];
      if (hi == '\\' || static_cast<unsigned char>(hi) >= 128 || hi < lo) return false;
      AddRange(set, static_cast<char>(lo), hi);
      i += 2;
    } else {
      set[lo] = true;
    }
  }
  return false;
}

AsciiSet AnyButLineEnds() {
  AsciiSet set;
  set.fill(true);
  set['\n'] = false;
  set['\r'] = false;
  return set;
}

// The caller passes min and max as 1; '+' relies on that, since it raises max alone.
bool ParseQuantifier(std::string_view p, size_t& i, size_t& min, size_t& max) {
  if (i >= p.size()) return true;
  char q = p[i];
  if (q == '?') {
    min = 0;
    ++i;
  } else if (q == '*') {
    min = 0;
    max = kUnboundedRepeat;
    ++i;
  } else if (q == '+') {
    max = kUnboundedRepeat;
    ++i;
  } else if (q == '{') {
    size_t j = i + 1;
    auto number = [&](size_t* n) {
      size_t start = j;
      *n = 0;
      // Six digits at most, so the value cannot overflow; a seventh is left unread and fails the
      // '}' test below.
      while (j < p.size() && std::isdigit(static_cast<unsigned char>(p[j])) && j - start < 6) {
        *n = *n * 10 + static_cast<size_t>(p[j] - '0');
        ++j;
      }
      return j > start;
    };
    size_t lo = 0, hi = 0;
    if (!number(&lo)) return false;
    hi = lo;
    if (j < p.size() && p[j] == ',') {
      ++j;
      if (!number(&hi)) hi = kUnboundedRepeat;
    }
    if (j >= p.size() || p[j] != '}' || hi < lo) return false;
    min = lo;
    max = hi;
    i = j + 1;
  }
  // A lazy mark changes which match is found first, not whether there is one, so it can be
  // dropped.
  if (i < p.size() && p[i] == '?' && (q == '?' || q == '*' || q == '+' || q == '{')) ++i;  // lazy
  return true;
}

std::optional<SimplePattern> SimplePattern::Parse(std::string_view p) {
  SimplePattern out;
  size_t i = 0;
  if (i < p.size() && p[i] == '^') {
    out.anchored_start_ = true;
    ++i;
  }
  while (i < p.size()) {
    char c = p[i];
    if (static_cast<unsigned char>(c) >= 128) return std::nullopt;
    if (c == '$' && i + 1 == p.size()) {
      out.anchored_end_ = true;
      ++i;
      break;
    }
    Atom atom;
    if (c == '\\') {
      if (i + 1 >= p.size() || !ParseAsciiEscape(p[i + 1], atom.chars)) return std::nullopt;
      i += 2;
    } else if (c == '[') {
      ++i;
      if (!ParseAsciiClass(p, i, atom.chars)) return std::nullopt;
    } else if (c == '.') {
      atom.chars = AnyButLineEnds();
      ++i;
    } else if (c == '(' || c == ')' || c == '|' || c == '?' || c == '*' || c == '+' || c == '{' || c == '}' ||
               c == ']' || c == '$' || c == '^') {
      return std::nullopt;
    } else {
      atom.chars[static_cast<unsigned char>(c)] = true;
      ++i;
    }
    if (!ParseQuantifier(p, i, atom.min, atom.max)) return std::nullopt;
    out.atoms_.push_back(atom);
  }
  // The memo has a fixed kMaxAtoms rows, and MatchFrom indexes them by atom without a check.
  if (out.atoms_.size() > kMaxAtoms) return std::nullopt;
  return out;
}

struct SimplePattern::Run {
  std::string_view text;
  uint64_t failed[kMaxAtoms][kWords];
};

// Greedy with backtracking; remembering the (atom, position) pairs that
// failed bounds the work by atoms times positions.
bool SimplePattern::MatchFrom(Run& run, size_t atom, size_t pos) const {
  if (atom == atoms_.size()) return !anchored_end_ || pos == run.text.size();
  // Position 70, for example, is bit 6 of word 1.
  uint64_t& word = run.failed[atom][pos / 64];
  const uint64_t bit = uint64_t{1} << (pos % 64);
  if ((word & bit) != 0) return false;
  const Atom& a = atoms_[atom];
  size_t longest = 0;
  while (longest < a.max && pos + longest < run.text.size() &&
         a.chars[static_cast<unsigned char>(run.text[pos + longest])]) {
    ++longest;
  }
  // Tries the longest repeat first, then gives back one character at a time: with min 0 and
  // longest 2, k is 2, 1, 0. If longest is below min the body does not run and the pair fails.
  for (size_t k = longest + 1; k-- > a.min;) {
    if (MatchFrom(run, atom + 1, pos + k)) return true;
  }
  word |= bit;
  return false;
}

std::optional<bool> SimplePattern::Matches(std::string_view text) const {
  const size_t n = text.size();
  if (n > kMaxText) return std::nullopt;
  // This also keeps each character within the 128 entries that MatchFrom indexes.
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 128) return std::nullopt;
  }
  Run run;
  run.text = text;
  // Clears just the words that positions 0 to n can touch: one for a text of 11 characters, five
  // for 256.
  const size_t words = n / 64 + 1;
  for (size_t i = 0; i < atoms_.size(); ++i) std::fill(run.failed[i], run.failed[i] + words, 0);
  if (anchored_start_) return MatchFrom(run, 0, 0);
  // The start at n lets a pattern that accepts the empty string match at the end or in an empty
  // text. The memo is kept between starts, since a failed pair does not depend on where the
  // attempt began.
  for (size_t start = 0; start <= n; ++start) {
    if (MatchFrom(run, 0, start)) return true;
  }
  return false;
}

}  // namespace base::jsonschema::internal
