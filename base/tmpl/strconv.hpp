// Number reading and text quoting with the rules of the template language's
// literals: base prefixes, underscores between digits, hexadecimal floats,
// backslash escapes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base::tmpl {

// An integer with an optional sign; base 0 reads the prefixes 0x, 0o, 0b and
// a leading 0 (octal) and allows underscores between digits.
std::optional<int64_t> ParseInt(std::string_view s, int base = 0);
std::optional<uint64_t> ParseUint(std::string_view s, int base = 0);
// A decimal or hexadecimal float (with underscores), or inf/infinity/nan.
// Out-of-range values fail.
std::optional<double> ParseFloat(std::string_view s);

// Reads a double-quoted, back-quoted or single-quoted literal; nullopt on bad syntax.
std::optional<std::string> Unquote(std::string_view s);
struct UnquotedChar {
  char32_t value;
  bool multibyte;
  std::string_view tail;
};
// Reads one character or escape at the start of `s` inside a literal quoted by `quote`.
std::optional<UnquotedChar> UnquoteChar(std::string_view s, char quote);

// Double-quoted with backslash escapes; printable characters kept unless `ascii_only`.
std::string QuoteString(std::string_view s, bool ascii_only = false);
std::string QuoteRune(int64_t r, bool ascii_only = false);
// Whether `s` can be written between back quotes unchanged.
bool CanBackquote(std::string_view s);

// Float text by one of the verbs b e E f F g G x X; precision -1 means the
// shortest digits that read back to the same value.
std::string FormatFloat(double v, char fmt, int precision);

}  // namespace base::tmpl
