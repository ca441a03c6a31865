/*
 * Builds the paths and table rows of deltas and sets and handles the IDs above them, since both
 * live under an application. SetFullID takes the IDs out of a path, SetIds takes organization and
 * application from the caller, and GetFullID puts them into a path again. A delta's own ID is
 * optional while a set's is a plain string, which is why they differ in the helpers they use.
 */
#include "internal/entities/delta.hpp"

#include "base/format/format.hpp"

namespace tvx::entities {

using kind::Dash;

// --- Delta ---

std::string Delta::GetFullID() const {
  return base::Sprintf("/orgs/%s/apps/%s/deltas/%s", Dash(Metadata.OrgId), Dash(Metadata.AppId),
                       Dash(Metadata.Id));
}
std::string Delta::GetID() const { return Metadata.Id.value_or(""); }
base::Result<std::vector<std::string>> Delta::GetTableFieldsNames() const {
  return kind::Cells({"id", "name", "created_by", "last_modified_at"});
}
// Both status columns need a status, so each tests for it and shows a dash when there is none.
base::Result<std::vector<std::string>> Delta::GetTableFieldsValues() const {
  return kind::Cells({Dash(Metadata.Id), Dash(Entity.Name), Status ? Status->CreatedBy : "-",
                      Status ? kind::TimeCell(Status->LastModifiedAt) : "-"});
}
std::vector<std::string> Delta::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "apps", "{appId}", "deltas", "{deltaId}"};
}
void Delta::SetIds(const OptId& org, const OptId& app, const OptId&) {
  kind::Take(Metadata.OrgId, org);
  kind::Take(Metadata.AppId, app);
}
// The organization comes first, so it is the one reported when both are missing. The delta's own
// ID is not checked.
base::Status Delta::ValidateIds() const {
  TRY(kind::CheckOrg(Metadata.OrgId));
  return kind::CheckApp(Metadata.AppId);
}
void Delta::SetFullID(std::string_view full_id) {
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
  Metadata.AppId = extractParamPtr(full_id, "apps");
  Metadata.Id = extractParamPtr(full_id, "deltas");
}

// --- Set ---

std::string Set::GetFullID() const {
  return base::Sprintf("/orgs/%s/apps/%s/sets/%s", Dash(Metadata.OrgId), Dash(Metadata.AppId), Metadata.Id);
}
std::string Set::GetID() const { return Metadata.Id; }
base::Result<std::vector<std::string>> Set::GetTableFieldsNames() const { return kind::Cells({"id"}); }
base::Result<std::vector<std::string>> Set::GetTableFieldsValues() const {
  return kind::Cells({Metadata.Id});
}
// The fixed segments orgs, apps and sets are the names that SetFullID looks up, so they must
// change together.
std::vector<std::string> Set::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "apps", "{appId}", "sets", "{setId}"};
}
void Set::SetIds(const OptId& org, const OptId& app, const OptId&) {
  kind::Take(Metadata.OrgId, org);
  kind::Take(Metadata.AppId, app);
}
base::Status Set::ValidateIds() const {
  TRY(kind::CheckOrg(Metadata.OrgId));
  return kind::CheckApp(Metadata.AppId);
}
void Set::SetFullID(std::string_view full_id) {
  Metadata.Id = extractParam(full_id, "sets");
  Metadata.AppId = extractParamPtr(full_id, "apps");
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
}

}  // namespace tvx::entities
