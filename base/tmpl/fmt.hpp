// Printing of template values: the plain form of actions and print, and the
// directives of printf (flags, width, precision, verbs, argument indexes).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/tmpl/value.hpp"

namespace base::tmpl {

// Appends the printed form of `v` (no value as "<no value>").
void AppendPrinted(std::string& out, const Value& v);
std::string Printed(const Value& v);

// The arguments printed, with a space between two neighbours when neither is a string.
std::string Sprint(std::span<const Value> args);
// The arguments printed and separated by spaces, then a line feed.
std::string Sprintln(std::span<const Value> args);
// The arguments formatted by `format`.
std::string Sprintf(std::string_view format, std::span<const Value> args);

}  // namespace base::tmpl
