// One empty record of every kind, asked for its ID structure by the full-ID
// rules.
#pragma once

#include <string_view>

#include "internal/entities/entity.hpp"

namespace tvx::tarvex {

using entities::Entity;
using entities::EntityPtr;

// The prototype of `kind` (compared exactly), or null for an unknown kind.
const Entity* KindPrototype(std::string_view kind);

}  // namespace tvx::tarvex
