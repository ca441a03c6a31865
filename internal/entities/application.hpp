// Organizations, their applications and environments, and environment types.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/timefmt/time.hpp"
#include "internal/entities/box.hpp"
#include "internal/entities/deployment.hpp"
#include "internal/entities/kind.hpp"

namespace tvx::entities {

// Fields() ties each JSON key to the member that holds it, and the structs below follow the same
// pattern. A new member needs its own entry in the tuple, as nothing here derives one from the
// declaration.
struct OrganizationMetadata {
  static constexpr std::string_view kJsonTypeName = "OrganizationMetadata";
  std::string Id;
  static constexpr auto Fields() { return std::tuple{Required("id", &OrganizationMetadata::Id)}; }
};

struct OrganizationEntity {
  static constexpr std::string_view kJsonTypeName = "OrganizationEntity";
  std::string Name;
  static constexpr auto Fields() { return std::tuple{Required("name", &OrganizationEntity::Name)}; }
};

// Status keys are written with underscores, while metadata keys such as orgId are in camel case,
// so a key cannot be worked out from its member's name.
struct OrganizationStatus {
  static constexpr std::string_view kJsonTypeName = "OrganizationStatus";
  base::timefmt::Time CreatedAt;
  std::string CreatedBy;
  static constexpr auto Fields() {
    return std::tuple{Required("created_at", &OrganizationStatus::CreatedAt),
                      Required("created_by", &OrganizationStatus::CreatedBy)};
  }
};

// The class passes itself to Document as the first argument, so the base knows the concrete type
// at compile time. The status is optional: an organization can exist without one.
class Organization final : public Document<Organization, OrganizationMetadata, OrganizationEntity,
                                           std::optional<OrganizationStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "Organization";
  static constexpr std::string_view kTypeName = "*entities.Organization";
  // The macros have to declare the members that application.cpp defines, since C++ does not let a
  // class define out of line a member that it only inherits.
  TVX_ENTITY_OPERATIONS
  TVX_ENTITY_CELLS_IN_PLACE
};

struct ApplicationMetadataAnnotations {
  static constexpr std::string_view kJsonTypeName = "ApplicationMetadataAnnotations";
  // Has three states: absent, false and true. Testing the optional itself tells whether the key
  // was given, not whether it is true.
  std::optional<bool> SkipEnvironmentCreation;
  static constexpr auto Fields() {
    return std::tuple{
        Optional("skipEnvironmentCreation", &ApplicationMetadataAnnotations::SkipEnvironmentCreation)};
  }
};

struct ApplicationMetadata {
  static constexpr std::string_view kJsonTypeName = "ApplicationMetadata";
  // Optional as a whole, so absent annotations differ from annotations that are present but empty.
  std::optional<ApplicationMetadataAnnotations> Annotations;
  std::string Id;
  // Can be empty until SetIds or SetFullID fills it; ValidateIds is the check to make before
  // relying on it.
  OptId OrgId;
  static constexpr auto Fields() {
    using R = ApplicationMetadata;
    // Entries stand in alphabetical order of their keys, as in the other lists of this header.
    return std::tuple{Optional("annotations", &R::Annotations), Required("id", &R::Id),
                      Optional("orgId", &R::OrgId)};
  }
};

struct ApplicationEntity {
  static constexpr std::string_view kJsonTypeName = "ApplicationEntity";
  std::string Name;
  static constexpr auto Fields() { return std::tuple{Required("name", &ApplicationEntity::Name)}; }
};

struct ApplicationStatus {
  static constexpr std::string_view kJsonTypeName = "ApplicationStatus";
  base::timefmt::Time CreatedAt;
  std::string CreatedBy;
  static constexpr auto Fields() {
    return std::tuple{Required("created_at", &ApplicationStatus::CreatedAt),
                      Required("created_by", &ApplicationStatus::CreatedBy)};
  }
};

// Differs from an organization in having a parent: its full path needs OrgId as well as its own
// Id.
class Application final
    : public Document<Application, ApplicationMetadata, ApplicationEntity, std::optional<ApplicationStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "Application";
  static constexpr std::string_view kTypeName = "*entities.Application";
  TVX_ENTITY_OPERATIONS
  TVX_ENTITY_CELLS_IN_PLACE
};

// Holds two parent ids, since an environment's path runs through both the organization and the
// application.
struct EnvironmentMetadata {
  static constexpr std::string_view kJsonTypeName = "EnvironmentMetadata";
  OptId AppId;
  std::string Id;
  OptId OrgId;
  static constexpr auto Fields() {
    using R = EnvironmentMetadata;
    return std::tuple{Optional("appId", &R::AppId), Required("id", &R::Id), Optional("orgId", &R::OrgId)};
  }
};

struct EnvironmentEntity {
  static constexpr std::string_view kJsonTypeName = "EnvironmentEntity";
  // The only optional value of the entity: name and type must be given, the source deployment need
  // not be.
  std::optional<std::string> FromDeploy;
  std::string Name;
  // Shown as the third table column, which applications and organizations do not have.
  std::string Type;
  static constexpr auto Fields() {
    using R = EnvironmentEntity;
    return std::tuple{Optional("from_deploy", &R::FromDeploy), Required("name", &R::Name),
                      Required("type", &R::Type)};
  }
};

struct EnvironmentStatus {
  static constexpr std::string_view kJsonTypeName = "EnvironmentStatus";
  base::timefmt::Time CreatedAt;
  std::string CreatedBy;
  // Listed as Optional, unlike the two fields before it, so a status without last_deploy is valid.
  Box<Deployment> LastDeploy;
  static constexpr auto Fields() {
    using R = EnvironmentStatus;
    return std::tuple{Required("created_at", &R::CreatedAt), Required("created_by", &R::CreatedBy),
                      Optional("last_deploy", &R::LastDeploy)};
  }
};

class Environment final
    : public Document<Environment, EnvironmentMetadata, EnvironmentEntity, std::optional<EnvironmentStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "Environment";
  static constexpr std::string_view kTypeName = "*entities.Environment";
  TVX_ENTITY_OPERATIONS
  TVX_ENTITY_CELLS_IN_PLACE
};

// Id is the type itself, the value that stands after env-types in the full path. There is no
// application id, as types belong to the organization.
struct EnvironmentTypeMetadata {
  static constexpr std::string_view kJsonTypeName = "EnvironmentTypeMetadata";
  std::string Id;
  OptId OrgId;
  static constexpr auto Fields() {
    return std::tuple{Required("id", &EnvironmentTypeMetadata::Id),
                      Optional("orgId", &EnvironmentTypeMetadata::OrgId)};
  }
};

// Has no name: table rows repeat the id in the name column instead.
struct EnvironmentTypeEntity {
  static constexpr std::string_view kJsonTypeName = "EnvironmentTypeEntity";
  std::string Description;
  static constexpr auto Fields() {
    return std::tuple{Required("description", &EnvironmentTypeEntity::Description)};
  }
};

// The one kind without a status.
class EnvironmentType final
    : public Document<EnvironmentType, EnvironmentTypeMetadata, EnvironmentTypeEntity, NoStatus> {
 public:
  static constexpr std::string_view kJsonTypeName = "EnvironmentType";
  static constexpr std::string_view kTypeName = "*entities.EnvironmentType";
  TVX_ENTITY_OPERATIONS
  TVX_ENTITY_CELLS_IN_PLACE
};

}  // namespace tvx::entities
