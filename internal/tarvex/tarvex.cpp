#include "internal/tarvex/tarvex.hpp"

#include <map>

#include "internal/tarvex/adapter.hpp"

namespace tvx::tarvex {

namespace adapter {

const apiclient::client::Context& Background() {
  static const apiclient::client::Context ctx = apiclient::client::Context::Background();
  return ctx;
}

}  // namespace adapter

std::unique_ptr<Resource> resourceForKind(const ClientPtr& client, std::string_view kind) {
  using Make = std::unique_ptr<Resource> (*)(ClientPtr);
  static const std::map<std::string_view, Make, std::less<>> kAdapters = {
      {"Organization", &adapter::NewOrganizationAdapter},
      {"Application", &adapter::NewApplicationAdapter},
      {"Environment", &adapter::NewEnvironmentAdapter},
      {"EnvironmentType", &adapter::NewEnvironmentTypeAdapter},
      {"Delta", &adapter::NewDeltaAdapter},
      {"Set", &adapter::NewSetAdapter},
      {"Deployment", &adapter::NewDeploymentAdapter},
      {"DeploymentError", &adapter::NewDeploymentErrorAdapter},
      {"Value", &adapter::NewValueAdapter},
  };
  auto it = kAdapters.find(kind);
  return it == kAdapters.end() ? nullptr : it->second(client);
}

std::shared_ptr<CrudApi> NewTarvexAPI(
    std::shared_ptr<apiclient::client::ClientWithResponsesInterface> client) {
  return NewCrudApi(
      [client = std::move(client)](std::string_view kind) { return resourceForKind(client, kind); });
}

}  // namespace tvx::tarvex
