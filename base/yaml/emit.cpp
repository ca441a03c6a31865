/*
 * Writes a JSON value as block-style YAML, with mapping keys sorted by KeyLess. Emitter walks the
 * value recursively, and each scalar passes through TextStyle for a preferred style, Analyze for
 * the styles its characters permit, and then one of the writers. The writers share the column, the
 * indentation stack and two flags that say whether the output ends in whitespace and whether the
 * line holds only indentation so far. These flags decide where spaces and line breaks go, so every
 * writer must leave them correct for the next. A failure is stored in failure_ and passed up as
 * false.
 */
#include "base/yaml/emit.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/yaml/float_text.hpp"
#include "base/yaml/node.hpp"
#include "base/yaml/resolve.hpp"

namespace base::yaml {

namespace {

using nlohmann::json;

// Also written as the digit in a literal block's header, so it must stay a single digit.
constexpr int kBestIndent = 2;
// Not a hard limit: a line is folded at the first suitable space after this column, so long words
// run past it.
constexpr int kBestWidth = 80;
// Counted in bytes of the key; longer keys take the explicit "? key" form.
constexpr size_t kMaxSimpleKey = 128;

// Byte tests on UTF-8 text; `i` may point past the end, which tests false.
bool At(std::string_view s, size_t i, char c) { return i < s.size() && s[i] == c; }
unsigned char Byte(std::string_view s, size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}
bool IsSpace(std::string_view s, size_t i) { return At(s, i, ' '); }
bool IsBlank(std::string_view s, size_t i) { return At(s, i, ' ') || At(s, i, '\t'); }
// Recognises CR, LF, U+0085, U+2028 and U+2029, with `i` on the first byte of the character.
bool IsBreak(std::string_view s, size_t i) {
  unsigned char b = Byte(s, i);
  return b == '\r' || b == '\n' || (b == 0xC2 && Byte(s, i + 1) == 0x85) ||
         (b == 0xE2 && Byte(s, i + 1) == 0x80 && (Byte(s, i + 2) == 0xA8 || Byte(s, i + 2) == 0xA9));
}
bool IsBlankOrBreak(std::string_view s, size_t i) {
  return i >= s.size() || IsBlank(s, i) || IsBreak(s, i) || s[i] == 0;
}
bool IsBom(std::string_view s, size_t i) {
  return Byte(s, i) == 0xEF && Byte(s, i + 1) == 0xBB && Byte(s, i + 2) == 0xBF;
}
// Judged from the first bytes of a character. Tab, CR, U+0085, the byte order mark and everything
// that takes four bytes count as unprintable, which later forces double quotes and an escape.
bool IsPrintable(std::string_view s, size_t i) {
  unsigned char b = Byte(s, i), b1 = Byte(s, i + 1), b2 = Byte(s, i + 2);
  return b == 0x0A || (b >= 0x20 && b <= 0x7E) || (b == 0xC2 && b1 >= 0xA0) || (b > 0xC2 && b < 0xED) ||
         (b == 0xED && b1 < 0xA0) || b == 0xEE ||
         (b == 0xEF && !(b1 == 0xBB && b2 == 0xBF) && !(b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)));
}
// Stray continuation bytes count as one, so a loop that advances by this width always makes
// progress.
size_t Width(unsigned char b) {
  if ((b & 0x80) == 0) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

// Decodes one UTF-8 sequence; 0 when invalid (overlong, surrogate, too large, cut short).
size_t ValidSequence(std::string_view s, size_t i, uint32_t* cp) {
  unsigned char b = Byte(s, i);
  size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t v = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < n; ++k) {
    unsigned char c = Byte(s, i + k);
    if ((c & 0xC0) != 0x80) return 0;
    v = (v << 6) | (c & 0x3F);
  }
  // Indexed by sequence length: the smallest code point that needs that many bytes. C0 80 decodes
  // to 0, below 0x80, and is refused as overlong.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

// Text as its JSON form carries it: each byte that is not part of valid UTF-8 becomes U+FFFD.
std::string Sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    size_t n = ValidSequence(s, i, &cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a sequence cut short after two bytes gives two replacement
      // characters.
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// Invalid bytes become U+FFFD one at a time, as in Sanitize, so any input can be compared.
std::vector<uint32_t> Runes(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0xFFFD;
    size_t n = ValidSequence(s, i, &cp);
    if (n == 0) {
      cp = 0xFFFD;
      n = 1;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The key order's classes are Unicode's: letters of any script, and decimal
// digits of any script (whose value in a digit run is their distance from '0').
bool InCategories(uint32_t r, uint32_t mask) {
  return r <= 0x10FFFF && (U_GET_GC_MASK(static_cast<UChar32>(r)) & mask) != 0;
}
bool IsLetterRune(uint32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z');
  return InCategories(r, U_GC_L_MASK);
}
bool IsDigitRune(uint32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return InCategories(r, U_GC_ND_MASK);
}

// Tells which styles can hold a text without changing it; double quotes need no flag because they
// can hold anything. `block` stands for the literal style.
struct Analysis {
  bool multiline = false;
  bool flow_plain = false;
  bool block_plain = false;
  bool single_quoted = false;
  bool block = false;
};

// One pass gathers facts about characters and their neighbours, and the end of the function turns
// them into permissions.
Analysis Analyze(std::string_view v) {
  Analysis a;
  if (v.empty()) {
    // Empty text has nothing that needs quoting, but it is not offered as a literal block.
    a.block_plain = true;
    a.single_quoted = true;
    return a;
  }
  bool block_indicators = false, flow_indicators = false, line_breaks = false, special = false;
  bool leading_space = false, leading_break = false, trailing_space = false, trailing_break = false;
  bool break_space = false, space_break = false, previous_space = false, previous_break = false;
  // These are document markers at the start of a line, so a text that begins with one is never
  // plain.
  if (v.size() >= 3 && (v.starts_with("---") || v.starts_with("..."))) {
    block_indicators = true;
    flow_indicators = true;
  }
  bool preceded_by_whitespace = true;
  for (size_t i = 0; i < v.size();) {
    size_t w = Width(Byte(v, i));
    // The end of the text counts as whitespace, so a final colon, as in "a:", is treated like the
    // one in "a: b".
    bool followed_by_whitespace = i + w >= v.size() || IsBlank(v, i + w);
    char c = v[i];
    // Some characters have a meaning only at the start of a scalar. "- a" would read as a list
    // item, while "-1" may stay plain.
    if (i == 0) {
      switch (c) {
        case '#':
        case ',':
        case '[':
        case ']':
        case '{':
        case '}':
        case '&':
        case '*':
        case '!':
        case '|':
        case '>':
        case '\'':
        case '"':
        case '%':
        case '@':
        case '`':
          flow_indicators = block_indicators = true;
          break;
        case '?':
        case ':':
          flow_indicators = true;
          if (followed_by_whitespace) block_indicators = true;
          break;
        case '-':
          if (followed_by_whitespace) flow_indicators = block_indicators = true;
          break;
        default:
          break;
      }
    } else {
      // Further in, a colon matters in block context only before whitespace and a hash only after
      // it: "a:b" and "a#b" may be plain, "a: b" and "a #b" may not.
      switch (c) {
        case ',':
        case '?':
        case '[':
        case ']':
        case '{':
        case '}':
          flow_indicators = true;
          break;
        case ':':
          flow_indicators = true;
          if (followed_by_whitespace) block_indicators = true;
          break;
        case '#':
          if (preceded_by_whitespace) flow_indicators = block_indicators = true;
          break;
        default:
          break;
      }
    }
    if (!IsPrintable(v, i)) special = true;
    if (IsSpace(v, i)) {
      if (i == 0) leading_space = true;
      if (i + w == v.size()) trailing_space = true;
      // A space right after a break is told apart from one right before it, since they rule out
      // different styles.
      if (previous_break) break_space = true;
      previous_space = true;
      previous_break = false;
    } else if (IsBreak(v, i)) {
      line_breaks = true;
      if (i == 0) leading_break = true;
      if (i + w == v.size()) trailing_break = true;
      if (previous_space) space_break = true;
      previous_space = false;
      previous_break = true;
    } else {
      previous_space = previous_break = false;
    }
    preceded_by_whitespace = IsBlankOrBreak(v, i);
    i += w;
  }
  a.multiline = line_breaks;
  // Everything starts out permitted and each finding below takes styles away, so the order of
  // these tests does not matter.
  a.flow_plain = a.block_plain = a.single_quoted = a.block = true;
  if (leading_space || leading_break || trailing_space || trailing_break)
    a.flow_plain = a.block_plain = false;
  // Quotes keep a trailing space visible, so single quotes remain possible.
  if (trailing_space) a.block = false;
  // Folding would strip a space at the start of a line. "a\n b" can still be a literal block.
  if (break_space) a.flow_plain = a.block_plain = a.single_quoted = false;
  // "a \nb", or any unprintable character, leaves only double quotes.
  if (space_break || special) a.flow_plain = a.block_plain = a.single_quoted = a.block = false;
  if (line_breaks) a.flow_plain = a.block_plain = false;
  if (flow_indicators) a.flow_plain = false;
  if (block_indicators) a.block_plain = false;
  return a;
}

enum class Style { kPlain, kSingle, kDouble, kLiteral };

// Serves for one Run: the output is moved out at the end and the layout state is not reset.
class Emitter {
 public:
  Result<std::string> Run(const json& v) {
    // Each path that returns false has filled failure_ first, so the dereference holds.
    if (!Value(v, false, 0)) return Fail(*failure_);
    // Ends the last line. After a literal block that already closed with a break, the column is 0
    // and no empty line is added.
    WriteIndent();
    return std::move(out_);
  }

 private:
  // Every call is paired with PopIndent. The first block level starts at column 0, but a scalar at
  // the top passes `flow` and gets 2 for its continuation lines. `indentless` keeps the column,
  // which puts a list directly under its key.
  void IncreaseIndent(bool flow, bool indentless) {
    indents_.push_back(indent_);
    if (indent_ < 0) {
      indent_ = flow ? kBestIndent : 0;
    } else if (!indentless) {
      indent_ += kBestIndent;
    }
  }
  void PopIndent() {
    indent_ = indents_.back();
    indents_.pop_back();
  }
  void Put(char c) {
    out_ += c;
    ++column_;
  }
  void PutBreak() {
    out_ += '\n';
    column_ = 0;
  }
  void Write(std::string_view s, size_t& i) {
    // A whole UTF-8 character counts as one column; the minimum stops a truncated one at the end
    // of the text.
    size_t w = std::min(Width(Byte(s, i)), s.size() - i);
    out_.append(s, i, w);
    i += w;
    ++column_;
  }
  void WriteBreak(std::string_view s, size_t& i) {
    if (s[i] == '\n') {
      PutBreak();
      ++i;
      return;
    }
    // Breaks other than LF are copied as they are, then the column restarts.
    Write(s, i);
    column_ = 0;
  }
  void WriteIndent() {
    int indent = std::max(indent_, 0);
    // No break is needed while the line holds only indentation and indicators and has not passed
    // the target column. After a "-" in column 0 the next level pads from column 1 to 2, which
    // gives "- - a" on one line.
    if (!indention_ || column_ > indent || (column_ == indent && !whitespace_)) PutBreak();
    while (column_ < indent) Put(' ');
    whitespace_ = true;
    indention_ = true;
  }
  void WriteIndicator(std::string_view text, bool need_whitespace, bool is_whitespace, bool is_indention) {
    if (need_whitespace && !whitespace_) Put(' ');
    for (size_t i = 0; i < text.size();) Write(text, i);
    whitespace_ = is_whitespace;
    // Once other content is on the line this stays false until a new line begins; "-", "?" and an
    // explicit ":" preserve it.
    indention_ = indention_ && is_indention;
  }

  // Plain and single-quoted text: long lines fold at a single space past the
  // width (never at the ends of quoted text), line breaks are kept, and quotes
  // inside quoted text are doubled.
  void WritePlainOrSingleQuoted(std::string_view v, bool allow_breaks, bool quoted) {
    if (quoted) {
      WriteIndicator("'", true, false, false);
    } else if (!whitespace_) {
      // Separates the text from a preceding "-" or ":".
      Put(' ');
    }
    bool spaces = false, breaks = false;
    for (size_t i = 0; i < v.size();) {
      if (IsSpace(v, i)) {
        bool inner = !quoted || (i != 0 && i != v.size() - 1);
        // The fold replaces the space, and a reader turns the break back into one space. Next to
        // another space this would lose characters, so only a space standing alone is used.
        if (allow_breaks && !spaces && column_ > kBestWidth && inner && !IsSpace(v, i + 1)) {
          WriteIndent();
          ++i;
        } else {
          Write(v, i);
        }
        spaces = true;
      } else if (IsBreak(v, i)) {
        if (!breaks && v[i] == '\n') PutBreak();
        WriteBreak(v, i);
        indention_ = true;
        breaks = true;
      } else {
        if (breaks) WriteIndent();
        if (quoted && v[i] == '\'') Put('\'');
        Write(v, i);
        indention_ = false;
        spaces = breaks = false;
      }
    }
    if (quoted) WriteIndicator("'", false, false, false);
    // Clearing both flags makes the next WriteIndent start a new line and the next indicator add a
    // space if it wants one.
    whitespace_ = false;
    indention_ = false;
  }

  void WriteDoubleQuoted(std::string_view v, bool allow_breaks) {
    WriteIndicator("\"", true, false, false);
    bool spaces = false;
    for (size_t i = 0; i < v.size();) {
      // Line breaks are escaped too, so a break in the output is always a fold and never part of
      // the text.
      if (!IsPrintable(v, i) || IsBom(v, i) || IsBreak(v, i) || v[i] == '"' || v[i] == '\\') {
        uint32_t cp = 0;
        size_t n = ValidSequence(v, i, &cp);
        if (n == 0) {
          cp = Byte(v, i);
          n = 1;
        }
        i += n;
        Put('\\');
        switch (cp) {
          case 0x00:
            Put('0');
            break;
          case 0x07:
            Put('a');
            break;
          case 0x08:
            Put('b');
            break;
          case 0x09:
            Put('t');
            break;
          case 0x0A:
            Put('n');
            break;
          case 0x0B:
            Put('v');
            break;
          case 0x0C:
            Put('f');
            break;
          case 0x0D:
            Put('r');
            break;
          case 0x1B:
            Put('e');
            break;
          case 0x22:
            Put('"');
            break;
          case 0x5C:
            Put('\\');
            break;
          case 0x85:
            Put('N');
            break;
          case 0xA0:
            Put('_');
            break;
          case 0x2028:
            Put('L');
            break;
          case 0x2029:
            Put('P');
            break;
          default: {
            int digits = cp <= 0xFF ? 2 : cp <= 0xFFFF ? 4 : 8;
            Put(cp <= 0xFF ? 'x' : cp <= 0xFFFF ? 'u' : 'U');
            // Starts at the highest hex digit; for two digits the shifts are 4 and 0.
            for (int k = (digits - 1) * 4; k >= 0; k -= 4) {
              int d = (cp >> k) & 0x0F;
              Put(static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
            }
          }
        }
        spaces = false;
      } else if (IsSpace(v, i)) {
        if (allow_breaks && !spaces && column_ > kBestWidth && i != 0 && i != v.size() - 1) {
          WriteIndent();
          // A reader drops spaces at the start of a continued line. With two spaces, the first
          // becomes the fold and the backslash protects the second.
          if (IsSpace(v, i + 1)) Put('\\');
          ++i;
        } else {
          Write(v, i);
        }
        spaces = true;
      } else {
        Write(v, i);
        spaces = false;
      }
    }
    WriteIndicator("\"", false, false, false);
    whitespace_ = false;
    indention_ = false;
  }

  void WriteLiteral(std::string_view v) {
    WriteIndicator("|", true, false, false);
    // A reader takes the indentation from the first line with text; leading spaces or breaks would
    // mislead it, so the width is stated.
    if (IsSpace(v, 0) || IsBreak(v, 0))
      WriteIndicator(std::string(1, static_cast<char>('0' + kBestIndent)), false, false, false);
    // Chosen by the end of the text: "a" gives "-" (no final break), "a\n" needs no mark, and
    // "a\n\n" gives "+" to keep the extra break. A lone "\n" also gives "+".
    const char* chomp = nullptr;
    if (v.empty()) {
      chomp = "-";
    } else {
      // Steps back to the first byte of the last character, since IsBreak cannot recognise U+2028
      // from its final byte.
      size_t i = v.size() - 1;
      while (i > 0 && (Byte(v, i) & 0xC0) == 0x80) --i;
      if (!IsBreak(v, i)) {
        chomp = "-";
      } else if (i == 0) {
        chomp = "+";
      } else {
        --i;
        while (i > 0 && (Byte(v, i) & 0xC0) == 0x80) --i;
        if (IsBreak(v, i)) chomp = "+";
      }
    }
    if (chomp) WriteIndicator(chomp, false, false, false);
    PutBreak();
    indention_ = true;
    whitespace_ = true;
    bool breaks = true;
    for (size_t i = 0; i < v.size();) {
      if (IsBreak(v, i)) {
        WriteBreak(v, i);
        indention_ = true;
        breaks = true;
      } else {
        // Indentation is written only before text, so empty lines carry no trailing spaces.
        if (breaks) WriteIndent();
        Write(v, i);
        indention_ = false;
        breaks = false;
      }
    }
  }

  // Treats the requested style as a wish and falls back from plain to single to double quotes, or
  // from literal to double, until Analyze permits it. The tests must stay in this order, because a
  // style set by one is checked by the next.
  void Scalar(std::string_view text, Style style, bool simple_key) {
    Analysis a = Analyze(text);
    if (simple_key && a.multiline) style = Style::kDouble;
    if (style == Style::kPlain) {
      if ((flow_level_ && !a.flow_plain) || (!flow_level_ && !a.block_plain)) style = Style::kSingle;
      // An empty plain key would leave nothing before the colon.
      if (text.empty() && (flow_level_ || simple_key)) style = Style::kSingle;
    }
    if (style == Style::kSingle && !a.single_quoted) style = Style::kDouble;
    if (style == Style::kLiteral && (!a.block || flow_level_ || simple_key)) style = Style::kDouble;
    // Folded lines and literal text must stand deeper than the parent node.
    IncreaseIndent(true, false);
    switch (style) {
      case Style::kPlain:
      case Style::kSingle:
        // Keys are never folded, since a key without "?" has to stay on one line.
        WritePlainOrSingleQuoted(text, !simple_key, style == Style::kSingle);
        break;
      case Style::kDouble:
        WriteDoubleQuoted(text, !simple_key);
        break;
      case Style::kLiteral:
        WriteLiteral(text);
        break;
    }
    PopIndent();
  }

  // Text is written plain when it would read back as the same text, as a
  // literal block when it has line breaks, and double-quoted otherwise; the
  // layout rules above may still quote it.
  static Style TextStyle(std::string_view s) {
    if (s.find('\n') != std::string_view::npos) return Style::kLiteral;
    return PlainReadsAsString(s) ? Style::kPlain : Style::kDouble;
  }

  bool Number(const json& v, std::string* text) {
    // is_number_integer() is also true for unsigned values, which must go to the next branch:
    // above INT64_MAX they would come out negative here.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
      *text = std::to_string(v.get<int64_t>());
      return true;
    }
    if (v.is_number_unsigned()) {
      *text = std::to_string(v.get<uint64_t>());
      return true;
    }
    double f = v.get<double>();
    // NaN and the infinities have no JSON form, so the whole emit fails.
    if (!std::isfinite(f)) {
      failure_ = Error("json: unsupported value: " + FormatFloatG(f));
      return false;
    }
    // The JSON form of an integral float below 1e21 has no fraction and reads
    // back as an integer when it fits 64 bits. -2^63 is left out: as a float it
    // stands for every integer text below the signed range that rounds to it,
    // so printing it as an integer would claim a value the input need not hold.
    if (f == std::trunc(f) && std::fabs(f) < 1e21) {
      // Both ends are excluded; 2^63 as a double would overflow the cast. 3.0 is printed as 3.
      if (f > -9223372036854775808.0 && f < 9223372036854775808.0) {
        *text = std::to_string(static_cast<int64_t>(f));
        return true;
      }
      // Takes the range from 2^63 up to, but not including, 2^64, so 1e19 becomes
      // 10000000000000000000. Larger values fall through to the float format.
      if (f >= 0 && f < 18446744073709551616.0) {
        *text = std::to_string(static_cast<uint64_t>(f));
        return true;
      }
    }
    *text = FormatFloatG(f);
    return true;
  }

  // `mapping_context` is true for the value of a key and affects only the layout of sequences. The
  // depth limit bounds the recursion.
  bool Value(const json& v, bool mapping_context, int depth) {
    if (depth > kDefaultMaxDepth) {
      failure_ = Error("yaml: exceeded max depth of " + std::to_string(kDefaultMaxDepth));
      return false;
    }
    switch (v.type()) {
      case json::value_t::object:
        return Mapping(v, depth);
      case json::value_t::array:
        return Sequence(v, mapping_context, depth);
      case json::value_t::string: {
        // Cleaned before the style is chosen, so the analysis and the writer see the same valid
        // text.
        std::string s = Sanitize(v.get_ref<const std::string&>());
        Scalar(s, TextStyle(s), false);
        return true;
      }
      case json::value_t::boolean:
        Scalar(v.get<bool>() ? "true" : "false", Style::kPlain, false);
        return true;
      case json::value_t::number_integer:
      case json::value_t::number_unsigned:
      case json::value_t::number_float: {
        std::string text;
        if (!Number(v, &text)) return false;
        Scalar(text, Style::kPlain, false);
        return true;
      }
      // Besides null, this takes in the library's binary and discarded values.
      default:
        Scalar("null", Style::kPlain, false);
        return true;
    }
  }

  // Empty collections need brackets: in block style nothing would be written, and that reads back
  // as null.
  void EmptyFlow(std::string_view open, std::string_view close) {
    WriteIndicator(open, true, true, false);
    IncreaseIndent(true, false);
    PopIndent();
    WriteIndicator(close, false, false, false);
  }

  bool Mapping(const json& v, int depth) {
    if (v.empty()) {
      EmptyFlow("{", "}");
      return true;
    }
    // Holds cleaned copies of the keys and pointers into `v`, which must not change during the
    // loop.
    std::vector<std::pair<std::string, const json*>> pairs;
    pairs.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) pairs.emplace_back(Sanitize(it.key()), &it.value());
    // Keys that differ only in invalid bytes can become equal once cleaned; a stable sort keeps
    // them in the object's order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return KeyLess(a.first, b.first); });
    IncreaseIndent(false, false);
    for (const auto& [key, value] : pairs) {
      WriteIndent();
      // A plain "<<" key would read back as a merge key, so it is quoted.
      Style style = key == "<<" ? Style::kDouble : TextStyle(key);
      if (!Analyze(key).multiline && key.size() <= kMaxSimpleKey) {
        Scalar(key, style, true);
        WriteIndicator(":", false, false, false);
      } else {
        // The explicit form puts "? key" and ": value" on separate lines at the same column. Both
        // marks count as indentation, so a nested collection may begin right behind the colon.
        WriteIndicator("?", true, false, true);
        Scalar(key, style, false);
        WriteIndent();
        WriteIndicator(":", true, false, true);
      }
      if (!Value(*value, true, depth + 1)) return false;
    }
    PopIndent();
    return true;
  }

  bool Sequence(const json& v, bool mapping_context, int depth) {
    if (v.empty()) {
      EmptyFlow("[", "]");
      return true;
    }
    // After "key:" the line has content, so the items go below at the key's own column. After an
    // explicit ":" they are indented and start on the same line.
    IncreaseIndent(false, mapping_context && !indention_);
    for (const json& item : v) {
      WriteIndent();
      WriteIndicator("-", true, false, true);
      if (!Value(item, false, depth + 1)) return false;
    }
    PopIndent();
    return true;
  }

  std::string out_;
  // Counts characters since the last break, not bytes.
  int column_ = 0;
  // True at the start, after indentation and after indicators that count as whitespace; prevents
  // doubled spaces.
  bool whitespace_ = true;
  bool indention_ = true;
  // -1 means that no level is open yet, which IncreaseIndent uses to recognise the top.
  int indent_ = -1;
  std::vector<int> indents_;
  int flow_level_ = 0;
  std::optional<Error> failure_;
};

}  // namespace

// Orders keys in a natural way, so that "a2" comes before "a10". The first differing character
// decides, together with any run of digits that starts there.
bool KeyLess(std::string_view a_text, std::string_view b_text) {
  std::vector<uint32_t> ar = Runes(a_text), br = Runes(b_text);
  for (size_t i = 0; i < ar.size() && i < br.size(); ++i) {
    if (ar[i] == br[i]) continue;
    bool al = IsLetterRune(ar[i]), bl = IsLetterRune(br[i]);
    if (al && bl) return ar[i] < br[i];
    // A letter sorts after anything that is not a letter, so "a1" precedes "ab".
    if (al || bl) return bl;
    // Digit runs compare by value; a run that continues earlier non-zero
    // digits compares as if led by them.
    uint64_t an = 0, bn = 0;
    // Comparing "a100" with "a12", the difference starts at "00" against "2", which alone would
    // put 100 first. The non-zero digit before it seeds both numbers with 1, giving 100 against
    // 12.
    if (ar[i] == '0' || br[i] == '0') {
      for (size_t j = i; j-- > 0 && IsDigitRune(ar[j]);) {
        if (ar[j] != '0') {
          an = bn = 1;
          break;
        }
      }
    }
    size_t ai = i, bi = i;
    for (; ai < ar.size() && IsDigitRune(ar[ai]); ++ai) an = an * 10 + (ar[ai] - '0');
    for (; bi < br.size() && IsDigitRune(br[bi]); ++bi) bn = bn * 10 + (br[bi] - '0');
    if (an != bn) return static_cast<int64_t>(an) < static_cast<int64_t>(bn);
    // Equal values with different lengths differ in leading zeros; the shorter run comes first, so
    // "a1" precedes "a01".
    if (ai != bi) return ai < bi;
    // Reached with equal numbers and lengths, for instance two punctuation marks, where no digits
    // were read; code points decide.
    return ar[i] < br[i];
  }
  // No difference within the common length: a key that is the beginning of another sorts first,
  // and equal keys give false, as sorting requires.
  return ar.size() < br.size();
}

Result<std::string> Emit(const json& value) { return Emitter().Run(value); }

}  // namespace base::yaml
