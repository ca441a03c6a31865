// Float texts in the forms that YAML and JSON output use.
#pragma once

#include <string>

namespace base::yaml {

// Shortest digits that read back to `v`, laid out like printf's %g with the
// exponent form below 1e-4 and from 1e6 up ("1e+06", "1.5", "1e-05"); "+Inf",
// "-Inf" and "NaN" for the special values. With `single` the digits are the
// shortest that read back to `v` as a 32-bit float.
std::string FormatFloatG(double v, bool single = false);

}  // namespace base::yaml
