/*
 * Places organizations, applications, environments and environment types in the path hierarchy and
 * gives their table rows. GetFullID builds a path from the ids in Metadata, and SetFullID takes
 * the same ids back out of one, so the segment names in both must agree with each other and with
 * IDStructure. SetIds hands in parent ids from outside, and ValidateIds checks the parents that
 * the kind needs. An entity's own id is a plain string, while the parent ids are optional.
 */
#include "internal/entities/application.hpp"

#include "base/format/format.hpp"

namespace tvx::entities {

using kind::Dash;
using kind::DashView;
using kind::Joined;

// --- Organization ---

std::string Organization::GetFullID() const { return base::Sprintf("/orgs/%s", Metadata.Id); }
std::string Organization::GetID() const { return Metadata.Id; }
// Names and values are matched by position: a column added here needs its cell at the same place
// in TableFieldsValuesInPlace.
base::Result<std::vector<std::string>> Organization::GetTableFieldsNames() const {
  return kind::Cells({"id", "name"});
}
base::Result<std::vector<std::string>> Organization::GetTableFieldsValues() const {
  return kind::CellsOf(*this);
}
// The cells are views into this entity's own strings, so they hold only while it lives unchanged.
// assign drops whatever an earlier row left in the vector.
bool Organization::TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
  cells.assign({Metadata.Id, Entity.Name});
  return true;
}
std::vector<std::string> Organization::IDStructure(std::string_view) const { return {"orgs", "{orgId}"}; }
// An organization is the root of the hierarchy and has no parent id to take, so ValidateIds has
// nothing to check either.
void Organization::SetIds(const OptId&, const OptId&, const OptId&) {}
base::Status Organization::ValidateIds() const { return base::Ok(); }
void Organization::SetFullID(std::string_view full_id) { Metadata.Id = extractParam(full_id, "orgs"); }

// --- Application ---

std::string Application::GetFullID() const {
  return Joined({"/orgs/", DashView(Metadata.OrgId), "/apps/", Metadata.Id});
}
std::string Application::GetID() const { return Metadata.Id; }
base::Result<std::vector<std::string>> Application::GetTableFieldsNames() const {
  return kind::Cells({"id", "name"});
}
base::Result<std::vector<std::string>> Application::GetTableFieldsValues() const {
  return kind::CellsOf(*this);
}
bool Application::TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
  cells.assign({Metadata.Id, Entity.Name});
  return true;
}
std::vector<std::string> Application::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "apps", "{appId}"};
}
// Only the organization is a parent here, so the other two ids are ignored.
void Application::SetIds(const OptId& org, const OptId&, const OptId&) { kind::Take(Metadata.OrgId, org); }
base::Status Application::ValidateIds() const { return kind::CheckOrg(Metadata.OrgId); }
// The own id is a plain string and the parent an optional one, hence the two extract functions.
void Application::SetFullID(std::string_view full_id) {
  Metadata.Id = extractParam(full_id, "apps");
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
}

// --- Environment ---

std::string Environment::GetFullID() const {
  // Both parents are optional and go through DashView; the own id is passed as it is.
  return Joined(
      {"/orgs/", DashView(Metadata.OrgId), "/apps/", DashView(Metadata.AppId), "/envs/", Metadata.Id});
}
std::string Environment::GetID() const { return Metadata.Id; }
base::Result<std::vector<std::string>> Environment::GetTableFieldsNames() const {
  return kind::Cells({"id", "name", "type"});
}
base::Result<std::vector<std::string>> Environment::GetTableFieldsValues() const {
  return kind::CellsOf(*this);
}
bool Environment::TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
  cells.assign({Metadata.Id, Entity.Name, Entity.Type});
  return true;
}
std::vector<std::string> Environment::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "apps", "{appId}", "envs", "{envId}"};
}
// The third id would be the environment itself, which SetIds leaves alone.
void Environment::SetIds(const OptId& org, const OptId& app, const OptId&) {
  kind::Take(Metadata.OrgId, org);
  kind::Take(Metadata.AppId, app);
}
base::Status Environment::ValidateIds() const {
  // TRY returns at the first failure, so when both parents fail the check, the error is the one
  // about the organization.
  TRY(kind::CheckOrg(Metadata.OrgId));
  return kind::CheckApp(Metadata.AppId);
}
void Environment::SetFullID(std::string_view full_id) {
  Metadata.Id = extractParam(full_id, "envs");
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
  Metadata.AppId = extractParamPtr(full_id, "apps");
}

// --- EnvironmentType ---

std::string EnvironmentType::GetFullID() const {
  // Environment types lie directly below the organization, with no application in the path.
  return base::Sprintf("/orgs/%s/env-types/%s", Dash(Metadata.OrgId), Metadata.Id);
}
std::string EnvironmentType::GetID() const { return Metadata.Id; }
base::Result<std::vector<std::string>> EnvironmentType::GetTableFieldsNames() const {
  return kind::Cells({"type", "name", "description"});
}
base::Result<std::vector<std::string>> EnvironmentType::GetTableFieldsValues() const {
  return kind::CellsOf(*this);
}
bool EnvironmentType::TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
  // The entity has no name of its own, so the id fills both the type and the name column.
  cells.assign({Metadata.Id, Metadata.Id, Entity.Description});
  return true;
}
std::vector<std::string> EnvironmentType::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "env-types", "{envType}"};
}
void EnvironmentType::SetIds(const OptId& org, const OptId&, const OptId&) {
  kind::Take(Metadata.OrgId, org);
}
base::Status EnvironmentType::ValidateIds() const { return kind::CheckOrg(Metadata.OrgId); }
void EnvironmentType::SetFullID(std::string_view full_id) {
  // The segment is env-types, not the envs of an environment; it must stay the same as in
  // GetFullID.
  Metadata.Id = extractParam(full_id, "env-types");
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
}

}  // namespace tvx::entities
