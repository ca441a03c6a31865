#include "internal/logging/json_text.hpp"

#include "base/json/json.hpp"

namespace veldra::jsontext {
namespace {

std::string Layout(std::string_view text, base::json::WriteOptions opts) {
  std::string out;
  base::json::Writer w(out, opts);
  w.Raw(text);
  if (!w.Finish()) return std::string(text);
  return out;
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
