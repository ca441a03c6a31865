/*
 * Works on bytes, not characters, so a two-byte character such as c2 b5 comes out as two \xNN
 * groups.
 */
#include "base/timefmt/quote.hpp"

namespace base::timefmt::detail {

std::string QuoteTimeText(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // Unsigned, so bytes from 0x80 up compare as large and c >> 4 stays within 0 to 15.
  for (unsigned char c : s) {
    if (c < ' ' || c >= 0x80) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace base::timefmt::detail
