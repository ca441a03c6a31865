// What the page templates see: the function map (the template-function
// library and toRawJsonJs) and the tool arguments as template values.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/tmpl/funcs.hpp"
#include "base/tmpl/value.hpp"

namespace veldra::tools {

// A fresh copy of the library's functions with toRawJsonJs added.
base::tmpl::FuncMap PageFuncMap();

// JSON as template values: objects as maps, integers kept exact.
base::tmpl::Value ValueFromJson(const nlohmann::json& j);

}  // namespace veldra::tools
