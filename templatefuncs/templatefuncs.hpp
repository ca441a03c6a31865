// The functions that resource-definition templates may call.
#pragma once

#include <span>
#include <string_view>

#include "base/tmpl/funcs.hpp"

namespace templatefuncs {

// Every function of the library, by name, whether or not a program allows it.
const base::tmpl::FuncMap& Library();

// The names that tvxctl's templates may call.
std::span<const std::string_view> TxtAllowList();

// A fresh function set for tvxctl's templates: the allow-list taken from the library.
base::tmpl::FuncMap TxtFuncMap();

}  // namespace templatefuncs
