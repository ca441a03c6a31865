// One UTF-8 decoder for every layer that reads text byte by byte, so that they
// all agree on what counts as a valid sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base::utf8 {

inline constexpr char32_t kRuneError = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

struct Rune {
  char32_t value;
  size_t width;
};

// Decodes the code point at s[i] (i < s.size()). A byte that does not start a
// well-formed sequence (overlong forms, surrogates, values past U+10FFFF and
// truncated sequences included) gives kRuneError with width 1, so every byte
// is consumed exactly once; a literal U+FFFD has width 3.
inline Rune DecodeRune(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return {c, 1};
  size_t len;
  char32_t cp;
  // The second byte's range excludes overlong forms, surrogates and values
  // past U+10FFFF; later bytes are plain continuation bytes.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {kRuneError, 1};
  }
  if (i + len > s.size()) return {kRuneError, 1};
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = byte(i + k);
    if (k == 1 ? (cc < lo || cc > hi) : (cc & 0xC0) != 0x80) return {kRuneError, 1};
    cp = (cp << 6) | (cc & 0x3F);
  }
  return {cp, len};
}

// True when DecodeRune's result stands for an invalid byte rather than a
// literal U+FFFD.
inline bool IsError(Rune r) { return r.value == kRuneError && r.width == 1; }

// Appends `r` in UTF-8; surrogates and values past kMaxRune as kRuneError.
inline void AppendRune(std::string& out, char32_t r) {
  if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

}  // namespace base::utf8
