/*
 * Implements the string functions of the templates and registers them by name. The helpers work on
 * plain strings; the lambdas in AddStringFuncs unpack the arguments, put them in the helper's
 * order and wrap the result as a Value. Widths and offsets count bytes, while case changes,
 * trimming and shuffling go rune by rune. Helpers that multiply their input, such as Repeat and
 * Replace, check the size limit as they go or before they allocate. Errors leave in two ways:
 * substr returns a failed Result, while Repeat throws.
 */
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>

#include "base/tmpl/fmt.hpp"
#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"
#include "templatefuncs/random.hpp"

namespace templatefuncs {

namespace u = base::tmpl::unicode;
using base::Result;
using base::tmpl::AnyParam;
using base::tmpl::FuncMap;
using base::tmpl::IntParam;
using base::tmpl::StringParam;

namespace {

// Builds the error text for bounds that SliceOk refused. The order is high end, length, low end,
// and the first broken bound decides the text. Low 4 and high 2 on 6 bytes pass the early returns
// and end in [4:2].
std::string SliceBounds(int64_t low, int64_t high, size_t len, bool has_low, bool has_high) {
  std::string base = "runtime error: slice bounds out of range ";
  if (has_high && high < 0) return base + "[:" + std::to_string(high) + "]";
  // A negative high end has already returned, so the cast cannot turn one into a huge length.
  if (has_high && static_cast<uint64_t>(high) > len) {
    return base + "[:" + std::to_string(high) + "] with length " + std::to_string(len);
  }
  // An absent high end stands for the whole length: a start of 9 on 6 bytes reads [9:6].
  if (!has_high) high = static_cast<int64_t>(len);
  if (has_low && low < 0) return base + "[" + std::to_string(low) + ":]";
  return base + "[" + std::to_string(low) + ":" + std::to_string(high) + "]";
}

// The order of the tests matters: once low is at least 0 and at most high, high cannot be negative
// when it is cast. Equal bounds pass and give an empty piece, even at the very end of the text.
bool SliceOk(int64_t low, int64_t high, size_t len) {
  return low >= 0 && low <= high && static_cast<uint64_t>(high) <= len;
}

// Decodes the text into runes so that callers can change or move whole characters. The reserve
// counts bytes, an upper limit because a rune takes at least one. An invalid byte becomes the
// replacement rune, so going through here and FromRunes does not keep that byte as it was.
std::vector<char32_t> Runes(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  while (!s.empty()) {
    u::Decoded d = u::DecodeRune(s);
    out.push_back(d.rune);
    s.remove_prefix(d.width);
  }
  return out;
}

std::string FromRunes(const std::vector<char32_t>& runes) {
  std::string out;
  for (char32_t r : runes) u::AppendRune(out, r);
  return out;
}

// Shortens text to at most max_width bytes, three of them for each run of dots. The offset says
// where the visible part should start; at 4 or less the head is shown and only the end is cut.
// Width 5 on "hello world" keeps 5 - 3 = 2 bytes and gives "he...".
std::string Abbreviate(const std::string& str, int64_t offset, int64_t max_width) {
  int64_t len = static_cast<int64_t>(str.size());
  // Below 4 there is no room for one byte of text beside the dots, so the text is returned whole.
  if (str.empty() || max_width < 4) return str.empty() ? "" : str;
  if (len <= max_width) return str;
  if (offset > len) offset = len;
  // Pulls the start back when too little text follows it. With 15 bytes, width 10 and offset 14,
  // one byte is left where 7 fit, so the offset becomes 8 and the last 7 bytes are shown.
  if (len - offset < max_width - 3) offset = len - (max_width - 3);
  if (offset <= 4) return str.substr(0, static_cast<size_t>(max_width - 3)) + "...";
  // Dots on both sides take six bytes, so a seventh is needed for any text.
  if (max_width < 7) return "";
  // Text remains on both sides, so the part from the offset is shortened again with three bytes
  // less. Offset 5 and width 10 on "abcdefghijklmno" pass "fghijklmno" on with width 7, which
  // gives "...fghi...". The inner call has offset 0 and therefore does not recurse further.
  if (offset + max_width - 3 < len)
    return "..." + Abbreviate(str.substr(static_cast<size_t>(offset)), 0, max_width - 3);
  return "..." + str.substr(static_cast<size_t>(len - (max_width - 3)));
}

// Decides whether the rune after `r` starts a word for Title. In ASCII everything but letters,
// digits and the underscore separates, so "o'k" becomes "O'K"; beyond ASCII only white space does.
bool IsTitleSeparator(char32_t r) {
  if (r <= 0x7F) {
    return !((r >= '0' && r <= '9') || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || r == '_');
  }
  if (u::IsLetter(r) || u::IsDigit(r)) return false;
  return u::IsSpace(r);
}

// Raises a rune when the one before it is a separator and leaves the others as they are, so
// capitals inside a word stay. `prev` starts as a space to make the very first rune count as a
// word start.
std::string Title(std::string_view s) {
  std::string out;
  char32_t prev = ' ';
  while (!s.empty()) {
    u::Decoded d = u::DecodeRune(s);
    u::AppendRune(out, IsTitleSeparator(prev) ? u::ToTitle(d.rune) : d.rune);
    prev = d.rune;
    s.remove_prefix(d.width);
  }
  return out;
}

// Lowers the first rune of each word. Unlike in Title, only white space starts a word, so "Wor-Ld"
// becomes "wor-Ld". A first rune without case still uses up the flag: "1A" stays "1A".
std::string Untitle(std::string_view s) {
  std::vector<char32_t> r = Runes(s);
  bool next = true;
  for (auto& c : r) {
    if (u::IsSpace(c)) {
      next = true;
    } else if (next) {
      c = u::ToLower(c);
      next = false;
    }
  }
  return FromRunes(r);
}

// Swaps the case of each cased rune. `whitespace` tells whether the rune before was a space, or
// that none came before; a lower-case letter there takes its title form instead of its upper form,
// which differs for a few letters that are drawn as a pair.
std::string SwapCase(std::string_view s) {
  std::vector<char32_t> r = Runes(s);
  bool whitespace = true;
  for (auto& c : r) {
    if (u::IsUpper(c) || u::IsTitle(c)) {
      c = u::ToLower(c);
      whitespace = false;
    } else if (u::IsLower(c)) {
      c = whitespace ? u::ToTitle(c) : u::ToUpper(c);
      whitespace = false;
    } else {
      whitespace = u::IsSpace(c);
    }
  }
  return FromRunes(r);
}

// Compares runes and not bytes, so a multi-byte character in the cutset matches only as a whole.
// An empty cutset matches nothing, which makes Trim return its input.
bool InCutset(char32_t r, std::string_view cutset) {
  while (!cutset.empty()) {
    u::Decoded d = u::DecodeRune(cutset);
    if (d.rune == r) return true;
    cutset.remove_prefix(d.width);
  }
  return false;
}

// Narrows the view from the front and then from the back, and copies only what is left. When the
// first loop consumes everything, the second does not run and the result is empty.
std::string Trim(std::string_view s, std::string_view cutset) {
  while (!s.empty()) {
    u::Decoded d = u::DecodeRune(s);
    if (!InCutset(d.rune, cutset)) break;
    s.remove_prefix(d.width);
  }
  while (!s.empty()) {
    u::Decoded d = u::DecodeLastRune(s);
    if (!InCutset(d.rune, cutset)) break;
    s.remove_suffix(d.width);
  }
  return std::string(s);
}

// Pieces of `s` between the separators; at most `n` (all when n < 0). An
// empty separator cuts after every character.
std::vector<std::string> Split(std::string_view s, std::string_view sep, int64_t n) {
  std::vector<std::string> out;
  // Zero pieces were asked for, so not even the unsplit text is returned; splitn turns this into
  // an empty map.
  if (n == 0) return out;
  if (sep.empty()) {
    while (!s.empty()) {
      // With n - 1 pieces out, the rest becomes the last piece uncut: n = 2 on "abc" gives "a" and
      // "bc".
      if (n > 0 && static_cast<int64_t>(out.size()) == n - 1) {
        out.emplace_back(s);
        return out;
      }
      size_t w = u::DecodeRune(s).width;
      out.emplace_back(s.substr(0, w));
      s.remove_prefix(w);
    }
    // Empty text gives no pieces here, whereas with a real separator it gives one empty piece.
    return out;
  }
  for (;;) {
    if (n > 0 && static_cast<int64_t>(out.size()) == n - 1) break;
    size_t at = s.find(sep);
    if (at == std::string_view::npos) break;
    out.emplace_back(s.substr(0, at));
    s.remove_prefix(at + sep.size());
    CheckListSize(out.size());
  }
  // The tail is added even when it is empty, so "a," split at "," gives "a" and "".
  out.emplace_back(s);
  return out;
}

// Keys the pieces by position as _0, _1 and so on. The map orders its keys as text, so _10 comes
// before _2.
Value SplitMap(const std::vector<std::string>& parts) {
  std::map<std::string, Value, std::less<>> m;
  for (size_t i = 0; i < parts.size(); ++i) m.emplace("_" + std::to_string(i), Value::String(parts[i]));
  return Value::Map(std::move(m));
}

// Replaces from left to right and does not look again at inserted text. Matches do not overlap:
// "aa" to "x" in "aaa" gives "xa". An empty `old_s` matches before the first rune and after each
// one, so "ab" with "-" becomes "-a-b-".
std::string Replace(std::string_view s, std::string_view old_s, std::string_view new_s) {
  std::string out;
  if (old_s.empty()) {
    // One insertion per byte plus one is the most there can be, as runes never outnumber bytes.
    // For "ab" and "-" that is 2 + 3 * 1 = 5.
    CheckTextSize(s.size() + (s.size() + 1) * new_s.size());
    out += new_s;
    while (!s.empty()) {
      size_t w = u::DecodeRune(s).width;
      out.append(s.substr(0, w));
      out += new_s;
      s.remove_prefix(w);
    }
    return out;
  }
  for (;;) {
    size_t at = s.find(old_s);
    if (at == std::string_view::npos) break;
    out.append(s.substr(0, at));
    out += new_s;
    CheckTextSize(out.size());
    s.remove_prefix(at + old_s.size());
  }
  out.append(s);
  return out;
}

// Throws on a negative count and on a length past INT64_MAX; the message reaches the template as
// the error of the call. The overflow test divides, because the product itself could wrap: for 2
// bytes the largest count is INT64_MAX / 2. The test for an empty `s` comes first and keeps the
// division from dividing by zero.
std::string Repeat(std::string_view s, int64_t count) {
  if (count < 0) throw std::runtime_error("strings: negative Repeat count");
  if (count > 0 && s.size() > 0 &&
      static_cast<uint64_t>(count) > static_cast<uint64_t>(INT64_MAX) / s.size()) {
    throw std::runtime_error("strings: Repeat output length overflow");
  }
  // Comes before the reserve, so that an oversized request allocates nothing.
  CheckTextSize(static_cast<uint64_t>(count) * s.size());
  std::string out;
  out.reserve(static_cast<size_t>(count) * s.size());
  for (int64_t i = 0; i < count; ++i) out.append(s);
  return out;
}

// Puts the padding before the first line and after each newline, so blank lines and the empty end
// after a final newline are padded too. A negative `spaces` throws in Repeat. The size is known
// beforehand: "a\nb" with 2 spaces needs 3 + 2 * 2 = 7 bytes.
std::string Indent(int64_t spaces, std::string_view v) {
  std::string pad = Repeat(" ", spaces);
  size_t lines = static_cast<size_t>(std::count(v.begin(), v.end(), '\n'));
  CheckTextSize(v.size() + (lines + 1) * pad.size());
  return pad + Replace(v, "\n", "\n" + pad);
}

// Breaks text into lines of at most `width` bytes where it can. `offset` marks the first byte not
// yet dealt with, and the loop runs while more than one line remains. A line ends at the last
// space that fits; without one, `long_words` decides between a cut inside the word and an overlong
// line.
std::string WrapCustom(std::string_view str, int64_t width, std::string_view sep, bool long_words) {
  if (str.empty()) return "";
  std::string nl = sep.empty() ? "\n" : std::string(sep);
  if (width < 1) width = 1;
  // A huge width is cut to one more than the text's length, so that `w + offset + 1` cannot
  // overflow. The loop then does not run and the text stays whole.
  size_t w = static_cast<size_t>(std::min<int64_t>(width, static_cast<int64_t>(str.size()) + 1));
  size_t len = str.size();
  size_t offset = 0;
  std::string out;
  while (len - offset > w) {
    // Spaces at the start of a line are dropped, but only while the loop runs; the last line keeps
    // its own.
    if (str[offset] == ' ') {
      ++offset;
      continue;
    }
    // The window is one byte wider than the line, so a word that fills the line exactly is still
    // seen with its space: width 3 on "abc de" looks at "abc " and breaks after "abc".
    size_t end = w + offset + 1;
    size_t space = str.substr(offset, end - offset).rfind(' ');
    if (space != std::string_view::npos) {
      out.append(str.substr(offset, space));
      out += nl;
      offset += space + 1;
    } else if (long_words) {
      out.append(str.substr(offset, w));
      out += nl;
      offset += w;
    } else {
      // The window held no space, so the word runs on past the line's end to the next one. With
      // width 5, "ccccccc d" puts all seven letters on one line.
      size_t e = w + offset;
      size_t idx = str.find(' ', e);
      if (idx == std::string_view::npos) {
        out.append(str.substr(offset));
        // Ends the loop and leaves nothing for the final append to repeat.
        offset = len;
      } else {
        out.append(str.substr(offset, idx - offset));
        out += nl;
        offset = idx + 1;
      }
    }
    CheckTextSize(out.size());
  }
  out.append(str.substr(offset));
  return out;
}

// Words of the case conversions.
enum class WordType { kInvalid, kNumber, kUpper, kAlphabet, kConnector, kPunct, kOther };

// Letters that have a case; uncased scripts form words of their own.
bool IsCasedLetter(char32_t r) { return u::IsUpper(r) || u::IsLower(r); }
// Shared by the word splitter and CamelCase, so a character added here becomes a word break for
// snakecase, kebabcase and camelcase alike.
bool IsConnector(char32_t r) { return r == '-' || r == '_' || u::IsSpace(r); }
bool IsNumber(char32_t r) { return u::IsNumber(r); }

// The next valid rune of `s` and the bytes consumed, skipping invalid bytes.
std::pair<char32_t, size_t> NextValidRune(std::string_view s, char32_t prev) {
  size_t size = 0;
  while (!s.empty()) {
    u::Decoded d = u::DecodeRune(s);
    size += d.width;
    if (d.rune != u::kReplacement) return {d.rune, size};
    s.remove_prefix(d.width);
  }
  // Nothing valid is left. Giving `prev` back makes the caller's test pass as it did for the rune
  // before, so trailing invalid bytes join the current word.
  return {prev, size};
}

// One step of the word scan. Both views point into the text given to NextWord, which must outlive
// them. A default Word is kInvalid with empty views and marks the end of the text.
struct Word {
  WordType type = WordType::kInvalid;
  std::string_view word, remaining;
};

// Takes one word off the front; `word` and `remaining` together make up `str`, so no byte is lost.
// The first valid rune picks the type, and `offset` counts the word's bytes in step with
// `remaining`. A capital may start a run of capitals or a single capitalized word: "XMLParser"
// gives "XML" and then "Parser".
Word NextWord(std::string_view str) {
  Word w;
  if (str.empty()) return w;
  std::string_view remaining = str;
  auto [r, size] = NextValidRune(remaining, u::kReplacement);
  size_t offset = size;
  // The replacement rune comes back only when no valid rune is left, so the whole rest forms one
  // invalid word.
  if (r == u::kReplacement) {
    w.type = WordType::kInvalid;
    w.word = str.substr(0, offset);
    w.remaining = str.substr(offset);
    return w;
  }
  // Steps over the first rune before testing, because that rune has already picked the type and is
  // counted in `offset`.
  auto take_while = [&](auto pred) {
    remaining = remaining.substr(size);
    while (!remaining.empty()) {
      auto [r2, s2] = NextValidRune(remaining, r);
      if (!pred(r2)) break;
      offset += s2;
      remaining = remaining.substr(s2);
    }
  };
  // Tested before punctuation, since the hyphen and the underscore are punctuation as well.
  if (IsConnector(r)) {
    w.type = WordType::kConnector;
    take_while(IsConnector);
  } else if (u::IsPunct(r)) {
    w.type = WordType::kPunct;
    take_while([](char32_t c) { return u::IsPunct(c); });
  } else if (u::IsUpper(r)) {
    w.type = WordType::kUpper;
    remaining = remaining.substr(size);
    if (!remaining.empty()) {
      auto [r2, s2] = NextValidRune(remaining, r);
      if (u::IsUpper(r2)) {
        // Remembers the width of the newest capital, so that it can be handed back if it turns out
        // to start the next word.
        size_t prev_size = s2;
        offset += s2;
        remaining = remaining.substr(s2);
        char32_t last = r2;
        while (!remaining.empty()) {
          auto [r3, s3] = NextValidRune(remaining, last);
          last = r3;
          if (!u::IsUpper(r3)) break;
          prev_size = s3;
          offset += s3;
          remaining = remaining.substr(s3);
        }
        // "HTTPStatus" is HTTP and Status: the last capital starts the next word.
        if (!remaining.empty() && IsCasedLetter(last)) {
          // `last` is the rune that stopped the run. A digit there, as in "XML20", has no case, so
          // the run keeps all its capitals.
          offset -= prev_size;
          remaining = str.substr(offset);
        }
      } else if (IsCasedLetter(r2)) {
        offset += s2;
        remaining = remaining.substr(s2);
        while (!remaining.empty()) {
          auto [r3, s3] = NextValidRune(remaining, r2);
          if (!IsCasedLetter(r3) || u::IsUpper(r3)) break;
          offset += s3;
          remaining = remaining.substr(s3);
        }
      }
    }
  } else if (IsCasedLetter(r)) {
    w.type = WordType::kAlphabet;
    take_while([](char32_t c) { return IsCasedLetter(c) && !u::IsUpper(c); });
  } else if (IsNumber(r)) {
    w.type = WordType::kNumber;
    take_while(IsNumber);
  } else {
    w.type = WordType::kOther;
    remaining = remaining.substr(size);
    while (!remaining.empty()) {
      auto [r2, s2] = NextValidRune(remaining, r);
      // Runes without a class of their own, such as those of uncased scripts, stay together until
      // one of another kind follows.
      if (s2 == 0 || IsConnector(r2) || IsCasedLetter(r2) || IsNumber(r2) || u::IsPunct(r2)) break;
      offset += s2;
      remaining = remaining.substr(s2);
    }
  }
  w.word = str.substr(0, offset);
  w.remaining = remaining;
  return w;
}

// Words of other types hold neither capitals nor connectors and are copied byte for byte. A kUpper
// word may hold lower-case letters too, as in "First", so these pass through the last branch.
void ToLowerWord(std::string& buf, WordType wt, std::string_view s, char connector) {
  if (wt != WordType::kUpper && wt != WordType::kConnector) {
    buf.append(s);
    return;
  }
  while (!s.empty()) {
    u::Decoded d = u::DecodeRune(s);
    s.remove_prefix(d.width);
    if (IsConnector(d.rune)) {
      buf += connector;
    } else if (u::IsUpper(d.rune)) {
      u::AppendRune(buf, u::ToLower(d.rune));
    } else {
      u::AppendRune(buf, d.rune);
    }
  }
}

// Writes the words in lower case and decides between two of them whether `connector` is needed.
// Each round writes the current word, unless it is a connector, and reads ahead; numbers need more
// than one word of lookahead. Connectors already in the text are converted one for one and not
// merged, so "a  b" becomes "a__b".
std::string LowerCaseJoin(std::string_view str, char connector) {
  if (str.empty()) return "";
  std::string buf;
  Word w = NextWord(str);
  while (!w.remaining.empty()) {
    if (w.type != WordType::kConnector) ToLowerWord(buf, w.type, w.word, connector);
    WordType prev = w.type;
    std::string_view last = w.word;
    w = NextWord(w.remaining);
    switch (prev) {
      case WordType::kNumber:
        // A number that starts the text or follows a connector or punctuation takes the lower-case
        // letters and digits after it along: "2m3s" stays whole, and "2mX" becomes "2m_x".
        while (w.type == WordType::kAlphabet || w.type == WordType::kNumber) {
          ToLowerWord(buf, w.type, w.word, connector);
          w = NextWord(w.remaining);
        }
        if (w.type != WordType::kInvalid && w.type != WordType::kPunct && w.type != WordType::kConnector) {
          buf += connector;
        }
        break;
      case WordType::kConnector:
        ToLowerWord(buf, prev, last, connector);
        break;
      // Punctuation already separates, so "a.b" gets no connector on either side.
      case WordType::kPunct:
        break;
      default: {
        if (w.type != WordType::kNumber) {
          if (w.type != WordType::kConnector && w.type != WordType::kPunct) buf += connector;
          break;
        }
        // The number ends the text and is left to the final call, without a connector: "Abc12"
        // becomes "abc12".
        if (w.remaining.empty()) break;
        std::string_view number = w.word;
        w = NextWord(w.remaining);
        // A number sticks to the word before it unless lower-case letters follow it.
        if (w.type != WordType::kAlphabet) {
          ToLowerWord(buf, WordType::kNumber, number, connector);
          if (w.type != WordType::kConnector && w.type != WordType::kPunct) buf += connector;
          break;
        }
        // Lower-case letters follow, so the number opens a new word and takes them along.
        // "XML20xOK" becomes "xml_20x_ok"; the second connector is added after the loop, because
        // "OK" follows.
        buf += connector;
        ToLowerWord(buf, WordType::kNumber, number, connector);
        while (w.type == WordType::kAlphabet || w.type == WordType::kNumber) {
          ToLowerWord(buf, w.type, w.word, connector);
          w = NextWord(w.remaining);
        }
        if (w.type != WordType::kInvalid && w.type != WordType::kConnector && w.type != WordType::kPunct) {
          buf += connector;
        }
      }
    }
    CheckTextSize(buf.size());
  }
  // The loop ends with one word unwritten. If an inner loop has already read to the end, that word
  // is empty and adds nothing.
  ToLowerWord(buf, w.type, w.word, connector);
  return buf;
}

// Raises the first letter of each word and lowers the rest. Writing lags one rune behind: `r1` is
// written once `r0` is known, and a connector right before a letter is dropped. Connectors in
// front of the first word are kept, and a run between words loses one, so "_complex__case_"
// becomes "_Complex_Case_".
std::string CamelCase(std::string_view str) {
  if (str.empty()) return "";
  std::string buf;
  char32_t r0 = 0, r1 = 0;
  size_t size = 0;
  while (!str.empty()) {
    u::Decoded d = u::DecodeRune(str);
    r0 = d.rune;
    size = d.width;
    str.remove_prefix(size);
    if (!IsConnector(r0)) {
      r0 = u::ToUpper(r0);
      break;
    }
    u::AppendRune(buf, r0);
  }
  if (str.empty()) {
    if (size != 0) u::AppendRune(buf, r0);
    return buf;
  }
  while (!str.empty()) {
    r1 = r0;
    u::Decoded d = u::DecodeRune(str);
    r0 = d.rune;
    str.remove_prefix(d.width);
    if (IsConnector(r0) && IsConnector(r1)) {
      u::AppendRune(buf, r1);
      continue;
    }
    if (IsConnector(r1)) {
      r0 = u::ToUpper(r0);
    } else {
      r0 = u::ToLower(r0);
      u::AppendRune(buf, r1);
    }
  }
  u::AppendRune(buf, r0);
  return buf;
}

// Draws characters from `lo` up to but not including `hi` and throws away those of an unwanted
// class, so the number of draws varies. Without flags each draw is kept. The range must hold at
// least one wanted character, or the loop would not end, and must stay within ASCII, as each draw
// is stored as one char.
std::string RandomFrom(int64_t count, bool letters, bool digits, char32_t lo, char32_t hi) {
  if (count <= 0) return "";
  CheckTextSize(static_cast<uint64_t>(count));
  std::string out;
  out.reserve(static_cast<size_t>(count));
  while (static_cast<int64_t>(out.size()) < count) {
    char c = static_cast<char>(lo + SecureRandomBelow(hi - lo));
    bool is_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool is_digit = c >= '0' && c <= '9';
    if ((letters && is_letter) || (digits && is_digit) || (!letters && !digits)) out += c;
  }
  return out;
}

std::string Shuffle(std::string_view s) {
  std::vector<char32_t> r = Runes(s);
  PseudoRandomShuffle(r);
  return FromRunes(r);
}

// Copies the source bytes instead of encoding the runes again, so invalid bytes survive unchanged.
// Width 1 tells such a byte from a properly encoded replacement character, which takes three.
std::string DeleteWhiteSpace(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    u::Decoded d = u::DecodeRune(s);
    bool invalid = d.rune == u::kReplacement && d.width == 1;
    if (invalid || !u::IsSpace(d.rune)) out.append(s.substr(0, d.width));
    s.remove_prefix(d.width);
  }
  return out;
}

// Takes the first rune of each word between white space, in its own case. `gap` stays set through
// a run of spaces, so "first second  third" gives "fst".
std::string Initials(std::string_view s) {
  std::string out;
  bool gap = true;
  while (!s.empty()) {
    u::Decoded d = u::DecodeRune(s);
    bool invalid = d.rune == u::kReplacement && d.width == 1;
    if (!invalid && u::IsSpace(d.rune)) {
      gap = true;
    } else if (gap) {
      out.append(s.substr(0, d.width));
      gap = false;
    }
    s.remove_prefix(d.width);
  }
  return out;
}

Value Str(std::string s) { return Value::String(std::move(s)); }

// The arguments that are not null, each written by `f`, joined by spaces.
template <class F>
std::string JoinNonNull(std::span<const Value> args, F f) {
  std::string out;
  // A flag and not a test for empty output, because a first value that prints as nothing still
  // needs its space: "" and "a" give " a".
  bool first = true;
  for (const auto& v : args) {
    // Skipped before the space is added, so a null leaves no double space: "a", 1, null, 2 give "a
    // 1 2".
    if (v.IsNil()) continue;
    if (!first) out += ' ';
    first = false;
    out += f(v);
    CheckTextSize(out.size());
  }
  return out;
}

}  // namespace

// Each Add takes the name, the types of the fixed arguments, the type of the repeated ones or
// nullopt, and the body. The bodies index the arguments without checking, so the indices must
// match the list beside them. The text mostly comes last, because a pipeline passes its value as
// the last argument.
void AddStringFuncs(FuncMap& m) {
  auto S = StringParam();
  auto I = IntParam();
  auto A = AnyParam();
  using Args = std::span<const Value>;
  m.Add("hello", {}, std::nullopt, [](Args) -> Result<Value> { return Str("Hello!"); });
  m.Add("abbrev", {I, S}, std::nullopt, [](Args a) -> Result<Value> {
    if (a[0].integer() < 4) return a[1];
    return Str(Abbreviate(a[1].str(), 0, a[0].integer()));
  });
  m.Add("abbrevboth", {I, I, S}, std::nullopt, [](Args a) -> Result<Value> {
    int64_t left = a[0].integer(), right = a[1].integer();
    // A cut on the left may need dots on both sides, so widths below 7 return the text whole
    // instead of the empty string Abbreviate would give.
    if (right < 4 || (left > 0 && right < 7)) return a[2];
    return Str(Abbreviate(a[2].str(), left, right));
  });
  m.Add("trunc", {I, S}, std::nullopt, [](Args a) -> Result<Value> {
    int64_t c = a[0].integer();
    const std::string& s = a[1].str();
    auto len = static_cast<int64_t>(s.size());
    // A negative count keeps the end: -3 on 6 bytes starts at byte 3. The sum cannot overflow, as
    // the two have opposite signs. Asking for as much as there is, or more, falls through to the
    // whole text.
    if (c < 0 && len + c > 0) return Str(s.substr(static_cast<size_t>(len + c)));
    if (c >= 0 && len > c) return Str(s.substr(0, static_cast<size_t>(c)));
    return a[1];
  });
  m.Add("trim", {S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(std::string(u::TrimSpace(a[0].str()))); });
  m.Add("upper", {S}, std::nullopt, [](Args a) -> Result<Value> { return Str(u::ToUpper(a[0].str())); });
  m.Add("lower", {S}, std::nullopt, [](Args a) -> Result<Value> { return Str(u::ToLower(a[0].str())); });
  m.Add("title", {S}, std::nullopt, [](Args a) -> Result<Value> { return Str(Title(a[0].str())); });
  m.Add("untitle", {S}, std::nullopt, [](Args a) -> Result<Value> { return Str(Untitle(a[0].str())); });
  m.Add("swapcase", {S}, std::nullopt, [](Args a) -> Result<Value> { return Str(SwapCase(a[0].str())); });
  m.Add("substr", {I, I, S}, std::nullopt, [](Args a) -> Result<Value> {
    int64_t start = a[0].integer(), end = a[1].integer();
    const std::string& s = a[2].str();
    auto len = static_cast<int64_t>(s.size());
    // A negative start means the beginning, but the end must then lie within the text: -1 and 2 on
    // "abcdef" give "ab".
    if (start < 0) {
      if (!SliceOk(0, end, s.size())) return base::Fail(Fail(SliceBounds(0, end, s.size(), false, true)));
      return Str(s.substr(0, static_cast<size_t>(end)));
    }
    // An end that is negative or past the text means up to its last byte: 2 and -1 on "abcdef"
    // give "cdef". The start is still checked against the length.
    if (end < 0 || end > len) {
      if (!SliceOk(start, len, s.size()))
        return base::Fail(Fail(SliceBounds(start, 0, s.size(), true, false)));
      return Str(s.substr(static_cast<size_t>(start)));
    }
    // Both bounds are non-negative and the end fits, so only a start beyond the end can fail here.
    if (!SliceOk(start, end, s.size()))
      return base::Fail(Fail(SliceBounds(start, end, s.size(), true, true)));
    return Str(s.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  });
  m.Add("repeat", {I, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(Repeat(a[1].str(), a[0].integer())); });
  auto trim_all = [](Args a) -> Result<Value> { return Str(Trim(a[1].str(), a[0].str())); };
  m.Add("trimAll", {S, S}, std::nullopt, trim_all);
  m.Add("trimall", {S, S}, std::nullopt, trim_all);
  // Removes the suffix once, unlike trimAll, which keeps cutting: "abb" without "b" is "ab".
  m.Add("trimSuffix", {S, S}, std::nullopt, [](Args a) -> Result<Value> {
    const std::string& s = a[1].str();
    if (s.ends_with(a[0].str())) return Str(s.substr(0, s.size() - a[0].str().size()));
    return a[1];
  });
  m.Add("trimPrefix", {S, S}, std::nullopt, [](Args a) -> Result<Value> {
    const std::string& s = a[1].str();
    if (s.starts_with(a[0].str())) return Str(s.substr(a[0].str().size()));
    return a[1];
  });
  m.Add("nospace", {S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(DeleteWhiteSpace(a[0].str())); });
  m.Add("initials", {S}, std::nullopt, [](Args a) -> Result<Value> { return Str(Initials(a[0].str())); });
  m.Add("randAlphaNum", {I}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(RandomFrom(a[0].integer(), true, true, ' ', 'z' + 1)); });
  m.Add("randAlpha", {I}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(RandomFrom(a[0].integer(), true, false, ' ', 'z' + 1)); });
  m.Add("randNumeric", {I}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(RandomFrom(a[0].integer(), false, true, ' ', 'z' + 1)); });
  // With both flags off nothing is thrown away, so codes 32 to 126 can all appear.
  m.Add("randAscii", {I}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(RandomFrom(a[0].integer(), false, false, 32, 127)); });
  m.Add("shuffle", {S}, std::nullopt, [](Args a) -> Result<Value> { return Str(Shuffle(a[0].str())); });
  m.Add("snakecase", {S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(LowerCaseJoin(a[0].str(), '_')); });
  m.Add("kebabcase", {S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(LowerCaseJoin(a[0].str(), '-')); });
  m.Add("camelcase", {S}, std::nullopt, [](Args a) -> Result<Value> { return Str(CamelCase(a[0].str())); });
  m.Add("wrap", {I, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(WrapCustom(a[1].str(), a[0].integer(), "\n", false)); });
  // Cuts words longer than the line, where wrap leaves them whole: width 3 and "|" turn "abcdefg
  // hi" into "abc|def|g|hi".
  m.Add("wrapWith", {I, S, S}, std::nullopt, [](Args a) -> Result<Value> {
    return Str(WrapCustom(a[2].str(), a[0].integer(), a[1].str(), true));
  });
  m.Add("contains", {S, S}, std::nullopt, [](Args a) -> Result<Value> {
    return Value::Bool(a[1].str().find(a[0].str()) != std::string::npos);
  });
  m.Add("hasPrefix", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::Bool(a[1].str().starts_with(a[0].str())); });
  m.Add("hasSuffix", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::Bool(a[1].str().ends_with(a[0].str())); });
  m.Add("quote", {}, A, [](Args a) -> Result<Value> {
    return Str(JoinNonNull(a, [](const Value& v) { return base::tmpl::QuoteString(ToText(v)); }));
  });
  m.Add("squote", {}, A, [](Args a) -> Result<Value> {
    return Str(JoinNonNull(a, [](const Value& v) { return "'" + base::tmpl::Printed(v) + "'"; }));
  });
  m.Add("cat", {}, A, [](Args a) -> Result<Value> {
    return Str(JoinNonNull(a, [](const Value& v) { return base::tmpl::Printed(v); }));
  });
  m.Add("indent", {I, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(Indent(a[0].integer(), a[1].str())); });
  m.Add("nindent", {I, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str("\n" + Indent(a[0].integer(), a[1].str())); });
  m.Add("replace", {S, S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Str(Replace(a[2].str(), a[0].str(), a[1].str())); });
  // Only exactly 1 picks the first form; zero and negative counts take the second.
  m.Add("plural", {S, S, I}, std::nullopt,
        [](Args a) -> Result<Value> { return a[2].integer() == 1 ? a[0] : a[1]; });
  m.Add("toString", {A}, std::nullopt, [](Args a) -> Result<Value> { return Str(ToText(a[0])); });
  m.Add("toStrings", {A}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::StringList(ToStrings(a[0])); });
  m.Add("split", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return SplitMap(Split(a[1].str(), a[0].str(), -1)); });
  // The number limits the pieces and not the cuts: 2 on "a,b,c" gives "a" and "b,c".
  m.Add("splitn", {S, I, S}, std::nullopt,
        [](Args a) -> Result<Value> { return SplitMap(Split(a[2].str(), a[0].str(), a[1].integer())); });
  m.Add("splitList", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::StringList(Split(a[1].str(), a[0].str(), -1)); });
}

}  // namespace templatefuncs
