/*
 * Builds the paths, table cells and ID patterns of a shared value and refuses a secret given as
 * plain text. SetFullID fills Metadata from a path and GetFullID writes one from it, where the
 * presence of EnvId alone chooses the environment form. IDStructureWithContext makes that choice
 * from the text of the ID and its context instead, without looking at the record.
 */
#include "internal/entities/value.hpp"

#include "base/format/format.hpp"

namespace tvx::entities {

using kind::Dash;

std::string Value::GetFullID() const {
  if (Metadata.EnvId) {
    return base::Sprintf("/orgs/%s/apps/%s/envs/%s/values/%s", Dash(Metadata.OrgId), Dash(Metadata.AppId),
                         *Metadata.EnvId, Metadata.Key);
  }
  return base::Sprintf("/orgs/%s/apps/%s/values/%s", Dash(Metadata.OrgId), Dash(Metadata.AppId),
                       Metadata.Key);
}

std::string Value::GetID() const { return Metadata.Key; }

base::Result<std::vector<std::string>> Value::GetTableFieldsNames() const {
  return kind::Cells({"key", "value", "description", "source", "is secret"});
}

base::Result<std::vector<std::string>> Value::GetTableFieldsValues() const {
  // The cells follow the order of GetTableFieldsNames, so a column is added or moved in both.
  // Status is optional, and without it the source shows as "-".
  return kind::Cells({Metadata.Key, Dash(Entity.Value), Entity.Description, Status ? Status->Source : "-",
                      Dash(Entity.IsSecret)});
}

std::vector<std::string> Value::IDStructure(std::string_view id) const {
  return IDStructureWithContext(id, "");
}

std::vector<std::string> Value::IDStructureWithContext(std::string_view id, std::string_view context) const {
  // With the context "/orgs/o/apps/a/envs/e", the ID "K" is at environment level, but
  // "/apps/b/values/K" is not: an ID that names its own application does not take over the
  // context's environment.
  bool env_level =
      id.find("/envs/") != std::string_view::npos ||
      (context.find("/envs/") != std::string_view::npos && id.find("/apps/") == std::string_view::npos);
  if (env_level) return {"orgs", "{orgId}", "apps", "{appId}", "envs", "{envId}", "values", "{valueId}"};
  return {"orgs", "{orgId}", "apps", "{appId}", "values", "{valueId}"};
}

void Value::SetIds(const OptId& org, const OptId& app, const OptId& env) {
  kind::Take(Metadata.OrgId, org);
  kind::Take(Metadata.AppId, app);
  kind::Take(Metadata.EnvId, env);
}

base::Status Value::ValidateIds() const {
  TRY(kind::CheckOrg(Metadata.OrgId));
  // EnvId is left unchecked because a value without one is valid and belongs to the application.
  return kind::CheckApp(Metadata.AppId);
}

// Assigns all four metadata fields, Key included, while SetIds leaves Key alone.
void Value::SetFullID(std::string_view full_id) {
  Metadata.OrgId = extractParamPtr(full_id, "orgs");
  Metadata.AppId = extractParamPtr(full_id, "apps");
  Metadata.EnvId = extractParamPtr(full_id, "envs");
  Metadata.Key = extractParam(full_id, "values");
}

base::Status CheckSecretContent(const Value& value) {
  // A secret read back from the service carries an empty value beside its
  // reference; only content given as a plain value would be lost.
  if (value.Entity.IsSecret.value_or(false) && value.Entity.Value && !value.Entity.Value->empty()) {
    // The message names the key only, which keeps the secret's content out of the output.
    return base::Fail(base::Errorf(
        "value '%s' is a secret: give its content as secret_ref.value, not as value", value.Metadata.Key));
  }
  return base::Ok();
}

}  // namespace tvx::entities
