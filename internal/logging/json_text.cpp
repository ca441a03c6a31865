#include "internal/logging/json_text.hpp"

#include <nlohmann/json.hpp>

namespace veldra::jsontext {
namespace {

// Only strings can hold these characters in JSON text, so replacing them
// wherever they occur in valid JSON leaves every other token alone.
void AppendSafe(std::string& out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '<' && c != '>' && c != '&' && c != '\xE2') continue;
    const char* escape = nullptr;
    size_t width = 1;
    if (c == '<') {
      escape = "\\u003c";
    } else if (c == '>') {
      escape = "\\u003e";
    } else if (c == '&') {
      escape = "\\u0026";
    } else if (i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      escape = text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      width = 3;
    }
    if (!escape) continue;
    out.append(text.substr(run, i - run));
    out += escape;
    i += width - 1;
    run = i + 1;
  }
  out.append(text.substr(run));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string Encode(const nlohmann::json& value) {
  const std::string dumped = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(dumped.size());
  AppendSafe(out, dumped);
  return out;
}

std::string EncodeString(std::string_view text) { return Encode(nlohmann::json(std::string(text))); }

base::Result<nlohmann::json> Parse(std::string_view text) {
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    return base::Fail(base::NewError(e.what()));
  }
}

std::string Compact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  size_t run = 0;  // start of the pending run of string bytes
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        AppendSafe(out, text.substr(run, i + 1 - run));
        in_string = false;
      }
      continue;
    }
    if (IsBlank(c)) continue;
    if (c == '"') {
      in_string = true;
      run = i;
      continue;
    }
    out += c;
  }
  if (in_string) AppendSafe(out, text.substr(run));
  return out;
}

std::string Indent(std::string_view compact, std::string_view indent) {
  std::string out;
  out.reserve(compact.size() * 2);
  int depth = 0;
  auto newline = [&] {
    out += '\n';
    for (int d = 0; d < depth; ++d) out += indent;
  };
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    switch (c) {
      case '"': {
        const size_t start = i++;
        while (i < compact.size() && compact[i] != '"') i += compact[i] == '\\' ? 2 : 1;
        out += compact.substr(start, i + 1 - start);
        break;
      }
      case '{':
      case '[':
        out += c;
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out += compact[++i];
          break;
        }
        ++depth;
        newline();
        break;
      case '}':
      case ']':
        --depth;
        newline();
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

ObjectText& ObjectText::Raw(std::string_view key, std::string_view json) {
  if (text_.size() > 1) text_ += ',';
  text_ += EncodeString(key);
  text_ += ':';
  text_ += json;
  return *this;
}

ObjectText& ObjectText::Str(std::string_view key, std::string_view value) {
  return Raw(key, EncodeString(value));
}

ObjectText& ObjectText::Value(std::string_view key, const nlohmann::json& value) {
  return Raw(key, Encode(value));
}

std::string ObjectText::Close() {
  text_ += '}';
  return std::move(text_);
}

std::string ListText(const std::vector<std::string>& elements) {
  std::string out = "[";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out += ',';
    out += elements[i];
  }
  out += ']';
  return out;
}

}  // namespace veldra::jsontext
