// CrudApi: create, read, update, delete and list of any kind, through one
// adapter per kind.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "internal/entities/entity.hpp"

namespace tvx::tarvex {

using entities::Entity;
using entities::EntityPtr;

class CrudApi {
 public:
  virtual ~CrudApi() = default;
  // The created object as the service returns it.
  virtual base::Result<EntityPtr> CreateObject(const Entity& entity) = 0;
  // Updates the object when it exists, else creates it; an entity without ID is created at once.
  virtual base::Result<EntityPtr> CreateOrUpdateObject(const Entity& entity) = 0;
  virtual base::Status DeleteObject(std::string_view full_id, std::string_view kind, bool force) = 0;
  virtual base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view kind) = 0;
  // `full_id` is the collection's path, or any path that names its parent.
  virtual base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id,
                                                           std::string_view kind) = 0;
  // Reads the stored object, checks the fields that may not change, then updates.
  virtual base::Result<EntityPtr> UpdateObject(const Entity& entity) = 0;
};

// The adapter of one kind.
class Resource {
 public:
  virtual ~Resource() = default;
  virtual base::Result<EntityPtr> CreateObject(const Entity& entity) = 0;
  virtual base::Status DeleteObject(std::string_view full_id, std::string_view kind, bool force) = 0;
  virtual base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view kind) = 0;
  virtual base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id,
                                                           std::string_view kind) = 0;
  virtual base::Result<EntityPtr> UpdateObject(const Entity& entity) = 0;
  // An error naming the field that may not change, or none.
  virtual base::Status ValidateUpdateForUnmodifiableFields(const Entity& existing, const Entity& updated) = 0;
};

// A fresh adapter for a kind string (compared exactly), or null when the kind has none.
using ResourceForKind = std::function<std::unique_ptr<Resource>(std::string_view kind)>;

// The CrudApi over the adapters that `resource_for_kind` gives.
std::shared_ptr<CrudApi> NewCrudApi(ResourceForKind resource_for_kind);

}  // namespace tvx::tarvex
