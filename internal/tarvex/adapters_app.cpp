// Adapters of organizations, applications, environments and environment types.
#include "apiclient/client/apps.hpp"
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/identity.hpp"
#include "base/json/parse.hpp"
#include "base/timefmt/rfc3339.hpp"
#include "internal/entities/application.hpp"
#include "internal/tarvex/adapter.hpp"
#include "internal/tarvex/convert.hpp"

namespace tvx::tarvex::adapter {
namespace {

using entities::EntityPtr;
using entities::extractParam;
namespace api = apiclient::client;

// Translates between the typed requests and answers of the API client and the entities of four
// kinds. A create or update narrows the entity to its record, copies the sendable fields into a
// request body and takes the parent IDs from the metadata; the reads and deletes that need IDs cut
// them out of the full ID. The answer then passes through Answered, which turns failures and
// unexpected statuses into errors, and a converter builds the resulting entity. The adapters keep
// no state besides the shared client, so calls need no particular order.
std::string extractOrgID(std::string_view id) { return extractParam(id, "orgs"); }
std::string extractAppID(std::string_view id) { return extractParam(id, "apps"); }
std::string extractEnvID(std::string_view id) { return extractParam(id, "envs"); }
std::string extractEnvTypeID(std::string_view id) { return extractParam(id, "env-types"); }

// --- Organization ---

base::Result<EntityPtr> fromOrganizationResponse(const api::OrganizationResponse& m) {
  // This conversion cannot fail, but it returns a Result so that it can be handed to
  // mapSliceWithErr directly.
  auto e = NewEntity<entities::Organization>("Organization");
  e->Metadata.Id = m.Id;
  e->Entity.Name = m.Name;
  // An answer without a creation time yields the default Time value, not an error.
  e->Status = entities::OrganizationStatus{m.CreatedAt.value_or(base::timefmt::Time()), m.CreatedBy};
  return EntityPtr(e);
}

// Organizations are read-only here: create, update and delete fall through to Base, which returns
// an unsupported error without sending a request.
class ResourceOrganization final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    // Answered checks in a fixed order: a failed call, then a 404, then any status other than 200,
    // then a missing JSON body. Because `not_found` is set, a 404 becomes an error that wraps
    // ErrObjectNotFound and names the full ID, where it would otherwise be a plain ApiError.
    ASSIGN_OR_RETURN(auto m,
                     Answered(client().GetOrganizationWithResponse(Background(), extractOrgID(full_id)),
                              &api::GetOrganizationResponse::JSON200,
                              {"failed to get an organization: %w", 200,
                               "get organization request returned unexpected status code",
                               "organization '%s' doesn't exists: %w", full_id}));
    return fromOrganizationResponse(m);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view, std::string_view) override {
    // Neither argument narrows the list. The call has no not-found text, so a 404 here is reported
    // as an ApiError like any other unexpected status.
    ASSIGN_OR_RETURN(auto list, Answered(client().ListOrganizationsWithResponse(Background()),
                                         &api::ListOrganizationsResponse::JSON200,
                                         {"failed to list organizations: %w", 200,
                                          "list organizations request returned unexpected status code"}));
    return mapSliceWithErr(list, fromOrganizationResponse);
  }
};

// --- Application ---

// A single answer (an rvalue) gives its texts up to the entity; a list's are copied.
template <class M>
EntityPtr applicationToObject(M&& m) {
  auto e = NewEntity<entities::Application>("Application");
  // Each forward gives up one member only, so the rest of `m` stays readable. A member must
  // therefore be forwarded no more than once, and CreatedAt is read without being moved.
  e->Metadata.Id = std::forward<M>(m).Id;
  e->Metadata.OrgId = std::forward<M>(m).OrgId;
  e->Entity.Name = std::forward<M>(m).Name;
  // The service sends this time as text; one that does not read is no time at all.
  base::Result<base::timefmt::Time> created = base::timefmt::ParseRFC3339(m.CreatedAt);
  // When the text did not parse, value_or puts the default Time in the status and the error is
  // dropped, so a bad timestamp does not lose the application.
  e->Status =
      entities::ApplicationStatus{created.value_or(base::timefmt::Time()), std::forward<M>(m).CreatedBy};
  return e;
}

// Full life cycle of an application. Create and update address it by its metadata, delete, get and
// list by the full ID.
class ResourceApplication final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    // An entity of another record type fails here, before a request is sent.
    ASSIGN_OR_RETURN(const entities::Application* app, ToSpecificEntity<entities::Application>(entity));
    api::ApplicationCreationRequest body;
    body.Id = app->Metadata.Id;
    body.Name = app->Entity.Name;
    // Annotations are optional; without them SkipEnvironmentCreation keeps the default of the
    // request type.
    if (app->Metadata.Annotations)
      body.SkipEnvironmentCreation = app->Metadata.Annotations->SkipEnvironmentCreation;
    // Creation is expected to answer 201 exactly; even a 200 would be returned as an ApiError.
    ASSIGN_OR_RETURN(auto m, Answered(client().CreateApplicationWithResponse(Background(), OrgOf(*app), body),
                                      &api::CreateApplicationResponse::JSON201,
                                      {"failed to create an application: %w", 201,
                                       "create application request returned unexpected status code"}));
    // The move selects the rvalue form of applicationToObject. `m` is local and not used again, so
    // its strings can be handed over without copies.
    return applicationToObject(std::move(m));
  }
  base::Result<EntityPtr> UpdateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::Application* app, ToSpecificEntity<entities::Application>(entity));
    api::ApplicationPatchPayload body;
    // The name is the only thing a patch carries. The ID goes into the request path, and changed
    // annotations are not sent.
    body.Name = app->Entity.Name;
    ASSIGN_OR_RETURN(auto m, Answered(client().PatchApplicationWithResponse(Background(), OrgOf(*app),
                                                                            app->Metadata.Id, body),
                                      &api::PatchApplicationResponse::JSON200,
                                      {"failed to update an application: %w", 200,
                                       "update application request returned unexpected status code"}));
    return applicationToObject(std::move(m));
  }
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool) override {
    // This is the overload of Answered for an answer without a model: a 204 is success and no body
    // is looked at. A 404 gets no special treatment, so deleting an absent application is an
    // ApiError. The last argument of DeleteObject is ignored.
    return Answered(
        client().DeleteApplicationWithResponse(Background(), extractOrgID(full_id), extractAppID(full_id)),
        {"failed to delete an application: %w", 204,
         "delete application request returned unexpected status code"});
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    // Here a 404 names the full ID as the caller gave it, not the application's own ID.
    ASSIGN_OR_RETURN(auto m, Answered(client().GetApplicationWithResponse(Background(), extractOrgID(full_id),
                                                                          extractAppID(full_id)),
                                      &api::GetApplicationResponse::JSON200,
                                      {"failed to get an application: %w", 200,
                                       "get application request returned unexpected status code",
                                       "application '%s' doesn't exists: %w", full_id}));
    return applicationToObject(std::move(m));
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    constexpr const char* kContext = "failed to list applications: %w";
    // The steps of Answered are taken one by one because the raw body is needed as well as the
    // decoded list, and Answered hands back the model alone.
    ASSIGN_OR_RETURN(
        auto rsp, Sent(client().ListApplicationsWithResponse(Background(), extractOrgID(full_id)), kContext));
    TRY(Expect(rsp, 200, "list application request returned unexpected status code"));
    // `list` points into `rsp`, so `rsp` has to stay alive and unmoved until the mapping below is
    // done.
    ASSIGN_OR_RETURN(const std::vector<api::ApplicationResponse>* list, Model(rsp.JSON200, kContext));
    // Every application of the typed list must stand in the answer as an object with its ID.
    base::Result<nlohmann::json> objects = base::json::Parse(rsp.Body);
    if (!objects) return base::Fail(base::Errorf(kContext, objects.error()));
    // Each typed application is looked up by a linear scan of the parsed body. The return type is
    // spelled out because one path returns an error and the other an entity.
    return mapSliceWithErr(*list, [&](const api::ApplicationResponse& m) -> base::Result<EntityPtr> {
      bool matched = false;
      if (objects->is_array()) {
        for (const nlohmann::json& o : *objects) {
          // A non-object element gets the end iterator, which is never read because the next
          // condition tests is_object first.
          auto id = o.is_object() ? o.find("id") : o.end();
          // The order of these tests matters: get_ref throws when the value is not a string, so
          // is_string has to come before it. With m.Id "web", the element {"id": "web"} matches,
          // while {"id": 3}, {} and "web" itself are passed over.
          if (o.is_object() && id != o.end() && id->is_string() &&
              id->get_ref<const std::string&>() == m.Id) {
            matched = true;
            break;
          }
        }
      }
      // `matched` is also false when the body is not an array at all, so that case ends in this
      // same error, which names the application by its organization and ID.
      if (!matched) {
        return base::Fail(
            base::Errorf("failed to match an application 'orgs/%s/apps/%s' with its object", m.OrgId, m.Id));
      }
      // `m` is a const reference into `rsp`, so this call copies the strings.
      return applicationToObject(m);
    });
  }

 private:
  // A missing organization becomes an empty string and is not refused here; the request is still
  // sent with it.
  static std::string OrgOf(const entities::Application& app) { return app.Metadata.OrgId.value_or(""); }
};

// --- Environment ---

// As applicationToObject, an rvalue answer gives its texts up.
template <class M>
base::Result<EntityPtr> fromEnvironmentResponse(const std::string& org, const std::string& app, M&& m) {
  auto e = NewEntity<entities::Environment>("Environment");
  // The organization and application are those the request was made with; they are not taken from
  // the answer.
  e->Metadata.OrgId = org;
  e->Metadata.AppId = app;
  e->Metadata.Id = std::forward<M>(m).Id;
  e->Entity.Name = std::forward<M>(m).Name;
  e->Entity.Type = std::forward<M>(m).Type;
  // The answer nests the source deployment as an object, while the entity keeps only its ID.
  // Without one, FromDeploy stays unset.
  if (m.FromDeploy) e->Entity.FromDeploy = m.FromDeploy->Id;
  // The last deployment starts out empty and is filled in below only when the answer has one, so
  // an environment that was never deployed is still valid.
  entities::EnvironmentStatus status{m.CreatedAt, std::forward<M>(m).CreatedBy, std::nullopt};
  if (m.LastDeploy) {
    EntityPtr last = deploymentToObject(org, app, *m.LastDeploy);
    // The cast holds because deploymentToObject always creates an entities::Deployment; it has to
    // change together with that function. The value is copied into the status, so `last` may go
    // out of scope afterwards.
    status.LastDeploy = static_cast<const entities::Deployment&>(*last);
  }
  e->Status = std::move(status);
  return EntityPtr(e);
}

// Environments live under an organization and an application, so both IDs accompany each request
// and are passed on to fromEnvironmentResponse.
class ResourceEnvironment final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::Environment* env, ToSpecificEntity<entities::Environment>(entity));
    api::EnvironmentDefinitionRequest body;
    body.Id = env->Metadata.Id;
    body.Name = env->Entity.Name;
    body.Type = env->Entity.Type;
    // The source deployment is sent as an ID, the same form in which fromEnvironmentResponse reads
    // it back.
    body.FromDeployId = env->Entity.FromDeploy;
    // The parents are kept in locals because they are needed twice: in the request path and again
    // for the resulting entity.
    auto [org, app] = Parents(*env);
    ASSIGN_OR_RETURN(auto m, Answered(client().CreateEnvironmentWithResponse(Background(), org, app, body),
                                      &api::CreateEnvironmentResponse::JSON201,
                                      {"failed to create an environment: %w", 201,
                                       "create environment request returned unexpected status code"}));
    return fromEnvironmentResponse(org, app, std::move(m));
  }
  // Only the name may change: the type and the source deployment are never sent.
  base::Result<EntityPtr> UpdateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::Environment* env, ToSpecificEntity<entities::Environment>(entity));
    api::EnvironmentBaseUpdateRequest body;
    body.Name = env->Entity.Name;
    auto [org, app] = Parents(*env);
    ASSIGN_OR_RETURN(auto m, Answered(client().UpdateEnvironmentWithResponse(Background(), org, app,
                                                                             env->Metadata.Id, body),
                                      &api::UpdateEnvironmentResponse::JSON200,
                                      {"failed to update an environment: %w", 200,
                                       "update environment request returned unexpected status code"}));
    return fromEnvironmentResponse(org, app, std::move(m));
  }
  // Compares the two fields that UpdateObject leaves out of its request. UpdateObject does not
  // call this itself, so a caller that skips it gets no error for a changed type or source
  // deployment; the change is simply not sent.
  base::Status ValidateUpdateForUnmodifiableFields(const entities::Entity& existing,
                                                   const entities::Entity& updated) override {
    base::Result<const entities::Environment*> old_env = ToSpecificEntity<entities::Environment>(existing);
    if (!old_env) return base::Fail(base::Errorf("failed to converting an entity: %w", old_env.error()));
    base::Result<const entities::Environment*> new_env = ToSpecificEntity<entities::Environment>(updated);
    if (!new_env) return base::Fail(base::Errorf("failed to converting an entity: %w", new_env.error()));
    // An absent source deployment and an empty one compare as equal: unset against "" passes,
    // unset against "d1" is refused. The views point into the two entities, which outlive this
    // method.
    auto from_deploy = [](const entities::Environment* env) -> std::string_view {
      return env->Entity.FromDeploy ? std::string_view(*env->Entity.FromDeploy) : std::string_view();
    };
    // This test comes first, so when both fields differ the error about the deployment is the one
    // returned.
    if (from_deploy(*old_env) != from_deploy(*new_env)) {
      return base::Fail(base::NewError("cannot modify entity from deploy"));
    }
    if ((*old_env)->Entity.Type != (*new_env)->Entity.Type) {
      return base::Fail(base::NewError("cannot modify entity type"));
    }
    return base::Ok();
  }
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool) override {
    // All three IDs come from the full ID, and success is a 204 without a body.
    return Answered(client().DeleteEnvironmentWithResponse(Background(), extractOrgID(full_id),
                                                           extractAppID(full_id), extractEnvID(full_id)),
                    {"failed to delete an environment: %w", 204,
                     "delete environment request returned unexpected status code"});
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    // Extracted before the call because the entity built from the answer needs the same two IDs.
    std::string org = extractOrgID(full_id), app = extractAppID(full_id);
    ASSIGN_OR_RETURN(
        auto m, Answered(client().GetEnvironmentWithResponse(Background(), org, app, extractEnvID(full_id)),
                         &api::GetEnvironmentResponse::JSON200,
                         {"failed to get an environment: %w", 200,
                          "get environment request returned unexpected status code",
                          "environment '%s' doesn't exists: %w", full_id}));
    return fromEnvironmentResponse(org, app, std::move(m));
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    std::string org = extractOrgID(full_id), app = extractAppID(full_id);
    ASSIGN_OR_RETURN(auto list, Answered(client().ListEnvironmentsWithResponse(Background(), org, app),
                                         &api::ListEnvironmentsResponse::JSON200,
                                         {"failed to list environment: %w", 200,
                                          "list environment request returned unexpected status code"}));
    // The elements arrive as const references, so their texts are copied, unlike in the
    // single-answer methods above.
    return mapSliceWithErr(
        list, [&](const api::EnvironmentResponse& m) { return fromEnvironmentResponse(org, app, m); });
  }

 private:
  // Absent IDs become empty strings, in the order organization, application that the callers
  // unpack.
  static std::pair<std::string, std::string> Parents(const entities::Environment& env) {
    return {env.Metadata.OrgId.value_or(""), env.Metadata.AppId.value_or("")};
  }
};

// --- EnvironmentType ---

EntityPtr fromEnvironmentTypeResponse(const std::string& org, const api::EnvironmentTypeResponse& m) {
  auto e = NewEntity<entities::EnvironmentType>("EnvironmentType");
  e->Metadata.Id = m.Id;
  // The organization comes from the caller, as with environments, and this conversion has no way
  // to fail.
  e->Metadata.OrgId = org;
  e->Entity.Description = m.Description;
  return e;
}

// Environment types belong directly to an organization, so no application ID takes part in any of
// these calls.
class ResourceEnvironmentType final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::EnvironmentType* type,
                     ToSpecificEntity<entities::EnvironmentType>(entity));
    api::EnvironmentTypeRequest body;
    body.Id = type->Metadata.Id;
    body.Description = type->Entity.Description;
    std::string org = type->Metadata.OrgId.value_or("");
    ASSIGN_OR_RETURN(auto m, Answered(client().CreateEnvironmentTypeWithResponse(Background(), org, body),
                                      &api::CreateEnvironmentTypeResponse::JSON201,
                                      {"failed to create an environment type: %w", 201,
                                       "create environment type request returned unexpected status code"}));
    return fromEnvironmentTypeResponse(org, m);
  }
  base::Result<EntityPtr> UpdateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::EnvironmentType* type,
                     ToSpecificEntity<entities::EnvironmentType>(entity));
    api::UpdateEnvironmentTypePayloadRequest body;
    // Only the description is sent as a change; the type's ID just addresses it in the path.
    body.Description = type->Entity.Description;
    std::string org = type->Metadata.OrgId.value_or("");
    ASSIGN_OR_RETURN(auto m, Answered(client().UpdateEnvironmentTypeWithResponse(Background(), org,
                                                                                 type->Metadata.Id, body),
                                      &api::UpdateEnvironmentTypeResponse::JSON200,
                                      {"failed to update an environment type: %w", 200,
                                       "update environment type request returned unexpected status code"}));
    return fromEnvironmentTypeResponse(org, m);
  }
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool) override {
    // The type's own ID is looked up under "env-types", the hyphenated key, and not under the
    // "envs" of environments.
    return Answered(client().DeleteEnvironmentTypeWithResponse(Background(), extractOrgID(full_id),
                                                               extractEnvTypeID(full_id)),
                    {"failed to delete an environment type: %w", 204,
                     "delete environment type request returned unexpected status code"});
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    std::string org = extractOrgID(full_id);
    ASSIGN_OR_RETURN(auto m, Answered(client().GetEnvironmentTypeWithResponse(Background(), org,
                                                                              extractEnvTypeID(full_id)),
                                      &api::GetEnvironmentTypeResponse::JSON200,
                                      {"failed to get an environment type: %w", 200,
                                       "get environment type request returned unexpected status code",
                                       "environment type '%s' doesn't exists: %w", full_id}));
    return fromEnvironmentTypeResponse(org, m);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    std::string org = extractOrgID(full_id);
    ASSIGN_OR_RETURN(auto list, Answered(client().ListEnvironmentTypesWithResponse(Background(), org),
                                         &api::ListEnvironmentTypesResponse::JSON200,
                                         {"failed to list environment type: %w", 200,
                                          "list environment type request returned unexpected status code"}));
    // Plain mapSlice is enough because the converter returns an entity and not a Result.
    return mapSlice(
        list, [&](const api::EnvironmentTypeResponse& m) { return fromEnvironmentTypeResponse(org, m); });
  }
};

}  // namespace

// Stands outside the unnamed namespace because adapter.hpp declares it for use elsewhere:
// fromEnvironmentResponse needs it for the last deployment, and the deployment adapter for its own
// answers. The environment ID is read from the answer, while the organization and application must
// be passed in.
std::shared_ptr<entities::Entity> deploymentToObject(const std::string& org, const std::string& app,
                                                     const api::DeploymentResponse& m) {
  auto e = NewEntity<entities::Deployment>("Deployment");
  e->Metadata.OrgId = org;
  e->Metadata.AppId = app;
  e->Metadata.EnvId = m.EnvId;
  e->Metadata.Id = m.Id;
  e->Entity.Comment = m.Comment;
  e->Entity.SetId = m.SetId;
  e->Entity.DeltaId = m.DeltaId;
  e->Entity.DependencyGraphId = m.DependencyGraphId;
  e->Entity.ValueSetVersionId = m.ValueSetVersionId;
  // The initializers are positional, so their order has to follow the declaration of
  // DeploymentStatus; several neighbours have similar types, and a swap could compile unnoticed.
  e->Status = entities::DeploymentStatus{m.CreatedAt, m.CreatedBy, m.ExportFile,     m.ExportStatus,
                                         m.FromId,    m.Status,    m.StatusChangedAt};
  return e;
}

// The adapter classes are local to this file, so these four functions are the only way to create
// them. Each adapter holds a share of the same client, which therefore lives as long as the last
// adapter using it.
std::unique_ptr<Resource> NewOrganizationAdapter(ClientPtr c) {
  return std::make_unique<ResourceOrganization>(c);
}
std::unique_ptr<Resource> NewApplicationAdapter(ClientPtr c) {
  return std::make_unique<ResourceApplication>(c);
}
std::unique_ptr<Resource> NewEnvironmentAdapter(ClientPtr c) {
  return std::make_unique<ResourceEnvironment>(c);
}
std::unique_ptr<Resource> NewEnvironmentTypeAdapter(ClientPtr c) {
  return std::make_unique<ResourceEnvironmentType>(c);
}

}  // namespace tvx::tarvex::adapter
