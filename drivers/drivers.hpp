// What every resource driver is given and gives back, and the template
// driver, which computes its outputs from the templates of its inputs.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/tmpl/value.hpp"

namespace drivers {

using Json = nlohmann::json;

// Both are maps; an empty one counts as left out.
struct ValuesSecrets {
  Json Values = Json::object();
  Json Secrets = Json::object();
};

struct Inputs {
  std::string GUResID;
  std::string Type;
  Json Resource = Json::object();
  ValuesSecrets Driver;
  Json Cookie;  // null when there is none
};

struct Manifest {
  std::string Location;
  Json Data;
};

struct Outputs {
  ValuesSecrets Resource;
  std::vector<Manifest> Manifests;
  std::string GUResID;
  std::string Type;
  Json Cookie;  // null when there is none
};

// Runs the templates of "tarvex/template"; the first failure ends it.
base::Result<Outputs> GenerateDriverOutput(const Inputs& in);

// "." and the key for an identifier, else ["key"] with quotes escaped.
std::string asJsonPathSegment(std::string_view key);

// The JSON kind of a value, for messages ("null", "boolean", "number", ...).
std::string toJSONObjectName(const Json& v);

// A JSON-like value as templates see it: every number a 64-bit float, as
// values that passed through JSON are.
base::tmpl::Value ToTemplateValue(const Json& v);

}  // namespace drivers

namespace drivers {

// The outputs as test-definition prints them: "resource" (with "values" and
// "secrets" when not empty), "manifests", "id", "type" and "cookie".
Json driverOutputsToMap(const Outputs& out);

}  // namespace drivers
