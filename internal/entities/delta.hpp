// Deltas (changes to an application's modules and shared values) and
// deployment sets.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/timefmt/time.hpp"
#include "internal/entities/kind.hpp"

namespace tvx::entities {

// No ID is required, so a metadata of {} decodes. Keys are camel case here and in the entity but
// snake case in the status, so a key cannot be derived from its member's name.
struct DeltaMetadata {
  static constexpr std::string_view kJsonTypeName = "DeltaMetadata";
  OptId AppId;
  OptId Id;
  OptId OrgId;
  static constexpr auto Fields() {
    using R = DeltaMetadata;
    return std::tuple{Optional("appId", &R::AppId), Optional("id", &R::Id), Optional("orgId", &R::OrgId)};
  }
};

// No member is required, and the decode tests use {} as an entity.
struct DeltaEntity {
  static constexpr std::string_view kJsonTypeName = "DeltaEntity";
  std::optional<bool> Archived;
  std::optional<std::string> EnvId;
  // Free-form (DeltaEntityModules).
  nlohmann::json Modules;
  std::optional<std::string> Name;
  // Absent and empty differ: an empty list is sent as one.
  std::optional<std::vector<nlohmann::json>> Shared;
  static constexpr auto Fields() {
    using R = DeltaEntity;
    // The modules key takes only an object: {"modules":[1]} is refused.
    return std::tuple{Optional("archived", &R::Archived), Optional("envId", &R::EnvId),
                      OptionalMap("modules", &R::Modules), Optional("name", &R::Name),
                      Optional("shared", &R::Shared)};
  }
};

// Three members are required, so a status with only created_at and created_by fails on
// last_modified_at. Shared is a flag here, while DeltaEntity::Shared is a list.
struct DeltaStatus {
  static constexpr std::string_view kJsonTypeName = "DeltaStatus";
  base::timefmt::Time CreatedAt;
  std::string CreatedBy;
  base::timefmt::Time LastModifiedAt;
  std::optional<bool> Shared;
  static constexpr auto Fields() {
    using R = DeltaStatus;
    return std::tuple{Required("created_at", &R::CreatedAt), Required("created_by", &R::CreatedBy),
                      Required("last_modified_at", &R::LastModifiedAt), Optional("shared", &R::Shared)};
  }
};

// The status may be absent; test it before reading, as GetTableFieldsValues does.
class Delta final : public Document<Delta, DeltaMetadata, DeltaEntity, std::optional<DeltaStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "Delta";
  static constexpr std::string_view kTypeName = "*entities.Delta";
  TVX_ENTITY_OPERATIONS
};

// Unlike a delta's, a set's id is a required key, which lets Id be a plain string with no absent
// state.
struct SetMetadata {
  static constexpr std::string_view kJsonTypeName = "SetMetadata";
  OptId AppId;
  std::string Id;
  OptId OrgId;
  static constexpr auto Fields() {
    using R = SetMetadata;
    return std::tuple{Optional("appId", &R::AppId), Required("id", &R::Id), Optional("orgId", &R::OrgId)};
  }
};

struct SetEntity {
  static constexpr std::string_view kJsonTypeName = "SetEntity";
  // Free-form (SetEntityModules, SetEntityShared).
  nlohmann::json Modules;
  // This is a map, whereas a delta keeps its shared changes as a list.
  nlohmann::json Shared;
  std::optional<int64_t> Version;
  static constexpr auto Fields() {
    using R = SetEntity;
    // An empty map is left out on writing, so after a round trip it cannot be told from one that
    // was never given.
    return std::tuple{OptionalMap("modules", &R::Modules), OptionalMap("shared", &R::Shared),
                      Optional("version", &R::Version)};
  }
};

// Its status is free-form (SetStatus).
class Set final : public Document<Set, SetMetadata, SetEntity, nlohmann::json> {
 public:
  static constexpr std::string_view kJsonTypeName = "Set";
  static constexpr std::string_view kTypeName = "*entities.Set";
  TVX_ENTITY_OPERATIONS
};

}  // namespace tvx::entities
