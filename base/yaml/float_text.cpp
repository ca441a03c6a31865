/*
 * Lets std::to_chars choose the shortest digits in scientific form, then takes sign, digits and
 * exponent apart and lays them out again, with zeros or a point where the exponent puts them.
 */
#include "base/yaml/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace base::yaml {

std::string FormatFloatG(double v, bool single) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  // The cast selects the float overload; the double one would print 0.1f as 0.10000000149011612.
  std::to_chars_result r =
      single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
             : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, r.ptr - buf);
  bool neg = sci.front() == '-';
  if (neg) sci.remove_prefix(1);
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
  std::string out = neg ? "-" : "";
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exp < 0 ? "e-" : "e+";
    int a = std::abs(exp);
    // At least two exponent digits, as printf writes them.
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
  }
  int point = exp + 1;  // digits before the decimal point
  // 1.2e-04: point is -3, giving "0." + "000" + "12".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    // 1.5e+05: point is 6, so "15" gains four zeros.
    out += digits;
    out.append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, point);
    out += '.';
    out.append(digits, point);
  }
  return out;
}

}  // namespace base::yaml
