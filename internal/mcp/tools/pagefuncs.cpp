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

}  // namespace veldra::tools
