// Reading the parameters of a request into its record, leniently: unknown
// keys are ignored, known keys match without regard to letter case, and null
// leaves a member empty.
#pragma once

#include <string_view>

#include "base/errors/errors.hpp"
#include "internal/mcp/records.hpp"

namespace veldra::mcp {

base::Status Decode(const nlohmann::json& params, InitializeRequest& out);
base::Status Decode(const nlohmann::json& params, ListRequest& out);
base::Status Decode(const nlohmann::json& params, CallToolRequest& out);
base::Status Decode(const nlohmann::json& params, GetPromptRequest& out);
base::Status Decode(const nlohmann::json& params, ReadResourceRequest& out);
base::Status Decode(const nlohmann::json& params, SetLevelRequest& out);

}  // namespace veldra::mcp
