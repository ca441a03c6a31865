// Fakes of the context object's parts for the commands' tests.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/entities/entity.hpp"
#include "internal/printer/output.hpp"
#include "internal/rest/client.hpp"
#include "internal/tarvex/crud.hpp"
#include "internal/tarvex/errors.hpp"

namespace tvx::cmd::testing {

using entities::EntityPtr;

// Answers reads from tables by full ID and records them.
class FakeCrud final : public tvx::tarvex::CrudApi {
 public:
  // Keyed by full ID alone; the kind passed to a call is recorded but not compared.
  std::map<std::string, EntityPtr> objects;
  std::map<std::string, std::vector<EntityPtr>> lists;
  // One entry per call in the order made, written as verb, kind and full ID, for example "get app
  // x". Calls are recorded before their outcome is known, so refused ones appear too.
  std::vector<std::string> calls;

  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view kind) override {
    calls.push_back("get " + std::string(kind) + " " + std::string(full_id));
    auto it = objects.find(std::string(full_id));
    // The not-found error is wrapped with %w, so code that looks for it through the error chain
    // still finds it under the added text.
    if (it == objects.end()) return base::Fail(base::Errorf("missing: %w", tvx::tarvex::ErrObjectNotFound()));
    return it->second;
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view kind) override {
    calls.push_back("list " + std::string(kind) + " " + std::string(full_id));
    // An ID without a table entry gives an empty list and not an error, because [] creates the
    // entry.
    return lists[std::string(full_id)];
  }
  // Writes answer with the object stored under the entity's full ID, and fail without one.
  base::Result<EntityPtr> CreateObject(const entities::Entity& e) override { return Write("create", e); }
  // Recorded as "apply", which lets a test tell it from a plain create or update.
  base::Result<EntityPtr> CreateOrUpdateObject(const entities::Entity& e) override {
    return Write("apply", e);
  }
  base::Result<EntityPtr> UpdateObject(const entities::Entity& e) override { return Write("update", e); }
  base::Status DeleteObject(std::string_view full_id, std::string_view kind, bool force) override {
    calls.push_back("delete " + std::string(kind) + " " + std::string(full_id) + (force ? " force" : ""));
    if (!objects.contains(std::string(full_id))) return base::Fail(base::NewError("refused"));
    // The object stays in the table after a successful delete, so a later read still finds it.
    // Tests check the recorded call instead.
    return base::Ok();
  }

 private:
  // Shared by the three writing calls. The entity passed in is not stored: a test puts the
  // expected answer into objects beforehand, and leaving it out makes the write fail with
  // "refused".
  base::Result<EntityPtr> Write(const char* what, const entities::Entity& e) {
    calls.push_back(std::string(what) + " " + e.GetKind() + " " + e.GetFullID());
    auto it = objects.find(e.GetFullID());
    if (it == objects.end()) return base::Fail(base::NewError("refused"));
    return it->second;
  }
};

// Keeps what a printer writes.
class RecordingOutput final : public printer::Output {
 public:
  // Appends, so several writes add up in text, and reports the full length with no error.
  printer::WriteResult Write(std::string_view data) override {
    text += data;
    return {data.size(), std::nullopt};
  }
  std::string text;
};

// Fails each request with "unused", so a command that turns to the REST client in a test gets an
// error and does not reach a network.
class NoRestClient final : public rest::Client {
 public:
  base::Result<rest::Response> SimpleRawRequest(std::string_view, std::string_view, std::string_view,
                                                std::optional<std::string>) override {
    return base::Fail(base::NewError("unused"));
  }
  base::Result<rest::Response> SimpleRequest(std::string_view, std::string_view,
                                             const rest::Payload&) override {
    return base::Fail(base::NewError("unused"));
  }
  base::Result<rest::Response> UnauthenticatedSimpleRequest(std::string_view, std::string_view,
                                                            const rest::Payload&) override {
    return base::Fail(base::NewError("unused"));
  }
};

}  // namespace tvx::cmd::testing
