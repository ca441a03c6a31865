/*
 * Turns strings, integers, code points and floats into text as the flags in `f` direct, and
 * appends it to `out_`. Most methods build the complete field and hand it to Pad, which fills it
 * to the width; byte dumps and signed zero-filled floats place their own padding. WritePadding
 * picks its fill character from f.zero, so methods that need spaces clear that flag around the
 * call and restore it for the caller. Derived printers can bound the output through CheckSize and
 * replace the float digits or the printable test.
 */
#include "base/format/formatter.hpp"

#include <algorithm>

#include "base/format/format.hpp"
#include "base/format/text_internal.hpp"

namespace base {

using format_internal::AppendRune;
using format_internal::DecodeRune;

namespace {

// Index 16 holds the letter of the 0x prefix, so it follows the case of the digits.
const char* Digits(bool upper) { return upper ? "0123456789ABCDEFX" : "0123456789abcdefx"; }

// The range is checked before narrowing: 0x100000041 cut to 32 bits would otherwise come out as
// 'A'.
char32_t RuneOf(uint64_t c) {
  return c > format_internal::kMaxRune ? format_internal::kRuneError : static_cast<char32_t>(c);
}

}  // namespace

std::string Formatter::FloatText(double v, char verb, int prec, int size) {
  return FormatFloatShortest(v, verb, prec, size);
}

bool Formatter::Printable(char32_t r) const { return IsPrint(r); }

// Zero and negative counts write nothing, so callers may pass width minus length unchecked.
// CheckSize runs before the append so that a bounded printer can throw before memory is taken.
void Formatter::WritePadding(int64_t n) {
  if (n <= 0) return;
  CheckSize(out_.size() + static_cast<size_t>(n));
  out_.append(static_cast<size_t>(n), f.zero ? '0' : ' ');
}

void Formatter::Pad(std::string_view s) {
  if (!f.wid_present || f.wid == 0) {
    out_ += s;
    CheckSize(out_.size());
    return;
  }
  // Width counts code points, not bytes: a two-byte "é" in width 5 gets four fill characters.
  int64_t width = f.wid - static_cast<int64_t>(format_internal::RuneCount(s));
  if (!f.minus) {
    WritePadding(width);
    out_ += s;
  } else {
    out_ += s;
    WritePadding(width);
  }
  CheckSize(out_.size());
}

std::string_view Formatter::Truncate(std::string_view s) const {
  if (!f.prec_present) return s;
  int64_t n = f.prec;
  for (size_t i = 0; i < s.size(); i += DecodeRune(s, i).width) {
    // Stops at the first code point past the precision: with precision 2, "aéb" is cut at byte 3,
    // leaving "aé". Precision 0 gives an empty view.
    if (--n < 0) return s.substr(0, i);
  }
  return s;
}

void Formatter::FmtS(std::string_view s) { Pad(Truncate(s)); }

void Formatter::FmtQ(std::string_view s) {
  // Cutting comes before quoting, so the precision counts source characters and the closing quote
  // is never lost.
  s = Truncate(s);
  if (f.sharp && format_internal::CanBackquote(s)) {
    Pad("`" + std::string(s) + "`");
    return;
  }
  Pad(format_internal::QuoteWith(s, '"', f.plus));
}

void Formatter::FmtSbx(std::string_view s, bool upper) {
  const char* digits = Digits(upper);
  int64_t length = static_cast<int64_t>(s.size());
  // Here the precision counts bytes, unlike in Truncate.
  if (f.prec_present && f.prec < length) length = f.prec;
  int64_t width = 2 * length;
  if (width > 0) {
    if (f.space) {
      // With a space and '#' each byte has its own 0x: "hi" takes 2*2*2 digits and prefixes plus
      // one space, 9 columns for "0x68 0x69". Without the space a single prefix makes it 6.
      if (f.sharp) width *= 2;
      width += length - 1;
    } else if (f.sharp) {
      width += 2;
    }
  } else {
    if (f.wid_present) WritePadding(f.wid);
    return;
  }
  if (f.wid_present && f.wid > width && !f.minus) WritePadding(f.wid - width);
  if (f.sharp) {
    out_ += '0';
    out_ += digits[16];
  }
  for (int64_t i = 0; i < length; ++i) {
    if (f.space && i > 0) {
      out_ += ' ';
      if (f.sharp) {
        out_ += '0';
        out_ += digits[16];
      }
    }
    unsigned char c = static_cast<unsigned char>(s[static_cast<size_t>(i)]);
    out_ += digits[c >> 4];
    out_ += digits[c & 0xF];
  }
  if (f.wid_present && f.wid > width && f.minus) WritePadding(f.wid - width);
  CheckSize(out_.size());
}

void Formatter::FmtInteger(uint64_t u, int base, bool is_signed, char32_t verb, bool upper) {
  const char* digits = Digits(upper);
  bool negative = is_signed && static_cast<int64_t>(u) < 0;
  // Unsigned negation gives the right magnitude even for the smallest int64_t, whose signed
  // negation would overflow.
  if (negative) u = 0 - u;
  // Leading zeros come from a precision or, without one, from the '0' flag.
  int64_t prec = 0;
  if (f.prec_present) {
    prec = f.prec;
    // Zero with an explicit precision of 0 prints no digits, just blanks for the width.
    if (prec == 0 && u == 0) {
      bool zero = f.zero;
      f.zero = false;
      WritePadding(f.wid);
      f.zero = zero;
      return;
    }
  } else if (f.zero && f.wid_present) {
    prec = f.wid;
    // The sign takes one column: -42 with zero fill and width 5 gets four digits, "-0042".
    if (negative || f.plus || f.space) --prec;
  }
  std::string buf;  // built backwards
  do {
    buf += digits[u % static_cast<unsigned>(base)];
    u /= static_cast<unsigned>(base);
  } while (u != 0);
  if (static_cast<int64_t>(buf.size()) < prec) {
    CheckSize(static_cast<size_t>(prec));
    buf.append(static_cast<size_t>(prec) - buf.size(), '0');
  }
  if (f.sharp) {
    // Prefixes are appended reversed because the buffer is turned round at the end. Octal needs no
    // extra 0 when its leading digit already is one.
    if (base == 2) {
      buf += "b0";
    } else if (base == 8 && buf.back() != '0') {
      buf += '0';
    } else if (base == 16) {
      buf += digits[16];
      buf += '0';
    }
  }
  if (verb == 'O') buf += "o0";
  if (negative) {
    buf += '-';
  } else if (f.plus) {
    buf += '+';
  } else if (f.space) {
    buf += ' ';
  }
  std::reverse(buf.begin(), buf.end());
  // Zeros asked for are already among the digits, so the rest of the width must be spaces: 5 with
  // width 8 and precision 3 is five spaces and "005".
  bool zero = f.zero;
  f.zero = false;
  Pad(buf);
  f.zero = zero;
}

void Formatter::FmtC(uint64_t c) {
  std::string s;
  AppendRune(s, RuneOf(c));
  Pad(s);
}

void Formatter::FmtQc(uint64_t c) { Pad(format_internal::QuoteRune(RuneOf(c), f.plus)); }

void Formatter::FmtUnicode(uint64_t u) {
  int64_t prec = 4;
  if (f.prec_present && f.prec > 4) prec = f.prec;
  std::string hex;
  for (uint64_t v = u;; v >>= 4) {
    hex += "0123456789ABCDEF"[v & 0xF];
    if (v < 16) break;
  }
  if (static_cast<int64_t>(hex.size()) < prec) hex.append(static_cast<size_t>(prec) - hex.size(), '0');
  std::reverse(hex.begin(), hex.end());
  std::string s = "U+" + hex;
  // The range test precedes the cast, so an oversized value cannot wrap to a printable character.
  if (f.sharp && u <= format_internal::kMaxRune && Printable(static_cast<char32_t>(u))) {
    s += " '";
    AppendRune(s, static_cast<char32_t>(u));
    s += '\'';
  }
  bool zero = f.zero;
  f.zero = false;
  Pad(s);
  f.zero = zero;
}

void Formatter::FmtFloat(double v, int size, char verb, int prec) {
  if (f.prec_present) prec = static_cast<int>(f.prec);
  // A sign goes first; it is dropped again below when not wanted.
  std::string num = FloatText(v, verb, prec, size);
  // From here num[0] is a sign and num[1] the first character of the number, which the tests below
  // rely on.
  if (num[0] != '-' && num[0] != '+') num.insert(0, 1, '+');
  if (f.space && num[0] == '+' && !f.plus) num[0] = ' ';
  if (num[1] == 'I' || num[1] == 'N') {
    // Infinities and NaN are never padded with zeros.
    bool zero = f.zero;
    f.zero = false;
    // NaN loses its plus unless a flag asks for a sign; a positive infinity keeps it and prints as
    // "+Inf".
    if (num[1] == 'N' && !f.space && !f.plus) num.erase(0, 1);
    Pad(num);
    f.zero = zero;
    return;
  }
  if (f.sharp && verb != 'b') {
    // Keep the point and, for %g, pad to the precision with zeros.
    int digits = 0;
    // `digits` is the count of significant digits still owed. For %#g of 1.0 it starts at 6, the 1
    // takes one, and the result is "1.00000".
    if (verb == 'v' || verb == 'g' || verb == 'G' || verb == 'x') digits = prec < 0 ? 6 : prec;
    std::string tail;
    bool has_point = false, saw_nonzero = false;
    for (size_t i = 1; i < num.size(); ++i) {
      char c = num[i];
      if (c == '.') {
        has_point = true;
        continue;
      }
      // The exponent is set aside so that the zeros go before it. Under %x an 'e' is a hexadecimal
      // digit, so only 'p' ends the number.
      if (c == 'p' || c == 'P' || ((c == 'e' || c == 'E') && verb != 'x' && verb != 'X')) {
        tail = num.substr(i);
        num.resize(i);
        break;
      }
      if (c != '0') saw_nonzero = true;
      if (saw_nonzero) --digits;
    }
    if (!has_point) {
      // A lone 0 was not counted as significant above, but it does use up one digit.
      if (num.size() == 2 && num[1] == '0') --digits;
      num += '.';
    }
    if (digits > 0) num.append(static_cast<size_t>(digits), '0');
    num += tail;
  }
  if (f.plus || num[0] != '+') {
    // The sign must precede the zeros: -1.5 in width 6 is "-001.5".
    if (f.zero && f.wid_present && f.wid > static_cast<int64_t>(num.size())) {
      out_ += num[0];
      WritePadding(f.wid - static_cast<int64_t>(num.size()));
      out_.append(num, 1);
      return;
    }
    Pad(num);
    return;
  }
  Pad(std::string_view(num).substr(1));
}

}  // namespace base
