// What every kind adapter shares: the client, the background context of its
// calls, and the one pattern of reading an answer (one expected status, an
// ApiError for any other, the call's own failures wrapped with a context).
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/client/client.hpp"
#include "base/errors/errors.hpp"
#include "base/format/format.hpp"
#include "internal/entities/entity.hpp"
#include "internal/tarvex/crud.hpp"
#include "internal/tarvex/errors.hpp"

namespace tvx::tarvex {

using ClientPtr = std::shared_ptr<apiclient::client::ClientWithResponsesInterface>;

// The adapter of `kind` over `client`, or null for a kind without one.
std::unique_ptr<Resource> resourceForKind(const ClientPtr& client, std::string_view kind);

namespace adapter {

// No deadline, no cancellation.
const apiclient::client::Context& Background();

// The typed answer, or the call's failure wrapped with `context` ("failed to ...: %w").
template <class R>
base::Result<R> Sent(base::Result<R> r, const char* context) {
  if (!r) return base::Fail(base::Errorf(context, r.error()));
  return r;
}

// None when the answer has the expected status, else the ApiError of `message`.
template <class R>
base::Status Expect(const R& rsp, int status, std::string_view message) {
  if (rsp.StatusCode() == status) return base::Ok();
  return base::Fail(NewAPIError(std::string(message), rsp.StatusCode(), nlohmann::json(rsp.Body)));
}

// The model the client decoded for the expected status; without one (the
// answer was not JSON) the call failed under `context`.
template <class M>
base::Result<const M*> Model(const std::optional<M>& m, const char* context) {
  if (!m) return base::Fail(base::Errorf(context, base::NewError("the answer holds no JSON body")));
  return &*m;
}

// The not-found error of a read: `format` names the object, and wraps ErrObjectNotFound.
base::Error NotFound(std::string_view format, std::string_view id);

// How one call is read: the context of its own failures, the one status it
// expects and the ApiError message of any other, and for a read the
// not-found error of a 404 with the ID that it names (as a rule the full ID).
struct Call {
  const char* context;
  int status;
  std::string_view unexpected;
  const char* not_found = nullptr;
  std::string_view id = {};
};

// The status of an answer that carries no model. The answer is read where
// it is: it holds the whole exchange, and moving it costs more than reading it.
template <class R>
base::Status Answered(base::Result<R> r, const Call& call) {
  if (!r) return base::Fail(base::Errorf(call.context, r.error()));
  return Expect(*r, call.status, call.unexpected);
}

// The model that the client decoded for the expected status.
template <class R, class M>
base::Result<M> Answered(base::Result<R> r, std::optional<M> R::*model, const Call& call) {
  if (!r) return base::Fail(base::Errorf(call.context, r.error()));
  R& rsp = *r;
  if (call.not_found != nullptr && rsp.StatusCode() == 404) {
    return base::Fail(NotFound(call.not_found, call.id));
  }
  TRY(Expect(rsp, call.status, call.unexpected));
  if (base::Result<const M*> m = Model(rsp.*model, call.context); !m) return base::Fail(m.error());
  return std::move(*(rsp.*model));
}

// A new entity of record T as the service's answers become one.
template <class T>
std::shared_ptr<T> NewEntity(std::string_view kind) {
  auto e = std::make_shared<T>();
  e->ApiVersion = entities::kApiVersion;
  e->Kind = kind;
  return e;
}

// A free-form member of an entity as the client's map of any values: none for null.
std::optional<std::map<std::string, apiclient::client::AnyValue>> AnyMap(const nlohmann::json& object);
// The client's map of any values as a free-form member: null for none.
nlohmann::json FreeMap(const std::optional<std::map<std::string, apiclient::client::AnyValue>>& m);

// An adapter holds only the client. What a kind does not serve fails at
// once, without a request.
class Base : public Resource {
 public:
  explicit Base(ClientPtr client) : client_(std::move(client)) {}
  base::Result<entities::EntityPtr> CreateObject(const entities::Entity& entity) override {
    return base::Fail(unsupportedCreate(entity.GetKind()));
  }
  base::Result<entities::EntityPtr> UpdateObject(const entities::Entity& entity) override {
    return base::Fail(unsupportedUpdate(entity.GetKind()));
  }
  base::Status DeleteObject(std::string_view, std::string_view kind, bool) override {
    return base::Fail(unsupportedDelete(kind));
  }
  base::Result<entities::EntityPtr> GetObject(std::string_view, std::string_view kind) override {
    return base::Fail(unsupportedGet(kind));
  }
  base::Status ValidateUpdateForUnmodifiableFields(const entities::Entity&,
                                                   const entities::Entity&) override {
    return base::Ok();
  }

 protected:
  apiclient::client::ClientWithResponsesInterface& client() { return *client_; }

 private:
  ClientPtr client_;
};

// A "Deployment" entity of an application's environment.
std::shared_ptr<entities::Entity> deploymentToObject(const std::string& org, const std::string& app,
                                                     const apiclient::client::DeploymentResponse& m);

// The adapters of this component, made by resourceForKind.
std::unique_ptr<Resource> NewOrganizationAdapter(ClientPtr client);
std::unique_ptr<Resource> NewApplicationAdapter(ClientPtr client);
std::unique_ptr<Resource> NewEnvironmentAdapter(ClientPtr client);
std::unique_ptr<Resource> NewEnvironmentTypeAdapter(ClientPtr client);
std::unique_ptr<Resource> NewDeltaAdapter(ClientPtr client);
std::unique_ptr<Resource> NewSetAdapter(ClientPtr client);
std::unique_ptr<Resource> NewDeploymentAdapter(ClientPtr client);
std::unique_ptr<Resource> NewDeploymentErrorAdapter(ClientPtr client);
std::unique_ptr<Resource> NewValueAdapter(ClientPtr client);
std::unique_ptr<Resource> NewResourceAccountAdapter(ClientPtr client);
std::unique_ptr<Resource> NewResourceDefinitionAdapter(ClientPtr client);
std::unique_ptr<Resource> NewResourceDriverAdapter(ClientPtr client);
std::unique_ptr<Resource> NewActiveResourceAdapter(ClientPtr client);
std::unique_ptr<Resource> NewResourceTypeAdapter(ClientPtr client);
std::unique_ptr<Resource> NewArtefactVersionAdapter(ClientPtr client);

}  // namespace adapter
}  // namespace tvx::tarvex
