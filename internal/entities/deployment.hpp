// Deployments of an environment and the errors of one deployment.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/timefmt/time.hpp"
#include "internal/entities/kind.hpp"

namespace tvx::entities {

// None of the IDs is required. A deployment nested in an environment's status may carry just
// {"id":"d1"}, and the same single key is written back.
struct DeploymentMetadata {
  static constexpr std::string_view kJsonTypeName = "DeploymentMetadata";
  OptId AppId;
  OptId EnvId;
  OptId Id;
  OptId OrgId;
  static constexpr auto Fields() {
    using R = DeploymentMetadata;
    // The keys are snake case, such as app_id, where a delta's metadata has appId.
    return std::tuple{Optional("app_id", &R::AppId), Optional("env_id", &R::EnvId), Optional("id", &R::Id),
                      Optional("org_id", &R::OrgId)};
  }
};

// No member is required, so {} decodes, and absent members are left out on writing:
// {"set_id":"s1"} comes back unchanged. Only the set and the comment reach the table.
struct DeploymentEntity {
  static constexpr std::string_view kJsonTypeName = "DeploymentEntity";
  std::optional<std::string> Comment;
  std::optional<std::string> DeltaId;
  std::optional<std::string> DependencyGraphId;
  std::optional<std::string> SetId;
  std::optional<std::string> ValueSetVersionId;
  static constexpr auto Fields() {
    using R = DeploymentEntity;
    return std::tuple{Optional("comment", &R::Comment), Optional("delta_id", &R::DeltaId),
                      Optional("dependency_graph_id", &R::DependencyGraphId), Optional("set_id", &R::SetId),
                      Optional("value_set_version_id", &R::ValueSetVersionId)};
  }
};

// All seven members are required. The status as a whole may be absent, but once it is given,
// leaving out from_id, for instance, makes the document fail to decode.
struct DeploymentStatus {
  static constexpr std::string_view kJsonTypeName = "DeploymentStatus";
  base::timefmt::Time CreatedAt;
  std::string CreatedBy;
  std::string ExportFile;
  std::string ExportStatus;
  std::string FromId;
  // This has the same name as the document's own member, so from a deployment it is reached as
  // Status->Status.
  std::string Status;
  base::timefmt::Time StatusChangedAt;
  static constexpr auto Fields() {
    using R = DeploymentStatus;
    return std::tuple{Required("created_at", &R::CreatedAt),
                      Required("created_by", &R::CreatedBy),
                      Required("export_file", &R::ExportFile),
                      Required("export_status", &R::ExportStatus),
                      Required("from_id", &R::FromId),
                      Required("status", &R::Status),
                      Required("status_changed_at", &R::StatusChangedAt)};
  }
};

// Also read as the last_deploy of an environment, where the full envelope is still demanded:
// without its kind the error is "field kind in Deployment: required".
class Deployment final
    : public Document<Deployment, DeploymentMetadata, DeploymentEntity, std::optional<DeploymentStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "Deployment";
  static constexpr std::string_view kTypeName = "*entities.Deployment";
  TVX_ENTITY_OPERATIONS
};

// The IDs are required and plain, unlike those of DeploymentMetadata. A record built in code
// therefore starts with empty texts, which are written as "" and which ValidateIds counts as
// missing.
struct DeploymentErrorMetadata {
  static constexpr std::string_view kJsonTypeName = "DeploymentErrorMetadata";
  std::string AppId;
  std::string DeployId;
  std::string EnvId;
  std::string OrgId;
  static constexpr auto Fields() {
    using R = DeploymentErrorMetadata;
    // All four keys must be present; if only deploy_id is left out, the error names that key and
    // this record.
    return std::tuple{Required("app_id", &R::AppId), Required("deploy_id", &R::DeployId),
                      Required("env_id", &R::EnvId), Required("org_id", &R::OrgId)};
  }
};

// The keys of these six texts are also the table's column names, in the same order, so a new
// member needs a matching change in both table methods.
struct DeploymentErrorStatus {
  static constexpr std::string_view kJsonTypeName = "DeploymentErrorStatus";
  std::string Code;
  std::string ErrorType;
  std::string Message;
  std::string ObjectId;
  std::string Scope;
  std::string Summary;
  static constexpr auto Fields() {
    using R = DeploymentErrorStatus;
    // Since each key is required, a decoded status has all six, and the table needs its dashes
    // only when the whole status is absent.
    return std::tuple{Required("code", &R::Code),       Required("error_type", &R::ErrorType),
                      Required("message", &R::Message), Required("object_id", &R::ObjectId),
                      Required("scope", &R::Scope),     Required("summary", &R::Summary)};
  }
};

// Its entity is free-form (DeploymentErrorEntity).
class DeploymentError final : public Document<DeploymentError, DeploymentErrorMetadata, nlohmann::json,
                                              std::optional<DeploymentErrorStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "DeploymentError";
  static constexpr std::string_view kTypeName = "*entities.DeploymentError";
  TVX_ENTITY_OPERATIONS
};

}  // namespace tvx::entities
