/*
 * Checks the dispatch and the update sequence of the CrudApi against a fake adapter. The fixture's
 * factory hands out a new fake for "Application" and null for other kinds. The fakes write into
 * one Script owned by the fixture, which also holds their scripted answers, so a test sets the
 * answers, makes a call and then compares the recorded order.
 */
#include "internal/tarvex/crud.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "internal/entities/entities.hpp"
#include "internal/tarvex/errors.hpp"

namespace tvx::tarvex {
namespace {

// An adapter that records the calls it gets and answers from its fields.
struct Script {
  std::vector<std::string> calls;
  // A test that reaches a read without scripting it gets a failure. As this is not the not-found
  // error, it cannot turn into a create by accident.
  base::Result<EntityPtr> get = base::Fail(base::NewError("unset"));
  base::Status validate = base::Ok();
};

class FakeResource final : public Resource {
 public:
  // Keeps a reference, because the adapter dies at the end of each API call while the recorded
  // calls must outlive it.
  explicit FakeResource(Script& s) : s_(s) {}
  base::Result<EntityPtr> CreateObject(const Entity& e) override {
    s_.calls.push_back("create " + e.GetFullID());
    return std::make_shared<entities::Application>();
  }
  base::Status DeleteObject(std::string_view full_id, std::string_view, bool force) override {
    s_.calls.push_back("delete " + std::string(full_id) + (force ? " force" : ""));
    return base::Ok();
  }
  base::Result<EntityPtr> GetObject(std::string_view full_id, std::string_view) override {
    s_.calls.push_back("get " + std::string(full_id));
    return s_.get;
  }
  base::Result<std::vector<EntityPtr>> ListObjects(std::string_view full_id, std::string_view) override {
    s_.calls.push_back("list " + std::string(full_id));
    return std::vector<EntityPtr>{};
  }
  base::Result<EntityPtr> UpdateObject(const Entity& e) override {
    s_.calls.push_back("update " + e.GetFullID());
    return std::make_shared<entities::Application>();
  }
  base::Status ValidateUpdateForUnmodifiableFields(const Entity&, const Entity&) override {
    s_.calls.push_back("validate");
    return s_.validate;
  }

 private:
  Script& s_;
};

class CrudApiTest : public ::testing::Test {
 protected:
  CrudApiTest() {
    // The lambda uses script_ through `this`; script_ is declared before api_ and so is destroyed
    // after it.
    api_ = NewCrudApi([this](std::string_view kind) -> std::unique_ptr<Resource> {
      if (kind != "Application") return nullptr;
      return std::make_unique<FakeResource>(script_);
    });
    app_.Kind = "Application";
    app_.Metadata.Id = "shop";
    app_.Metadata.OrgId = "acme";
  }

  Script script_;
  std::shared_ptr<CrudApi> api_;
  entities::Application app_;
};

using Calls = std::vector<std::string>;

TEST_F(CrudApiTest, CreateOrUpdateWithoutIdCreatesAtOnce) {
  // The empty ID leaves the path ending in "/apps/", and the single recorded call shows that no
  // read came first.
  app_.Metadata.Id = "";
  ASSERT_TRUE(api_->CreateOrUpdateObject(app_));
  EXPECT_EQ(script_.calls, Calls{"create /orgs/acme/apps/"});
}

TEST_F(CrudApiTest, CreateOrUpdateOfExistingObjectUpdates) {
  script_.get = std::make_shared<entities::Application>();
  ASSERT_TRUE(api_->CreateOrUpdateObject(app_));
  EXPECT_EQ(script_.calls, (Calls{"get /orgs/acme/apps/shop", "validate", "update /orgs/acme/apps/shop"}));
}

TEST_F(CrudApiTest, CreateOrUpdateOfMissingObjectCreates) {
  // The not-found error is wrapped here, so the test also proves that the check looks through the
  // chain and not just at the outermost error.
  script_.get = base::Fail(base::Errorf("application '%s' doesn't exists: %w", "x", ErrObjectNotFound()));
  ASSERT_TRUE(api_->CreateOrUpdateObject(app_));
  EXPECT_EQ(script_.calls, (Calls{"get /orgs/acme/apps/shop", "create /orgs/acme/apps/shop"}));
}

TEST_F(CrudApiTest, CreateOrUpdateStopsOnOtherFailures) {
  // A 403 is a failure but not a missing object, so create-or-update must report it and not
  // create.
  script_.get = base::Fail(NewAPIError("get application request returned unexpected status code", 403, ""));
  base::Result<EntityPtr> got = api_->CreateOrUpdateObject(app_);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(),
            "failed to update an object: get application request returned unexpected status code\n"
            "response status code: 403 Forbidden");
  // The API error stays reachable behind the added prefix, so callers can still inspect its
  // status.
  EXPECT_NE(base::As<ApiError>(got.error()), nullptr);
  EXPECT_EQ(script_.calls, Calls{"get /orgs/acme/apps/shop"});

  // The log grows across calls, so it is emptied before the second scenario.
  script_.calls.clear();
  script_.get = std::make_shared<entities::Application>();
  // The read now succeeds and the validation fails, so the expected calls end at "validate" with
  // no update or create.
  script_.validate = base::Fail(base::NewError("cannot modify entity type"));
  got = api_->CreateOrUpdateObject(app_);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "cannot update an object: cannot modify entity type");
  EXPECT_EQ(script_.calls, (Calls{"get /orgs/acme/apps/shop", "validate"}));
}

TEST_F(CrudApiTest, KindsWithoutAdapter) {
  entities::Organization org;
  org.Kind = "Organization";
  EXPECT_EQ(api_->CreateObject(org).error().Message(), "kind 'Organization' doesn't support create");
  // An update starts with a read, so a missing adapter is reported as an unsupported get behind
  // the update prefix.
  EXPECT_EQ(api_->UpdateObject(org).error().Message(),
            "failed to update an object: kind 'Organization' doesn't support get");
  EXPECT_EQ(api_->GetObject("/x", "Foo").error().Message(), "kind 'Foo' doesn't support get");
  EXPECT_EQ(api_->ListObjects("/x", "Foo").error().Message(), "kind 'Foo' doesn't support list");
  EXPECT_EQ(api_->DeleteObject("/x", "Foo", false).error().Message(), "kind 'Foo' cdoesn't support delete");
  // None of these kinds has an adapter, so no fake was called.
  EXPECT_TRUE(script_.calls.empty());
}

TEST_F(CrudApiTest, PassesCallsThrough) {
  ASSERT_TRUE(api_->DeleteObject("/orgs/a/apps/b", "Application", true));
  ASSERT_TRUE(api_->ListObjects("/orgs/a/apps", "Application"));
  // The " force" suffix shows that the flag reached the adapter.
  EXPECT_EQ(script_.calls, (Calls{"delete /orgs/a/apps/b force", "list /orgs/a/apps"}));
}

}  // namespace
}  // namespace tvx::tarvex
