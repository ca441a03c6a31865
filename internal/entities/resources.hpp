// Resource accounts, definitions, drivers and types of an organization, and
// the resources provisioned in an environment.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/timefmt/time.hpp"
#include "internal/entities/kind.hpp"

namespace tvx::entities {

// OrgId can be left out of a document: SetIds or SetFullID fills it in, and ValidateIds tests it.
// Fields pairs each JSON name with the member that holds its value.
struct ResourceAccountMetadata {
  static constexpr std::string_view kJsonTypeName = "ResourceAccountMetadata";
  std::string Id;
  OptId OrgId;
  static constexpr auto Fields() {
    return std::tuple{Required("id", &ResourceAccountMetadata::Id),
                      Optional("orgId", &ResourceAccountMetadata::OrgId)};
  }
};

struct ResourceAccountEntity {
  static constexpr std::string_view kJsonTypeName = "ResourceAccountEntity";
  // Free-form (ResourceAccountEntityCredentials).
  nlohmann::json Credentials;
  std::string Name;
  std::string Type;
  static constexpr auto Fields() {
    using R = ResourceAccountEntity;
    // Empty credentials are left out when written, as OptionalMap does for a free-form value; the
    // record keeps no separate mark for absent ones.
    return std::tuple{OptionalMap("credentials", &R::Credentials), Required("name", &R::Name),
                      Required("type", &R::Type)};
  }
};

struct ResourceAccountStatus {
  static constexpr std::string_view kJsonTypeName = "ResourceAccountStatus";
  base::timefmt::Time CreatedAt;
  std::string CreatedBy;
  // The initializer matters for a status built in code: a bool without one could be indeterminate,
  // while the strings start empty by themselves.
  bool IsUsed = false;
  static constexpr auto Fields() {
    using R = ResourceAccountStatus;
    return std::tuple{Required("created_at", &R::CreatedAt), Required("created_by", &R::CreatedBy),
                      Required("is_used", &R::IsUsed)};
  }
};

// The std::optional around the status selects the Box storage of StatusStorage, so Status must be
// tested before it is dereferenced. Passing the class itself as the first argument lets Document
// cast to it when it writes JSON.
class ResourceAccount final : public Document<ResourceAccount, ResourceAccountMetadata, ResourceAccountEntity,
                                              std::optional<ResourceAccountStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "ResourceAccount";
  static constexpr std::string_view kTypeName = "*entities.ResourceAccount";
  // Both macros are needed: the first declares GetTableFieldsValues, whose body reaches, through
  // CellsOf, the method that the second declares.
  TVX_ENTITY_OPERATIONS
  TVX_ENTITY_CELLS_IN_PLACE
};

struct ResourceDefinitionMetadata {
  static constexpr std::string_view kJsonTypeName = "ResourceDefinitionMetadata";
  std::string Id;
  OptId OrgId;
  static constexpr auto Fields() {
    return std::tuple{Required("id", &ResourceDefinitionMetadata::Id),
                      Optional("orgId", &ResourceDefinitionMetadata::OrgId)};
  }
};

// Three separate maps, each dropped from the JSON when empty, so a record that has only Values
// writes just that key.
struct ResourceDefinitionEntityDriverInputs {
  static constexpr std::string_view kJsonTypeName = "ResourceDefinitionEntityDriverInputs";
  // Free-form (...SecretRefs, ...Secrets, ...Values).
  nlohmann::json SecretRefs;
  nlohmann::json Secrets;
  nlohmann::json Values;
  static constexpr auto Fields() {
    using R = ResourceDefinitionEntityDriverInputs;
    // Names are listed in byte order, as in the other field lists: secret_refs comes before
    // secrets because '_' sorts below 's'.
    return std::tuple{OptionalMap("secret_refs", &R::SecretRefs), OptionalMap("secrets", &R::Secrets),
                      OptionalMap("values", &R::Values)};
  }
};

struct ResourceDefinitionEntity {
  static constexpr std::string_view kJsonTypeName = "ResourceDefinitionEntity";
  // Each a free-form map (ResourceDefinitionEntityCriteriaElem).
  std::optional<std::vector<nlohmann::json>> Criteria;
  // An absent account shows as "-" in the table row, while one that is present but empty gives an
  // empty cell.
  std::optional<std::string> DriverAccount;
  // Absent inputs differ from inputs whose three maps are empty: the first leave out the
  // driver_inputs key, the second write an empty object.
  std::optional<ResourceDefinitionEntityDriverInputs> DriverInputs;
  std::string DriverType;
  std::string Name;
  // Free-form (ResourceDefinitionEntityProvision).
  nlohmann::json Provision;
  std::string Type;
  static constexpr auto Fields() {
    using R = ResourceDefinitionEntity;
    return std::tuple{Optional("criteria", &R::Criteria),
                      Optional("driver_account", &R::DriverAccount),
                      Optional("driver_inputs", &R::DriverInputs),
                      Required("driver_type", &R::DriverType),
                      Required("name", &R::Name),
                      OptionalMap("provision", &R::Provision),
                      Required("type", &R::Type)};
  }
};

struct ResourceDefinitionStatus {
  static constexpr std::string_view kJsonTypeName = "ResourceDefinitionStatus";
  base::timefmt::Time CreatedAt;
  std::string CreatedBy;
  bool IsDefault = false;
  bool IsDeleted = false;
  static constexpr auto Fields() {
    using R = ResourceDefinitionStatus;
    return std::tuple{Required("created_at", &R::CreatedAt), Required("created_by", &R::CreatedBy),
                      Required("is_default", &R::IsDefault), Required("is_deleted", &R::IsDeleted)};
  }
};

class ResourceDefinition final
    : public Document<ResourceDefinition, ResourceDefinitionMetadata, ResourceDefinitionEntity,
                      std::optional<ResourceDefinitionStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "ResourceDefinition";
  static constexpr std::string_view kTypeName = "*entities.ResourceDefinition";
  TVX_ENTITY_OPERATIONS
  TVX_ENTITY_CELLS_IN_PLACE
};

struct ResourceDriverMetadata {
  static constexpr std::string_view kJsonTypeName = "ResourceDriverMetadata";
  std::string Id;
  OptId OrgId;
  static constexpr auto Fields() {
    return std::tuple{Required("id", &ResourceDriverMetadata::Id),
                      Optional("orgId", &ResourceDriverMetadata::OrgId)};
  }
};

struct ResourceDriverEntity {
  static constexpr std::string_view kJsonTypeName = "ResourceDriverEntity";
  // std::optional keeps an absent list apart from an empty one, even though the field is listed as
  // Required.
  std::optional<std::vector<std::string>> AccountTypes;
  // Free-form (ResourceDriverEntityInputsSchema).
  nlohmann::json InputsSchema;
  std::optional<std::string> Target;
  // An object or a text.
  nlohmann::json Template;
  std::string Type;
  static constexpr auto Fields() {
    using R = ResourceDriverEntity;
    // Template goes through Optional rather than OptionalMap because it may be a text as well as
    // an object.
    return std::tuple{Required("account_types", &R::AccountTypes),
                      RequiredMap("inputs_schema", &R::InputsSchema), Optional("target", &R::Target),
                      Optional("template", &R::Template), Required("type", &R::Type)};
  }
};

// Its status is free-form (ResourceDriverStatus).
class ResourceDriver final
    : public Document<ResourceDriver, ResourceDriverMetadata, ResourceDriverEntity, nlohmann::json> {
 public:
  // A JSON status uses the primary StatusStorage, so it sits in the record itself rather than in a
  // Box, and an empty one is left out when written.
  static constexpr std::string_view kJsonTypeName = "ResourceDriver";
  static constexpr std::string_view kTypeName = "*entities.ResourceDriver";
  TVX_ENTITY_OPERATIONS
  TVX_ENTITY_CELLS_IN_PLACE
};

struct ResourceTypeMetadata {
  static constexpr std::string_view kJsonTypeName = "ResourceTypeMetadata";
  // Doubles as the ID: GetID returns it, and there is no OrgId beside it for SetIds to fill.
  std::string Type;
  static constexpr auto Fields() { return std::tuple{Required("type", &ResourceTypeMetadata::Type)}; }
};

struct ResourceTypeEntity {
  static constexpr std::string_view kJsonTypeName = "ResourceTypeEntity";
  std::string Category;
  // Free-form (ResourceTypeEntityInputsSchema, ResourceTypeEntityOutputsSchema).
  nlohmann::json InputsSchema;
  std::string Name;
  // Like InputsSchema it is a required map, unlike the credentials of an account or the provision
  // of a definition, which may be left out.
  nlohmann::json OutputsSchema;
  std::string Use;
  static constexpr auto Fields() {
    using R = ResourceTypeEntity;
    return std::tuple{Required("category", &R::Category), RequiredMap("inputs_schema", &R::InputsSchema),
                      Required("name", &R::Name), RequiredMap("outputs_schema", &R::OutputsSchema),
                      Required("use", &R::Use)};
  }
};

// A type of the whole service: it lives in no organization, so it has no
// full ID. Its status is free-form (ResourceTypeStatus).
class ResourceType final
    : public Document<ResourceType, ResourceTypeMetadata, ResourceTypeEntity, nlohmann::json> {
 public:
  static constexpr std::string_view kJsonTypeName = "ResourceType";
  static constexpr std::string_view kTypeName = "*entities.ResourceType";
  TVX_ENTITY_OPERATIONS
  TVX_ENTITY_CELLS_IN_PLACE
};

// The JSON names use underscores here (org_id), where account, definition and driver metadata
// spell orgId, so a field list copied from those would look for the wrong key. The three parent
// IDs may be absent until SetIds or SetFullID fills them.
struct ActiveResourceMetadata {
  static constexpr std::string_view kJsonTypeName = "ActiveResourceMetadata";
  OptId AppId;
  OptId EnvId;
  OptId OrgId;
  // One half of the ID: GetID joins Type and ResId with a slash, so both are Required.
  std::string ResId;
  std::string Type;
  static constexpr auto Fields() {
    using R = ActiveResourceMetadata;
    return std::tuple{Optional("app_id", &R::AppId), Optional("env_id", &R::EnvId),
                      Optional("org_id", &R::OrgId), Required("res_id", &R::ResId),
                      Required("type", &R::Type)};
  }
};

struct ActiveResourceStatus {
  static constexpr std::string_view kJsonTypeName = "ActiveResourceStatus";
  std::string Class;
  std::optional<std::string> CriteriaId;
  std::string DefId;
  std::string DefVersionId;
  std::string DeployId;
  std::optional<std::string> DriverAccount;
  std::string DriverType;
  std::string EnvType;
  std::string GuResId;
  // Free-form (ActiveResourceStatusResource).
  nlohmann::json Resource;
  // A text inside the status, reached from a record as record.Status->Status; the outer Status is
  // the Box of the envelope.
  std::string Status;
  // Can be absent, unlike DefVersionId, which is a plain text and Required.
  std::optional<std::string> TargetDefVersionId;
  base::timefmt::Time UpdatedAt;
  static constexpr auto Fields() {
    using R = ActiveResourceStatus;
    // A new member is read and written only once it has an entry here; declaring it in the struct
    // is not enough.
    return std::tuple{Required("class", &R::Class),
                      Optional("criteria_id", &R::CriteriaId),
                      Required("def_id", &R::DefId),
                      Required("def_version_id", &R::DefVersionId),
                      Required("deploy_id", &R::DeployId),
                      Optional("driver_account", &R::DriverAccount),
                      Required("driver_type", &R::DriverType),
                      Required("env_type", &R::EnvType),
                      Required("gu_res_id", &R::GuResId),
                      RequiredMap("resource", &R::Resource),
                      Required("status", &R::Status),
                      Optional("target_def_version_id", &R::TargetDefVersionId),
                      Required("updated_at", &R::UpdatedAt)};
  }
};

// Its entity is free-form (ActiveResourceEntity).
class ActiveResource final : public Document<ActiveResource, ActiveResourceMetadata, nlohmann::json,
                                             std::optional<ActiveResourceStatus>> {
 public:
  static constexpr std::string_view kJsonTypeName = "ActiveResource";
  static constexpr std::string_view kTypeName = "*entities.ActiveResource";
  // TVX_ENTITY_CELLS_IN_PLACE is left out because the updated_at cell is text built from a time,
  // so the record holds no string to lend for it.
  TVX_ENTITY_OPERATIONS
};

}  // namespace tvx::entities
