#include "base/textwidth/textwidth.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace base::textwidth {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

#include "base/textwidth/width_tables.inc"

template <size_t N>
bool InTable(const Range (&table)[N], char32_t r) {
  if (r < table[0].first || r > table[N - 1].last) return false;
  const Range* it = std::upper_bound(std::begin(table), std::end(table), r,
                                     [](char32_t v, const Range& range) { return v < range.first; });
  return it != std::begin(table) && r <= std::prev(it)->last;
}

// Decodes one code point at the front of `s`, or returns 0 for an invalid
// sequence (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeRune(std::string_view s, char32_t& r) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t len;
  char32_t min;
  if (b0 < 0x80) {
    r = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, r = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, r = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, r = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    r = (r << 6) | (b & 0x3F);
  }
  if (r < min || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

int RuneWidth(char32_t r) {
  if (r < 0x20 || (r >= 0x7F && r < 0xA0)) return 0;
  if (r < 0x300) return 1;
  if (InTable(kZeroWidth, r)) return 0;
  if (InTable(kWide, r)) return 2;
  return 1;
}

size_t Width(std::string_view utf8) {
  size_t width = 0;
  // ASCII, which most texts are throughout: printable characters are one
  // column wide, controls none. Eight bytes at a time while all eight are
  // printable (none at 0x80 or above, below 0x20, or DEL); then one at a time.
  size_t ascii = 0;
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  for (; ascii + 8 <= utf8.size(); ascii += 8) {
    uint64_t w = 0;
    std::memcpy(&w, utf8.data() + ascii, sizeof w);
    const uint64_t del = w ^ (0x7F * kOnes);
    const uint64_t stop = (w | ((w - 0x20 * kOnes) & ~w) | ((del - kOnes) & ~del)) & kHigh;
    if (stop != 0) break;
    width += 8;
  }
  for (; ascii < utf8.size(); ++ascii) {
    const auto b = static_cast<unsigned char>(utf8[ascii]);
    if (b >= 0x80) break;
    width += static_cast<size_t>((b >= 0x20) & (b != 0x7F));
  }
  utf8.remove_prefix(ascii);
  while (!utf8.empty()) {
    char32_t r = 0;
    size_t len = DecodeRune(utf8, r);
    if (len == 0) {
      len = 1;
      r = 0xFFFD;
    }
    width += static_cast<size_t>(RuneWidth(r));
    utf8.remove_prefix(len);
  }
  return width;
}

}  // namespace base::textwidth
