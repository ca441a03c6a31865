// Adapters of deltas, deployment sets, deployments and deployment errors.
#include "apiclient/client/apps.hpp"
#include "base/json/decode.hpp"
#include "base/json/writer.hpp"
#include "internal/entities/delta.hpp"
#include "internal/entities/deployment.hpp"
#include "internal/tarvex/adapter.hpp"
#include "internal/tarvex/convert.hpp"

namespace tvx::tarvex::adapter {
namespace {

using entities::EntityPtr;
using entities::extractParam;
namespace api = apiclient::client;

// `from` written as JSON and read into a new `To`; the two failures have their own plain texts.
template <class To, class From>
base::Result<To> Reencoded(const From& from, const char* marshal_failure, const char* unmarshal_failure) {
  // JSON serves as the bridge between two types that have the same shape on the wire but no direct
  // conversion. The underlying error is dropped in both failures, and only the caller's fixed text
  // tells which half went wrong.
  base::Result<std::string> json = base::json::Marshal(from);
  if (!json) return base::Fail(base::NewError(marshal_failure));
  // Value initialization gives members that the JSON does not mention a defined value.
  To out{};
  if (!base::json::Unmarshal(*json, out)) return base::Fail(base::NewError(unmarshal_failure));
  return out;
}

// --- Delta ---

base::Result<api::DeltaRequest> toDeltaRequest(const entities::Delta& d) {
  // The organization and application are not part of this body; the callers put them into the
  // request path.
  api::DeltaRequest req;
  // A failed conversion leaves the function at once, so a request with only some of its parts is
  // never returned.
  ASSIGN_OR_RETURN(req.Modules, (Reencoded<api::ModuleDeltasRequest>(
                                    d.Entity.Modules, "failed to marshal from entity modules",
                                    "failed to unmarshal to request modules")));
  ASSIGN_OR_RETURN(req.Shared, (Reencoded<std::optional<std::vector<api::UpdateActionRequest>>>(
                                   d.Entity.Shared, "failed to marshal from entity shared",
                                   "failed to unmarshal to request shared")));
  req.Id = d.Metadata.Id;
  // The metadata has to be given a value first, because the next three lines write through it.
  req.Metadata = api::DeltaMetadataRequest{};
  req.Metadata->Archived = d.Entity.Archived;
  req.Metadata->EnvId = d.Entity.EnvId;
  req.Metadata->Name = d.Entity.Name;
  return req;
}

base::Result<EntityPtr> toDelta(const std::string& org, const std::string& app, const api::DeltaResponse& m) {
  // The reverse of toDeltaRequest. If either conversion below fails, this half-filled entity is
  // discarded and the error is returned in its place.
  auto e = NewEntity<entities::Delta>("Delta");
  ASSIGN_OR_RETURN(e->Entity.Modules,
                   (Reencoded<nlohmann::json>(m.Modules, "failed to marshal from response modules",
                                              "failed to unmarshal to entity modules")));
  ASSIGN_OR_RETURN(e->Entity.Shared, (Reencoded<std::optional<std::vector<nlohmann::json>>>(
                                         m.Shared, "failed to marshal from response shared",
                                         "failed to unmarshal to entity shared")));
  e->Metadata.OrgId = org;
  e->Metadata.AppId = app;
  e->Metadata.Id = m.Id;
  // The answer keeps all of this under its metadata; here it is split. What a user may send goes
  // into Entity, the same three fields that toDeltaRequest reads, and what the service reports
  // goes into Status.
  e->Entity.Archived = m.Metadata.Archived;
  e->Entity.EnvId = m.Metadata.EnvId;
  e->Entity.Name = m.Metadata.Name;
  // Positional initializers: the order has to match the declaration of DeltaStatus.
  e->Status = entities::DeltaStatus{m.Metadata.CreatedAt, m.Metadata.CreatedBy, m.Metadata.LastModifiedAt,
                                    m.Metadata.Shared};
  return EntityPtr(e);
}

// Puts one common context around the failures of toDelta, so that create, update, get and list
// report an unreadable delta in the same words.
base::Result<EntityPtr> DeltaObject(const std::string& org, const std::string& app,
                                    const api::DeltaResponse& m) {
  base::Result<EntityPtr> e = toDelta(org, app, m);
  if (!e) return base::Fail(base::Errorf("failed to create a delta object: %w", e.error()));
  return e;
}

// Create and update go through toDeltaRequest on the way out, and answers that carry a delta
// through DeltaObject on the way back. Create may need a second request, made by GetObject, to
// obtain the full delta.
class ResourceDelta final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::Delta* delta, ToSpecificEntity<entities::Delta>(entity));
    // The conversion runs before anything is sent, so modules that do not convert cause no
    // request.
    base::Result<api::DeltaRequest> req = toDeltaRequest(*delta);
    if (!req) return base::Fail(base::Errorf("failed to create a delta request: %w", req.error()));
    std::string org = delta->Metadata.OrgId.value_or(""), app = delta->Metadata.AppId.value_or("");
    // Sent is used instead of Answered because the body does not always hold a delta: its form
    // depends on whether an environment was given, and it is read by hand below.
    ASSIGN_OR_RETURN(auto rsp, Sent(client().CreateDeltaWithResponse(Background(), org, app, *req),
                                    "failed to create delta: %w"));
    // Creating a delta is expected to answer 200, unlike the 201 of a deployment.
    TRY(Expect(rsp, 200, "create delta request returned unexpected status code"));
    // The branch follows what was sent, not what came back: with an environment ID the body is
    // read as a complete delta, and one that does not decode is an error.
    if (delta->Entity.EnvId) {
      api::DeltaResponse created;
      if (base::Status st = base::json::Unmarshal(rsp.Body, created); !st) {
        return base::Fail(base::Errorf("failed to unmarshal delta response body: %w", st.error()));
      }
      return DeltaObject(org, app, created);
    }
    // Without an environment the service answers with the new delta's ID alone.
    return GetObject(base::Sprintf("/orgs/%s/apps/%s/deltas/%s", org, app, rsp.Body), "Delta");
  }
  base::Result<EntityPtr> UpdateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::Delta* delta, ToSpecificEntity<entities::Delta>(entity));
    base::Result<api::DeltaRequest> req = toDeltaRequest(*delta);
    if (!req) return base::Fail(base::Errorf("failed to create a delta request: %w", req.error()));
    std::string org = delta->Metadata.OrgId.value_or(""), app = delta->Metadata.AppId.value_or("");
    // The patch call takes a list of requests, and here it holds exactly one. `req` is moved into
    // it and must not be used afterwards. A delta without an ID is sent with an empty one.
    ASSIGN_OR_RETURN(
        auto m,
        Answered(
            client().PatchDeltaWithResponse(Background(), org, app, delta->Metadata.Id.value_or(""),
                                            std::vector<api::DeltaRequest>{std::move(*req)}),
            &api::PatchDeltaResponse::JSON200,
            {"failed to update delta: %w", 200, "update delta request returned unexpected status code"}));
    return DeltaObject(org, app, m);
  }
  // Deltas are never removed: delete archives them.
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool) override {
    // The trailing `true` is the archive flag. The full ID supplies all three path parts, and the
    // answer is expected to be an empty 204.
    return Answered(
        client().ArchiveDeltaWithResponse(Background(), extractParam(full_id, "orgs"),
                                          extractParam(full_id, "apps"), extractParam(full_id, "deltas"),
                                          true),
        {"failed to archive delta: %w", 204, "archive delta request returned unexpected status code"});
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    // A 404 becomes the not-found error with the full ID. CreateObject relies on this method too,
    // so a new delta that cannot be found yet would surface with this error.
    ASSIGN_OR_RETURN(
        auto m,
        Answered(client().GetDeltaWithResponse(Background(), org, app, extractParam(full_id, "deltas")),
                 &api::GetDeltaResponse::JSON200,
                 {"failed to get delta: %w", 200, "get delta request returned unexpected status code",
                  "delta %s does not exit: %w", full_id}));
    return DeltaObject(org, app, m);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    // The parameters stay at their defaults, so no filter is set here.
    api::ListDeltasParams params;
    ASSIGN_OR_RETURN(auto list, Answered(client().ListDeltasWithResponse(Background(), org, app, &params),
                                         &api::ListDeltasResponse::JSON200,
                                         {"failed to list deltas: %w", 200,
                                          "list deltas request returned unexpected status code"}));
    // Each element is converted on its own by DeltaObject, with the parents of the request.
    return mapSliceWithErr(list, [&](const api::DeltaResponse& m) { return DeltaObject(org, app, m); });
  }
};

// --- Set ---

base::Result<EntityPtr> fromSetResponse(const std::string& org, const std::string& app,
                                        const api::SetResponse& m) {
  auto e = NewEntity<entities::Set>("Set");
  // asMap can fail, and it runs before any field is filled. The prefix tells which member of the
  // set could not be read.
  base::Result<nlohmann::json> modules = asMap(m.Modules);
  if (!modules) return base::Fail(base::Errorf("modules: %w", modules.error()));
  e->Metadata.OrgId = org;
  e->Metadata.AppId = app;
  e->Metadata.Id = m.Id;
  e->Entity.Modules = std::move(*modules);
  // FreeMap gives null when the answer has no shared part, so its absence remains visible in the
  // entity.
  e->Entity.Shared = FreeMap(m.Shared);
  e->Entity.Version = m.Version;
  // None of the answer's fields goes into the status, so it is an empty object and not null.
  e->Status = nlohmann::json::object();
  return EntityPtr(e);
}

// Sets can only be read: create, update and delete keep the behaviour of Base and fail without a
// request.
class ResourceSet final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    api::GetSetParams params;
    // The call is read step by step because the set is decoded from the raw body here, and not
    // taken from a model that the client has already decoded.
    ASSIGN_OR_RETURN(auto rsp, Sent(client().GetSetWithResponse(Background(), org, app,
                                                                extractParam(full_id, "sets"), &params),
                                    "failed to get set: %w"));
    // This has to stand before Expect, which would turn the 404 into an ordinary ApiError that no
    // longer wraps ErrObjectNotFound.
    if (rsp.StatusCode() == 404) return base::Fail(NotFound("set '%s' doesn't exists: %w", full_id));
    TRY(Expect(rsp, 200, "get set request returned an unexpected status code"));
    api::SetResponse set;
    // A body that does not decode as a set is reported with its cause, even though the status was
    // 200.
    if (base::Status st = base::json::Unmarshal(rsp.Body, set); !st) {
      return base::Fail(base::Errorf("failed to unmarshal set: %w", st.error()));
    }
    return fromSetResponse(org, app, set);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    // The list, unlike the single set, uses the client's decoded model, so a 200 without a JSON
    // body fails under "failed to list sets".
    ASSIGN_OR_RETURN(
        auto list,
        Answered(client().ListSetsWithResponse(Background(), org, app), &api::ListSetsResponse::JSON200,
                 {"failed to list sets: %w", 200, "list sets request returned an unexpected status code"}));
    return mapSliceWithErr(list, [&](const api::SetResponse& m) { return fromSetResponse(org, app, m); });
  }
};

// --- Deployment ---

class ResourceDeployment final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::Deployment* d, ToSpecificEntity<entities::Deployment>(entity));
    // Only four fields are sent. The dependency graph ID, though part of the entity, is left out
    // and comes back filled from the answer.
    api::DeploymentRequest body;
    body.Comment = d->Entity.Comment;
    body.DeltaId = d->Entity.DeltaId;
    body.SetId = d->Entity.SetId;
    body.ValueSetVersionId = d->Entity.ValueSetVersionId;
    std::string org = d->Metadata.OrgId.value_or(""), app = d->Metadata.AppId.value_or("");
    // The environment is part of the path, not of the body. As with the other parents, a missing
    // ID is passed as an empty string.
    ASSIGN_OR_RETURN(auto m, Answered(client().CreateDeploymentWithResponse(
                                          Background(), org, app, d->Metadata.EnvId.value_or(""), body),
                                      &api::CreateDeploymentResponse::JSON201,
                                      {"failed to create deployment: %w", 201,
                                       "create deployment request returned unexpected status code"}));
    return deploymentToObject(org, app, m);
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    // Kept in a local for two uses: the request and the not-found message. That message names just
    // the deployment's own ID, not the full ID, and Call stores only a view of it, so the string
    // has to outlive the call.
    std::string deploy = extractParam(full_id, "deploys");
    ASSIGN_OR_RETURN(auto m, Answered(client().GetDeploymentWithResponse(
                                          Background(), org, app, extractParam(full_id, "envs"), deploy),
                                      &api::GetDeploymentResponse::JSON200,
                                      {"failed to get deployment: %w", 200,
                                       "get deployment request returned unexpected status code",
                                       "deployment '%s' not found: %w", deploy}));
    return deploymentToObject(org, app, m);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    api::ListDeploymentsParams params;
    // The environment comes from the full ID and narrows the list to its deployments; the
    // parameters stay at their defaults.
    ASSIGN_OR_RETURN(auto list, Answered(client().ListDeploymentsWithResponse(
                                             Background(), org, app, extractParam(full_id, "envs"), &params),
                                         &api::ListDeploymentsResponse::JSON200,
                                         {"failed to list deployments: %w", 200,
                                          "list deployments request returned unexpected status code"}));
    // deploymentToObject cannot fail, hence mapSlice without error handling.
    return mapSlice(list, [&](const api::DeploymentResponse& m) { return deploymentToObject(org, app, m); });
  }
};

// --- DeploymentError ---

class ResourceDeploymentError final : public Base {
 public:
  using Base::Base;
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    // All four IDs are needed twice: to address the deployment and to label each error, since the
    // metadata below is filled from them and not from the answer.
    std::string org = extractParam(full_id, "orgs"), app = extractParam(full_id, "apps");
    std::string env = extractParam(full_id, "envs"), deploy = extractParam(full_id, "deploys");
    ASSIGN_OR_RETURN(auto list,
                     Answered(client().ListDeploymentErrorsWithResponse(Background(), org, app, env, deploy),
                              &api::ListDeploymentErrorsResponse::JSON200,
                              {"failed to list deployment errors: %w", 200,
                               "list deployment errors request returned unexpected status code"}));
    return mapSlice(list, [&](const api::DeploymentErrorResponse& m) -> EntityPtr {
      auto e = NewEntity<entities::DeploymentError>("DeploymentError");
      // The order here is application, deployment, environment, organization, which differs from
      // the order of the request's arguments. All four are strings, so a swapped pair would
      // compile and mislabel the entity.
      e->Metadata = entities::DeploymentErrorMetadata{app, deploy, env, org};
      // There is nothing a user could set on an error, so the entity part is an empty object and
      // all details go into the status.
      e->Entity = nlohmann::json::object();
      // Positional again: these six values have to follow the member order of
      // DeploymentErrorStatus.
      e->Status =
          entities::DeploymentErrorStatus{m.Code, m.ErrorType, m.Message, m.ObjectId, m.Scope, m.Summary};
      return e;
    });
  }
};

}  // namespace

// The classes above are hidden in the unnamed namespace, so callers reach them only through these
// functions and only as Resource. The client pointer is copied into each adapter, so several
// adapters can share one client.
std::unique_ptr<Resource> NewDeltaAdapter(ClientPtr c) { return std::make_unique<ResourceDelta>(c); }
std::unique_ptr<Resource> NewSetAdapter(ClientPtr c) { return std::make_unique<ResourceSet>(c); }
std::unique_ptr<Resource> NewDeploymentAdapter(ClientPtr c) {
  return std::make_unique<ResourceDeployment>(c);
}
std::unique_ptr<Resource> NewDeploymentErrorAdapter(ClientPtr c) {
  return std::make_unique<ResourceDeploymentError>(c);
}

}  // namespace tvx::tarvex::adapter
