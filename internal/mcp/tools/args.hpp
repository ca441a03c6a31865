// Reading the assistant's arguments, and the checks that keep an ID within
// its one path segment.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "internal/clients/tarvex/client.hpp"

namespace veldra::tools::args {

// The JSON type of `v` as the assistant's schema names it.
std::string_view TypeName(const nlohmann::json& v);

// A member that must be a string.
base::Result<std::string> RequiredText(const nlohmann::json& args, std::string_view name);
// A string member; anything else counts as "".
std::string OptionalText(const nlohmann::json& args, std::string_view name);
// An object member; anything else counts as absent.
std::optional<tarvex::JsonObject> OptionalObject(const nlohmann::json& args, std::string_view name);

// Refuses an ID that could leave its path segment or its header line: one
// holding "/" (unless `slashes` allows it, for qualified IDs), "." or ".."
// as a segment, or a control character.
base::Status CheckId(std::string_view name, std::string_view id, bool slashes = false);

// A required string member that passes CheckId and is not empty.
base::Result<std::string> RequiredId(const nlohmann::json& args, std::string_view name, bool slashes = false);

}  // namespace veldra::tools::args
