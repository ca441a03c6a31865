// Schemas come from the service (workload profiles) and instances from users'
// files: any schema must compile or be refused, and any instance must validate
// or fail, never crash, hang or recurse without bound. The input is a schema
// and an instance, one JSON text each, separated by a NUL byte.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/json/parse.hpp"
#include "base/jsonschema/jsonschema.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find('\0');
  auto schema = base::json::Parse(in.substr(0, cut));
  if (!schema) return 0;
  base::jsonschema::Compiler compiler;
  auto compiled = compiler.Compile("schemas/fuzz.json", *schema);
  if (!compiled) return 0;
  auto instance = base::json::Parse(cut == std::string_view::npos ? "null" : in.substr(cut + 1));
  if (!instance) return 0;
  bool valid = compiled->IsValid(*instance);
  // The yes/no answer and the full check must agree.
  if (valid != compiled->Validate(*instance).has_value()) __builtin_trap();
  return 0;
}
