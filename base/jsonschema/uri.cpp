/*
 * Resolves schema identifiers against a base and converts text between its URI and JSON-pointer
 * spellings. The functions share no state. A reference is first resolved and may then be split at
 * its fragment; percent decoding and pointer unescaping are separate steps, so a fragment that
 * uses both needs both calls.
 */
#include "base/jsonschema/uri.hpp"

#include "base/url/url.hpp"

namespace base::jsonschema::internal {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<std::string> ResolveUri(std::string_view base, std::string_view ref) {
  ASSIGN_OR_RETURN(url::Url b, url::Parse(base));
  ASSIGN_OR_RETURN(url::Url r, url::Parse(ref));
  url::Url out = url::Resolve(b, r);
  // A relative base stays relative, however many ".." climb above it.
  auto relative = [](const url::Url& u) {
    return u.scheme.empty() && !u.authority && !u.path.starts_with('/');
  };
  // Resolving "../../b.json" against "schemas/a.json" climbs past the top and gives "/b.json";
  // dropping the slash yields "b.json". A reference that itself starts with '/' keeps it.
  if (relative(b) && relative(r) && !r.path.empty() && out.path.starts_with('/')) out.path.erase(0, 1);
  return out.String();
}

std::pair<std::string, std::string> SplitFragment(std::string_view uri) {
  size_t hash = uri.find('#');
  if (hash == std::string_view::npos) return {std::string(uri), std::string()};
  return {std::string(uri.substr(0, hash)), std::string(uri.substr(hash + 1))};
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = HexValue(s[i + 1]);
      int lo = HexValue(s[i + 2]);
      // After a bad escape only the '%' is copied and the scan goes on with the next character, so
      // "%%41" becomes "%A".
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string EscapePointerToken(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (char c : token) {
    if (c == '~') {
      out.append("~0");
    } else if (c == '/') {
      out.append("~1");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool UnescapePointerToken(std::string_view token, std::string* out) {
  out->clear();
  for (size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '~') {
      out->push_back(token[i]);
      continue;
    }
    if (i + 1 >= token.size()) return false;
    if (token[i + 1] == '0') {
      out->push_back('~');
    } else if (token[i + 1] == '1') {
      out->push_back('/');
    } else {
      return false;
    }
    // Stepping over both characters of an escape keeps "~01" as "~1"; a second look at the '1'
    // would turn it into '/'.
    ++i;
  }
  return true;
}

}  // namespace base::jsonschema::internal
