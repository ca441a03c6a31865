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

// The compiled schema of `Name`, found by name once, on the first use of the kind.
template <const std::string_view& Name>
const schemas::Validatable& SchemaOf() {
  static const schemas::Validatable& schema = schemas::SchemaNamed(Name);
  return schema;
}

struct DocumentKind {
  const schemas::Validatable& (*schema)();
  base::Result<entities::EntityPtr> (*convert)(const schemas::Validatable&, const nlohmann::json&);
};

constexpr std::string_view kActiveResource = "active_resource", kApplication = "application",
                           kArtefactVersion = "artefact_version", kResourceType = "resource_type",
                           kDeployment = "deployment", kEnvironment = "environment",
                           kEnvironmentType = "environment_type", kOrganization = "organization",
                           kResourceAccount = "resource_account", kResourceDefinition = "resource_definition",
                           kResourceDriver = "resource_driver", kValue = "value", kDelta = "delta";

// Deployment errors and sets come only from the service.
const std::map<std::string_view, DocumentKind, std::less<>>& DocumentKinds() {
  static const std::map<std::string_view, DocumentKind, std::less<>> kinds = {
      {"ActiveResource", {&SchemaOf<kActiveResource>, &As<entities::ActiveResource>}},
      {"Application", {&SchemaOf<kApplication>, &As<entities::Application>}},
      {"ArtefactVersion", {&SchemaOf<kArtefactVersion>, &As<entities::ArtefactVersion>}},
      {"ResourceType", {&SchemaOf<kResourceType>, &As<entities::ResourceType>}},
      {"Deployment", {&SchemaOf<kDeployment>, &As<entities::Deployment>}},
      {"Environment", {&SchemaOf<kEnvironment>, &As<entities::Environment>}},
      {"EnvironmentType", {&SchemaOf<kEnvironmentType>, &As<entities::EnvironmentType>}},
      {"Organization", {&SchemaOf<kOrganization>, &As<entities::Organization>}},
      {"Account", {&SchemaOf<kResourceAccount>, &As<entities::ResourceAccount>}},
      {"Definition", {&SchemaOf<kResourceDefinition>, &As<entities::ResourceDefinition>}},
      {"ResourceDriver", {&SchemaOf<kResourceDriver>, &As<entities::ResourceDriver>}},
      {"Value", {&SchemaOf<kValue>, &As<entities::Value>}},
      {"Delta", {&SchemaOf<kDelta>, &As<entities::Delta>}},
  };
  return kinds;
}

// The members of the four top-level keys, in the order their absence is
// reported, found in one walk over the document: the keys differ in length.
constexpr std::string_view kTopKeys[4] = {"apiVersion", "kind", "metadata", "entity"};

int TopKeyIndex(std::string_view key) {
  int i = 0;
  switch (key.size()) {
    case 10:
      i = 0;
      break;
    case 4:
      i = 1;
      break;
    case 8:
      i = 2;
      break;
    case 6:
      i = 3;
      break;
    default:
      return -1;
  }
  return key == kTopKeys[i] ? i : -1;
}

}  // namespace

base::Result<entities::EntityPtr> asTarvexEntity(const nlohmann::json& document) {
  const nlohmann::json* found[4] = {};
  if (const auto* members = document.get_ptr<const nlohmann::json::object_t*>()) {
    for (const auto& [key, value] : *members) {
      if (int i = TopKeyIndex(key); i >= 0) found[i] = &value;
    }
  }
  for (size_t i = 0; i < 4; ++i) {
    if (found[i] == nullptr) {
      return base::Fail(base::NewError("top level " + std::string(kTopKeys[i]) + " property not present"));
    }
  }
  const nlohmann::json& kind = *found[1];
  const auto& kinds = DocumentKinds();
  auto it = kind.is_string() ? kinds.find(kind.get_ref<const std::string&>()) : kinds.end();
  if (it == kinds.end()) return base::Fail(base::NewError("unsupported kind"));
  ASSIGN_OR_RETURN(entities::EntityPtr entity, it->second.convert(it->second.schema(), document));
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
