// UTF-8 decoding and the Unicode character classes that the template language
// and its functions rely on (letters, digits, white space, printable, case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base::tmpl::unicode {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

// One decoded code point and the bytes it took. Invalid input decodes as
// U+FFFD with width 1, so that every byte is consumed exactly once.
struct Decoded {
  char32_t rune;
  size_t width;
};
Decoded DecodeRune(std::string_view s);
// The last code point of `s` (width 0 for an empty text).
Decoded DecodeLastRune(std::string_view s);

void AppendRune(std::string& out, char32_t r);
bool ValidUtf8(std::string_view s);
// `s` with each invalid byte replaced by U+FFFD.
std::string ToValidUtf8(std::string_view s);

bool IsLetter(char32_t r);
bool IsDigit(char32_t r);
bool IsSpace(char32_t r);  // the White_Space property
bool IsPrint(char32_t r);  // letters, marks, numbers, punctuation, symbols and U+0020
bool IsGraphic(char32_t r);
bool IsUpper(char32_t r);
bool IsLower(char32_t r);
bool IsTitle(char32_t r);
bool IsPunct(char32_t r);
bool IsNumber(char32_t r);  // any numeric category
char32_t ToUpper(char32_t r);
char32_t ToLower(char32_t r);
char32_t ToTitle(char32_t r);

std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);
// Trims white space at both ends.
std::string_view TrimSpace(std::string_view s);

}  // namespace base::tmpl::unicode
