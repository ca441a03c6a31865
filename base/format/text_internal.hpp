// UTF-8 and quoting helpers shared by the formatting units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base::format_internal {

inline constexpr char32_t kRuneError = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

struct Rune {
  char32_t value;
  size_t width;
};

// Decodes the code point at s[i]; a byte that does not start a valid
// sequence (also overlong forms and surrogates) gives kRuneError, width 1.
Rune DecodeRune(std::string_view s, size_t i);

// Appends `r` in UTF-8; surrogates and values past kMaxRune as kRuneError.
void AppendRune(std::string& out, char32_t r);

// Code points in `s`, each invalid byte counting as one.
size_t RuneCount(std::string_view s);

// `s` between `quote` characters with backslash escapes; with `ascii_only`
// every non-ASCII code point is escaped too.
std::string QuoteWith(std::string_view s, char quote, bool ascii_only);

// `r` between apostrophes, escaped as QuoteWith does.
std::string QuoteRune(char32_t r, bool ascii_only);

// True when `s` can stand between backquotes unchanged: valid UTF-8 without
// control characters other than tab, backquotes or byte order marks.
bool CanBackquote(std::string_view s);

}  // namespace base::format_internal
