#include "internal/rpc/decode.hpp"

#include <cstring>

#include "base/format/format.hpp"
#include "base/json/json.hpp"

namespace veldra::rpc {
namespace {

size_t SkipBlanks(std::string_view s, size_t pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
  return pos;
}

// The end of the value that starts at `pos`, in text that the JSON layer has
// already read as valid.
size_t SkipValid(std::string_view s, size_t pos) {
  if (s[pos] == '"') {
    ++pos;
    while (s[pos] != '"') pos += s[pos] == '\\' ? 2 : 1;
    return pos + 1;
  }
  if (s[pos] == '{' || s[pos] == '[') {
    int depth = 0;
    do {
      const char c = s[pos];
      if (c == '"') {
        pos = SkipValid(s, pos);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++pos;
    } while (depth > 0);
    return pos;
  }
  while (pos < s.size() && !std::strchr(",}] \t\r\n", s[pos])) ++pos;
  return pos;
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// One value of the line, read on its own (it is valid: the line was read).
base::json::Value At(std::string_view text) {
  base::Result<base::json::Value> v = base::json::Parse(text);
  return v ? std::move(*v) : base::json::Value();
}

JsonRpcError Invalid(std::string reason) {
  return JsonRpcError{.code = kInvalidRequest, .message = "invalid request: " + reason, .data = {}};
}

}  // namespace

std::expected<JsonRpcRequest, JsonRpcError> DecodeRequestLine(std::string_view line) {
  base::json::Value whole;
  base::Result<size_t> end = base::json::ParseFirst(line, whole);
  if (!end) {
    return std::unexpected(
        JsonRpcError{.code = kParseError, .message = "parse error: " + end.error().Message(), .data = {}});
  }
  if (!whole.is_object()) return std::unexpected(Invalid("not a JSON object"));
  // The members are walked in the line's own order, so that the last of two
  // keys that differ only in case wins, and the parameters keep their text.
  const std::string_view text = line.substr(0, *end);
  JsonRpcRequest req;
  size_t pos = SkipBlanks(text, 0) + 1;
  for (;;) {
    pos = SkipBlanks(text, pos);
    if (text[pos] == '}') break;
    const size_t key_end = SkipValid(text, pos);
    const std::string key = At(text.substr(pos, key_end - pos)).get<std::string>();
    const size_t start = SkipBlanks(text, SkipBlanks(text, key_end) + 1);
    const size_t stop = SkipValid(text, start);
    const std::string_view raw = text.substr(start, stop - start);
    if (EqualFoldAscii(key, "id")) {
      const base::json::Value id = At(raw);
      if (id.is_null()) {
        req.id = RequestId();
      } else if (id.is_string()) {
        req.id = RequestId(id.get<std::string>());
      } else if (id.is_number_integer() &&
                 (id.is_number_unsigned() ? id.get<uint64_t>() <= INT64_MAX : true)) {
        req.id = RequestId(id.get<int64_t>());
      } else {
        return std::unexpected(Invalid("\"id\" must be an integer or a string"));
      }
    } else if (EqualFoldAscii(key, "method")) {
      const base::json::Value method = At(raw);
      if (method.is_string()) {
        req.method = method.get<std::string>();
      } else if (!method.is_null()) {
        return std::unexpected(Invalid("\"method\" must be a string"));
      }
    } else if (EqualFoldAscii(key, "params")) {
      req.params = std::string(raw);
    } else if (!EqualFoldAscii(key, "jsonrpc")) {
      return std::unexpected(Invalid(base::Sprintf("unknown field %q", key)));
    }
    pos = SkipBlanks(text, stop);
    if (text[pos] == '}') break;
    ++pos;  // the comma
  }
  return req;
}

}  // namespace veldra::rpc
