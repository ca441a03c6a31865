// The adapter of shared values, at application or environment level.
#include "apiclient/client/apps.hpp"
#include "internal/entities/value.hpp"
#include "internal/tarvex/adapter.hpp"
#include "internal/tarvex/convert.hpp"

namespace tvx::tarvex::adapter {
namespace {

using entities::EntityPtr;
using entities::extractParam;
namespace api = apiclient::client;

// Org, app and env come from the caller, not from the response, so they must be the ones the
// request was sent with. An empty env means application level and leaves EnvId unset.
EntityPtr fromValueResponse(const std::string& org, const std::string& app, const std::string& env,
                            const api::ValueResponse& m) {
  auto e = NewEntity<entities::Value>("Value");
  e->Metadata.OrgId = org;
  e->Metadata.AppId = app;
  if (!env.empty()) e->Metadata.EnvId = env;
  e->Metadata.Key = m.Key;
  e->Entity.Description = m.Description;
  e->Entity.IsSecret = m.IsSecret;
  e->Entity.Value = m.Value;
  // The reference is built only when the response carries a secret key. Its third field stays
  // empty, so an entity read back holds key, store and version only.
  if (m.SecretKey) {
    e->Entity.SecretRef =
        entities::ValueEntitySecretRef{m.SecretKey, m.SecretStoreId, std::nullopt, m.SecretVersion};
  }
  e->Status = entities::ValueStatus{m.CreatedAt, m.Source, m.UpdatedAt};
  return e;
}

// An absent reference stays absent, so the request field is left unset instead of holding an empty
// object. The fields are filled by position, so their order must follow the declaration of
// SecretReference.
std::optional<api::SecretReference> CopyOf(const std::optional<entities::ValueEntitySecretRef>& ref) {
  if (!ref) return std::nullopt;
  return api::SecretReference{ref->Ref, ref->Store, ref->Value, ref->Version};
}

// Each request exists in two forms, one for an environment and one for the application. Create and
// update choose by whether Metadata.EnvId is set, delete and list by the envs part of the full ID.
// Entities that come back are built by fromValueResponse, whichever form was used.
class ResourceValue final : public Base {
 public:
  using Base::Base;

  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::Value* v, ToSpecificEntity<entities::Value>(entity));
    const entities::ValueEntity& content = v->Entity;
    // An unset flag counts as not secret when choosing the content below, yet the body still
    // carries it as unset.
    bool secret = content.IsSecret.value_or(false);
    // This check comes before the body is built, so content that fails it is never sent.
    TRY(entities::CheckSecretContent(*v));
    api::ValueCreatePayloadRequest body;
    body.Description = content.Description;
    body.IsSecret = content.IsSecret;
    body.Key = v->Metadata.Key;
    // Just one of the two is sent: with IsSecret true the reference goes out and Value stays
    // unset; with false or unset it is the other way round.
    if (secret) {
      body.SecretRef = CopyOf(content.SecretRef);
    } else {
      body.Value = content.Value;
    }
    std::string org = v->Metadata.OrgId.value_or(""), app = v->Metadata.AppId.value_or("");
    // Both scopes share this record. Its status 201 goes with the JSON201 member named in the
    // calls below, so change them together.
    const Call call = {"failed to create an value: %w", 201,
                       "create value request returned unexpected status code"};
    if (v->Metadata.EnvId) {
      ASSIGN_OR_RETURN(auto m, Answered(client().PostOrgsOrgIdAppsAppIdEnvsEnvIdValuesWithResponse(
                                            Background(), org, app, *v->Metadata.EnvId, body),
                                        &api::PostOrgsOrgIdAppsAppIdEnvsEnvIdValuesResponse::JSON201, call));
      return fromValueResponse(org, app, *v->Metadata.EnvId, m);
    }
    ASSIGN_OR_RETURN(auto m,
                     Answered(client().PostOrgsOrgIdAppsAppIdValuesWithResponse(Background(), org, app, body),
                              &api::PostOrgsOrgIdAppsAppIdValuesResponse::JSON201, call));
    return fromValueResponse(org, app, "", m);
  }

  base::Result<EntityPtr> UpdateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::Value* v, ToSpecificEntity<entities::Value>(entity));
    // The key travels in the request path and not in the body. Unlike create, SecretRef and Value
    // are both copied as they stand, without looking at IsSecret.
    api::ValueEditPayloadRequest body;
    body.Description = v->Entity.Description;
    body.SecretRef = CopyOf(v->Entity.SecretRef);
    body.Value = v->Entity.Value;
    std::string org = v->Metadata.OrgId.value_or(""), app = v->Metadata.AppId.value_or("");
    const std::string& key = v->Metadata.Key;
    const Call call = {"failed to update an value: %w", 200,
                       "update value request returned unexpected status code"};
    if (v->Metadata.EnvId) {
      ASSIGN_OR_RETURN(auto m,
                       Answered(client().PutOrgsOrgIdAppsAppIdEnvsEnvIdValuesKeyWithResponse(
                                    Background(), org, app, *v->Metadata.EnvId, key, body),
                                &api::PutOrgsOrgIdAppsAppIdEnvsEnvIdValuesKeyResponse::JSON200, call));
      return fromValueResponse(org, app, *v->Metadata.EnvId, m);
    }
    ASSIGN_OR_RETURN(auto m, Answered(client().PutOrgsOrgIdAppsAppIdValuesKeyWithResponse(Background(), org,
                                                                                          app, key, body),
                                      &api::PutOrgsOrgIdAppsAppIdValuesKeyResponse::JSON200, call));
    return fromValueResponse(org, app, "", m);
  }

  // A document that leaves is_secret out keeps the stored setting (an update
  // never sends it); one that names it may not change it.
  base::Status ValidateUpdateForUnmodifiableFields(const entities::Entity& existing,
                                                   const entities::Entity& updated) override {
    base::Result<const entities::Value*> old_value = ToSpecificEntity<entities::Value>(existing);
    if (!old_value) return base::Fail(base::Errorf("failed to converting an entity: %w", old_value.error()));
    base::Result<const entities::Value*> new_value = ToSpecificEntity<entities::Value>(updated);
    if (!new_value) return base::Fail(base::Errorf("failed to converting an entity: %w", new_value.error()));
    const std::optional<bool>& wanted = (*new_value)->Entity.IsSecret;
    // The stored flag is compared as an optional: stored true with wanted true passes and with
    // wanted false fails. An empty stored flag equals neither, so naming true or false is then
    // refused.
    if (wanted && (*old_value)->Entity.IsSecret != wanted) {
      return base::Fail(base::NewError("cannot modify entity is secret"));
    }
    return base::Ok();
  }

  // The target is read from the full ID alone; the other two arguments are ignored. No JSON member
  // is passed to Answered, as a 204 reply has no body.
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool) override {
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    std::string env = extractParam(full_id, "envs"), key = extractParam(full_id, "values");
    const Call call = {"failed to delete an value: %w", 204,
                       "delete value request returned unexpected status code"};
    if (!env.empty()) {
      return Answered(
          client().DeleteOrgsOrgIdAppsAppIdEnvsEnvIdValuesKeyWithResponse(Background(), org, app, env, key),
          call);
    }
    return Answered(client().DeleteOrgsOrgIdAppsAppIdValuesKeyWithResponse(Background(), org, app, key),
                    call);
  }

  // The service reads no single value: the one of the list with this full ID.
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view kind) override {
    // ListObjects takes just the orgs, apps and envs parts, so the ID of a single value also works
    // as a list address. A failed listing returns its own error, not the not-found one.
    ASSIGN_OR_RETURN(std::vector<EntityPtr> values, ListObjects(full_id, kind));
    for (const EntityPtr& v : values) {
      // The whole ID is compared, so this relies on fromValueResponse having set the same org, app
      // and env that full_id names.
      if (v->GetFullID() == full_id) return v;
    }
    return base::Fail(NotFound("value '%s' doesn't exists: %w", full_id));
  }

  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    std::string env = extractParam(full_id, "envs");
    const Call call = {"failed to list value: %w", 200, "list value request returned unexpected status code"};
    // The lambda holds references to the locals above, which is sound because mapSlice runs it
    // before this method returns. An empty list gives an empty vector, not an error.
    auto convert = [&](const api::ValueResponse& m) { return fromValueResponse(org, app, env, m); };
    if (!env.empty()) {
      ASSIGN_OR_RETURN(
          auto list,
          Answered(client().GetOrgsOrgIdAppsAppIdEnvsEnvIdValuesWithResponse(Background(), org, app, env),
                   &api::GetOrgsOrgIdAppsAppIdEnvsEnvIdValuesResponse::JSON200, call));
      return mapSlice(list, convert);
    }
    ASSIGN_OR_RETURN(auto list,
                     Answered(client().GetOrgsOrgIdAppsAppIdValuesWithResponse(Background(), org, app),
                              &api::GetOrgsOrgIdAppsAppIdValuesResponse::JSON200, call));
    return mapSlice(list, convert);
  }
};

}  // namespace

// ResourceValue lives in an unnamed namespace, so other files can get one only through this
// function.
std::unique_ptr<Resource> NewValueAdapter(ClientPtr c) { return std::make_unique<ResourceValue>(c); }

}  // namespace tvx::tarvex::adapter
