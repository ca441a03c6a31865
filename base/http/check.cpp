#include "base/http/check.hpp"

#include <algorithm>
#include <array>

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

bool IsToken(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return kTokenChars[static_cast<unsigned char>(c)]; });
}

bool EndsALine(char c) { return c == '\r' || c == '\n' || c == '\0'; }

Error Invalid(std::string message) { return Error::OfKind(TransportError{}, std::move(message)); }

}  // namespace

Status CheckRequest(const Request& request) {
  if (!IsToken(request.method)) return Fail(Invalid(Sprintf("invalid method %q", request.method)));
  if (!IsCleanUrl(request.url)) return Fail(Invalid(Sprintf("invalid url %q", RedactUrl(request.url))));
  for (const auto& [name, value] : request.headers) {
    if (!IsToken(name)) return Fail(Invalid(Sprintf("invalid header name %q", name)));
    if (std::any_of(value.begin(), value.end(), EndsALine)) {
      return Fail(Invalid(Sprintf("invalid value for header %q", name)));
    }
  }
  return Ok();
}

bool IsCleanUrl(std::string_view url) {
  return !url.empty() && std::none_of(url.begin(), url.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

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
