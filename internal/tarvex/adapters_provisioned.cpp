// Adapters of the kinds that the service lets this program change only
// partly: the resources provisioned in an environment (listed, deleted), the
// organization's resource types (listed) and artefact versions (created,
// read, listed).
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/resources.hpp"
#include "base/timefmt/rfc3339.hpp"
#include "internal/entities/artefact_version.hpp"
#include "internal/entities/resources.hpp"
#include "internal/tarvex/adapter.hpp"
#include "internal/tarvex/convert.hpp"

namespace tvx::tarvex::adapter {
namespace {

using entities::EntityPtr;
using entities::extractParam;
namespace api = apiclient::client;

// --- ActiveResource ---

EntityPtr activeResourceToObject(const api::ActiveResourceResponse& m) {
  // Metadata holds the five parts that place the resource: organization, app, environment, type
  // and resource ID. DeleteObject needs the same five, read from a full ID, to name one resource.
  auto e = NewEntity<entities::ActiveResource>("ActiveResource");
  e->Metadata.OrgId = m.OrgId;
  e->Metadata.AppId = m.AppId;
  e->Metadata.EnvId = m.EnvId;
  e->Metadata.Type = m.Type;
  e->Metadata.ResId = m.ResId;
  // This adapter only lists and deletes the kind, so nothing from the answer is put under Entity.
  // It is set to an empty object rather than left null, and the remaining fields go to Status.
  e->Entity = nlohmann::json::object();
  e->Status = entities::ActiveResourceStatus{
      .Class = m.Class,
      .CriteriaId = m.CriteriaId,
      .DefId = m.DefId,
      .DefVersionId = m.DefVersionId,
      .DeployId = m.DeployId,
      .DriverAccount = m.DriverAccount,
      .DriverType = m.DriverType,
      .EnvType = m.EnvType,
      .GuResId = m.GuResId,
      .Resource = FreeMap(m.Resource),
      .Status = m.Status,
      .TargetDefVersionId = m.TargetDefVersionId,
      .UpdatedAt = m.UpdatedAt,
  };
  return e;
}

// Overrides deletion and listing only; for the other operations the behaviour of Base stays in
// force.
class ResourceActiveResource final : public Base {
 public:
  using Base::Base;
  // The type is the segment after "resources", the resource ID the one after the type.
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool) override {
    // The type has to be read first because it is itself the key of the second lookup. With
    // "orgs/o1/apps/a1/envs/dev/resources/dns/r7", looking up "resources" gives "dns", and looking
    // up "dns" then gives "r7".
    std::string type = extractParam(full_id, "resources");
    api::DeleteActiveResourceParams params;
    // The braces hold the wrapper for a failed call, the status that counts as success and the
    // text for other statuses. 204 means an answer without content, so no JSON member is named and
    // only a status comes back.
    return Answered(client().DeleteActiveResourceWithResponse(
                        Background(), extractParam(full_id, "orgs"), extractParam(full_id, "apps"),
                        extractParam(full_id, "envs"), type, extractParam(full_id, type), &params),
                    {"failed to delete active resource: %w", 204,
                     "deleting active resource returned unexpected status code"});
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    api::ListActiveResourcesParams params;
    // Passing the member pointer JSON200 makes Answered give back the decoded body instead of a
    // bare status. On an error ASSIGN_OR_RETURN leaves the method here, so the code below always
    // has a list.
    ASSIGN_OR_RETURN(auto list,
                     Answered(client().ListActiveResourcesWithResponse(
                                  Background(), extractParam(full_id, "orgs"), extractParam(full_id, "apps"),
                                  extractParam(full_id, "envs"), &params),
                              &api::ListActiveResourcesResponse::JSON200,
                              {"failed to list active resources: %w", 200,
                               "listing active resources returned unexpected status code"}));
    // The conversion itself has no error to report; the lambda only wraps the entity in the Result
    // that mapSliceWithErr works with.
    return mapSliceWithErr(list, [](const api::ActiveResourceResponse& m) -> base::Result<EntityPtr> {
      return activeResourceToObject(m);
    });
  }
};

// --- ResourceType ---

EntityPtr resourceTypeToObject(const api::ResourceTypeResponse& m) {
  // The answer's organization, if it has one, is not taken over: Metadata carries the type alone,
  // which serves as the identifier of this kind.
  auto e = NewEntity<entities::ResourceType>("ResourceType");
  e->Metadata.Type = m.Type;
  e->Entity.Category = m.Category;
  e->Entity.InputsSchema = FreeMap(m.InputsSchema);
  e->Entity.Name = m.Name;
  e->Entity.OutputsSchema = FreeMap(m.OutputsSchema);
  e->Entity.Use = m.Use;
  // There is no state to report for a resource type, so Status is an empty object. This mirrors
  // the active resource, where Entity is the empty side.
  e->Status = nlohmann::json::object();
  return e;
}

class ResourceResourceType final : public Base {
 public:
  using Base::Base;
  // The organization is the only part of the full ID that is read; further segments do not narrow
  // the list.
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    ASSIGN_OR_RETURN(auto list, Answered(client().ListResourceTypesWithResponse(
                                             Background(), extractParam(full_id, "orgs")),
                                         &api::ListResourceTypesResponse::JSON200,
                                         {"failed to list resource types: %w", 200,
                                          "listing resource types returned unexpected status code"}));
    // Plain mapSlice is enough because resourceTypeToObject returns an entity directly and has no
    // failure to pass on.
    return mapSlice(list, resourceTypeToObject);
  }
};

// --- ArtefactVersion ---

// The service's time text; one that is absent or does not read is the zero time.
base::timefmt::Time CreatedAt(const std::optional<std::string>& text) {
  // Neither case is an error, so one bad time does not fail the conversion of a version or of the
  // list it belongs to. The two cases cannot be told apart afterwards.
  if (!text) return base::timefmt::Time();
  return base::timefmt::ParseRFC3339(*text).value_or(base::timefmt::Time());
}

// Turns an empty text into an absent value: "" gives nullopt, while "abc" is kept as it is.
std::optional<std::string> NonEmpty(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}

// What both variants give alike; `v` is the union read as the variant of `type`.
template <class V>
base::Result<std::shared_ptr<entities::ArtefactVersion>> artefactVersionEntity(const std::string& org,
                                                                               const base::Result<V>& v,
                                                                               const char* type) {
  // The caller hands over the result of reading the union unchecked, so it must be tested before
  // the first v->. The error names the variant, as in "failed to convert artefact version to
  // container artefact version", followed by the cause.
  if (!v) {
    return base::Fail(
        base::Errorf("failed to convert artefact version to %s artefact version: %w", type, v.error()));
  }
  // The concrete type is returned, not EntityPtr, so that the caller can still set the fields in
  // which the variants differ.
  auto e = NewEntity<entities::ArtefactVersion>("ArtefactVersion");
  e->Metadata.Id = v->Id;
  // The organization comes from the caller, who took it from the request, and not from the version
  // in the answer.
  e->Metadata.OrgId = org;
  e->Entity.Type = type;
  e->Entity.Name = v->Name;
  e->Entity.Version = v->Version;
  e->Status = entities::ArtefactVersionStatus{CreatedAt(v->CreatedAt), v->CreatedBy};
  return e;
}

base::Result<EntityPtr> artefactVersionToObject(const api::ArtefactVersion& m, const std::string& org) {
  // Type decides as which variant the union is read, so it is compared before either As... call.
  // Both branches then share artefactVersionEntity and add their own fields.
  if (m.Type == "workload") {
    // The read result is kept in a variable because it is needed twice: by the shared helper and
    // for the fields below. Dereferencing it there is valid, since ASSIGN_OR_RETURN has already
    // left the function if the read failed.
    base::Result<api::WorkloadArtefactVersion> w = m.AsWorkloadArtefactVersion();
    ASSIGN_OR_RETURN(auto e, artefactVersionEntity(org, w, "workload"));
    // Commit and Ref are taken over unchanged here, so an empty text stays an empty text, in
    // contrast to the container branch. A workload version gets no Digest.
    e->Entity.Commit = w->Commit;
    e->Entity.Ref = w->Ref;
    return EntityPtr(e);
  }
  if (m.Type == "container") {
    base::Result<api::ContainerArtefactVersion> c = m.AsContainerArtefactVersion();
    ASSIGN_OR_RETURN(auto e, artefactVersionEntity(org, c, "container"));
    // The service sends empty texts for what a container version lacks.
    e->Entity.Commit = NonEmpty(c->Commit);
    e->Entity.Digest = NonEmpty(c->Digest);
    e->Entity.Ref = NonEmpty(c->Ref);
    return EntityPtr(e);
  }
  // A type that matches neither variant is an error, not an entity with only the common fields.
  return base::Fail(base::NewError("unknown type value: " + m.Type));
}

// The reverse direction: the document's Type picks the request variant, which is filled and then
// stored in the union that travels as the body.
base::Result<api::CreateArtefactVersion> toCreateArtefactVersion(const entities::ArtefactVersionEntity& a) {
  api::CreateArtefactVersion out;
  if (a.Type == "workload") {
    api::CreateWorkloadArtefactVersion w;
    w.Commit = a.Commit;
    w.Name = a.Name;
    w.Ref = a.Ref;
    w.Type = a.Type;
    w.Version = a.Version;
    w.Spec = AnyMap(a.ScoreSpec);
    // An empty overrides object is still sent: it is what the document says.
    if (!a.ScoreOverrides.is_null()) w.Overrides = AnyMap(a.ScoreOverrides);
    // Null means that the document has no extensions, and the field stays unset. Otherwise they go
    // through JSON text into the typed struct, so content that does not fit it is reported here,
    // before a request is made.
    if (!a.ScoreExtensions.is_null()) {
      api::ScoreTarvexExtensions ext;
      base::Status read = base::json::Unmarshal(base::json::Marshal(a.ScoreExtensions).value_or("null"), ext);
      if (!read) {
        return base::Fail(base::Errorf("failed to decode score extensions file into the expected struct: %w",
                                       read.error()));
      }
      w.Extensions = std::move(ext);
    }
    if (base::Status st = out.FromCreateWorkloadArtefactVersion(w); !st) {
      return base::Fail(base::Errorf("failed to convert type: %w", st.error()));
    }
    return out;
  }
  // Digest is sent for containers only. The spec, overrides and extensions are not read in this
  // branch, so a container document that has them sends none of them.
  if (a.Type == "container") {
    api::CreateContainerArtefactVersion c;
    c.Commit = a.Commit;
    c.Digest = a.Digest;
    c.Name = a.Name;
    c.Ref = a.Ref;
    c.Type = a.Type;
    c.Version = a.Version;
    if (base::Status st = out.FromCreateContainerArtefactVersion(c); !st) {
      return base::Fail(base::Errorf("failed to convert type: %w", st.error()));
    }
    return out;
  }
  // An empty or unknown type, for example "chart", ends here, so CreateObject returns the error
  // without having called the service.
  return base::Fail(base::Errorf("failed to convert type: %w",
                                 base::NewError(base::Sprintf("unsuppored workload type '%s'", a.Type))));
}

class ResourceArtefactVersion final : public Base {
 public:
  using Base::Base;
  base::Result<EntityPtr> CreateObject(const entities::Entity& entity) override {
    ASSIGN_OR_RETURN(const entities::ArtefactVersion* av,
                     ToSpecificEntity<entities::ArtefactVersion>(entity));
    // The body is built before the call, so a document that cannot be converted creates nothing.
    ASSIGN_OR_RETURN(api::CreateArtefactVersion body, toCreateArtefactVersion(av->Entity));
    // A document without organization is not rejected here; the empty text goes into the request.
    std::string org = av->Metadata.OrgId.value_or("");
    api::CreateArtefactVersionParams params;
    ASSIGN_OR_RETURN(auto m,
                     Answered(client().CreateArtefactVersionWithResponse(Background(), org, &params, body),
                              &api::CreateArtefactVersionResponse::JSON200,
                              {"failed to create an artefact version: %w", 200,
                               "create artefact version request returned unexpected status code"}));
    // The same org that went into the request labels the entity.
    return artefactVersionToObject(m, org);
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs");
    // Reading has one text more than creating: it words the error for a version that does not
    // exist and names the full ID that was asked for.
    ASSIGN_OR_RETURN(auto m, Answered(client().GetArtefactVersionWithResponse(
                                          Background(), org, extractParam(full_id, "artefact-versions")),
                                      &api::GetArtefactVersionResponse::JSON200,
                                      {"failed to get an artefact version: %w", 200,
                                       "get artefact version request returned unexpected status code",
                                       "artefact version '%s' doesn't exists: %w", full_id}));
    return artefactVersionToObject(m, org);
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    std::string org = extractParam(full_id, "orgs");
    api::ListArtefactVersionsInOrgParams params;
    ASSIGN_OR_RETURN(auto list,
                     Answered(client().ListArtefactVersionsInOrgWithResponse(Background(), org, &params),
                              &api::ListArtefactVersionsInOrgResponse::JSON200,
                              {"failed to list artefact versions: %w", 200,
                               "list artefact versions request returned unexpected status code"}));
    // The variant with errors is needed here because an unknown type or an unreadable union can
    // fail. Capturing org by reference is fine, as the lambda is used only during this call.
    return mapSliceWithErr(list,
                           [&](const api::ArtefactVersion& m) { return artefactVersionToObject(m, org); });
  }
};

}  // namespace

// The adapter classes sit in an unnamed namespace, so other files can obtain them only through
// these factories, as a Resource owned by the caller.
std::unique_ptr<Resource> NewActiveResourceAdapter(ClientPtr c) {
  return std::make_unique<ResourceActiveResource>(c);
}
std::unique_ptr<Resource> NewResourceTypeAdapter(ClientPtr c) {
  return std::make_unique<ResourceResourceType>(c);
}
std::unique_ptr<Resource> NewArtefactVersionAdapter(ClientPtr c) {
  return std::make_unique<ResourceArtefactVersion>(c);
}

}  // namespace tvx::tarvex::adapter
