#include "internal/mcp/tools/pagefuncs.hpp"

#include <nlohmann/json.hpp>

#include "base/tmpl/html.hpp"
#include "templatefuncs/json.hpp"
#include "templatefuncs/templatefuncs.hpp"

namespace veldra::tools {

using base::tmpl::Value;

base::tmpl::FuncMap PageFuncMap() {
  base::tmpl::FuncMap m = templatefuncs::Library();
  // JSON that can stand in a script as it is: the HTML-safe escapes keep a
  // string from closing the script element.
  m.Add("toRawJsonJs", {base::tmpl::AnyParam()}, std::nullopt,
        [](std::span<const Value> a) -> base::Result<Value> {
          auto json = templatefuncs::WriteJson(a[0], {.escape_html = true, .indent = false});
          return base::tmpl::TrustedScript(json ? std::move(*json) : std::string());
        });
  return m;
}

Value ValueFromJson(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      std::map<std::string, Value, std::less<>> m;
      for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = ValueFromJson(it.value());
      return Value::Map(std::move(m));
    }
    case nlohmann::json::value_t::array: {
      std::vector<Value> l;
      l.reserve(j.size());
      for (const auto& e : j) l.push_back(ValueFromJson(e));
      return Value::List(std::move(l));
    }
    case nlohmann::json::value_t::string:
      return Value::String(j.get<std::string>());
    case nlohmann::json::value_t::boolean:
      return Value::Bool(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Value::Int(j.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return Value::Uint(j.get<uint64_t>(), base::tmpl::UintType::kUint64);
    case nlohmann::json::value_t::number_float:
      return Value::Float(j.get<double>());
    default:
      return Value::Null();
  }
}

}  // namespace veldra::tools
