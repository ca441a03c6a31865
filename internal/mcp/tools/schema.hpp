// Small builders for the tools' input schemas.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

namespace veldra::tools::schema {

inline constexpr const char* kOrgIdToWorkWith = "The Tarvex Organization (org) ID to work with.";

// {"type": type} with "description" when one is given.
inline nlohmann::json Prop(const char* type, const char* description = nullptr) {
  nlohmann::json p = {{"type", type}};
  if (description) p["description"] = description;
  return p;
}

// {"type":"object","properties":...,"required":[...]}.
inline nlohmann::json Object(nlohmann::json properties, std::initializer_list<const char*> required) {
  nlohmann::json req = nlohmann::json::array();
  for (const char* r : required) req.push_back(r);
  return {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(req)}};
}

}  // namespace veldra::tools::schema
