// Alpha features, switched on through TARVEX_CLI_ALPHA_FEATURES.
#pragma once

#include <string_view>

#include "base/errors/errors.hpp"

namespace tvx::featureflags {

inline constexpr std::string_view kEnvVar = "TARVEX_CLI_ALPHA_FEATURES";

// Checks a comma-separated list of feature names against the known ones
// (none in this version); fails at the first unknown name, empty names
// included. An empty list passes.
base::Status ReadFeatureFlags(std::string_view value);

// The same for the value of TARVEX_CLI_ALPHA_FEATURES.
base::Status ReadFeatureFlags();

}  // namespace tvx::featureflags
