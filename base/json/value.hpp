// The JSON value type, declared without pulling in the whole of nlohmann's
// header: code that only passes values around includes this one; code that
// builds or inspects them includes <nlohmann/json.hpp> (or base/json/json.hpp).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/format/format.hpp"

namespace base::json {

// Objects keep their members sorted by key (bytewise), the order in which
// maps are written; integers stay exact (int64 or uint64), other numbers are doubles.
using Value = nlohmann::json;

namespace internal {
// For templates that see only the declaration of Value.
bool IsNull(const Value& v);
}  // namespace internal

}  // namespace base::json

namespace nlohmann {

// Formatting hook: objects and arrays print as compact JSON, scalars as
// themselves (a string bare, null as <nil>); %T names the type a decoded value
// has when read as any value ("map[string]interface {}", "[]interface {}", "string",
// "float64", "bool", "<nil>"). It lives here because formatting finds it by
// argument-dependent lookup.
base::Arg FormatArg(const json& v);

}  // namespace nlohmann
