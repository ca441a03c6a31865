#include "internal/logging/json_text.hpp"

#include "base/format/utf8.hpp"
#include "base/json/json.hpp"

namespace veldra::jsontext {
namespace {

bool TryLayout(std::string_view text, base::json::WriteOptions opts, std::string& out) {
  out.clear();
  base::json::Writer w(out, opts);
  w.Raw(text);
  return w.Finish().has_value();
}

// `text` with each byte that starts no valid UTF-8 sequence replaced by
// U+FFFD, as the JSON layer reads such bytes in strings; outside strings
// valid JSON holds none.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    base::utf8::Rune r = base::utf8::DecodeRune(text, i);
    if (r.value == base::utf8::kRuneError && r.width == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(i, r.width));
    }
    i += r.width;
  }
  return out;
}

// Text the writer refuses never goes out as it came (it may hold line breaks
// that would split a message): with its invalid bytes replaced, or else as
// one JSON string.
std::string Layout(std::string_view text, base::json::WriteOptions opts) {
  std::string out;
  if (TryLayout(text, opts, out) || TryLayout(ValidUtf8(text), opts, out)) return out;
  return EncodeString(text);
}

}  // namespace

std::string Encode(const nlohmann::json& value) {
  base::Result<std::string> text = base::json::Marshal(value);
  return text ? std::move(*text) : "null";
}

std::string EncodeString(std::string_view text) {
  std::string out;
  base::json::AppendString(out, text);
  return out;
}

base::Result<nlohmann::json> Parse(std::string_view text) { return base::json::Parse(text); }

std::string Compact(std::string_view text) { return Layout(text, {}); }

std::string Indent(std::string_view text) { return Layout(text, {.indent = true}); }

}  // namespace veldra::jsontext
