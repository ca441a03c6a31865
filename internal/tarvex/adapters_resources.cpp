// Adapters of an organization's resource accounts, resource definitions (with
// their matching criteria) and resource drivers.
#include "apiclient/client/resources.hpp"
#include "internal/entities/resources.hpp"
#include "internal/tarvex/adapter.hpp"
#include "internal/tarvex/convert.hpp"

namespace tvx::tarvex::adapter {
namespace {

using entities::EntityPtr;
using entities::extractParam;
namespace api = apiclient::client;

// Shorthand for the lookup that the adapters below make from a full ID. Create and update do not
// use it: they take the organization from the entity's metadata.
std::string extractOrgID(std::string_view id) { return extractParam(id, "orgs"); }

// Accounts and definitions keep their type for life.
template <class T>
base::Status SameType(const entities::Entity& existing, const entities::Entity& updated) {
  // Both entities must be of kind T before their contents can be compared. A wrong kind on either
  // side is reported as a conversion error, distinct from the refusal below.
  base::Result<const T*> old_one = ToSpecificEntity<T>(existing);
  if (!old_one) return base::Fail(base::Errorf("failed to converting an entity: %w", old_one.error()));
  base::Result<const T*> new_one = ToSpecificEntity<T>(updated);
  if (!new_one) return base::Fail(base::Errorf("failed to converting an entity: %w", new_one.error()));
  // Only Type is compared. Going from "dns" to "s3" is refused, while "dns" to "dns" passes
  // whatever else has changed.
  if ((*old_one)->Entity.Type != (*new_one)->Entity.Type) {
    return base::Fail(base::NewError("cannot modify entity type"));
  }
  return base::Ok();
}

// --- Account ---

// The answer names no organization: it is the one of the request.
EntityPtr resourceAccountToObject(const std::string& org, const api::ResourceAccountResponse& m) {
  // No credentials are filled in from the answer. An entity made here therefore cannot show what
  // is stored, and passing it on to UpdateObject does not carry the stored credentials along.
  auto e = NewEntity<entities::ResourceAccount>("Account");
  e->Metadata.Id = m.Id;
  e->Metadata.OrgId = org;
  e->Entity.Name = m.Name;
  e->Entity.Type = m.Type;
  // The values are matched by position, so their order must follow the order of the fields in
  // ResourceAccountStatus.
  e->Status = entities::ResourceAccountStatus{m.CreatedAt, m.CreatedBy, m.IsUsed};
  return e;
}

class ResourceResourceAccount final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::ResourceAccount* acc,
                     ToSpecificEntity<entities::ResourceAccount>(entity));
    // Creation is the only request that carries the account's ID and type in the body; an update
    // names the ID in the path and sends no type.
    api::CreateResourceAccountRequestRequest body;
    body.Credentials = AnyMap(acc->Entity.Credentials);
    body.Id = acc->Metadata.Id;
    body.Name = acc->Entity.Name;
    body.Type = acc->Entity.Type;
    api::CreateResourceAccountParams params;
    // A missing organization becomes an empty text and the request is still made. The same
    // variable later labels the entity, so both name the same organization.
    std::string org = acc->Metadata.OrgId.value_or("");
    ASSIGN_OR_RETURN(auto m,
                     Answered(client().CreateResourceAccountWithResponse(Background(), org, &params, body),
                              &api::CreateResourceAccountResponse::JSON200,
                              {"failed to create resource account: %w", 200,
                               "creating resource account returned unexpected status code"}));
    return resourceAccountToObject(org, m);
  }
  // The credentials always travel, as null when the document has none.
  base::Result<EntityPtr> UpdateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::ResourceAccount* acc,
                     ToSpecificEntity<entities::ResourceAccount>(entity));
    // The body has neither ID nor type. A changed type in the document would go unnoticed here,
    // which is why ValidateUpdateForUnmodifiableFields has to catch it beforehand.
    api::UpdateResourceAccountRequestRequest body;
    body.Credentials = AnyMap(acc->Entity.Credentials);
    body.Name = acc->Entity.Name;
    api::PatchResourceAccountParams params;
    std::string org = acc->Metadata.OrgId.value_or("");
    ASSIGN_OR_RETURN(auto m, Answered(client().PatchResourceAccountWithResponse(
                                          Background(), org, acc->Metadata.Id, &params, body),
                                      &api::PatchResourceAccountResponse::JSON200,
                                      {"failed to update resource account: %w", 200,
                                       "updating resource account returned unexpected status code"}));
    // The answer of the update, not the document that was sent, becomes the result, so the caller
    // sees name and status as the service reports them.
    return resourceAccountToObject(org, m);
  }
  base::Status ValidateUpdateForUnmodifiableFields(const entities::Entity& existing,
                                                   const entities::Entity& updated) override {
    // Needed because UpdateObject does not send the type: this check is what turns a changed type
    // into an error.
    return SameType<entities::ResourceAccount>(existing, updated);
  }
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool) override {
    // The unnamed bool is the force flag, which is not used for accounts; only definitions pass it
    // on. Success is 204, so there is no body to decode and the result is a bare status.
    return Answered(client().DeleteResourceAccountWithResponse(Background(), extractOrgID(full_id),
                                                               extractParam(full_id, "accounts")),
                    {"failed to delete resource account: %w", 204,
                     "deleting resource account returned unexpected status code"});
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    // Kept in a variable because it serves twice: in the request, and as the organization of the
    // entity, which the answer does not give.
    std::string org = extractOrgID(full_id);
    ASSIGN_OR_RETURN(auto m, Answered(client().GetResourceAccountWithResponse(
                                          Background(), org, extractParam(full_id, "accounts")),
                                      &api::GetResourceAccountResponse::JSON200,
                                      {"failed to get resource account: %w", 200,
                                       "getting resource account returned unexpected status code",
                                       "resource account '%s' doesn't exists: %w", full_id}));
    return resourceAccountToObject(org, m);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    std::string org = extractOrgID(full_id);
    // No text for a missing object is given here, unlike in GetObject: an organization without
    // accounts is expected to answer with an empty list.
    ASSIGN_OR_RETURN(auto list, Answered(client().ListResourceAccountsWithResponse(Background(), org),
                                         &api::ListResourceAccountsResponse::JSON200,
                                         {"failed to list resource accounts: %w", 200,
                                          "listing resource accounts returned unexpected status code"}));
    // The lambda adds the organization, which resourceAccountToObject needs besides the list
    // element. It can capture org by reference because the mapping ends before this method
    // returns.
    return mapSliceWithErr(list, [&](const api::ResourceAccountResponse& m) -> base::Result<EntityPtr> {
      return resourceAccountToObject(org, m);
    });
  }
};

// --- Definition ---

using Criteria = std::optional<std::vector<api::MatchingCriteriaRuleRequest>>;
using Provision = std::optional<std::map<std::string, api::ProvisionDependenciesRequest>>;

// Only the five rule keys are taken over; the `id` of a criterion read back is dropped.
base::Result<Criteria> toCriteria(const std::optional<std::vector<nlohmann::json>>& list) {
  // An absent list and an empty one must stay different. Absent gives an optional without value,
  // and UpdateObject then leaves the criteria alone; an empty list gives an optional holding zero
  // rules, and UpdateObject sends it.
  if (!list) return Criteria();
  // Each criterion is read into the typed request rule, so one that does not fit is found here,
  // before any request goes out.
  base::Result<std::vector<api::MatchingCriteriaRuleRequest>> rules =
      mapSliceWithErr(*list, fromMap<api::MatchingCriteriaRuleRequest>);
  if (!rules) return base::Fail(base::Errorf("criteria: %w", rules.error()));
  return Criteria(std::move(*rules));
}

base::Result<std::optional<std::vector<nlohmann::json>>> criteriaToObject(
    const std::optional<std::vector<api::MatchingCriteriaResponse>>& list) {
  // Absence is kept in this direction too, so a definition whose answer has no criteria differs
  // from one whose list is empty.
  if (!list) return std::optional<std::vector<nlohmann::json>>();
  // The criteria become plain JSON objects with the fields of the response type, which is how an
  // ID can appear in them. toCriteria drops it again when the entity is sent back.
  base::Result<std::vector<nlohmann::json>> objects =
      mapSliceWithErr(*list, asMap<api::MatchingCriteriaResponse>);
  if (!objects) return base::Fail(base::Errorf("criteria: %w", objects.error()));
  return std::optional<std::vector<nlohmann::json>>(std::move(*objects));
}

base::Result<Provision> toProvision(const nlohmann::json& provision) {
  // Two layers come back: the Result says whether the JSON could be read, the optional inside says
  // whether there is a provision at all. Callers check the first and put the second into the body
  // as it is.
  base::Result<Provision> out = fromMap<Provision>(provision);
  if (!out) return base::Fail(base::Errorf("provision: %w", out.error()));
  return out;
}

// Always a record, so that driver_inputs is always sent; an empty map is not taken over.
api::ValuesSecretsRefsRequest toValuesSecretsRefsRequest(
    const std::optional<entities::ResourceDefinitionEntityDriverInputs>& inputs) {
  // With no inputs the record is returned with its three fields unset. With Values {"size": "5"}
  // and Secrets {} only Values is set, because the empty map counts as none.
  api::ValuesSecretsRefsRequest out;
  if (!inputs) return out;
  // The object test is needed besides the empty one: a text or a number is not empty either, but
  // it is no map and must not reach AnyMap. Null, other kinds of value and {} all give nullopt.
  auto filled = [](const nlohmann::json& m) {
    return m.is_object() && !m.empty() ? AnyMap(m) : std::nullopt;
  };
  out.SecretRefs = filled(inputs->SecretRefs);
  out.Secrets = filled(inputs->Secrets);
  out.Values = filled(inputs->Values);
  return out;
}

// Unlike the account conversion this one can fail, since criteria and provision go through JSON.
// Its callers therefore pass on a Result, and the list uses the mapping that handles errors.
base::Result<EntityPtr> resourceDefinitionToObject(const api::ResourceDefinitionResponse& m) {
  auto e = NewEntity<entities::ResourceDefinition>("Definition");
  e->Metadata.Id = m.Id;
  // Definitions name their organization in the answer, so no org parameter is needed, in contrast
  // to accounts.
  e->Metadata.OrgId = m.OrgId;
  ASSIGN_OR_RETURN(e->Entity.Criteria, criteriaToObject(m.Criteria));
  e->Entity.DriverAccount = m.DriverAccount;
  // The record is built in any case and stored even when the answer has no driver inputs. Readers
  // of the entity thus find DriverInputs present, with its three parts left at their defaults.
  entities::ResourceDefinitionEntityDriverInputs inputs;
  if (m.DriverInputs) {
    inputs.SecretRefs = FreeMap(m.DriverInputs->SecretRefs);
    inputs.Secrets = FreeMap(m.DriverInputs->Secrets);
    inputs.Values = FreeMap(m.DriverInputs->Values);
  }
  e->Entity.DriverInputs = std::move(inputs);
  e->Entity.DriverType = m.DriverType;
  e->Entity.Name = m.Name;
  base::Result<nlohmann::json> provision = asMap(m.Provision);
  // The error is prefixed with the name of the field, so that a failed conversion shows which part
  // of the definition was at fault.
  if (!provision) return base::Fail(base::Errorf("provision: %w", provision.error()));
  e->Entity.Provision = std::move(*provision);
  e->Entity.Type = m.Type;
  // Filled by position like the account status; the two flags at the end have the same look, so
  // swapping them would go unnoticed by the compiler.
  e->Status = entities::ResourceDefinitionStatus{m.CreatedAt, m.CreatedBy, m.IsDefault, m.IsDeleted};
  return EntityPtr(e);
}

// The one adapter here whose update may take two requests and whose deletion honours the force
// flag.
class ResourceResourceDefinition final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::ResourceDefinition* def,
                     ToSpecificEntity<entities::ResourceDefinition>(entity));
    const entities::ResourceDefinitionEntity& content = def->Entity;
    api::CreateResourceDefinitionRequestRequest body;
    // Provision and criteria are the two parts that can fail to convert. Both are done before the
    // call, so a bad document creates nothing.
    ASSIGN_OR_RETURN(body.Provision, toProvision(content.Provision));
    base::Result<Criteria> criteria = toCriteria(content.Criteria);
    if (!criteria) return base::Fail(base::Errorf("criteria: %w", criteria.error()));
    // On creation the criteria travel in the same body as the definition, so a single request is
    // enough; only an update sends them separately.
    body.Criteria = std::move(*criteria);
    body.DriverAccount = content.DriverAccount;
    body.DriverInputs = toValuesSecretsRefsRequest(content.DriverInputs);
    body.DriverType = content.DriverType;
    body.Id = def->Metadata.Id;
    body.Name = content.Name;
    body.Type = content.Type;
    ASSIGN_OR_RETURN(auto m, Answered(client().CreateResourceDefinitionWithResponse(
                                          Background(), def->Metadata.OrgId.value_or(""), body),
                                      &api::CreateResourceDefinitionResponse::JSON200,
                                      {"failed to create resource definition: %w", 200,
                                       "creating resource definition returned unexpected status code"}));
    return resourceDefinitionToObject(m);
  }

  // Two requests: the definition, then (only when the document lists them)
  // its criteria, which replace the stored ones. Everything is converted
  // before the first request, so that bad criteria leave the definition as
  // it was rather than half updated.
  base::Result<EntityPtr> UpdateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::ResourceDefinition* def,
                     ToSpecificEntity<entities::ResourceDefinition>(entity));
    const entities::ResourceDefinitionEntity& content = def->Entity;
    // ID, type and criteria are not part of this body: the ID goes into the path, the type may not
    // change, and the criteria have a request of their own.
    api::UpdateResourceDefinitionRequestRequest body;
    ASSIGN_OR_RETURN(body.Provision, toProvision(content.Provision));
    body.DriverAccount = content.DriverAccount;
    body.DriverInputs = toValuesSecretsRefsRequest(content.DriverInputs);
    body.DriverType = content.DriverType;
    body.Name = content.Name;
    // Converted here but used only after the first request. Moving this below that request would
    // let a bad criterion surface when the definition has already been changed.
    base::Result<Criteria> criteria = toCriteria(content.Criteria);
    if (!criteria) return base::Fail(base::Errorf("criteria: %w", criteria.error()));

    std::string org = def->Metadata.OrgId.value_or("");
    // If this request fails the method returns, and the criteria request is not made. The order
    // therefore never leaves new criteria on a definition whose own update was refused.
    ASSIGN_OR_RETURN(auto m, Answered(client().UpdateResourceDefinitionWithResponse(Background(), org,
                                                                                    def->Metadata.Id, body),
                                      &api::UpdateResourceDefinitionResponse::JSON200,
                                      {"failed to update resource definition: %w", 200,
                                       "updating resource definition returned unexpected status code"}));
    // This tests the optional, not the Result, which was checked above. A document without
    // criteria skips the request, while one with an empty list makes it with zero rules. An error
    // from it is returned even though the definition has been updated by then.
    if (*criteria) {
      // Only the status of this answer counts: the result is the definition of the first.
      TRY(Answered(client().UpdateResourceDefinitionCriteriaWithResponse(Background(), org, def->Metadata.Id,
                                                                         *criteria),
                   {"failed to update resource definition criteria: %w", 200,
                    "updating resource definition criteria returned unexpected status code"}));
    }
    // m was decoded from the first answer, so the conversion needs no further request.
    return resourceDefinitionToObject(m);
  }
  base::Status ValidateUpdateForUnmodifiableFields(const entities::Entity& existing,
                                                   const entities::Entity& updated) override {
    // As with accounts, the update body carries no type, so a changed one has to be refused here.
    return SameType<entities::ResourceDefinition>(existing, updated);
  }
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool force) override {
    api::DeleteResourceDefinitionParams params;
    // The flag is passed to the service, which decides what forcing means; nothing is checked on
    // this side.
    params.Force = force;
    return Answered(client().DeleteResourceDefinitionWithResponse(Background(), extractOrgID(full_id),
                                                                  extractParam(full_id, "defs"), &params),
                    {"failed to delete resource definition: %w", 204,
                     "deleting resource definition returned unexpected status code"});
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    // The parameters are left at their defaults; the object is there because the call takes a
    // pointer to it.
    api::GetResourceDefinitionParams params;
    ASSIGN_OR_RETURN(
        auto m, Answered(client().GetResourceDefinitionWithResponse(Background(), extractOrgID(full_id),
                                                                    extractParam(full_id, "defs"), &params),
                         &api::GetResourceDefinitionResponse::JSON200,
                         {"failed to get resource definition: %w", 200,
                          "getting resource definition returned unexpected status code",
                          "resource definition '%s' doesn't exists: %w", full_id}));
    // The organization of the entity comes from the answer, so the one read from the full ID is
    // needed for the request only.
    return resourceDefinitionToObject(m);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    api::ListResourceDefinitionsParams params;
    ASSIGN_OR_RETURN(auto list, Answered(client().ListResourceDefinitionsWithResponse(
                                             Background(), extractOrgID(full_id), &params),
                                         &api::ListResourceDefinitionsResponse::JSON200,
                                         {"failed to list resource definitions: %w", 200,
                                          "listing resource definitions returned unexpected status code"}));
    // The converter can be passed directly: it takes one response and already returns a Result, so
    // no lambda is needed to add an organization or to wrap the value.
    return mapSliceWithErr(list, resourceDefinitionToObject);
  }
};

// --- ResourceDriver ---

EntityPtr resourceDriverToObject(const api::DriverDefinitionResponse& m) {
  auto e = NewEntity<entities::ResourceDriver>("ResourceDriver");
  e->Metadata.Id = m.Id;
  e->Metadata.OrgId = m.OrgId;
  e->Entity.AccountTypes = m.AccountTypes;
  e->Entity.InputsSchema = FreeMap(m.InputsSchema);
  e->Entity.Target = m.Target;
  // A template is copied only when the answer has one; otherwise the field keeps its default.
  // DriverBody later looks at whether this field is null to decide if a template is sent.
  if (m.Template) e->Entity.Template = m.Template->get();
  e->Entity.Type = m.Type;
  e->Status = nlohmann::json::object();
  return e;
}

// What create and update send alike; update sends no ID (it travels in the
// path). A document without target sends an empty one: the service judges it.
template <class Body>
Body DriverBody(const entities::ResourceDriver& drv) {
  // The template works for both request types because they share these field names. The ID is left
  // to the caller, as only the create request has it in its body.
  Body body;
  body.AccountTypes = drv.Entity.AccountTypes;
  body.InputsSchema = AnyMap(drv.Entity.InputsSchema);
  body.Target = drv.Entity.Target.value_or("");
  // A driver without template sends no template key.
  if (!drv.Entity.Template.is_null()) body.Template = api::AnyValue(drv.Entity.Template);
  // The type is sent on update as well. This adapter has no SameType check, so a changed driver
  // type goes to the service, which differs from accounts and definitions.
  body.Type = drv.Entity.Type;
  return body;
}

class ResourceResourceDriver final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::ResourceDriver* drv, ToSpecificEntity<entities::ResourceDriver>(entity));
    // The body needs a name here because the ID still has to be added; UpdateObject can pass the
    // result of DriverBody straight on.
    auto body = DriverBody<api::CreateDriverRequestRequest>(*drv);
    body.Id = drv->Metadata.Id;
    ASSIGN_OR_RETURN(auto m, Answered(client().CreateResourceDriverWithResponse(
                                          Background(), drv->Metadata.OrgId.value_or(""), body),
                                      &api::CreateResourceDriverResponse::JSON200,
                                      {"failed to create resource driver: %w", 200,
                                       "creating resource driver returned unexpected status code"}));
    return resourceDriverToObject(m);
  }
  base::Result<EntityPtr> UpdateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::ResourceDriver* drv, ToSpecificEntity<entities::ResourceDriver>(entity));
    // The ID from the metadata selects the driver in the path. It is not in the body, so this
    // request cannot rename a driver's ID.
    ASSIGN_OR_RETURN(auto m, Answered(client().UpdateResourceDriverWithResponse(
                                          Background(), drv->Metadata.OrgId.value_or(""), drv->Metadata.Id,
                                          DriverBody<api::UpdateDriverRequestRequest>(*drv)),
                                      &api::UpdateResourceDriverResponse::JSON200,
                                      {"failed to update resource driver: %w", 200,
                                       "updating resource driver returned unexpected status code"}));
    return resourceDriverToObject(m);
  }
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool) override {
    // The force flag is ignored, as for accounts. The ID is the segment after "drivers", so
    // "orgs/o1/drivers/d1" deletes d1 in o1.
    return Answered(client().DeleteResourceDriverWithResponse(Background(), extractOrgID(full_id),
                                                              extractParam(full_id, "drivers")),
                    {"failed to delete resource driver: %w", 204,
                     "deleting resource driver returned unexpected status code"});
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    // The last two values in the braces serve the case of a driver that does not exist: the error
    // then quotes the full ID instead of only an unexpected status.
    ASSIGN_OR_RETURN(auto m,
                     Answered(client().GetResourceDriverWithResponse(Background(), extractOrgID(full_id),
                                                                     extractParam(full_id, "drivers")),
                              &api::GetResourceDriverResponse::JSON200,
                              {"failed to get resource driver: %w", 200,
                               "getting resource driver returned unexpected status code",
                               "resource driver '%s' doesn't exists: %w", full_id}));
    return resourceDriverToObject(m);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    ASSIGN_OR_RETURN(auto list,
                     Answered(client().ListResourceDriversWithResponse(Background(), extractOrgID(full_id)),
                              &api::ListResourceDriversResponse::JSON200,
                              {"failed to list resource drivers: %w", 200,
                               "listing resource drivers returned unexpected status code"}));
    // resourceDriverToObject has no failing step, so the mapping without errors is used, unlike
    // for definitions.
    return mapSlice(list, resourceDriverToObject);
  }
};

}  // namespace

// Each factory passes the client on to the constructor inherited from Base and returns the adapter
// as a Resource, which keeps the concrete classes private to this file.
std::unique_ptr<Resource> NewResourceAccountAdapter(ClientPtr c) {
  return std::make_unique<ResourceResourceAccount>(c);
}
std::unique_ptr<Resource> NewResourceDefinitionAdapter(ClientPtr c) {
  return std::make_unique<ResourceResourceDefinition>(c);
}
std::unique_ptr<Resource> NewResourceDriverAdapter(ClientPtr c) {
  return std::make_unique<ResourceResourceDriver>(c);
}

}  // namespace tvx::tarvex::adapter
