// Entity documents: which kinds a document may have, and turning one into
// its kind's record.
#pragma once

#include <nlohmann/json.hpp>

#include "base/errors/errors.hpp"
#include "internal/entities/entity.hpp"

namespace tvx::files {

// The document (a map) as the record of its kind, after the envelope's keys,
// the kind and the kind's schema were checked.
base::Result<entities::EntityPtr> asTarvexEntity(const nlohmann::json& document);

}  // namespace tvx::files
