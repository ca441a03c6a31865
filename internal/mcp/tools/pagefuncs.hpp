// What the page templates see: the function map (the template-function
// library and toRawJsonJs); the tool arguments become template values
// through ValueFromJson.
#pragma once

#include "base/tmpl/funcs.hpp"
#include "base/tmpl/value.hpp"
#include "templatefuncs/json.hpp"

namespace veldra::tools {

// A fresh copy of the library's functions with toRawJsonJs added.
base::tmpl::FuncMap PageFuncMap();

using templatefuncs::ValueFromJson;

}  // namespace veldra::tools
