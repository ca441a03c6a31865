// The JSON Schemas of entity documents and of the Score deploy configuration,
// each compiled on its first use, and the conversion of a parsed
// document into a record after it passed its schema.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/json/decode.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace tvx::schemas {

class Validatable {
 public:
  virtual ~Validatable() = default;
  // None when `value` satisfies the schema, else an error naming the document
  // location, the schema location and what failed.
  virtual base::Status Validate(const nlohmann::json& value) const = 0;
};

// An extra resource of a compilation: the name that references use, and its YAML.
struct ExtraResource {
  std::string name;
  std::string_view yaml;
};

// YAML text as JSON; the failure names the schema or resource.
base::Result<nlohmann::json> parseYAML(std::string_view name, std::string_view yaml);

// Compiles the schema `name` with the resources it refers to; known
// afterwards as "schemas/<name>.yaml".
base::Result<std::shared_ptr<const Validatable>> compileSchema(std::string_view name, std::string_view yaml,
                                                               const std::vector<ExtraResource>& extra);

// Compiles every embedded schema unless done already. A schema that does not
// compile stops the program with the failure's text.
void MustCompileSchemas();

// The compiled schema of `name` ("application", "value", ...), compiled on
// its first use.
const Validatable& SchemaNamed(std::string_view name);

const Validatable& ScoreDeployConfigSchema();

// Validates `document`, then reads its JSON form into `out` (as a rule a new
// T) with T's own decoding (which drops the keys T does not know). Errors
// come back unchanged.
template <class T>
base::Status ValidateAndConvertInto(const Validatable& schema, const nlohmann::json& document, T& out) {
  TRY(schema.Validate(document));
  // The document is read as its JSON text reads; that text is only written
  // when reading it could differ.
  if (base::json::ReadsBackUnchanged(document)) return base::json::Decode(document, out);
  ASSIGN_OR_RETURN(std::string json, base::json::Marshal(document));
  return base::json::Unmarshal(json, out);
}

// The same into a new T.
template <class T>
base::Result<T> ValidateAndConvert(const Validatable& schema, const nlohmann::json& document) {
  T out{};
  TRY(ValidateAndConvertInto(schema, document, out));
  return out;
}

}  // namespace tvx::schemas
