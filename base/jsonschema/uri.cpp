#include "base/jsonschema/uri.hpp"

#include <cctype>

namespace base::jsonschema::internal {
namespace {

struct UriParts {
  std::string_view scheme;
  bool has_authority = false;
  std::string_view authority;
  std::string_view path;
  bool has_query = false;
  std::string_view query;
  bool has_fragment = false;
  std::string_view fragment;
};

UriParts Parse(std::string_view s) {
  UriParts p;
  if (size_t hash = s.find('#'); hash != std::string_view::npos) {
    p.has_fragment = true;
    p.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  if (size_t q = s.find('?'); q != std::string_view::npos) {
    p.has_query = true;
    p.query = s.substr(q + 1);
    s = s.substr(0, q);
  }
  // A scheme is letters, digits, '+', '-', '.' before the first ':', starting with a letter.
  size_t colon = s.find(':');
  if (colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(s[0]))) {
    bool ok = true;
    for (size_t i = 1; i < colon; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
        ok = false;
        break;
      }
    }
    if (ok) {
      p.scheme = s.substr(0, colon);
      s = s.substr(colon + 1);
    }
  }
  if (s.starts_with("//")) {
    s = s.substr(2);
    size_t slash = s.find('/');
    p.has_authority = true;
    p.authority = s.substr(0, slash);
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
  }
  p.path = s;
  return p;
}

std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      size_t last = out.rfind('/');
      out.resize(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string_view::npos) next = in.size();
      out.append(in.substr(0, next));
      in.remove_prefix(next);
    }
  }
  return out;
}

std::string Merge(const UriParts& base, std::string_view ref_path) {
  std::string out;
  if (base.has_authority && base.path.empty()) {
    out.push_back('/');
  } else if (size_t last = base.path.rfind('/'); last != std::string_view::npos) {
    out.append(base.path.substr(0, last + 1));
  }
  out.append(ref_path);
  return out;
}

std::string Recompose(std::string_view scheme, bool has_authority, std::string_view authority,
                      std::string_view path, bool has_query, std::string_view query, bool has_fragment,
                      std::string_view fragment) {
  std::string out;
  if (!scheme.empty()) {
    out.append(scheme);
    out.push_back(':');
  }
  if (has_authority) {
    out.append("//");
    out.append(authority);
  }
  out.append(path);
  if (has_query) {
    out.push_back('?');
    out.append(query);
  }
  if (has_fragment) {
    out.push_back('#');
    out.append(fragment);
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ResolveUri(std::string_view base, std::string_view ref) {
  UriParts r = Parse(ref);
  UriParts b = Parse(base);
  if (!r.scheme.empty()) {
    return Recompose(r.scheme, r.has_authority, r.authority, RemoveDotSegments(r.path), r.has_query, r.query,
                     r.has_fragment, r.fragment);
  }
  if (r.has_authority) {
    return Recompose(b.scheme, true, r.authority, RemoveDotSegments(r.path), r.has_query, r.query,
                     r.has_fragment, r.fragment);
  }
  if (r.path.empty()) {
    return Recompose(b.scheme, b.has_authority, b.authority, b.path, r.has_query || b.has_query,
                     r.has_query ? r.query : b.query, r.has_fragment, r.fragment);
  }
  std::string path;
  if (r.path.front() == '/') {
    path = RemoveDotSegments(r.path);
  } else {
    std::string merged = Merge(b, r.path);
    path = RemoveDotSegments(merged);
    // A relative base stays relative, however many ".." climb above it.
    if (!merged.starts_with('/') && path.starts_with('/')) path.erase(0, 1);
  }
  return Recompose(b.scheme, b.has_authority, b.authority, path, r.has_query, r.query, r.has_fragment,
                   r.fragment);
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
    ++i;
  }
  return true;
}

}  // namespace base::jsonschema::internal
