// The schema texts that the program carries, built in from schemas/*.yaml.
#pragma once

#include <string_view>
#include <vector>

namespace tvx::schemas {

struct EmbeddedSchema {
  std::string_view name;
  std::string_view yaml;
};

// In the order in which they are compiled.
const std::vector<EmbeddedSchema>& EmbeddedSchemas();

}  // namespace tvx::schemas
