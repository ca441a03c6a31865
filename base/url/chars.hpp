// Character classes and escapes shared by the URL units.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace base::url::detail {

constexpr bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHex(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr int HexValue(unsigned char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

constexpr bool IsUnreserved(unsigned char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

constexpr bool IsSubDelim(unsigned char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// `rule` worked out for every byte once, for classes that every byte of
// every request's path is checked against.
template <class Rule>
constexpr std::array<bool, 256> ByteTable(Rule rule) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = rule(static_cast<unsigned char>(c));
  return t;
}

inline void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// `escape` is the text from the "%" on, at most three bytes.
inline Error InvalidEscape(std::string_view escape) { return Errorf("invalid URL escape %q", escape); }

}  // namespace base::url::detail
