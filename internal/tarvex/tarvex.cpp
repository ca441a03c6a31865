/*
 * Connects the generic CrudApi to the API client by choosing an adapter from the kind string.
 * NewTarvexAPI hands NewCrudApi a callback that goes through resourceForKind, which looks the kind
 * up in a fixed table and builds a new adapter around the shared client. The helpers in the
 * adapter namespace build the not-found error, hold one background context and turn JSON objects
 * into client maps and back.
 */
#include "internal/tarvex/tarvex.hpp"

#include <algorithm>
#include <map>

#include "internal/tarvex/adapter.hpp"

namespace tvx::tarvex {

namespace adapter {

base::Error NotFound(std::string_view format, std::string_view id) {
  // A new object meets this error on every apply, and throws it away: the
  // two directives are filled in place rather than through the formatter,
  // to the same text and the same wrapping.
  const size_t s = format.find("%s");
  const size_t w = s == std::string_view::npos ? s : format.find("%w", s + 2);
  // The fast path needs %s before %w and no other percent sign; a format with %%, a third
  // directive or the reverse order goes to Errorf.
  if (w == std::string_view::npos || std::count(format.begin(), format.end(), '%') != 2) {
    return base::Errorf(format, id, ErrObjectNotFound());
  }
  const std::string& cause = ErrObjectNotFound().Message();
  std::string text;
  // The two directives take four characters, so this is the exact length of the finished text.
  text.reserve(format.size() - 4 + id.size() + cause.size());
  text.append(format.substr(0, s)).append(id).append(format.substr(s + 2, w - s - 2)).append(cause);
  text.append(format.substr(w + 2));
  return base::Error::Wrapping(std::move(text), {ErrObjectNotFound()});
}

const apiclient::client::Context& Background() {
  static const apiclient::client::Context ctx = apiclient::client::Context::Background();
  return ctx;
}

std::optional<std::map<std::string, apiclient::client::AnyValue>> AnyMap(const nlohmann::json& object) {
  // An empty object gives an empty map, not nullopt, so FreeMap can turn it back into {} rather
  // than null.
  if (!object.is_object()) return std::nullopt;
  std::map<std::string, apiclient::client::AnyValue> out;
  for (const auto& [key, value] : object.items()) out.emplace(key, value);
  return out;
}

nlohmann::json FreeMap(const std::optional<std::map<std::string, apiclient::client::AnyValue>>& m) {
  if (!m) return nullptr;
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : *m) out[key] = value.get();
  return out;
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
      {"Account", &adapter::NewResourceAccountAdapter},
      {"Definition", &adapter::NewResourceDefinitionAdapter},
      {"ResourceDriver", &adapter::NewResourceDriverAdapter},
      {"ActiveResource", &adapter::NewActiveResourceAdapter},
      {"ResourceType", &adapter::NewResourceTypeAdapter},
      {"ArtefactVersion", &adapter::NewArtefactVersionAdapter},
  };
  auto it = kAdapters.find(kind);
  // An unknown kind gives a null pointer, which the callback below passes on unchanged.
  return it == kAdapters.end() ? nullptr : it->second(client);
}

std::shared_ptr<CrudApi> NewTarvexAPI(
    std::shared_ptr<apiclient::client::ClientWithResponsesInterface> client) {
  // The callback owns a share of the client, which therefore lives at least as long as the
  // callback.
  return NewCrudApi(
      [client = std::move(client)](std::string_view kind) { return resourceForKind(client, kind); });
}

}  // namespace tvx::tarvex
