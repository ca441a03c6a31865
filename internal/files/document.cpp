#include "internal/files/document.hpp"

#include <map>
#include <memory>
#include <string_view>

#include "internal/entities/entities.hpp"
#include "schemas/schemas.hpp"

namespace tvx::files {
namespace {

// The record is read where it is kept, rather than moved there.
template <class T>
base::Result<entities::EntityPtr> As(const schemas::Validatable& schema, const nlohmann::json& doc) {
  auto record = std::make_shared<T>();
  TRY(schemas::ValidateAndConvertInto(schema, doc, *record));
  return record;
}

struct DocumentKind {
  std::string_view schema;
  base::Result<entities::EntityPtr> (*convert)(const schemas::Validatable&, const nlohmann::json&);
};

// Deployment errors and sets come only from the service.
const std::map<std::string_view, DocumentKind, std::less<>>& DocumentKinds() {
  static const std::map<std::string_view, DocumentKind, std::less<>> kinds = {
      {"ActiveResource", {"active_resource", &As<entities::ActiveResource>}},
      {"Application", {"application", &As<entities::Application>}},
      {"ArtefactVersion", {"artefact_version", &As<entities::ArtefactVersion>}},
      {"ResourceType", {"resource_type", &As<entities::ResourceType>}},
      {"Deployment", {"deployment", &As<entities::Deployment>}},
      {"Environment", {"environment", &As<entities::Environment>}},
      {"EnvironmentType", {"environment_type", &As<entities::EnvironmentType>}},
      {"Organization", {"organization", &As<entities::Organization>}},
      {"Account", {"resource_account", &As<entities::ResourceAccount>}},
      {"Definition", {"resource_definition", &As<entities::ResourceDefinition>}},
      {"ResourceDriver", {"resource_driver", &As<entities::ResourceDriver>}},
      {"Value", {"value", &As<entities::Value>}},
      {"Delta", {"delta", &As<entities::Delta>}},
  };
  return kinds;
}

}  // namespace

base::Result<entities::EntityPtr> asTarvexEntity(const nlohmann::json& document) {
  nlohmann::json::const_iterator found[4];
  const std::string_view keys[4] = {"apiVersion", "kind", "metadata", "entity"};
  for (size_t i = 0; i < 4; ++i) {
    found[i] = document.find(keys[i]);
    if (found[i] == document.end()) {
      return base::Fail(base::NewError("top level " + std::string(keys[i]) + " property not present"));
    }
  }
  const nlohmann::json& kind = *found[1];
  const auto& kinds = DocumentKinds();
  auto it = kind.is_string() ? kinds.find(kind.get_ref<const std::string&>()) : kinds.end();
  if (it == kinds.end()) return base::Fail(base::NewError("unsupported kind"));
  ASSIGN_OR_RETURN(entities::EntityPtr entity,
                   it->second.convert(schemas::SchemaNamed(it->second.schema), document));
  // The ID becomes one segment of request paths: one that holds a slash or
  // names a folder ("a/b", "..") could make a lookup and a write reach
  // different objects.
  const nlohmann::json& metadata = *found[2];
  if (auto id = metadata.find("id"); id != metadata.end() && id->is_string()) {
    const std::string& text = id->get_ref<const std::string&>();
    if (text.find('/') != std::string::npos || text == "." || text == "..") {
      return base::Fail(base::Errorf("metadata.id %q is not a valid Tarvex ID", text));
    }
  }
  return entity;
}

}  // namespace tvx::files
