#include "base/url/url.hpp"

#include "base/url/chars.hpp"

namespace base::url {
namespace {

using detail::IsHex;

bool IsSchemeChar(unsigned char c) {
  return detail::IsAlpha(c) || detail::IsDigit(c) || c == '+' || c == '-' || c == '.';
}

bool IsScheme(std::string_view s) {
  if (s.empty() || !detail::IsAlpha(s[0])) return false;
  for (unsigned char c : s) {
    if (!IsSchemeChar(c)) return false;
  }
  return true;
}

// A "%" must begin an escape of two hex digits; the error names what follows it.
Status CheckEscape(std::string_view s, size_t i) {
  if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) {
    return Fail(detail::InvalidEscape(s.substr(i, 3)));
  }
  return Ok();
}

constexpr bool IsPcharByRule(unsigned char c) {
  return detail::IsUnreserved(c) || detail::IsSubDelim(c) || c == ':' || c == '@';
}

constexpr auto kPchars = detail::ByteTable(IsPcharByRule);

bool IsPchar(unsigned char c) { return kPchars[c]; }

// Keeps the bytes that `allowed` lets through and valid escapes. Any other
// byte is percent-encoded, or refused when `refuse_in` names the component.
template <class Allowed>
Result<std::string> Normalize(std::string_view s, Allowed allowed, std::string_view refuse_in = {}) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = s[i];
    if (c == '%') {
      TRY(CheckEscape(s, i));
      out += s.substr(i, 3);
      i += 2;
    } else if (allowed(c)) {
      out += static_cast<char>(c);
    } else if (!refuse_in.empty()) {
      return Fail(Errorf("invalid character %q in %s", std::string(1, static_cast<char>(c)), refuse_in));
    } else {
      detail::AppendEscaped(out, c);
    }
  }
  return out;
}

bool InUserinfo(unsigned char c) { return detail::IsUnreserved(c) || detail::IsSubDelim(c) || c == ':'; }

// Bytes past ASCII are let through for internationalised names.
bool InRegName(unsigned char c) { return detail::IsUnreserved(c) || detail::IsSubDelim(c) || c >= 0x80; }

// userinfo "@" host [ ":" port ]
Status CheckAuthority(std::string_view auth) {
  if (const size_t at = auth.rfind('@'); at != std::string_view::npos) {
    // Only the last "@" ends the user information; the others are its own.
    for (unsigned char c : auth.substr(0, at)) {
      if (c != '%' && c != '@' && !InUserinfo(c)) return Fail(NewError("net/url: invalid userinfo"));
    }
    TRY(Normalize(auth.substr(0, at), [](unsigned char c) { return c == '@' || InUserinfo(c); }));
    auth.remove_prefix(at + 1);
  }
  std::string_view port;
  if (auth.starts_with('[')) {
    const size_t close = auth.find(']');
    if (close == std::string_view::npos) return Fail(NewError("missing ']' in host"));
    // IPv6, IPvFuture and zone identifiers share these characters.
    TRY(Normalize(auth.substr(1, close - 1), InUserinfo, "host name"));
    port = auth.substr(close + 1);
  } else {
    const size_t colon = auth.find(':');
    TRY(Normalize(auth.substr(0, colon), InRegName, "host name"));
    if (colon != std::string_view::npos) port = auth.substr(colon);
  }
  if (!port.empty()) {
    bool ok = port[0] == ':';
    for (size_t i = 1; ok && i < port.size(); ++i) ok = detail::IsDigit(port[i]);
    if (!ok) return Fail(Errorf("invalid port %q after host", port));
  }
  return Ok();
}

// Drops the last segment of `out` together with the "/" before it.
void PopSegment(std::string& out) {
  const size_t slash = out.rfind('/');
  out.erase(slash == std::string::npos ? 0 : slash);
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      PopSegment(out);
    } else if (in == "/..") {
      in = "/";
      PopSegment(out);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const size_t next = in.find('/', 1);
      const std::string_view segment = in.substr(0, next);
      out += segment;
      in.remove_prefix(segment.size());
    }
  }
  return out;
}

// RFC 3986 section 5.2.3.
std::string Merge(const Url& base, std::string_view ref_path) {
  if (base.authority && base.path.empty()) return "/" + std::string(ref_path);
  const size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(ref_path);
  return base.path.substr(0, slash + 1) + std::string(ref_path);
}

}  // namespace

std::string Url::String() const {
  // Every request's URL is spelled here: one allocation, no temporaries.
  std::string out;
  out.reserve(scheme.size() + 1 + (authority ? authority->size() + 2 : 0) + path.size() +
              (query ? query->size() + 1 : 0) + (fragment ? fragment->size() + 1 : 0));
  if (!scheme.empty()) {
    out += scheme;
    out += ':';
  }
  if (authority) {
    out += "//";
    out += *authority;
  }
  out += path;
  if (query) {
    out += '?';
    out += *query;
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

Result<Url> Parse(std::string_view text) {
  auto fail = [&](std::string_view reason) { return Fail(Errorf("parse %q: %s", text, reason)); };
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return fail("net/url: invalid control character in URL");
  }
  Url u;
  std::string_view rest = text;
  const size_t end = rest.find_first_of(":/?#");
  if (end != std::string_view::npos && rest[end] == ':') {
    if (end == 0) return fail("missing protocol scheme");
    // Text before the colon that is no scheme leaves a relative reference,
    // which the first-segment rule below refuses.
    if (IsScheme(rest.substr(0, end))) {
      for (char c : rest.substr(0, end)) u.scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      rest.remove_prefix(end + 1);
    }
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t stop = rest.find_first_of("/?#");
    const std::string_view auth = rest.substr(0, stop);
    if (Status ok = CheckAuthority(auth); !ok) return fail(ok.error().Message());
    u.authority = std::string(auth);
    rest.remove_prefix(auth.size());
  }
  std::optional<std::string_view> query, fragment;
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const size_t mark = rest.find('?'); mark != std::string_view::npos) {
    query = rest.substr(mark + 1);
    rest = rest.substr(0, mark);
  }
  if (u.scheme.empty() && !u.authority &&
      rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
    return fail("first path segment in URL cannot contain colon");
  }
  const auto in_path = [](unsigned char c) { return IsPchar(c) || c == '/'; };
  const auto in_query = [](unsigned char c) { return IsPchar(c) || c == '/' || c == '?'; };
  Result<std::string> path = Normalize(rest, in_path);
  if (!path) return fail(path.error().Message());
  u.path = std::move(*path);
  if (query) {
    Result<std::string> q = Normalize(*query, in_query);
    if (!q) return fail(q.error().Message());
    u.query = std::move(*q);
  }
  if (fragment) {
    Result<std::string> f = Normalize(*fragment, in_query);
    if (!f) return fail(f.error().Message());
    u.fragment = std::move(*f);
  }
  return u;
}

Url Resolve(const Url& base, const Url& ref) {
  Url t;
  if (!ref.scheme.empty()) {
    t = ref;
    t.path = RemoveDotSegments(ref.path);
    return t;
  }
  if (ref.authority) {
    t.authority = ref.authority;
    t.path = RemoveDotSegments(ref.path);
    t.query = ref.query;
  } else {
    if (ref.path.empty()) {
      t.path = base.path;
      t.query = ref.query ? ref.query : base.query;
    } else {
      t.path = RemoveDotSegments(ref.path.starts_with('/') ? ref.path : Merge(base, ref.path));
      t.query = ref.query;
    }
    t.authority = base.authority;
  }
  t.scheme = base.scheme;
  t.fragment = ref.fragment;
  return t;
}

namespace {

// True when `path` holds no "." or ".." segment.
bool WithoutDotSegments(std::string_view path) {
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// True when `path` holds no "." or ".." segment and parsing keeps it as it
// is (only characters a path may hold, and whole escapes): one pass, as every
// request's path is checked here.
bool PathAsParsedWithoutDotSegments(std::string_view path) {
  const auto* p = reinterpret_cast<const unsigned char*>(path.data());
  const std::size_t n = path.size();
  std::size_t segment = 0;
  auto pchar = [&](std::size_t at) { return static_cast<unsigned>(IsPchar(p[at])); };
  for (std::size_t i = 0;; ++i) {
    // Four bytes at a time, without a branch for each.
    while (i + 4 <= n && (pchar(i) & pchar(i + 1) & pchar(i + 2) & pchar(i + 3)) != 0) i += 4;
    while (i < n && IsPchar(p[i])) ++i;
    if (i == n || p[i] == '/') {
      const std::string_view s = path.substr(segment, i - segment);
      if (s == "." || s == "..") return false;
      if (i == n) return true;
      segment = i + 1;
    } else if (p[i] == '%') {
      if (i + 2 >= n || !IsHex(p[i + 1]) || !IsHex(p[i + 2])) return false;
      i += 2;
    } else {
      return false;
    }
  }
}

// A server as JoinPath keeps it: its parse, and the directory that
// operation paths go under when resolving them changes nothing but the
// appending (no dot segments in it), with the text of the URL up to the end
// of that directory.
struct Base {
  std::string text;
  Url url;
  std::optional<std::string> directory;
  std::string prefix;
};

// The kept parse of `server`: a client joins every operation's path to one
// server, so the last server parsed on this thread is kept.
Result<const Base*> BaseOf(std::string_view server) {
  thread_local std::optional<Base> last;
  if (!last || last->text != server) {
    ASSIGN_OR_RETURN(Url url, Parse(server));
    // What a relative path is appended to, by the merge rule.
    std::string directory = Merge(url, "");
    last = Base{std::string(server), std::move(url), std::nullopt, {}};
    if (WithoutDotSegments(directory)) {
      Url up_to;
      up_to.scheme = last->url.scheme;
      up_to.authority = last->url.authority;
      up_to.path = directory;
      last->prefix = up_to.String();
      last->directory = std::move(directory);
    }
  }
  return &*last;
}

// Resolving "./rest" against the base, where neither the directory nor the
// rest has dot segments and parsing leaves the rest unchanged, is appending
// the rest to the directory.
bool Appends(const Base& base, std::string_view rest) {
  return base.directory && PathAsParsedWithoutDotSegments(rest);
}

Status CheckOperationPath(std::string_view path) {
  if (!path.starts_with('/')) return Fail(Errorf("operation path %q does not begin with \"/\"", path));
  return Ok();
}

Result<Url> Joined(const Base& base, std::string_view path) {
  const std::string_view rest = path.substr(1);
  if (Appends(base, rest)) {
    Url joined;
    joined.scheme = base.url.scheme;
    joined.authority = base.url.authority;
    joined.path.reserve(base.directory->size() + rest.size());
    joined.path += *base.directory;
    joined.path += rest;
    return joined;
  }
  std::string relative;
  relative.reserve(path.size() + 1);
  relative += '.';
  relative += path;
  ASSIGN_OR_RETURN(Url ref, Parse(relative));
  return Resolve(base.url, ref);
}

}  // namespace

Result<Url> JoinPath(std::string_view server, std::string_view path) {
  TRY(CheckOperationPath(path));
  ASSIGN_OR_RETURN(const Base* base, BaseOf(server));
  return Joined(*base, path);
}

bool AppendJoinPrefix(std::string& out, std::string_view server) {
  Result<const Base*> base = BaseOf(server);
  // The prefix ends with the directory's "/", which the path brings itself.
  if (!base || !(*base)->directory || !(*base)->prefix.ends_with('/')) return false;
  out.append((*base)->prefix, 0, (*base)->prefix.size() - 1);
  return true;
}

bool PathAppends(std::string_view path) {
  return path.starts_with('/') && PathAsParsedWithoutDotSegments(path.substr(1));
}

Result<std::string> JoinPathText(std::string_view server, std::string_view path,
                                 std::optional<std::string_view> query) {
  TRY(CheckOperationPath(path));
  ASSIGN_OR_RETURN(const Base* base, BaseOf(server));
  const std::string_view rest = path.substr(1);
  if (Appends(*base, rest)) {
    // Spelled in one allocation: every request's URL is made here.
    std::string out;
    out.reserve(base->prefix.size() + rest.size() + (query ? query->size() + 1 : 0));
    out += base->prefix;
    out += rest;
    if (query) {
      out += '?';
      out += *query;
    }
    return out;
  }
  ASSIGN_OR_RETURN(Url url, Joined(*base, path));
  if (query) {
    url.query = std::string(*query);
  } else {
    url.query.reset();
  }
  url.fragment.reset();
  return url.String();
}

}  // namespace base::url
