// Reading comma-separated values: fields may be quoted to hold commas,
// quotes (doubled) and line breaks; blank lines are skipped and every record
// must have as many fields as the first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace base::csv {

using Record = std::vector<std::string>;

// All records of `text`; errors name the line (and column) of the fault.
base::Result<std::vector<Record>> ReadAll(std::string_view text);

}  // namespace base::csv
