// UTF-8 checks shared by the reader and the writer (not part of the API).
#pragma once

#include <cstddef>
#include <string_view>

#include "base/format/utf8.hpp"

namespace base::json::internal {

// The length of the well-formed UTF-8 sequence at p (p < end), or 0 when the
// byte at p does not start one: overlong forms, surrogates, code points above
// U+10FFFF and truncated sequences count as invalid, one byte at a time.
inline size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  const std::string_view rest(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
  const utf8::Rune r = utf8::DecodeRune(rest, 0);
  return utf8::IsError(r) ? 0 : r.width;
}

}  // namespace base::json::internal
