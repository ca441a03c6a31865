/*
 * Walks UTF-8 text one code point at a time, and classifies or case-maps code points with ICU's
 * property data behind ASCII shortcuts. The text functions share one step: decode at the current
 * byte, act on the rune, advance by its width. An invalid byte shows as kReplacement with width 1,
 * while a genuine U+FFFD takes three bytes, so both fields must be tested together. No state is
 * kept between calls.
 */
#include "base/tmpl/unicode.hpp"

#include <unicode/uchar.h>

#include "base/format/utf8.hpp"

namespace base::tmpl::unicode {

Decoded DecodeRune(std::string_view s) {
  if (s.empty()) return {kReplacement, 0};
  const utf8::Rune r = utf8::DecodeRune(s, 0);
  return {r.value, r.width};
}

Decoded DecodeLastRune(std::string_view s) {
  if (s.empty()) return {kReplacement, 0};
  size_t start = s.size() - 1;
  // A code point takes at most four bytes, so the search steps back over no more than three
  // continuation bytes (10xxxxxx). For C3 A9 it moves from index 1 to 0.
  size_t lim = s.size() >= 4 ? s.size() - 4 : 0;
  while (start > lim && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  Decoded d = DecodeRune(s.substr(start));
  // The sequence found must end exactly where the text ends. For "a" followed by 80 the search
  // lands on "a", whose width 1 leaves 80 over, so that last byte alone is reported as invalid.
  if (start + d.width != s.size()) return {kReplacement, 1};
  return d;
}

void AppendRune(std::string& out, char32_t r) { utf8::AppendRune(out, r); }

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    Decoded d = DecodeRune(s.substr(i));
    if (d.rune == kReplacement && d.width == 1) return false;
    i += d.width;
  }
  return true;
}

std::string ToValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    Decoded d = DecodeRune(s.substr(i));
    if (d.rune == kReplacement && d.width == 1) {
      AppendRune(out, kReplacement);
    } else {
      out.append(s.substr(i, d.width));
    }
    i += d.width;
  }
  return out;
}

namespace {
bool InCategories(char32_t r, uint32_t mask) {
  // The bound also keeps the cast to the signed UChar32 from turning large values negative.
  if (r > kMaxRune) return false;
  return (U_GET_GC_MASK(static_cast<UChar32>(r)) & mask) != 0;
}
}  // namespace

bool IsLetter(char32_t r) {
  // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61, while '[' (0x5B)
  // becomes 0x7B, just past 'z'.
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  return InCategories(r, U_GC_L_MASK);
}

bool IsDigit(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return InCategories(r, U_GC_ND_MASK);
}

bool IsSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
      return true;
  }
  // The switch has already named the white space below U+0100, so ICU is asked only from there on.
  if (r < 0x100) return false;
  return r <= kMaxRune && u_isUWhiteSpace(static_cast<UChar32>(r));
}

bool IsPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return InCategories(r, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK);
}

bool IsGraphic(char32_t r) {
  // Adds the space separators that IsPrint leaves out, such as U+00A0.
  if (IsPrint(r)) return true;
  return InCategories(r, U_GC_ZS_MASK);
}

bool IsUpper(char32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z';
  return InCategories(r, U_GC_LU_MASK);
}

bool IsLower(char32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z';
  return InCategories(r, U_GC_LL_MASK);
}

bool IsTitle(char32_t r) { return r >= 0x80 && InCategories(r, U_GC_LT_MASK); }

bool IsPunct(char32_t r) { return InCategories(r, U_GC_P_MASK); }

// Wider than IsDigit beyond ASCII: U+00BD (one half) counts here but is no decimal digit.
bool IsNumber(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return InCategories(r, U_GC_N_MASK);
}

char32_t ToUpper(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') ? r - 32 : r;
  if (r > kMaxRune) return r;
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(r)));
}

char32_t ToLower(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 32 : r;
  if (r > kMaxRune) return r;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(r)));
}

// Differs from ToUpper for digraphs: U+01C6 gives U+01C5 here and U+01C4 there.
char32_t ToTitle(char32_t r) {
  if (r < 0x80) return ToUpper(r);
  if (r > kMaxRune) return r;
  return static_cast<char32_t>(u_totitle(static_cast<UChar32>(r)));
}

namespace {
template <class F>
std::string MapRunes(std::string_view s, F f) {
  std::string out;
  // Only a starting size, since mapping can change the length: U+0131 takes two bytes, its upper
  // case "I" one.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    Decoded d = DecodeRune(s.substr(i));
    if (d.rune == kReplacement && d.width == 1) {
      AppendRune(out, kReplacement);
    } else {
      AppendRune(out, f(d.rune));
    }
    i += d.width;
  }
  return out;
}
}  // namespace

std::string ToUpper(std::string_view s) {
  return MapRunes(s, [](char32_t r) { return ToUpper(r); });
}

std::string ToLower(std::string_view s) {
  return MapRunes(s, [](char32_t r) { return ToLower(r); });
}

// The result is a view into the caller's bytes, which must outlive it.
std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    Decoded d = DecodeRune(s);
    if (!IsSpace(d.rune) || (d.rune == kReplacement && d.width == 1)) break;
    s.remove_prefix(d.width);
  }
  while (!s.empty()) {
    Decoded d = DecodeLastRune(s);
    if (!IsSpace(d.rune) || (d.rune == kReplacement && d.width == 1)) break;
    s.remove_suffix(d.width);
  }
  return s;
}

}  // namespace base::tmpl::unicode
