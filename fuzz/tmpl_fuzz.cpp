// Parses the input as a template with tvxctl's function set and runs it
// against a small data set under tight limits. Any crash, leak, hang or
// sanitizer report is a bug; errors are fine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/tmpl/template.hpp"
#include "templatefuncs/templatefuncs.hpp"

namespace {

using base::tmpl::Value;

// Fresh for every input: templates may change the maps they are given.
Value Data() {
  return Value::Map({
      {"s", Value::String("a-b c")},
      {"i", Value::Int(3)},
      {"f", Value::Float(2.5)},
      {"n", Value::Null()},
      {"t", Value::Bool(true)},
      {"l", Value::List({Value::String("x"), Value::Int(-1), Value::Null(), Value::Float(1e21)})},
      {"m", Value::Map({{"k", Value::String("v")}, {"m", Value::Map({{"z", Value::Int(0)}})}})},
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const base::tmpl::FuncMap funcs = templatefuncs::TxtFuncMap();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto t = base::tmpl::Template::Parse("fuzz", text, funcs);
  if (!t) return 0;
  base::tmpl::Limits limits;
  limits.max_bytes = size_t{1} << 20;
  limits.max_steps = 100000;
  auto out = t->Execute(Data(), limits);
  (void)out;
  return 0;
}
