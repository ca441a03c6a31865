/*
 * Gives the resource kinds their IDs, table cells and ID checks. GetFullID spells a path from
 * Metadata and SetFullID reads the same segments back into it; SetIds fills in parent IDs that a
 * caller supplies, and ValidateIds tests them. Names and values of a table row are matched by
 * position, so a new column goes into both lists. ResourceType stands apart: it has no parent IDs
 * and its full ID is empty.
 */
#include "internal/entities/resources.hpp"

#include "base/format/format.hpp"

namespace tvx::entities {

using kind::Dash;

// --- ResourceAccount ---

std::string ResourceAccount::GetFullID() const {
  // A missing organization shows as a dash: account "aws" without one gives
  // /orgs/-/resources/accounts/aws.
  return base::Sprintf("/orgs/%s/resources/accounts/%s", Dash(Metadata.OrgId), Metadata.Id);
}
std::string ResourceAccount::GetID() const { return Metadata.Id; }
base::Result<std::vector<std::string>> ResourceAccount::GetTableFieldsNames() const {
  return kind::Cells({"id", "type"});
}
// TableFieldsValuesInPlace lends views and CellsOf copies them, so the returned strings do not
// depend on the record's lifetime.
base::Result<std::vector<std::string>> ResourceAccount::GetTableFieldsValues() const {
  return kind::CellsOf(*this);
}
bool ResourceAccount::TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
  // The views point into this record's own strings and hold only while it lives unchanged. assign
  // drops whatever the caller's vector held before.
  cells.assign({Metadata.Id, Entity.Type});
  return true;
}
std::vector<std::string> ResourceAccount::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "resources", "accounts", "{defId}"};
}
void ResourceAccount::SetIds(const OptId& org, const OptId&, const OptId&) {
  // Take writes only when org is present, so a null argument keeps the organization that the
  // record already has. An account has no app or environment to take.
  kind::Take(Metadata.OrgId, org);
}
base::Status ResourceAccount::ValidateIds() const { return kind::CheckOrg(Metadata.OrgId); }
void ResourceAccount::SetFullID(std::string_view full_id) {
  // Unlike SetIds, this overwrites both members whatever the record held before.
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
  Metadata.Id = extractParam(full_id, "accounts");
}

// --- ResourceDefinition ---

std::string ResourceDefinition::GetFullID() const {
  return base::Sprintf("/orgs/%s/resources/defs/%s", Dash(Metadata.OrgId), Metadata.Id);
}
std::string ResourceDefinition::GetID() const { return Metadata.Id; }
base::Result<std::vector<std::string>> ResourceDefinition::GetTableFieldsNames() const {
  return kind::Cells({"id", "type", "driver_type", "driver_account"});
}
base::Result<std::vector<std::string>> ResourceDefinition::GetTableFieldsValues() const {
  return kind::CellsOf(*this);
}
bool ResourceDefinition::TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
  // For an absent driver account DashView lends a string literal, so that view needs no storage in
  // the record.
  cells.assign({Metadata.Id, Entity.Type, Entity.DriverType, kind::DashView(Entity.DriverAccount)});
  return true;
}
std::vector<std::string> ResourceDefinition::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "resources", "defs", "{defId}"};
}
void ResourceDefinition::SetIds(const OptId& org, const OptId&, const OptId&) {
  kind::Take(Metadata.OrgId, org);
}
base::Status ResourceDefinition::ValidateIds() const { return kind::CheckOrg(Metadata.OrgId); }
void ResourceDefinition::SetFullID(std::string_view full_id) {
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
  Metadata.Id = extractParam(full_id, "defs");
}

// --- ResourceDriver ---

std::string ResourceDriver::GetFullID() const {
  return base::Sprintf("/orgs/%s/resources/drivers/%s", Dash(Metadata.OrgId), Metadata.Id);
}
std::string ResourceDriver::GetID() const { return Metadata.Id; }
base::Result<std::vector<std::string>> ResourceDriver::GetTableFieldsNames() const {
  return kind::Cells({"org", "id", "type", "target"});
}
base::Result<std::vector<std::string>> ResourceDriver::GetTableFieldsValues() const {
  return kind::CellsOf(*this);
}
bool ResourceDriver::TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
  cells.assign({kind::DashView(Metadata.OrgId), Metadata.Id, Entity.Type, kind::DashView(Entity.Target)});
  return true;
}
std::vector<std::string> ResourceDriver::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "resources", "drivers", "{driverId}"};
}
void ResourceDriver::SetIds(const OptId& org, const OptId&, const OptId&) { kind::Take(Metadata.OrgId, org); }
base::Status ResourceDriver::ValidateIds() const { return kind::CheckOrg(Metadata.OrgId); }
void ResourceDriver::SetFullID(std::string_view full_id) {
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
  Metadata.Id = extractParam(full_id, "drivers");
}

// --- ResourceType ---

std::string ResourceType::GetFullID() const { return ""; }
std::string ResourceType::GetID() const { return Metadata.Type; }
base::Result<std::vector<std::string>> ResourceType::GetTableFieldsNames() const {
  return kind::Cells({"type"});
}
base::Result<std::vector<std::string>> ResourceType::GetTableFieldsValues() const {
  return kind::CellsOf(*this);
}
bool ResourceType::TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
  cells.assign({Metadata.Type});
  return true;
}
std::vector<std::string> ResourceType::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "resources", "types", "{type}"};
}
// The record stores no parent ID, so there is nothing to take or to test, and SetFullID leaves
// Metadata.Type as it was.
void ResourceType::SetIds(const OptId&, const OptId&, const OptId&) {}
base::Status ResourceType::ValidateIds() const { return base::Ok(); }
void ResourceType::SetFullID(std::string_view) {}

// --- ActiveResource ---

std::string ActiveResource::GetFullID() const {
  return base::Sprintf("/orgs/%s/apps/%s/envs/%s/resources/%s/%s", Dash(Metadata.OrgId), Dash(Metadata.AppId),
                       Dash(Metadata.EnvId), Metadata.Type, Metadata.ResId);
}
std::string ActiveResource::GetID() const { return Metadata.Type + "/" + Metadata.ResId; }
base::Result<std::vector<std::string>> ActiveResource::GetTableFieldsNames() const {
  return kind::Cells({"type", "class", "res_id", "updated_at"});
}
// The updated_at cell is text made by TimeCell, which the record could not lend, so the row is
// copied here. The temporaries of the conditionals live until the call has returned, when the
// copies exist.
base::Result<std::vector<std::string>> ActiveResource::GetTableFieldsValues() const {
  return kind::Cells({Metadata.Type, Status ? Status->Class : "-", Metadata.ResId,
                      Status ? kind::TimeCell(Status->UpdatedAt) : "-"});
}
// The last placeholder stands for the type/res_id pair that GetID returns, so a full ID has nine
// segments against the eight listed here.
std::vector<std::string> ActiveResource::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "apps", "{appId}", "envs", "{envId}", "resources", "{id}"};
}
void ActiveResource::SetIds(const OptId& org, const OptId& app, const OptId& env) {
  kind::Take(Metadata.OrgId, org);
  kind::Take(Metadata.AppId, app);
  kind::Take(Metadata.EnvId, env);
}
base::Status ActiveResource::ValidateIds() const {
  // The first failing test ends the method, so a record that fails on both org and env reports the
  // org.
  TRY(kind::CheckOrg(Metadata.OrgId));
  TRY(kind::CheckApp(Metadata.AppId));
  return kind::CheckEnv(Metadata.EnvId);
}
// Two segments follow "resources": the type, then the resource's own ID.
void ActiveResource::SetFullID(std::string_view full_id) {
  Metadata.AppId = extractParamPtr(full_id, "apps");
  Metadata.EnvId = extractParamPtr(full_id, "envs");
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
  // Type must be read before ResId, since its value is the segment name looked up next: in
  // /resources/postgres/db, "resources" yields "postgres" and "postgres" then yields "db".
  Metadata.Type = extractParam(full_id, "resources");
  Metadata.ResId = extractParam(full_id, Metadata.Type);
}

}  // namespace tvx::entities
