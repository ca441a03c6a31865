#include "internal/rpc/decode.hpp"

#include <charconv>
#include <vector>

#include "base/format/format.hpp"

namespace veldra::rpc {
namespace {

// A strict reader of JSON text (RFC 8259) that checks values and reports
// where they end, without building them.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= s_.size(); }
  char Peek() const { return s_[pos_]; }

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }

  base::Status Expect(char c, std::string_view after) {
    SkipBlanks();
    if (AtEnd()) return EndError();
    if (s_[pos_] != c) return CharError(after);
    ++pos_;
    return base::Ok();
  }

  // One complete value, nested ones included.
  base::Status SkipValue() {
    std::vector<char> open;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) return EndError();
      const char c = s_[pos_];
      bool scalar = true;
      if (c == '{' || c == '[') {
        ++pos_;
        SkipBlanks();
        if (!AtEnd() && s_[pos_] == (c == '{' ? '}' : ']')) {
          ++pos_;
        } else {
          if (open.size() >= kMaxJsonDepth) return base::Fail(base::NewError("exceeded max depth"));
          open.push_back(c);
          scalar = false;
          if (c == '{') TRY(MemberKey());
        }
      } else {
        TRY(SkipScalar());
      }
      if (!scalar) continue;
      // After a value: close containers or move to the next element.
      for (;;) {
        if (open.empty()) return base::Ok();
        SkipBlanks();
        if (AtEnd()) return EndError();
        const char d = s_[pos_];
        const bool in_object = open.back() == '{';
        if (d == ',') {
          ++pos_;
          if (in_object) TRY(MemberKey());
          break;
        }
        if (d == (in_object ? '}' : ']')) {
          ++pos_;
          open.pop_back();
          continue;
        }
        return CharError(in_object ? "after object key:value pair" : "after array element");
      }
    }
  }

  // A string; its decoded text goes to `out` when given.
  base::Status ReadString(std::string* out) {
    SkipBlanks();
    if (AtEnd()) return EndError();
    if (s_[pos_] != '"') return CharError("looking for beginning of object key string");
    ++pos_;
    for (;;) {
      if (AtEnd()) return EndError();
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return base::Ok();
      }
      if (c < 0x20) return CharError("in string literal");
      if (c != '\\') {
        if (out) out->push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      ++pos_;
      if (AtEnd()) return EndError();
      const char e = s_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          if (out) out->push_back(e);
          break;
        case 'b':
          if (out) out->push_back('\b');
          break;
        case 'f':
          if (out) out->push_back('\f');
          break;
        case 'n':
          if (out) out->push_back('\n');
          break;
        case 'r':
          if (out) out->push_back('\r');
          break;
        case 't':
          if (out) out->push_back('\t');
          break;
        case 'u': {
          ASSIGN_OR_RETURN(uint32_t cp, Hex4());
          if (cp >= 0xD800 && cp < 0xDC00 && pos_ + 1 < s_.size() && s_[pos_] == '\\' &&
              s_[pos_ + 1] == 'u') {
            const size_t save = pos_;
            pos_ += 2;
            ASSIGN_OR_RETURN(uint32_t lo, Hex4());
            if (lo >= 0xDC00 && lo < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            } else {
              pos_ = save;
              cp = 0xFFFD;
            }
          } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
          }
          if (out) AppendUtf8(*out, cp);
          break;
        }
        default:
          --pos_;
          return CharError("in string escape code");
      }
    }
  }

  // A number token without fraction or exponent that fits 64 bits; false
  // (with the position unchanged) for any other value.
  std::optional<int64_t> ReadInteger() {
    SkipBlanks();
    const size_t start = pos_;
    if (!SkipScalar() || s_[start] == '"' || s_[start] == 't' || s_[start] == 'f' || s_[start] == 'n') {
      pos_ = start;
      return std::nullopt;
    }
    std::string_view token = s_.substr(start, pos_ - start);
    if (token.find_first_of(".eE") != std::string_view::npos) {
      pos_ = start;
      return std::nullopt;
    }
    int64_t v = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (ec != std::errc() || end != token.data() + token.size()) {
      pos_ = start;
      return std::nullopt;
    }
    return v;
  }

  base::Status EndError() const { return base::Fail(base::NewError("unexpected end of JSON input")); }

  base::Status CharError(std::string_view context) const {
    return base::Fail(base::NewError(base::Sprintf("invalid character %s %s", QuoteChar(s_[pos_]), context)));
  }

 private:
  static std::string QuoteChar(char c) {
    if (c == '\'') return "'\\''";
    if (c == '"') return "'\"'";
    const std::string q = base::Quote(std::string_view(&c, 1));
    return "'" + q.substr(1, q.size() - 2) + "'";
  }

  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  base::Result<uint32_t> Hex4() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (AtEnd()) return base::Fail(base::NewError("unexpected end of JSON input"));
      const char c = s_[pos_];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) {
        base::Status st = CharError("in \\u hexadecimal character escape");
        return base::Fail(st.error());
      }
      v = v * 16 + static_cast<uint32_t>(d);
      ++pos_;
    }
    return v;
  }

  base::Status MemberKey() {
    SkipBlanks();
    if (AtEnd()) return EndError();
    TRY(ReadString(nullptr));
    return Expect(':', "after object key");
  }

  base::Status Literal(std::string_view word) {
    for (char w : word) {
      if (AtEnd()) return EndError();
      if (s_[pos_] != w) return CharError("in literal " + std::string(word) + " (expecting '" + w + "')");
      ++pos_;
    }
    return base::Ok();
  }

  base::Status Digits() {
    if (AtEnd()) return EndError();
    if (s_[pos_] < '0' || s_[pos_] > '9') return CharError("in numeric literal");
    while (!AtEnd() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return base::Ok();
  }

  base::Status SkipScalar() {
    const char c = s_[pos_];
    if (c == '"') return ReadString(nullptr);
    if (c == 't') return Literal("true");
    if (c == 'f') return Literal("false");
    if (c == 'n') return Literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) {
      if (c == '-') ++pos_;
      if (AtEnd()) return EndError();
      if (s_[pos_] == '0') {
        ++pos_;
      } else {
        TRY(Digits());
      }
      if (!AtEnd() && s_[pos_] == '.') {
        ++pos_;
        TRY(Digits());
      }
      if (!AtEnd() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        ++pos_;
        if (!AtEnd() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
        TRY(Digits());
      }
      return base::Ok();
    }
    return CharError("looking for beginning of value");
  }

  std::string_view s_;
  size_t pos_ = 0;
};

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

JsonRpcError Invalid(std::string reason) {
  return JsonRpcError{.code = kInvalidRequest, .message = "invalid request: " + reason, .data = {}};
}

}  // namespace

base::Status ValidateJson(std::string_view text) {
  Scanner sc(text);
  TRY(sc.SkipValue());
  sc.SkipBlanks();
  if (!sc.AtEnd()) return sc.CharError("after top-level value");
  return base::Ok();
}

std::expected<JsonRpcRequest, JsonRpcError> DecodeRequestLine(std::string_view line) {
  // Syntax first, over the whole first value, so that broken JSON is told
  // apart from JSON of the wrong shape.
  {
    Scanner check(line);
    if (base::Status st = check.SkipValue(); !st) {
      return std::unexpected(
          JsonRpcError{.code = kParseError, .message = "parse error: " + st.error().Message(), .data = {}});
    }
  }
  Scanner sc(line);
  sc.SkipBlanks();
  if (sc.Peek() != '{') return std::unexpected(Invalid("not a JSON object"));
  (void)sc.Expect('{', "");
  JsonRpcRequest req;
  sc.SkipBlanks();
  if (sc.Peek() == '}') return req;
  for (;;) {
    std::string key;
    (void)sc.ReadString(&key);
    (void)sc.Expect(':', "");
    sc.SkipBlanks();
    if (EqualFoldAscii(key, "jsonrpc")) {
      (void)sc.SkipValue();
    } else if (EqualFoldAscii(key, "id")) {
      if (sc.Peek() == 'n') {
        (void)sc.SkipValue();
        req.id = RequestId();
      } else if (sc.Peek() == '"') {
        std::string id;
        (void)sc.ReadString(&id);
        req.id = RequestId(std::move(id));
      } else if (std::optional<int64_t> n = sc.ReadInteger()) {
        req.id = RequestId(*n);
      } else {
        return std::unexpected(Invalid("\"id\" must be an integer or a string"));
      }
    } else if (EqualFoldAscii(key, "method")) {
      if (sc.Peek() == '"') {
        req.method.clear();
        (void)sc.ReadString(&req.method);
      } else if (sc.Peek() == 'n') {
        (void)sc.SkipValue();
      } else {
        return std::unexpected(Invalid("\"method\" must be a string"));
      }
    } else if (EqualFoldAscii(key, "params")) {
      const size_t start = sc.pos();
      (void)sc.SkipValue();
      req.params = std::string(line.substr(start, sc.pos() - start));
    } else {
      return std::unexpected(Invalid(base::Sprintf("unknown field %q", key)));
    }
    sc.SkipBlanks();
    if (sc.Peek() == '}') break;
    (void)sc.Expect(',', "");
  }
  return req;
}

}  // namespace veldra::rpc
