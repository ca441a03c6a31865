#include "internal/tarvex/crud.hpp"

#include "internal/tarvex/errors.hpp"

namespace tvx::tarvex {
namespace {

class tarvexAPI final : public CrudApi {
 public:
  explicit tarvexAPI(ResourceForKind resource_for_kind) : resourceForKind_(std::move(resource_for_kind)) {}

  base::Result<EntityPtr> CreateObject(const Entity& entity) override {
    std::unique_ptr<Resource> r = resourceForKind_(entity.GetKind());
    if (!r) return base::Fail(unsupportedCreate(entity.GetKind()));
    return r->CreateObject(entity);
  }

  base::Result<EntityPtr> UpdateObject(const Entity& entity) override {
    // One resource reads the object and writes it: they hold no state of their own.
    const std::string kind = entity.GetKind();
    std::unique_ptr<Resource> r = resourceForKind_(kind);
    base::Result<EntityPtr> existing = r ? r->GetObject(entity.GetFullID(), kind)
                                         : base::Result<EntityPtr>(base::Fail(unsupportedGet(kind)));
    if (!existing) return base::Fail(base::Errorf("failed to update an object: %w", existing.error()));
    if (base::Status st = r->ValidateUpdateForUnmodifiableFields(**existing, entity); !st) {
      return base::Fail(base::Errorf("cannot update an object: %w", st.error()));
    }
    return r->UpdateObject(entity);
  }

  base::Result<EntityPtr> CreateOrUpdateObject(const Entity& entity) override {
    if (!entity.GetID().empty()) {
      base::Result<EntityPtr> updated = UpdateObject(entity);
      if (updated || !base::Is(updated.error(), ErrObjectNotFound())) return updated;
    }
    return CreateObject(entity);
  }

  base::Status DeleteObject(std::string_view full_id, std::string_view kind, bool force) override {
    std::unique_ptr<Resource> r = resourceForKind_(kind);
    if (!r) return base::Fail(unsupportedDelete(kind));
    return r->DeleteObject(full_id, kind, force);
  }

  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view kind) override {
    std::unique_ptr<Resource> r = resourceForKind_(kind);
    if (!r) return base::Fail(unsupportedGet(kind));
    return r->GetObject(full_id, kind);
  }

  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view kind) override {
    std::unique_ptr<Resource> r = resourceForKind_(kind);
    if (!r) return base::Fail(unsupportedList(kind));
    return r->ListObjects(full_id, kind);
  }

 private:
  ResourceForKind resourceForKind_;
};

}  // namespace

std::shared_ptr<CrudApi> NewCrudApi(ResourceForKind resource_for_kind) {
  return std::make_shared<tarvexAPI>(std::move(resource_for_kind));
}

}  // namespace tvx::tarvex
