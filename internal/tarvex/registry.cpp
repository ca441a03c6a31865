/*
 * Keeps one default-built entity per kind so that the ID functions can ask for a structure without
 * having a real object. The table is built on the first lookup and is not changed afterwards. A
 * kind that is absent here cannot be expanded: the lookup gives null and the ID code answers with
 * an error.
 */
#include "internal/tarvex/registry.hpp"

#include <map>
#include <memory>

#include "internal/entities/entities.hpp"

namespace tvx::tarvex {
namespace {

using Prototypes = std::map<std::string_view, std::unique_ptr<const Entity>, std::less<>>;

const Prototypes& kindPrototypes() {
  // Initialised once, even when threads race for the first call. The map is never deleted, so the
  // pointers handed out stay valid until the process ends, also while other statics are being
  // destroyed.
  static const Prototypes* prototypes = [] {
    auto* p = new Prototypes();
    // The keys are views of string literals, which live as long as the program; a key made from a
    // temporary string would dangle.
    p->emplace("Organization", std::make_unique<entities::Organization>());
    p->emplace("Application", std::make_unique<entities::Application>());
    p->emplace("Environment", std::make_unique<entities::Environment>());
    p->emplace("EnvironmentType", std::make_unique<entities::EnvironmentType>());
    p->emplace("Deployment", std::make_unique<entities::Deployment>());
    p->emplace("DeploymentError", std::make_unique<entities::DeploymentError>());
    p->emplace("Account", std::make_unique<entities::ResourceAccount>());
    p->emplace("Definition", std::make_unique<entities::ResourceDefinition>());
    p->emplace("Delta", std::make_unique<entities::Delta>());
    p->emplace("Set", std::make_unique<entities::Set>());
    p->emplace("ResourceType", std::make_unique<entities::ResourceType>());
    p->emplace("ResourceDriver", std::make_unique<entities::ResourceDriver>());
    p->emplace("ActiveResource", std::make_unique<entities::ActiveResource>());
    p->emplace("Value", std::make_unique<entities::Value>());
    p->emplace("ArtefactVersion", std::make_unique<entities::ArtefactVersion>());
    return p;
  }();
  return *prototypes;
}

}  // namespace

const Entity* KindPrototype(std::string_view kind) {
  const Prototypes& p = kindPrototypes();
  auto it = p.find(kind);
  // The table keeps ownership, so callers must not delete the result.
  return it == p.end() ? nullptr : it->second.get();
}

}  // namespace tvx::tarvex
