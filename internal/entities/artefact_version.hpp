// Versions of an organization's artefacts (container images and workloads).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/timefmt/time.hpp"
#include "internal/entities/kind.hpp"

namespace tvx::entities {

// Neither ID is required, so a metadata of {} decodes. The organization can be supplied afterwards
// through SetIds.
struct ArtefactVersionMetadata {
  static constexpr std::string_view kJsonTypeName = "ArtefactVersionMetadata";
  OptId Id;
  OptId OrgId;
  static constexpr auto Fields() {
    // The key is org_id here, while DeltaMetadata and SetMetadata spell it orgId.
    return std::tuple{Optional("id", &ArtefactVersionMetadata::Id),
                      Optional("org_id", &ArtefactVersionMetadata::OrgId)};
  }
};

struct ArtefactVersionEntity {
  static constexpr std::string_view kJsonTypeName = "ArtefactVersionEntity";
  std::optional<std::string> Commit;
  std::optional<std::string> Digest;
  std::string Name;
  std::optional<std::string> Ref;
  // Free-form (...ScoreExtensions, ...ScoreOverrides, ...ScoreSpec).
  nlohmann::json ScoreExtensions;
  nlohmann::json ScoreOverrides;
  nlohmann::json ScoreSpec;
  std::string Type;
  std::optional<std::string> Version;
  static constexpr auto Fields() {
    using R = ArtefactVersionEntity;
    // Only name and type must be present. The entries stand in alphabetical order of their keys,
    // which is also the key order of the JSON expected in the decode tests.
    return std::tuple{Optional("commit", &R::Commit),
                      Optional("digest", &R::Digest),
                      Required("name", &R::Name),
                      Optional("ref", &R::Ref),
                      OptionalMap("score_extensions", &R::ScoreExtensions),
                      OptionalMap("score_overrides", &R::ScoreOverrides),
                      OptionalMap("score_spec", &R::ScoreSpec),
                      Required("type", &R::Type),
                      Optional("version", &R::Version)};
  }
};

// The creation time is required but the creator is not, unlike in DeltaStatus and
// DeploymentStatus. A status of {"created_by":"u"} is refused with "field created_at in
// ArtefactVersionStatus: required".
struct ArtefactVersionStatus {
  static constexpr std::string_view kJsonTypeName = "ArtefactVersionStatus";
  base::timefmt::Time CreatedAt;
  std::optional<std::string> CreatedBy;
  static constexpr auto Fields() {
    return std::tuple{Required("created_at", &ArtefactVersionStatus::CreatedAt),
                      Optional("created_by", &ArtefactVersionStatus::CreatedBy)};
  }
};

// The status may be absent, so code that reads it has to test it first. The table row avoids this
// by using metadata and entity alone.
class ArtefactVersion final : public Document<ArtefactVersion, ArtefactVersionMetadata, ArtefactVersionEntity,
                                              std::optional<ArtefactVersionStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "ArtefactVersion";
  static constexpr std::string_view kTypeName = "*entities.ArtefactVersion";
  TVX_ENTITY_OPERATIONS
};

}  // namespace tvx::entities
