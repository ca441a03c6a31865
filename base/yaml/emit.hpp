// Writing JSON values as YAML, laid out as the YAML printer shows them.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/errors/errors.hpp"

namespace base::yaml {

// Writes `value` as one YAML document without a start marker: block style,
// two-space indentation, sequence items at the indentation of the key that
// holds them ("key:\n- a"), empty collections as {} and [], keys in the
// printers' order (see KeyLess), text quoted whenever it would read back as
// something else, text with line breaks as literal blocks, long lines folded
// after column 80, and a final line break.
//
// The output is what the printer produces by way of the value's JSON form:
// a float with an integral value below 1e21 prints as an integer, other floats
// in the shortest %g form ("1.5", "1e+21", "1e-06"), and invalid UTF-8 as
// U+FFFD. NaN and infinities have no JSON form and fail with "json:
// unsupported value: NaN" (or "+Inf", "-Inf"); nesting deeper than
// kDefaultMaxDepth fails too.
Result<std::string> Emit(const nlohmann::json& value);

// The printers' key order: letters after other characters, letters by code
// point, runs of digits by their numeric value (so "a2" sorts before "a10").
bool KeyLess(std::string_view a, std::string_view b);

}  // namespace base::yaml
