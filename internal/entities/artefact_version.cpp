/*
 * Gives an artefact version its identity, its table row and its ID check. The path names an
 * organization and a version but no application or environment, so SetIds uses only its first
 * argument and ValidateIds checks only the organization. SetFullID fills both IDs from a path of
 * the form that IDStructure describes.
 */
#include "internal/entities/artefact_version.hpp"

#include "base/format/format.hpp"

namespace tvx::entities {

using kind::Dash;

std::string ArtefactVersion::GetFullID() const {
  return base::Sprintf("/orgs/%s/artefact-versions/%s", Dash(Metadata.OrgId), Dash(Metadata.Id));
}
std::string ArtefactVersion::GetID() const { return Metadata.Id.value_or(""); }
base::Result<std::vector<std::string>> ArtefactVersion::GetTableFieldsNames() const {
  return kind::Cells({"id", "type", "name", "ref", "commit"});
}
// Cells stand in the order of GetTableFieldsNames; change both together.
base::Result<std::vector<std::string>> ArtefactVersion::GetTableFieldsValues() const {
  return kind::Cells({Dash(Metadata.Id), Entity.Type, Entity.Name, Dash(Entity.Ref), Dash(Entity.Commit)});
}
std::vector<std::string> ArtefactVersion::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "artefact-versions", "{artefactVersionId}"};
}
void ArtefactVersion::SetIds(const OptId& org, const OptId&, const OptId&) {
  kind::Take(Metadata.OrgId, org);
}
base::Status ArtefactVersion::ValidateIds() const { return kind::CheckOrg(Metadata.OrgId); }
void ArtefactVersion::SetFullID(std::string_view full_id) {
  Metadata.Id = extractParamPtr(full_id, "artefact-versions");
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
}

}  // namespace tvx::entities
