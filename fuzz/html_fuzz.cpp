// Parses the input as a page template in the HTML mode, with the page
// function map, and runs it against a small data set under tight limits.
// Any crash, leak, hang or sanitizer report is a bug; errors are fine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/tmpl/html.hpp"
#include "internal/mcp/tools/pagefuncs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const base::tmpl::FuncMap funcs = veldra::tools::PageFuncMap();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto t = base::tmpl::HtmlTemplate::Parse("fuzz", text, funcs);
  if (!t) return 0;
  using base::tmpl::Value;
  Value page = Value::Map({
      {"s", Value::String("</script><b onclick=\"x\">'&")},
      {"u", Value::String("javascript:alert(1)")},
      {"l", Value::List({Value::String("a"), Value::Int(1), Value::Null()})},
      {"m", Value::Map({{"k", Value::String("v")}})},
  });
  base::tmpl::Limits limits;
  limits.max_bytes = size_t{1} << 20;
  limits.max_steps = 100000;
  auto out = t->Execute(page, limits);
  (void)out;
  return 0;
}
