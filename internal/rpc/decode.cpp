#include "internal/rpc/decode.hpp"

#include <charconv>
#include <cstring>
#include <optional>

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

// Requests as assistants write them: text in printable ASCII without escapes,
// short numbers, the literals, and objects and arrays of these a few levels
// deep. Whatever this accepts is valid JSON that the JSON layer reads alike
// (no repaired text, no number overflow, no depth limit), so such a line is
// read without building its value; anything else takes the JSON layer's way,
// errors included.
class PlainScan {
 public:
  explicit PlainScan(std::string_view s) : s_(s) {}

  // The end of the object that opens the text, or nullopt when the text is
  // not plain.
  std::optional<size_t> Object() {
    pos_ = SkipBlanks(s_, 0);
    if (pos_ >= s_.size() || s_[pos_] != '{' || !Value(0)) return std::nullopt;
    return pos_;
  }

 private:
  static constexpr int kMaxDepth = 32;
  static constexpr size_t kMaxNumber = 18;

  bool Value(int depth) {
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_]) {
      case '"':
        return String();
      case '{':
        return Members(depth, '}', true);
      case '[':
        return Members(depth, ']', false);
      case 't':
        return Literal("true");
      case 'f':
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return Number();
    }
  }

  // An object's members or an array's items, from the opening bracket.
  bool Members(int depth, char close, bool keyed) {
    if (depth >= kMaxDepth) return false;
    pos_ = SkipBlanks(s_, pos_ + 1);
    if (pos_ < s_.size() && s_[pos_] == close) {
      ++pos_;
      return true;
    }
    for (;;) {
      if (keyed) {
        if (pos_ >= s_.size() || s_[pos_] != '"' || !String()) return false;
        pos_ = SkipBlanks(s_, pos_);
        if (pos_ >= s_.size() || s_[pos_] != ':') return false;
        pos_ = SkipBlanks(s_, pos_ + 1);
      }
      if (!Value(depth + 1)) return false;
      pos_ = SkipBlanks(s_, pos_);
      if (pos_ >= s_.size()) return false;
      if (s_[pos_] == close) {
        ++pos_;
        return true;
      }
      if (s_[pos_] != ',') return false;
      pos_ = SkipBlanks(s_, pos_ + 1);
    }
  }

  bool String() {
    for (++pos_; pos_ < s_.size(); ++pos_) {
      const char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20 || c > 0x7e || c == '\\') return false;
    }
    return false;
  }

  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?, short enough to stay far from overflow.
  bool Number() {
    const size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return false;
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (pos_ >= s_.size() || !IsDigit(s_[pos_])) return false;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    return pos_ - start <= kMaxNumber;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view s_;
  size_t pos_ = 0;
};

// A text value without escapes, which is its own content.
std::optional<std::string_view> PlainString(std::string_view raw) {
  if (raw.size() < 2 || raw.front() != '"' || raw.find('\\') != std::string_view::npos) return std::nullopt;
  for (const char c : raw.substr(1, raw.size() - 2)) {
    if (c < 0x20 || c > 0x7e) return std::nullopt;
  }
  return raw.substr(1, raw.size() - 2);
}

std::string Text(std::string_view raw) {
  if (std::optional<std::string_view> plain = PlainString(raw)) return std::string(*plain);
  return At(raw).get<std::string>();
}

JsonRpcError Invalid(std::string reason) {
  return JsonRpcError{.code = kInvalidRequest, .message = "invalid request: " + reason, .data = {}};
}

}  // namespace

std::expected<JsonRpcRequest, JsonRpcError> DecodeRequestLine(std::string_view line) {
  std::optional<size_t> end = PlainScan(line).Object();
  if (!end) {
    base::json::Value whole;
    base::Result<size_t> first = base::json::ParseFirst(line, whole);
    if (!first) {
      return std::unexpected(JsonRpcError{
          .code = kParseError, .message = "parse error: " + first.error().Message(), .data = {}});
    }
    if (!whole.is_object()) return std::unexpected(Invalid("not a JSON object"));
    end = *first;
  }
  // The members are walked in the line's own order, so that the last of two
  // keys that differ only in case wins, and the parameters keep their text.
  const std::string_view text = line.substr(0, *end);
  JsonRpcRequest req;
  size_t pos = SkipBlanks(text, 0) + 1;
  for (;;) {
    pos = SkipBlanks(text, pos);
    if (text[pos] == '}') break;
    const size_t key_end = SkipValid(text, pos);
    const std::string key = Text(text.substr(pos, key_end - pos));
    const size_t start = SkipBlanks(text, SkipBlanks(text, key_end) + 1);
    const size_t stop = SkipValid(text, start);
    const std::string_view raw = text.substr(start, stop - start);
    if (EqualFoldAscii(key, "id")) {
      int64_t n = 0;  // integers and plain text need no JSON reader
      if (const auto [at, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), n);
          ec == std::errc() && at == raw.data() + raw.size()) {
        req.id = RequestId(n);
      } else if (const std::optional<std::string_view> plain = PlainString(raw)) {
        req.id = RequestId(std::string(*plain));
      } else if (const base::json::Value id = At(raw); id.is_null()) {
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
      if (const std::optional<std::string_view> plain = PlainString(raw)) {
        req.method = std::string(*plain);
      } else if (const base::json::Value method = At(raw); method.is_string()) {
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
