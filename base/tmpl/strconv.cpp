/*
 * Converts between literal text and values: reads integers, floats and quoted strings, and writes
 * floats and quoted text. The readers return nullopt on bad syntax rather than a partial result.
 * ParseInt strips the sign and leaves the digits to ParseUint; ParseFloat checks the syntax
 * itself, then gives strtod_l a copy without underscores. Unquote calls UnquoteChar repeatedly,
 * feeding the returned tail back in. FormatFloat settles NaN and infinities first, then chooses
 * binary, hexadecimal, fixed-precision or shortest output; the shortest forms split the value with
 * ShortestDigits and arrange it with LayoutE or LayoutF.
 */
#include "base/tmpl/strconv.hpp"

#include <fmt/format.h>
#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/format/format.hpp"
#include "base/format/text_internal.hpp"
#include "base/tmpl/unicode.hpp"

namespace base::tmpl {

namespace {

// Setting bit 0x20 turns A-Z into a-z. Other characters may change too, but a result in a-z can
// only come from a letter, so comparing it with a letter is exact.
char Lower(char c) { return static_cast<char>(c | 0x20); }

// Underscores may only stand between digits, or between a base prefix and a digit.
bool UnderscoreOk(std::string_view s) {
  // The class of the previous character: ^ at the start, 0 for a digit or base prefix, _ for an
  // underscore, ! for the rest. An underscore needs class 0 on both sides, so 1__0 and 1_.5 fail.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    // The prefix counts as a digit, which lets 0x_1F through.
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  // A trailing underscore, as in 10_, has no digit after it.
  return saw != '_';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  char l = Lower(c);
  if (l >= 'a' && l <= 'z') return l - 'a' + 10;
  // 99 lies above the highest letter value, 35, so the callers' range checks reject non-digits
  // too.
  return 99;
}

}  // namespace

std::optional<uint64_t> ParseUint(std::string_view s, int base) {
  if (s.empty()) return std::nullopt;
  std::string_view s0 = s;
  bool base0 = base == 0;
  if (base == 0) {
    base = 10;
    if (s[0] == '0') {
      // A prefix counts only when something follows it. A bare 0b, 0o or 0x drops to the octal
      // branch, where its letter is not a digit and fails.
      if (s.size() >= 3 && Lower(s[1]) == 'b') {
        base = 2;
        s.remove_prefix(2);
      } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
        base = 8;
        s.remove_prefix(2);
      } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
        base = 16;
        s.remove_prefix(2);
      } else {
        base = 8;
        s.remove_prefix(1);
      }
    }
  }
  uint64_t n = 0;
  bool underscores = false;
  size_t digits = 0;
  for (char c : s) {
    // With an explicit base an underscore falls through to DigitValue and fails as a bad digit.
    if (c == '_' && base0) {
      underscores = true;
      continue;
    }
    int d = DigitValue(c);
    if (d >= base) return std::nullopt;
    // Tests n * base + d against the maximum without computing it. In base 10 with n =
    // 1844674407370955161, d = 5 just fits and d = 6 fails.
    if (n > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return std::nullopt;
    n = n * base + d;
    ++digits;
  }
  // The octal branch removes the only character of a lone 0, so zero digits are valid for that
  // text alone; 0_ fails here.
  if (digits == 0 && s0 != "0") return std::nullopt;
  // The check needs the text with its prefix, since an underscore may follow a prefix.
  if (underscores && !UnderscoreOk(s0)) return std::nullopt;
  return n;
}

std::optional<int64_t> ParseInt(std::string_view s, int base) {
  if (s.empty()) return std::nullopt;
  bool neg = false;
  std::string_view body = s;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    body.remove_prefix(1);
  }
  // ParseUint takes no sign, so a second one, as in +-5, fails there as a bad digit.
  auto u = ParseUint(body, base);
  if (!u) return std::nullopt;
  if (!neg) {
    if (*u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(*u);
  }
  // The negative range reaches one further, to 9223372036854775808. Subtracting from 0 while still
  // unsigned wraps, where negating that value as int64_t would overflow.
  if (*u > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
  return static_cast<int64_t>(0 - *u);
}

std::optional<double> ParseFloat(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string_view body = s;
  bool neg = false;
  if (body[0] == '+' || body[0] == '-') {
    neg = body[0] == '-';
    body.remove_prefix(1);
  }
  auto lower_eq = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (Lower(a[i]) != b[i]) return false;
    }
    return true;
  };
  // These words must be matched before the digit scan, which would reject their letters.
  if (lower_eq(body, "inf") || lower_eq(body, "infinity")) return neg ? -HUGE_VAL : HUGE_VAL;
  if (lower_eq(body, "nan")) return std::nan("");
  bool hex = body.size() >= 2 && body[0] == '0' && Lower(body[1]) == 'x';
  // Check the syntax ourselves; strtod is only trusted with the digits.
  std::string clean;
  clean.reserve(s.size());
  if (neg) clean += '-';
  size_t i = 0;
  if (hex) {
    clean += "0x";
    i = 2;
  }
  bool underscores = false, digits = false, dot = false, exp = false;
  for (; i < body.size(); ++i) {
    char c = body[i];
    // strtod_l would stop at an underscore, so clean leaves it out; its position is judged at the
    // end on the original text.
    if (c == '_') {
      underscores = true;
      continue;
    }
    // In hexadecimal e is a mantissa digit, so 0x1e has no exponent and fails below, while 0x1p-2
    // reads as 0.25.
    if ((c >= '0' && c <= '9') || (hex && !exp && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      digits = true;
      clean += c;
      continue;
    }
    if (c == '.' && !dot && !exp) {
      dot = true;
      clean += c;
      continue;
    }
    char l = Lower(c);
    // The exponent consumes the rest of the text as an optional sign and decimal digits, even
    // after a hexadecimal mantissa. It needs a mantissa digit before it and a digit of its own, so
    // e5, 1e and 1e+ fail.
    if (!exp && digits && ((hex && l == 'p') || (!hex && l == 'e'))) {
      exp = true;
      clean += c;
      if (i + 1 < body.size() && (body[i + 1] == '+' || body[i + 1] == '-')) clean += body[++i];
      if (i + 1 >= body.size()) return std::nullopt;
      bool expdigits = false;
      for (++i; i < body.size(); ++i) {
        if (body[i] == '_') {
          underscores = true;
          continue;
        }
        if (body[i] < '0' || body[i] > '9') return std::nullopt;
        clean += body[i];
        expdigits = true;
      }
      if (!expdigits) return std::nullopt;
      break;
    }
    return std::nullopt;
  }
  if (!digits) return std::nullopt;
  if (hex && !exp) return std::nullopt;  // hexadecimal mantissas need a p exponent
  if (underscores && !UnderscoreOk(s)) return std::nullopt;
  // strtod follows the process locale; the C locale keeps '.' the decimal point.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  // strtod_l sets errno on a range error but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  double v = strtod_l(clean.c_str(), &end, c_locale);
  if (end != clean.c_str() + clean.size()) return std::nullopt;
  // Underflow can raise ERANGE too, but only an infinite result fails: 1e400 is rejected, while
  // 1e-400 yields a finite value.
  if (errno == ERANGE && std::isinf(v)) return std::nullopt;
  return v;
}

// In the result, multibyte tells the caller how to write value: as one raw byte when false, as a
// code point when true. The tail is the unread rest of the input.
std::optional<UnquotedChar> UnquoteChar(std::string_view s, char quote) {
  if (s.empty()) return std::nullopt;
  auto c = static_cast<unsigned char>(s[0]);
  // An unescaped closing quote cannot be part of the content.
  if (c == static_cast<unsigned char>(quote) && (quote == '\'' || quote == '"')) return std::nullopt;
  if (c >= 0x80) {
    unicode::Decoded d = unicode::DecodeRune(s);
    return UnquotedChar{d.rune, true, s.substr(d.width)};
  }
  if (c != '\\') return UnquotedChar{c, false, s.substr(1)};
  if (s.size() <= 1) return std::nullopt;
  char e = s[1];
  s.remove_prefix(2);
  switch (e) {
    case 'a':
      return UnquotedChar{'\a', false, s};
    case 'b':
      return UnquotedChar{'\b', false, s};
    case 'f':
      return UnquotedChar{'\f', false, s};
    case 'n':
      return UnquotedChar{'\n', false, s};
    case 'r':
      return UnquotedChar{'\r', false, s};
    case 't':
      return UnquotedChar{'\t', false, s};
    case 'v':
      return UnquotedChar{'\v', false, s};
    case 'x':
    case 'u':
    case 'U': {
      size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (s.size() < n) return std::nullopt;
      char32_t v = 0;
      for (size_t j = 0; j < n; ++j) {
        int d = DigitValue(s[j]);
        if (d > 15) return std::nullopt;
        v = v << 4 | static_cast<char32_t>(d);
      }
      s.remove_prefix(n);
      if (e == 'x') return UnquotedChar{v, false, s};
      if (v > unicode::kMaxRune || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
      return UnquotedChar{v, true, s};
    }
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7': {
      // An octal escape takes exactly three digits and must fit a byte: \101 is (1*8+0)*8+1 = 65,
      // \377 is 255, and \400 fails.
      char32_t v = static_cast<char32_t>(e - '0');
      if (s.size() < 2) return std::nullopt;
      for (size_t j = 0; j < 2; ++j) {
        if (s[j] < '0' || s[j] > '7') return std::nullopt;
        v = v * 8 + static_cast<char32_t>(s[j] - '0');
      }
      if (v > 255) return std::nullopt;
      return UnquotedChar{v, false, s.substr(2)};
    }
    case '\\':
      return UnquotedChar{'\\', false, s};
    case '\'':
    case '"':
      // Only the enclosing quote may be escaped, so \' is bad syntax inside double quotes.
      if (e != quote) return std::nullopt;
      return UnquotedChar{static_cast<char32_t>(e), false, s};
    default:
      return std::nullopt;
  }
}

std::optional<std::string> Unquote(std::string_view s) {
  // A lone quote would otherwise match itself as both ends.
  if (s.size() < 2) return std::nullopt;
  char quote = s.front();
  if (quote != s.back()) return std::nullopt;
  std::string_view in = s.substr(1, s.size() - 2);
  // Back quotes know no escapes: backslashes and newlines stay, and carriage returns are dropped.
  if (quote == '`') {
    if (in.find('`') != std::string_view::npos) return std::nullopt;
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
      if (c != '\r') out += c;
    }
    return out;
  }
  if (quote != '"' && quote != '\'') return std::nullopt;
  if (in.find('\n') != std::string_view::npos) return std::nullopt;
  // Without escapes or inner quotes, valid UTF-8 is already its own value. Other content needs the
  // character loop.
  if (quote == '"' && in.find('\\') == std::string_view::npos && in.find('"') == std::string_view::npos &&
      unicode::ValidUtf8(in)) {
    return std::string(in);
  }
  std::string out;
  out.reserve(in.size());
  while (!in.empty()) {
    auto c = UnquoteChar(in, quote);
    if (!c) return std::nullopt;
    in = c->tail;
    if (c->value < 0x80 || !c->multibyte) {
      out += static_cast<char>(c->value);
    } else {
      unicode::AppendRune(out, c->value);
    }
    // Single quotes hold one character, so anything left after the first makes the literal
    // invalid.
    if (quote == '\'') break;
  }
  if (quote == '\'' && !in.empty()) return std::nullopt;
  return out;
}

// Quoting follows the same rules as base::Quote, so the formatting layer's
// quoter does the work; only the wider rune type is checked here.
std::string QuoteString(std::string_view s, bool ascii_only) {
  return ascii_only ? format_internal::QuoteWith(s, '"', true) : base::Quote(s);
}

std::string QuoteRune(int64_t r, bool ascii_only) {
  // The range is checked on the 64-bit value, since narrowing first would turn 0x100000041 into
  // 0x41.
  char32_t c = (r < 0 || r > unicode::kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) ? unicode::kReplacement
                                                                                : static_cast<char32_t>(r);
  return format_internal::QuoteRune(c, ascii_only);
}

bool CanBackquote(std::string_view s) { return format_internal::CanBackquote(s); }

namespace {

// Shortest round-trip digits of |v| (no leading zeros) and the decimal
// point position: v = 0.DIGITS * 10^point.
void ShortestDigits(double v, std::string& digits, int& point) {
  // v must be finite, as "inf" and "nan" have no exponent to find. For 1234.5 the text is
  // 1.2345e+03, giving digits 12345 and point 4.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = sci.find('e');
  digits.clear();
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  // from_chars accepts a minus but not a plus, so a plus is skipped.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  point = exp + 1;
}

// The sign is written for positive exponents too: 5 becomes +05, -7 becomes -07 and 100 becomes
// +100.
std::string ExpText(int exp, int min_digits) {
  std::string out = exp < 0 ? "-" : "+";
  std::string d = std::to_string(exp < 0 ? -exp : exp);
  if (static_cast<int>(d.size()) < min_digits) out += std::string(min_digits - d.size(), '0');
  return out + d;
}

std::string LayoutE(const std::string& digits, int point, char e, int prec) {
  std::string out(1, digits[0]);
  std::string frac = digits.substr(1);
  if (prec >= 0) frac.resize(static_cast<size_t>(prec), '0');
  if (!frac.empty()) out += "." + frac;
  // One digit stands before the dot here, while point counts from before the first digit, hence
  // the minus one.
  int exp = digits == "0" ? 0 : point - 1;
  out += e;
  out += ExpText(exp, 2);
  return out;
}

std::string LayoutF(const std::string& digits, int point, int prec) {
  std::string out;
  if (point > 0) {
    if (static_cast<int>(digits.size()) >= point) {
      out = digits.substr(0, static_cast<size_t>(point));
    } else {
      out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    }
  } else {
    out = "0";
  }
  std::string frac;
  // A negative point means zeros after the dot: digits 5 with point -2 give 0.005. With point 3
  // they give 500 and no fraction.
  if (point < 0) frac = std::string(static_cast<size_t>(-point), '0');
  if (point < static_cast<int>(digits.size())) frac += digits.substr(static_cast<size_t>(std::max(point, 0)));
  if (prec >= 0) frac.resize(static_cast<size_t>(prec), '0');
  if (digits == "0") frac = prec >= 0 ? std::string(static_cast<size_t>(prec), '0') : "";
  if (!frac.empty()) out += "." + frac;
  return out;
}

std::string HexFloat(double v, char fmt, int precision) {
  // The %a form of C, with the exponent written in at least two digits.
  std::string s = precision < 0 ? fmt::format("{:a}", v) : fmt::format("{:.{}a}", v, precision);
  if (std::signbit(v) && s[0] != '-') s = "-" + s;
  // The prefix goes after a minus sign, and before the upper-casing so that X output begins with
  // 0X.
  if (s.find("0x") == std::string::npos) s.insert(s[0] == '-' ? 1 : 0, "0x");
  if (fmt == 'X') {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  size_t p = s.find_first_of("pP");
  // Skips the p and its sign to reach the exponent digits, so 0x1p-2 becomes 0x1p-02.
  if (p != std::string::npos && p + 2 < s.size() + 1) {
    std::string expdigits = s.substr(p + 2);
    if (expdigits.size() < 2) s = s.substr(0, p + 2) + "0" + expdigits;
  }
  return s;
}

}  // namespace

std::string FormatFloat(double v, char fmt, int precision) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  std::string sign = std::signbit(v) ? "-" : "";
  switch (fmt) {
    case 'b': {
      if (v == 0) return sign + "0p-1074";
      int e = 0;
      double m = std::frexp(std::fabs(v), &e);
      // frexp gives m in [0.5, 1), so the scaled mantissa is a whole number of 53 bits. For 1.0
      // this prints 4503599627370496p-52.
      auto mant = static_cast<uint64_t>(std::ldexp(m, 53));
      int exp = e - 53;
      // Subnormals have fewer significant bits, so the shifts drop only zeros. The smallest one
      // ends as 1p-1074.
      while (exp < -1074) {
        mant >>= 1;
        ++exp;
      }
      return sign + std::to_string(mant) + "p" + (exp >= 0 ? "+" : "") + std::to_string(exp);
    }
    case 'x':
    case 'X':
      return HexFloat(v, fmt, precision);
    default:
      break;
  }
  // With a given precision fmt rounds and writes the sign itself. The g forms treat precision 0 as
  // one significant digit.
  if (precision >= 0) {
    switch (fmt) {
      case 'e':
        return fmt::format("{:.{}e}", v, precision);
      case 'E':
        return fmt::format("{:.{}E}", v, precision);
      case 'f':
      case 'F':
        return fmt::format("{:.{}f}", v, precision);
      case 'G':
        return fmt::format("{:.{}G}", v, precision == 0 ? 1 : precision);
      default:
        return fmt::format("{:.{}g}", v, precision == 0 ? 1 : precision);
    }
  }
  std::string digits;
  int point = 0;
  ShortestDigits(v, digits, point);
  if (v == 0) {
    digits = "0";
    point = 1;
  }
  switch (fmt) {
    case 'e':
    case 'E':
      return sign + LayoutE(digits, point, fmt, -1);
    case 'f':
    case 'F':
      return sign + LayoutF(digits, point, -1);
    default: {
      int exp = point - 1;
      // The exponent form starts below 1e-4 and at 1e6: 123456 and 0.0001 stay plain, while
      // 1000000 becomes 1e+06 and 0.00001 becomes 1e-05.
      if (exp < -4 || exp >= 6 ? true : false) {
        if (v == 0) return sign + "0";
        return sign + LayoutE(digits, point, fmt == 'G' ? 'E' : 'e', -1);
      }
      return sign + LayoutF(digits, point, -1);
    }
  }
}

}  // namespace base::tmpl
