/*
 * Gives deployments and their errors their paths and table rows, and fills and checks the IDs
 * above them. Both sit under an organization, an application and an environment, which SetIds
 * takes from the caller, SetFullID reads from a path and ValidateIds checks from the outermost
 * inwards. Deployment holds optional IDs and relies on the shared helpers, while DeploymentError
 * holds plain strings and deals with absence itself.
 */
#include "internal/entities/deployment.hpp"

#include "base/format/format.hpp"

namespace tvx::entities {

using kind::Dash;

std::string Deployment::GetFullID() const {
  return base::Sprintf("/orgs/%s/apps/%s/envs/%s/deploys/%s", Dash(Metadata.OrgId), Dash(Metadata.AppId),
                       Dash(Metadata.EnvId), Dash(Metadata.Id));
}

std::string Deployment::GetID() const { return Metadata.Id.value_or(""); }

base::Result<std::vector<std::string>> Deployment::GetTableFieldsNames() const {
  return kind::Cells({"id", "created_at", "created_by", "set_id", "comment"});
}

// Two of the cells come from the status and fall back to a dash without one; the order is that of
// GetTableFieldsNames.
base::Result<std::vector<std::string>> Deployment::GetTableFieldsValues() const {
  return kind::Cells({Dash(Metadata.Id), Status ? kind::TimeCell(Status->CreatedAt) : "-",
                      Status ? Status->CreatedBy : "-", Dash(Entity.SetId), Dash(Entity.Comment)});
}

std::vector<std::string> Deployment::IDStructure(std::string_view) const {
  return {"orgs", "{orgId}", "apps", "{appId}", "envs", "{envId}", "deploys", "{deployId}"};
}

// The environment is used here, unlike in Delta and Set, because it is part of a deployment's
// path.
void Deployment::SetIds(const OptId& org, const OptId& app, const OptId& env) {
  kind::Take(Metadata.OrgId, org);
  kind::Take(Metadata.AppId, app);
  kind::Take(Metadata.EnvId, env);
}

base::Status Deployment::ValidateIds() const {
  TRY(kind::CheckOrg(Metadata.OrgId));
  TRY(kind::CheckApp(Metadata.AppId));
  return kind::CheckEnv(Metadata.EnvId);
}

void Deployment::SetFullID(std::string_view full_id) {
  Metadata.Id = extractParamPtr(full_id, "deploys");
  Metadata.AppId = extractParamPtr(full_id, "apps");
  Metadata.EnvId = extractParamPtr(full_id, "envs");
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
}

std::string DeploymentError::GetFullID() const {
  return base::Sprintf("/orgs/%s/apps/%s/envs/%s/deploys/%s/errors", Metadata.OrgId, Metadata.AppId,
                       Metadata.EnvId, Metadata.DeployId);
}

// The metadata has no ID for a single error, so errors of the same deployment share this one.
std::string DeploymentError::GetID() const { return Metadata.DeployId; }

base::Result<std::vector<std::string>> DeploymentError::GetTableFieldsNames() const {
  return kind::Cells({"code", "error_type", "message", "object_id", "scope", "summary"});
}

base::Result<std::vector<std::string>> DeploymentError::GetTableFieldsValues() const {
  // There is one dash for each of the six names, which keeps the row as wide as its header.
  if (!Status) return kind::Cells({"-", "-", "-", "-", "-", "-"});
  return kind::Cells(
      {Status->Code, Status->ErrorType, Status->Message, Status->ObjectId, Status->Scope, Status->Summary});
}

std::vector<std::string> DeploymentError::IDStructure(std::string_view) const {
  return {"orgs",    "{orgId}", "apps",       "{appId}", "envs",
          "{envId}", "deploys", "{deployId}", "errors",  "{index}"};
}

// An absent argument leaves the present ID alone: with EnvId "e" and no env given, "e" stays.
// DeployId cannot be set this way.
void DeploymentError::SetIds(const OptId& org, const OptId& app, const OptId& env) {
  if (org) Metadata.OrgId = *org;
  if (app) Metadata.AppId = *app;
  if (env) Metadata.EnvId = *env;
}

// Its IDs are plain texts, so an empty one counts as missing.
base::Status DeploymentError::ValidateIds() const {
  // The checks take an optional ID, so "" is turned into an absent one, while "shop" is passed on
  // as it is.
  auto present = [](const std::string& id) { return id.empty() ? OptId() : OptId(id); };
  TRY(kind::CheckOrg(present(Metadata.OrgId)));
  TRY(kind::CheckApp(present(Metadata.AppId)));
  return kind::CheckEnv(present(Metadata.EnvId));
}

// Unlike SetIds, this replaces all four IDs, including DeployId.
void DeploymentError::SetFullID(std::string_view full_id) {
  Metadata.OrgId = extractParam(full_id, "orgs");
  Metadata.AppId = extractParam(full_id, "apps");
  Metadata.EnvId = extractParam(full_id, "envs");
  Metadata.DeployId = extractParam(full_id, "deploys");
}

}  // namespace tvx::entities
