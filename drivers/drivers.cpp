/*
 * Turns JSON values into the forms that the driver code needs: path pieces and kind names for
 * error messages, template values for rendering contexts, and one JSON object for a whole set of
 * outputs. The functions hold no state and do not call one another.
 */
#include "drivers/drivers.hpp"

#include "templatefuncs/json.hpp"

namespace drivers {

using base::tmpl::Value;

std::string asJsonPathSegment(std::string_view key) {
  auto head = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; };
  bool ident = !key.empty() && head(key[0]);
  // The first character is already checked, so digits are accepted from here on: my_app$1 gives
  // .my_app$1, while 1a and the empty key take the bracket form.
  for (size_t i = 1; ident && i < key.size(); ++i) ident = head(key[i]) || (key[i] >= '0' && key[i] <= '9');
  if (ident) return "." + std::string(key);
  std::string out = "[\"";
  for (char c : key) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"]";
}

std::string toJSONObjectName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number";
    case Json::value_t::object:
      return "object";
    case Json::value_t::array:
      return "array";
    case Json::value_t::string:
      return "string";
    case Json::value_t::binary:
      break;
  }
  return "binary";
}

Value ToTemplateValue(const Json& v) {
  return templatefuncs::ValueFromJson(v, templatefuncs::JsonNumbers::kFloat);
}

}  // namespace drivers

namespace drivers {

Json driverOutputsToMap(const Outputs& out) {
  Json resource = Json::object();
  if (!out.Resource.Values.empty()) resource["values"] = out.Resource.Values;
  if (!out.Resource.Secrets.empty()) resource["secrets"] = out.Resource.Secrets;
  Json manifests = Json::array();
  // The inner pairs start with strings, so nlohmann::json builds an object here and not an array
  // of arrays.
  for (const Manifest& m : out.Manifests) manifests.push_back({{"location", m.Location}, {"data", m.Data}});
  return {{"resource", std::move(resource)},
          {"manifests", std::move(manifests)},
          {"id", out.GUResID},
          {"type", out.Type},
          {"cookie", out.Cookie}};
}

}  // namespace drivers
