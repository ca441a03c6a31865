#include "templatefuncs/ext/urls.hpp"

#include "base/url/escape.hpp"
#include "base/url/url.hpp"

namespace templatefuncs::ext {
namespace {

enum class Part { kPath, kFragment, kHost, kUserPassword };

bool IsAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Which bytes each part writes escaped.
bool ShouldEscape(unsigned char c, Part part) {
  if (IsAlnum(c)) return false;
  if (part == Part::kHost) {
    // Sub-delimiters and the brackets and colon of "[::1]:80" stay.
    if (std::string_view("!$&'()*+,;=:[]<>\"").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
      return false;
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
      switch (part) {
        case Part::kPath:
          return c == '?';
        case Part::kUserPassword:
          return c == '@' || c == '/' || c == '?' || c == ':';
        case Part::kFragment:
          return false;
        case Part::kHost:
          return true;
      }
      return true;
    default:
      break;
  }
  if (part == Part::kFragment && (c == '!' || c == '(' || c == ')' || c == '*')) return false;
  return true;
}

std::string Escape(std::string_view s, Part part) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (ShouldEscape(c, part)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// "user:password" decoded and written again in the escaped form.
base::Result<std::string> NormalizeUserinfo(std::string_view userinfo) {
  const size_t colon = userinfo.find(':');
  ASSIGN_OR_RETURN(std::string user, base::url::PathUnescape(userinfo.substr(0, colon)));
  std::string out = Escape(user, Part::kUserPassword);
  if (colon != std::string_view::npos) {
    ASSIGN_OR_RETURN(std::string password, base::url::PathUnescape(userinfo.substr(colon + 1)));
    out += ":" + Escape(password, Part::kUserPassword);
  }
  return out;
}

// The host without the port and without the brackets of an IPv6 address.
std::string Hostname(std::string_view host) {
  const size_t colon = host.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.find_first_not_of("0123456789") == std::string_view::npos) host = host.substr(0, colon);
  }
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  return std::string(host);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Decodes the escapes of a host whose escapes are known to be well formed. A
// host name may escape only bytes past ASCII and "%" itself; the zone of an
// IPv6 address ("[fe80::1%25en0]") may also escape a blank and the bytes a
// host name holds as they are.
base::Result<std::string> DecodeHost(std::string_view host) {
  size_t zone_start = std::string_view::npos, zone_end = std::string_view::npos;
  if (host.starts_with('[')) {
    zone_start = host.find("%25");
    zone_end = host.find(']');
    if (zone_start > zone_end) zone_start = std::string_view::npos;
  }
  std::string out;
  out.reserve(host.size());
  for (size_t i = 0; i < host.size(); ++i) {
    if (host[i] != '%') {
      out += host[i];
      continue;
    }
    const std::string_view escape = host.substr(i, 3);
    const auto v = static_cast<unsigned char>(HexValue(host[i + 1]) << 4 | HexValue(host[i + 2]));
    const bool in_zone = i >= zone_start && i < zone_end;
    const bool allowed = escape == "%25" || (in_zone ? v == ' ' || !ShouldEscape(v, Part::kHost) : v >= 0x80);
    if (!allowed) return base::Fail(base::Errorf("invalid URL escape %q", escape));
    out += static_cast<char>(v);
    i += 2;
  }
  return out;
}

std::string Get(const std::map<std::string, std::string>& parts, const std::string& key) {
  auto it = parts.find(key);
  return it == parts.end() ? std::string() : it->second;
}

// The parts of `text`; failures carry the parser's text ("parse \"...\": ...").
base::Result<std::map<std::string, std::string>> Parts(std::string_view text) {
  ASSIGN_OR_RETURN(base::url::Url u, base::url::Parse(text));
  auto failed = [&](const base::Error& e) {
    return base::Fail(base::Errorf("parse %q: %s", text, e.Message()));
  };
  std::map<std::string, std::string> out = {{"scheme", u.scheme}, {"host", ""},    {"hostname", ""},
                                            {"path", ""},         {"query", ""},   {"opaque", ""},
                                            {"fragment", ""},     {"userinfo", ""}};
  if (u.authority) {
    std::string_view host = *u.authority;
    if (const size_t at = host.rfind('@'); at != std::string_view::npos) {
      base::Result<std::string> userinfo = NormalizeUserinfo(host.substr(0, at));
      if (!userinfo) return failed(userinfo.error());
      out["userinfo"] = *userinfo;
      host.remove_prefix(at + 1);
    }
    base::Result<std::string> decoded = DecodeHost(host);
    if (!decoded) return failed(decoded.error());
    out["host"] = *decoded;
    out["hostname"] = Hostname(*decoded);
  }
  if (!u.scheme.empty() && !u.authority && !u.path.starts_with('/')) {
    out["opaque"] = u.path;
  } else {
    base::Result<std::string> path = base::url::PathUnescape(u.path);
    if (!path) return failed(path.error());
    out["path"] = *path;
  }
  if (u.query) out["query"] = *u.query;
  if (u.fragment) {
    base::Result<std::string> fragment = base::url::PathUnescape(*u.fragment);
    if (!fragment) return failed(fragment.error());
    out["fragment"] = *fragment;
  }
  return out;
}

}  // namespace

base::Result<std::map<std::string, std::string>> UrlParse(std::string_view text) {
  base::Result<std::map<std::string, std::string>> parts = Parts(text);
  if (!parts) return base::Fail(base::NewError("unable to parse url: " + parts.error().Message()));
  return parts;
}

base::Result<std::string> UrlJoin(const std::map<std::string, std::string>& parts) {
  const std::string scheme = Get(parts, "scheme");
  const std::string host = Get(parts, "host");
  const std::string path = Get(parts, "path");
  const std::string query = Get(parts, "query");
  const std::string opaque = Get(parts, "opaque");
  const std::string fragment = Get(parts, "fragment");
  // The user information is read as the authority of a URL of its own, so
  // that it is refused, or cut short at a "/", "?" or "#", as such a URL is.
  std::optional<std::string> user;
  if (const std::string userinfo = Get(parts, "userinfo"); !userinfo.empty()) {
    base::Result<std::map<std::string, std::string>> probe = Parts("proto://" + userinfo + "@host");
    if (!probe)
      return base::Fail(base::NewError("unable to parse userinfo in dict: " + probe.error().Message()));
    if (const std::string normal = Get(*probe, "userinfo"); !normal.empty()) user = normal;
  }

  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (!opaque.empty()) {
    out += opaque;
  } else {
    if (!scheme.empty() || !host.empty() || user) {
      if (!host.empty() || !path.empty() || user) out += "//";
      if (user) out += *user + "@";
      out += Escape(host, Part::kHost);
    }
    const std::string escaped_path = Escape(path, Part::kPath);
    if (!escaped_path.empty() && escaped_path[0] != '/' && !host.empty()) out += '/';
    // A colon in the first segment of a relative path would read as a scheme.
    if (out.empty() && escaped_path.substr(0, escaped_path.find('/')).find(':') != std::string::npos)
      out += "./";
    out += escaped_path;
  }
  if (!query.empty()) out += "?" + query;
  if (!fragment.empty()) out += "#" + Escape(fragment, Part::kFragment);
  return out;
}

}  // namespace templatefuncs::ext
