/*
 * Routes each operation to the adapter that the stored factory gives for the entity's kind, and
 * holds that adapter for the one call. Create, delete, get and list pass straight through, while
 * both update calls share one private path that reads, validates and then writes. A null adapter
 * becomes an error naming the kind and the operation.
 */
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

  base::Result<EntityPtr> UpdateObject(const Entity& entity) override { return Update(entity, false); }

  base::Result<EntityPtr> CreateOrUpdateObject(const Entity& entity) override {
    // Without an ID there is nothing to look up, so the read and the validation are skipped.
    if (entity.GetID().empty()) return CreateObject(entity);
    return Update(entity, true);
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
  // Reads the object and writes it through one resource: resources hold no
  // state of their own. With `or_create`, a failure that means the object is
  // not there creates it instead; that failure is then never shown, so it is
  // not wrapped first.
  base::Result<EntityPtr> Update(const Entity& entity, bool or_create) {
    const std::string kind = entity.GetKind();
    std::unique_ptr<Resource> r = resourceForKind_(kind);
    auto missing = [or_create](const base::Error& e) {
      return or_create && base::Is(e, ErrObjectNotFound());
    };
    // A null adapter is folded into the failed read, so both cases leave through the same branch
    // below and `r` is non-null after it.
    base::Result<EntityPtr> existing = r ? r->GetObject(entity.GetFullID(), kind)
                                         : base::Result<EntityPtr>(base::Fail(unsupportedGet(kind)));
    if (!existing) {
      // `r` is tested first because a kind without an adapter also lands here and must not be
      // dereferenced.
      if (r && missing(existing.error())) return r->CreateObject(entity);
      // Wrapping with %w keeps the cause reachable for base::Is and base::As.
      return base::Fail(base::Errorf("failed to update an object: %w", existing.error()));
    }
    // Runs before the write, so a change to a fixed field never reaches UpdateObject.
    if (base::Status st = r->ValidateUpdateForUnmodifiableFields(**existing, entity); !st) {
      if (missing(st.error())) return r->CreateObject(entity);
      return base::Fail(base::Errorf("cannot update an object: %w", st.error()));
    }
    base::Result<EntityPtr> updated = r->UpdateObject(entity);
    // The object can vanish between the read and the write, so a not-found answer here also falls
    // back to create.
    if (!updated && missing(updated.error())) return r->CreateObject(entity);
    return updated;
  }

  ResourceForKind resourceForKind_;
};

}  // namespace

std::shared_ptr<CrudApi> NewCrudApi(ResourceForKind resource_for_kind) {
  return std::make_shared<tarvexAPI>(std::move(resource_for_kind));
}

}  // namespace tvx::tarvex
