/*
 * Parses JSON text and returns only an object or null, turning failures into errors with one
 * common prefix.
 */
#include "internal/tarvex/convert.hpp"

#include "base/json/decode.hpp"

namespace tvx::tarvex::internal {

base::Result<nlohmann::json> ObjectFromJson(std::string_view json) {
  base::Result<nlohmann::json> parsed = base::json::Parse(json);
  if (!parsed) return base::Fail(base::Errorf("failed to unmarshal: %w", parsed.error()));
  // Null passes; a list such as [1] fails as a mismatch.
  if (!parsed->is_null() && !parsed->is_object()) {
    base::json::Decoder d;
    d.TypeMismatch(*parsed, "map[string]interface {}");
    return base::Fail(base::Errorf("failed to unmarshal: %w", d.status().error()));
  }
  return std::move(*parsed);
}

}  // namespace tvx::tarvex::internal
