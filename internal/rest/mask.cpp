#include "internal/rest/mask.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "base/json/parse.hpp"

namespace tvx::rest {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The scanner below runs only over text that the JSON parser accepted, so it
// needs no error paths.
class Masker {
 public:
  explicit Masker(std::string_view text) : t_(text) { out_.reserve(text.size()); }

  std::string Run() {
    Value();
    CopyBlanks();
    return std::move(out_);
  }

 private:
  void CopyBlanks() {
    size_t start = i_;
    while (i_ < t_.size() && IsBlank(t_[i_])) ++i_;
    out_.append(t_.substr(start, i_ - start));
  }

  // The end of the string that starts at `i`.
  size_t StringEnd(size_t i) const {
    for (++i; t_[i] != '"'; ++i) {
      if (t_[i] == '\\') ++i;
    }
    return i + 1;
  }

  // The end of the value that starts at `i`.
  size_t ValueEnd(size_t i) const {
    if (t_[i] == '"') return StringEnd(i);
    if (t_[i] != '{' && t_[i] != '[') {
      while (i < t_.size() && !IsBlank(t_[i]) && t_[i] != ',' && t_[i] != ']' && t_[i] != '}') ++i;
      return i;
    }
    int depth = 0;
    do {
      char c = t_[i];
      if (c == '"') {
        i = StringEnd(i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++i;
    } while (depth > 0);
    return i;
  }

  void CopyTo(size_t end) {
    out_.append(t_.substr(i_, end - i_));
    i_ = end;
  }

  void Value() {
    CopyBlanks();
    char c = t_[i_];
    if (c != '{' && c != '[') {
      CopyTo(ValueEnd(i_));
      return;
    }
    bool object = c == '{';
    char close = object ? '}' : ']';
    CopyTo(i_ + 1);
    CopyBlanks();
    if (t_[i_] == close) {
      CopyTo(i_ + 1);
      return;
    }
    for (;;) {
      if (object) {
        size_t key_end = StringEnd(i_);
        bool secret = IsSecretKey(KeyText(t_.substr(i_, key_end - i_)));
        CopyTo(key_end);
        CopyBlanks();
        CopyTo(i_ + 1);  // the colon
        CopyBlanks();
        if (secret) {
          i_ = ValueEnd(i_);
          out_ += '"';
          out_ += kMask;
          out_ += '"';
        } else {
          Value();
        }
      } else {
        Value();
      }
      CopyBlanks();
      bool last = t_[i_] == close;
      CopyTo(i_ + 1);
      if (last) return;
      CopyBlanks();
    }
  }

  static std::string KeyText(std::string_view quoted) {
    if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
    base::Result<base::json::Value> v = base::json::Parse(quoted);
    return v && v->is_string() ? v->get<std::string>() : std::string();
  }

  std::string_view t_;
  size_t i_ = 0;
  std::string out_;
};

}  // namespace

bool IsSecretKey(std::string_view key) {
  static constexpr std::array<std::string_view, 7> kParts = {
      "token", "password", "secret", "credential", "authorization", "api_key", "apikey"};
  std::string lower = Lower(key);
  if (lower == "security_code" || lower == "auth") return true;
  for (std::string_view part : kParts) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string MaskBody(std::string_view body) {
  if (!base::json::Parse(body)) return std::string(body);
  return Masker(body).Run();
}

}  // namespace tvx::rest
