/*
 * Turns a floating-point number into text for one format letter. FormatFloatShortest takes one of
 * two routes: for b, x and X it splits the value into its stored bits with Decompose, and for the
 * other letters std::to_chars does the rounding and the result is held as a Decimal. FormatE and
 * FormatF only lay out those digits and never round, so a requested precision must be applied when
 * the Decimal is made.
 */
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/format/format.hpp"

namespace base {
namespace {

// Decimal digits without leading or trailing zeros: the value is
// 0.digits × 10^point. Zero has no digits.
struct Decimal {
  std::string digits;
  int point = 0;
};

// Each leading zero removed lowers `point` by one, while trailing zeros go without touching it.
// For 0.0012 with four places, Fixed hands over 00012 with point 1, which becomes 12 with point
// -2.
void Trim(Decimal& d) {
  size_t lead = d.digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    d.digits.clear();
    d.point = 0;
    return;
  }
  d.digits.erase(0, lead);
  d.point -= static_cast<int>(lead);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

// Reads "d.ddde±x" as written by to_chars in scientific form.
Decimal FromScientific(std::string_view s) {
  Decimal d;
  size_t e = s.find('e');
  for (char c : s.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  int exp = 0;
  std::string_view ex = s.substr(e + 1);
  // std::from_chars accepts a minus sign but not a plus.
  if (!ex.empty() && ex[0] == '+') ex.remove_prefix(1);
  std::from_chars(ex.data(), ex.data() + ex.size(), exp);
  // Scientific form has one digit before the point and Decimal has none, hence the extra one:
  // 1.25e+03 becomes 125 with point 4.
  d.point = exp + 1;
  Trim(d);
  return d;
}

// The shortest digits that read back as `v` (non-negative, finite).
Decimal Shortest(double v, int bit_size) {
  char buf[64];
  // 32 bits need the float overload: 0.1f widened to double would give 0.10000000149011612 instead
  // of 0.1.
  auto res = bit_size == 32
                 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                 : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return FromScientific(std::string_view(buf, res.ptr - buf));
}

// `v` rounded to `n` significant digits (n >= 1).
Decimal Significant(double v, int n) {
  std::string buf(static_cast<size_t>(n) + 16, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, n - 1);
  return FromScientific(std::string_view(buf.data(), res.ptr - buf.data()));
}

// `v` rounded to `n` digits after the point.
Decimal Fixed(double v, int n) {
  // The largest double has 309 digits before the point, and the buffer must hold those besides the
  // `n` after it.
  std::string buf(static_cast<size_t>(n) + 330, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, n);
  std::string_view s(buf.data(), res.ptr - buf.data());
  Decimal d;
  size_t dot = s.find('.');
  d.digits.assign(s.substr(0, dot));
  d.point = static_cast<int>(d.digits.size());
  if (dot != std::string_view::npos) d.digits.append(s.substr(dot + 1));
  Trim(d);
  return d;
}

// Positions outside the stored digits read as zero, which lets the writers pad a trimmed Decimal
// on either side.
char DigitAt(const Decimal& d, int i) {
  return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
}

std::string FormatE(bool neg, const Decimal& d, int prec, char fmt) {
  std::string out = neg ? "-" : "";
  out += DigitAt(d, 0);
  if (prec > 0) {
    out += '.';
    for (int i = 1; i <= prec; ++i) out += DigitAt(d, i);
  }
  out += fmt;
  // Zero has point 0, which would otherwise give an exponent of -1.
  int exp = d.digits.empty() ? 0 : d.point - 1;
  out += exp < 0 ? '-' : '+';
  exp = std::abs(exp);
  if (exp < 10) out += '0';
  out += std::to_string(exp);
  return out;
}

std::string FormatF(bool neg, const Decimal& d, int prec) {
  std::string out = neg ? "-" : "";
  if (d.point > 0) {
    for (int i = 0; i < d.point; ++i) out += DigitAt(d, i);
  } else {
    out += '0';
  }
  if (prec > 0) {
    out += '.';
    // A negative `point` makes the first indexes negative, which yields the zeros after the point:
    // 12 with point -3 and five places gives 0.00012.
    for (int i = 0; i < prec; ++i) out += DigitAt(d, d.point + i);
  }
  return out;
}

struct Bits {
  uint64_t mant;
  int exp;  // value = mant × 2^(exp - mant_bits)
  int mant_bits;
};

Bits Decompose(double v, int bit_size) {
  if (bit_size == 32) {
    uint32_t b = std::bit_cast<uint32_t>(static_cast<float>(v));
    int e = static_cast<int>((b >> 23) & 0xFF);
    uint64_t m = b & ((1u << 23) - 1);
    // A stored exponent of zero marks zero or a subnormal, which has no implied leading 1 and
    // shares the scale of stored exponent 1.
    if (e == 0) {
      ++e;
    } else {
      m |= uint64_t{1} << 23;
    }
    return {m, e - 127, 23};
  }
  uint64_t b = std::bit_cast<uint64_t>(v);
  int e = static_cast<int>((b >> 52) & 0x7FF);
  uint64_t m = b & ((uint64_t{1} << 52) - 1);
  if (e == 0) {
    ++e;
  } else {
    m |= uint64_t{1} << 52;
  }
  return {m, e - 1023, 52};
}

// Decimal mantissa and binary exponent: "4503599627370496p-52".
std::string FormatB(bool neg, const Bits& b) {
  std::string out = neg ? "-" : "";
  out += std::to_string(b.mant);
  out += 'p';
  int exp = b.exp - b.mant_bits;
  if (exp >= 0) out += '+';
  out += std::to_string(exp);
  return out;
}

// Hexadecimal mantissa and binary exponent: "0x1.8p+00".
std::string FormatX(bool neg, Bits b, int prec, char fmt) {
  uint64_t mant = b.mant;
  int exp = mant == 0 ? 0 : b.exp;
  // Put the leading 1 at bit 60.
  mant <<= 60 - b.mant_bits;
  while (mant != 0 && (mant & (uint64_t{1} << 60)) == 0) {
    mant <<= 1;
    --exp;
  }
  if (prec >= 0 && prec < 15) {
    unsigned shift = static_cast<unsigned>(prec) * 4;
    // `extra` holds the bits to be cut off. Or-ing in the lowest kept bit makes an exact half
    // round up only when that bit is set, so ties go to even. 1.5 with prec 0 is a tie: the kept 1
    // becomes 2, bit 61 is set, and the shift back gives 0x1p+01.
    uint64_t extra = (mant << shift) & ((uint64_t{1} << 60) - 1);
    mant >>= 60 - shift;
    if ((extra | (mant & 1)) > (uint64_t{1} << 59)) ++mant;
    mant <<= 60 - shift;
    if (mant & (uint64_t{1} << 61)) {
      mant >>= 1;
      ++exp;
    }
  }
  const char* hex = fmt == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out = neg ? "-" : "";
  out += '0';
  out += fmt;
  out += static_cast<char>('0' + ((mant >> 60) & 1));
  mant <<= 4;
  if (prec < 0 && mant != 0) {
    out += '.';
    for (; mant != 0; mant <<= 4) out += hex[(mant >> 60) & 15];
  } else if (prec > 0) {
    out += '.';
    for (int i = 0; i < prec; ++i, mant <<= 4) out += hex[(mant >> 60) & 15];
  }
  out += fmt == 'X' ? 'P' : 'p';
  out += exp < 0 ? '-' : '+';
  exp = std::abs(exp);
  if (exp < 10) out += '0';
  out += std::to_string(exp);
  return out;
}

}  // namespace

std::string FormatFloatShortest(double v, char fmt, int prec, int bit_size) {
  if (bit_size == 32) v = static_cast<float>(v);
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  bool neg = std::signbit(v);
  if (fmt == 'b') return FormatB(neg, Decompose(v, bit_size));
  if (fmt == 'x' || fmt == 'X') return FormatX(neg, Decompose(v, bit_size), prec, fmt);
  double a = std::fabs(v);
  bool shortest = prec < 0;
  Decimal d;
  switch (fmt) {
    case 'e':
    case 'E':
      d = shortest ? Shortest(a, bit_size) : Significant(a, prec + 1);
      if (shortest) prec = std::max(static_cast<int>(d.digits.size()) - 1, 0);
      return FormatE(neg, d, prec, fmt);
    case 'f':
      d = shortest ? Shortest(a, bit_size) : Fixed(a, prec);
      if (shortest) prec = std::max(static_cast<int>(d.digits.size()) - d.point, 0);
      return FormatF(neg, d, prec);
    case 'g':
    case 'G': {
      if (prec == 0) prec = 1;
      d = shortest ? Shortest(a, bit_size) : Significant(a, prec);
      int nd = static_cast<int>(d.digits.size());
      if (shortest) prec = nd;
      // The shortest form switches to an exponent from 10^6 up, otherwise the precision decides:
      // 1234.5 with prec 3 has digits 123 and exponent 3, giving 1.23e+03.
      int eprec = shortest ? 6 : prec;
      int exp = d.point - 1;
      if (exp < -4 || exp >= eprec) {
        prec = std::min(prec, nd);
        return FormatE(neg, d, std::max(prec - 1, 0), static_cast<char>(fmt + 'e' - 'g'));
      }
      // Falling back to the stored digit count avoids trailing zeros: 0.5 with prec 5 has one
      // digit and point 0, so one place is printed.
      if (prec > d.point) prec = nd;
      return FormatF(neg, d, std::max(prec - d.point, 0));
    }
    default:
      return std::string("%") + fmt;
  }
}

}  // namespace base
