/*
 * Supplies the parts of the JSON value type that need nlohmann's full header: the null test and
 * the formatting hook. The hook hands scalars to the formatter directly, and runs objects and
 * arrays through a compact Writer first.
 */
#include "base/json/value.hpp"

#include <nlohmann/json.hpp>

#include "base/json/writer.hpp"

namespace base::json::internal {

bool IsNull(const Value& v) { return v.is_null(); }

}  // namespace base::json::internal

namespace nlohmann {

base::Arg FormatArg(const json& v) {
  // Scalars print as themselves (text bare, <nil> for null, integers exact); objects and arrays print as
  // compact JSON.
  switch (v.type()) {
    case json::value_t::string:
      return base::Arg(*v.get_ptr<const json::string_t*>());
    case json::value_t::boolean:
      return base::Arg(*v.get_ptr<const json::boolean_t*>());
    case json::value_t::number_integer:
      // The digits stay exact while the reported type name is "float64", as for any other number.
      return base::Arg(static_cast<long long>(*v.get_ptr<const json::number_integer_t*>()))
          .WithTypeName("float64");
    case json::value_t::number_unsigned:
      return base::Arg(static_cast<unsigned long long>(*v.get_ptr<const json::number_unsigned_t*>()))
          .WithTypeName("float64");
    case json::value_t::number_float:
      return base::Arg(*v.get_ptr<const json::number_float_t*>());
    case json::value_t::null:
      return base::Arg();
    default:
      break;
  }
  std::string text;
  base::json::Writer w(text, {.escape_html = false});
  w.Json(v);
  // A failed write, such as a NaN inside an array, replaces the partial text with "%!v(json:
  // unsupported value: NaN)".
  if (base::Status st = w.Finish(); !st) text = "%!v(" + st.error().Message() + ")";
  base::CustomFormat c;
  c.text = [text] { return text; };
  c.type_name = v.is_object() ? "map[string]interface {}" : "[]interface {}";
  return base::Arg::Custom(std::move(c));
}

}  // namespace nlohmann
