/*
 * Writes text as quoted, escaped literals and decides which code points are printable. QuoteWith
 * decodes UTF-8 step by step, spells malformed bytes as \x itself and leaves valid code points to
 * AppendEscapedRune, which QuoteRune shares. That helper asks IsPrint whether a character may
 * stand as it is, and IsPrint searches a constant table for anything beyond ASCII.
 */
#include <algorithm>
#include <iterator>

#include "base/format/format.hpp"
#include "base/format/text_internal.hpp"

namespace base {
namespace format_internal {
namespace {

// Both ends are included.
struct Range {
  char32_t lo, hi;
};

// The ranges must be in ascending order and must not overlap: IsPrint does a binary search and
// then looks at a single range.
constexpr Range kPrintable[] = {
#include "base/format/printable_ranges.inc"
};

constexpr char kLowerHex[] = "0123456789abcdef";

// Writes exactly `digits` digits, highest first, with leading zeros: 0xA0 in four digits is
// "00a0".
void AppendHex(std::string& out, uint32_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kLowerHex[(v >> shift) & 0xF];
}

void AppendEscapedRune(std::string& out, char32_t r, char quote, bool ascii_only) {
  // Tested before printability, since quotes and backslashes are printable themselves. Only the
  // quote in use is escaped, so '"' stays bare between apostrophes.
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (ascii_only ? (r < 0x80 && IsPrint(r)) : IsPrint(r)) {
    AppendRune(out, r);
    return;
  }
  switch (r) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (r < ' ' || r == 0x7F) {
    out += "\\x";
    AppendHex(out, r, 2);
  } else if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) {
    out += "\\u";
    AppendHex(out, kRuneError, 4);
  } else if (r < 0x10000) {
    out += "\\u";
    AppendHex(out, r, 4);
  } else {
    out += "\\U";
    AppendHex(out, r, 8);
  }
}

}  // namespace

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += DecodeRune(s, i).width) ++n;
  return n;
}

std::string QuoteWith(std::string_view s, char quote, bool ascii_only) {
  std::string out;
  out.reserve(s.size() + 2);
  out += quote;
  for (size_t i = 0; i < s.size();) {
    Rune r = DecodeRune(s, i);
    // Width 1 marks a malformed byte; a literal U+FFFD has width 3 and is kept as a character. The
    // byte is read from `s` because the decoded value no longer holds it.
    if (r.value == kRuneError && r.width == 1) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(s[i]), 2);
    } else {
      AppendEscapedRune(out, r.value, quote, ascii_only);
    }
    i += r.width;
  }
  out += quote;
  return out;
}

std::string QuoteRune(char32_t r, bool ascii_only) {
  if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
  std::string out = "'";
  AppendEscapedRune(out, r, '\'', ascii_only);
  return out + "'";
}

bool CanBackquote(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    Rune r = DecodeRune(s, i);
    i += r.width;
    if (r.width > 1) {
      // Byte order marks are invisible; other valid sequences may stay.
      if (r.value == 0xFEFF) return false;
      continue;
    }
    // Only width 1 gets here, so this is an invalid byte and not a literal U+FFFD.
    if (r.value == kRuneError) return false;
    if ((r.value < ' ' && r.value != '\t') || r.value == '`' || r.value == 0x7F) return false;
  }
  return true;
}

}  // namespace format_internal

bool IsPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  using format_internal::kPrintable;
  // Finds the first range starting after `r`; only the one before it can contain `r`. With none
  // before it, or when `r` lies in the gap past its end, the answer is false.
  auto it = std::upper_bound(std::begin(kPrintable), std::end(kPrintable), r,
                             [](char32_t v, const format_internal::Range& range) { return v < range.lo; });
  return it != std::begin(kPrintable) && r <= std::prev(it)->hi;
}

std::string Quote(std::string_view s) { return format_internal::QuoteWith(s, '"', false); }

}  // namespace base
