// JSON for the template functions: writing values in the reference layout
// (sorted keys, HTML-safe escapes, shortest float forms) and reading JSON text.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/tmpl/value.hpp"

namespace templatefuncs {

struct JsonStyle {
  bool escape_html = true;  // < > & as \u003c \u003e \u0026
  bool indent = false;      // two spaces per level, ": " after keys
};

// The one place values become JSON text (through the project's JSON writer);
// fails for values JSON cannot hold.
base::Result<std::string> WriteJson(const base::tmpl::Value& v, JsonStyle style);

// Objects become maps, arrays lists, numbers floats.
base::Result<base::tmpl::Value> ReadJson(std::string_view text);

// How numbers of parsed JSON become template values.
enum class JsonNumbers {
  kExact,  // integers as int64 or uint64, the rest as floats
  kFloat,  // every number a 64-bit float, as the reference decoder gives them
};

// An already parsed JSON value as template values: objects as maps, arrays
// as lists.
base::tmpl::Value ValueFromJson(const nlohmann::json& j, JsonNumbers numbers = JsonNumbers::kExact);

}  // namespace templatefuncs
