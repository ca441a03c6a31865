#include "base/http/check.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace base::http {
namespace {

// The characters of a token (RFC 9110), one table look-up each: every
// request's method and header names pass through here.
constexpr auto kTokenChars = [] {
  std::array<bool, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (char c : std::string_view("!#$%&'*+-.^_`|~")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

[[gnu::always_inline]] inline bool IsToken(std::string_view s) {
  // Without a branch per byte: names are short and almost always tokens.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  auto token = [&](std::size_t at) { return static_cast<unsigned>(kTokenChars[p[at]]); };
  unsigned ok = n != 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) ok &= token(i) & token(i + 1) & token(i + 2) & token(i + 3);
  for (; i < n; ++i) ok &= token(i);
  return ok != 0;
}

bool EndsALine(char c) { return c == '\r' || c == '\n' || c == '\0'; }

constexpr uint64_t kOnes = ~uint64_t{0} / 255;

// Whether some byte of `s` is below `limit` (at most 128), or is DEL when
// `del`: sixteen or eight bytes at a time, the last block overlapping the
// others, as every request's URL and header values pass through here.
bool AnyByteBelow(std::string_view s, unsigned limit, bool del) {
  const std::size_t n = s.size();
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i floor = _mm_set1_epi8(static_cast<char>(limit));
    const __m128i del_byte = _mm_set1_epi8(0x7f);
    // All ones where a byte is at least the limit (the larger of the two is
    // the byte itself), and where a byte is DEL.
    __m128i at_least = _mm_set1_epi8(-1);
    __m128i dels = _mm_setzero_si128();
    auto block = [&](std::size_t at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
      at_least = _mm_and_si128(at_least, _mm_cmpeq_epi8(_mm_max_epu8(v, floor), v));
      if (del) dels = _mm_or_si128(dels, _mm_cmpeq_epi8(v, del_byte));
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) block(i);
    if (i < n) block(n - 16);
    return _mm_movemask_epi8(at_least) != 0xffff || _mm_movemask_epi8(dels) != 0;
  }
#endif
  if (n < 8) {
    bool found = false;
    for (char c : s) {
      const auto u = static_cast<unsigned char>(c);
      found |= (u < limit) | (del && u == 0x7f);
    }
    return found;
  }
  const uint64_t low = kOnes * limit;
  const uint64_t del_bytes = kOnes * 0x7f;
  uint64_t found = 0;
  auto word = [&](std::size_t at) {
    uint64_t w;
    std::memcpy(&w, s.data() + at, sizeof w);
    found |= (w - low) & ~w;
    if (del) {
      const uint64_t x = w ^ del_bytes;
      found |= (x - kOnes) & ~x;
    }
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) word(i);
  if (i < n) word(n - 8);
  return (found & (kOnes * 0x80)) != 0;
}

bool HasLineEnd(std::string_view s) {
  // Only bytes below 0x0e can end a line; text without them needs no closer look.
  return AnyByteBelow(s, 0x0e, false) && std::any_of(s.begin(), s.end(), EndsALine);
}

Error Invalid(std::string message) { return Error::OfKind(TransportError{}, std::move(message)); }

}  // namespace

Status CheckRequest(const Request& request) {
  if (!IsToken(request.method)) return Fail(Invalid(Sprintf("invalid method %q", request.method)));
  if (!IsCleanUrl(request.url)) return Fail(Invalid(Sprintf("invalid url %q", RedactUrl(request.url))));
  for (const auto& [name, value] : request.headers) {
    if (!IsToken(name)) return Fail(Invalid(Sprintf("invalid header name %q", name)));
    if (HasLineEnd(value)) {
      return Fail(Invalid(Sprintf("invalid value for header %q", name)));
    }
  }
  return Ok();
}

bool IsCleanUrl(std::string_view url) { return !url.empty() && !AnyByteBelow(url, 0x21, true); }

std::string RedactUrl(std::string_view url) {
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  std::size_t auth_start = scheme_end + 3;
  std::size_t auth_end = url.find_first_of("/?#", auth_start);
  if (auth_end == std::string_view::npos) auth_end = url.size();
  std::string_view authority = url.substr(auth_start, auth_end - auth_start);
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, auth_start + colon + 1));
  out += "xxxxx";
  out += url.substr(auth_start + at);
  return out;
}

}  // namespace base::http
