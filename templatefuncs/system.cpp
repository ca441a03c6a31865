// The functions that look outside the template: the environment and host
// names. tvxctl's allow-list leaves them out; page templates, which the
// user writes, may call them.
#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <random>

#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

namespace {

std::string Getenv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

bool IsShellSpecial(char c) {
  return std::string_view("*#$@!?-0123456789").find(c) != std::string_view::npos;
}
bool IsShellNameChar(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The variable name after a "$" and the bytes it takes; an empty name with a
// width is bad syntax, which is dropped.
std::pair<std::string, size_t> ShellName(std::string_view s) {
  if (s[0] == '{') {
    if (s.size() > 2 && IsShellSpecial(s[1]) && s[2] == '}') return {std::string(s.substr(1, 1)), 3};
    for (size_t i = 1; i < s.size(); ++i) {
      if (s[i] == '}') {
        if (i == 1) return {"", 2};
        return {std::string(s.substr(1, i - 1)), i + 1};
      }
    }
    return {"", 1};
  }
  if (IsShellSpecial(s[0])) return {std::string(s.substr(0, 1)), 1};
  size_t i = 0;
  while (i < s.size() && IsShellNameChar(s[i])) ++i;
  return {std::string(s.substr(0, i)), i};
}

// $NAME and ${NAME} replaced by the variables' values.
std::string ExpandEnv(std::string_view s) {
  std::string out;
  size_t i = 0;
  for (size_t j = 0; j < s.size(); ++j) {
    if (s[j] != '$' || j + 1 >= s.size()) continue;
    out.append(s.substr(i, j - i));
    auto [name, w] = ShellName(s.substr(j + 1));
    if (name.empty() && w == 0) {
      out += '$';
    } else if (!name.empty()) {
      out += Getenv(name);
    }
    j += w;
    i = j + 1;
  }
  if (i < s.size()) out.append(s.substr(i));
  return out;
}

// One of the host's addresses, or "" when the name does not resolve.
std::string HostAddress(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0) return "";
  std::vector<std::string> addrs;
  for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
    char host[NI_MAXHOST];
    if (getnameinfo(a->ai_addr, a->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0) {
      addrs.emplace_back(host);
    }
  }
  freeaddrinfo(res);
  if (addrs.empty()) return "";
  static thread_local std::mt19937 gen(std::random_device{}());
  return addrs[std::uniform_int_distribution<size_t>(0, addrs.size() - 1)(gen)];
}

}  // namespace

void AddSystemFuncs(base::tmpl::FuncMap& m) {
  using Args = std::span<const Value>;
  const auto S = base::tmpl::StringParam();
  m.Add("env", {S}, std::nullopt,
        [](Args a) -> base::Result<Value> { return Value::String(Getenv(a[0].str())); });
  m.Add("expandenv", {S}, std::nullopt,
        [](Args a) -> base::Result<Value> { return Value::String(ExpandEnv(a[0].str())); });
  m.Add("getHostByName", {S}, std::nullopt,
        [](Args a) -> base::Result<Value> { return Value::String(HostAddress(a[0].str())); });
}

}  // namespace templatefuncs
