// Turning a checked description into the C++ of the client library.
#pragma once

#include <map>
#include <string>

#include "base/errors/errors.hpp"
#include "tools/apigen/description.hpp"

namespace apigen {

// Every generated file by its name: forward.hpp, client.hpp, unimplemented.hpp
// and unimplemented.cpp, and for each area <area>.hpp, <area>_models.cpp (the
// models' JSON codecs) and <area>.cpp (the operations). Fails
// when the areas' headers would include each other in a cycle.
base::Result<std::map<std::string, std::string>> Emit(const Description& d);

}  // namespace apigen
