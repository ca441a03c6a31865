/*
 * Works on slash-separated paths purely as text, without touching the file system, and registers
 * the results as template functions. The helpers take a view and return a new string; Dir cuts the
 * path and leaves the normalising to Clean. AddPathFuncs registers the same five operations twice,
 * under plain and os-prefixed names.
 */
#include <string>
#include <vector>

#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

using base::Result;

namespace {

// The shortest path equivalent to `p`, processing slash-separated elements.
std::string Clean(std::string_view p) {
  if (p.empty()) return ".";
  bool rooted = p[0] == '/';
  std::vector<std::string_view> parts;
  size_t dotdot = 0;  // leading ".." elements that cannot be removed
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view e = p.substr(i, j - i);
    i = j + 1;
    if (e.empty() || e == ".") continue;
    if (e == "..") {
      // A parent element cancels the one before it, unless that is itself a kept "..". For
      // "a/../../b", a is pushed and popped, the second ".." is kept with dotdot at 1, and the
      // result is "../b". In a rooted path the surplus is dropped, so "/../b" gives "/b".
      if (parts.size() > dotdot) {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(e);
        ++dotdot;
      }
      continue;
    }
    parts.push_back(e);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out.append(parts[k]);
  }
  // Reached when a relative path cancels out, as "a/.." does; a rooted one still holds its slash.
  if (out.empty()) return ".";
  return out;
}

// Trailing slashes go first, so "/a/b//" gives "b", while "///" is stripped to nothing and gives
// "/".
std::string Base(std::string_view p) {
  if (p.empty()) return ".";
  while (p.size() > 0 && p.back() == '/') p.remove_suffix(1);
  size_t i = p.rfind('/');
  if (i != std::string_view::npos) p = p.substr(i + 1);
  if (p.empty()) return "/";
  return std::string(p);
}

// The cut keeps the last slash, so "/a" becomes "/" and not an empty string, which Clean would
// turn into ".". "a/b/" gives "a/b".
std::string Dir(std::string_view p) {
  size_t i = p.rfind('/');
  std::string_view dir = i == std::string_view::npos ? std::string_view() : p.substr(0, i + 1);
  return Clean(dir);
}

// Scans backwards and stops at a slash, so "a.tar.gz" gives ".gz" but "x.d/file" gives an empty
// string.
std::string Ext(std::string_view p) {
  for (size_t i = p.size(); i > 0 && p[i - 1] != '/'; --i) {
    if (p[i - 1] == '.') return std::string(p.substr(i - 1));
  }
  return "";
}

}  // namespace

void AddPathFuncs(base::tmpl::FuncMap& m) {
  using Args = std::span<const Value>;
  auto S = base::tmpl::StringParam();
  // The operating system's separator is the slash on every platform this runs on.
  for (std::string prefix : {"", "os"}) {
    auto name = [&](const char* n) {
      std::string s = prefix + n;
      // Index 2 is the first letter after "os": "osisAbs" becomes "osIsAbs".
      if (!prefix.empty()) s[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[2])));
      return s;
    };
    m.Add(name("base"), {S}, std::nullopt,
          [](Args a) -> Result<Value> { return Value::String(Base(a[0].str())); });
    m.Add(name("dir"), {S}, std::nullopt,
          [](Args a) -> Result<Value> { return Value::String(Dir(a[0].str())); });
    m.Add(name("clean"), {S}, std::nullopt,
          [](Args a) -> Result<Value> { return Value::String(Clean(a[0].str())); });
    m.Add(name("ext"), {S}, std::nullopt,
          [](Args a) -> Result<Value> { return Value::String(Ext(a[0].str())); });
    m.Add(name("isAbs"), {S}, std::nullopt,
          [](Args a) -> Result<Value> { return Value::Bool(!a[0].str().empty() && a[0].str()[0] == '/'); });
  }
}

}  // namespace templatefuncs
