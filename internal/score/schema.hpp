// The Score workload schema, embedded, and the static check of a workload
// file against it.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/jsonschema/jsonschema.hpp"

namespace tvx::score {

// The schema's text (JSON).
std::string_view WorkloadSchemaText();

// The schema, compiled on first use.
const base::jsonschema::Schema& WorkloadSchema();

// The first YAML document of `text` as JSON; later documents are not read,
// so their syntax does not matter. A text without a document fails.
base::Result<nlohmann::json> FirstDocument(std::string_view text);

// FirstDocument, a failure wrapped as "decoding source YAML structure: %w".
base::Result<nlohmann::json> DecodeFirstDocument(std::string_view text);

// Decodes the first document of `text` and validates it: a schema violation
// is an error of kind base::jsonschema::ValidationError, anything else a
// plain error.
base::Status ValidateYamlSpec(std::string_view text);

}  // namespace tvx::score
