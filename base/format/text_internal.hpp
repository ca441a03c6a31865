// UTF-8 and quoting helpers shared by the formatting units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/format/utf8.hpp"

namespace base::format_internal {

using utf8::AppendRune;
using utf8::DecodeRune;
using utf8::kMaxRune;
using utf8::kRuneError;
using utf8::Rune;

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
