/*
 * Checks type word lookup, expansion of IDs against a context, and the resolving of offsets and
 * placeholders. A fake service supplies objects and lists and records each request, so tests can
 * check not only the resolved path but also which requests were spent on it, and in what order.
 * Failures are compared by their display text and exit code.
 */
#include "internal/cmd/kinds.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "internal/clierr/clierr.hpp"
#include "internal/cmd/test_fakes.hpp"
#include "internal/entities/entities.hpp"
#include "internal/tarvex/errors.hpp"

namespace tvx::cmd {
namespace {

using entities::EntityPtr;
using Strings = std::vector<std::string>;
using testing::FakeCrud;
using testing::NoRestClient;

// An empty set leaves the set ID unset rather than storing an empty string.
std::shared_ptr<entities::Deployment> Deploy(std::string env_path, std::string id, std::string set = "") {
  auto d = std::make_shared<entities::Deployment>();
  d->Kind = "Deployment";
  d->SetFullID(env_path + "/deploys/" + id);
  if (!set.empty()) d->Entity.SetId = set;
  return d;
}

// Without a last deployment the status still exists but its deployment is absent, which is how
// these tests model an environment nobody has deployed to.
std::shared_ptr<entities::Environment> Env(std::string path,
                                           std::shared_ptr<entities::Deployment> last = nullptr) {
  auto e = std::make_shared<entities::Environment>();
  e->Kind = "Environment";
  e->SetFullID(path);
  e->Status.emplace();
  if (last) e->Status->LastDeploy = *last;
  return e;
}

// The error's display line for a CliError, else its text.
std::string Shown(const base::Error& err) {
  const clierr::CliError* c = base::As<clierr::CliError>(err);
  return c ? c->DisplayMessage : err.Message();
}

// An error that is not a CliError counts as 1, so the codes 20, 21 and 23 expected below show that
// a specific CliError was returned.
int ExitOf(const base::Error& err) {
  const clierr::CliError* c = base::As<clierr::CliError>(err);
  return c ? static_cast<int>(c->ExitCode) : 1;
}

class KindsTest : public ::testing::Test {
 protected:
  // The context reaches down to an environment, so every level from organization to environment
  // can be cut from it. Tests change cfg_ afterwards, and tvx_ sees those changes.
  KindsTest() { cfg_.Context = kEnv; }

  static constexpr const char* kEnv = "/orgs/o1/apps/a1/envs/e1";
  config::Config cfg_;
  NoRestClient rest_;
  std::shared_ptr<FakeCrud> crud_ = std::make_shared<FakeCrud>();
  Tvxctl tvx_{.Config = cfg_,
              .RestClient = rest_,
              .TvxCrudApi = crud_,
              .TvxClient = nullptr,
              .FileReader = nullptr,
              .Printer = nullptr};
};

TEST(NormalizeKind, AliasesInAnyCase) {
  for (const char* alias : {"Env", "envs", "Environment", "ENVIRONMENTS"}) {
    EXPECT_EQ(NormalizeKind(alias).value(), "Environment") << alias;
  }
  EXPECT_EQ(NormalizeKind("av").value(), "ArtefactVersion");
  EXPECT_EQ(NormalizeKind("dep-errs").value(), "DeploymentError");
  // Two of these are kind names whose lower case, such as "deploymenterror", is no alias; a kind
  // name is not accepted for its own sake.
  for (const char* refused : {"DeploymentError", "ResourceDriver", "foo"}) {
    base::Result<std::string> k = NormalizeKind(refused);
    ASSERT_FALSE(k) << refused;
    EXPECT_EQ(k.error().Message(), base::Sprintf("\"%s\": unknown object type", refused));
    EXPECT_TRUE(base::Is(k.error(), ErrUnknownObjectType()));
  }
  // The words are sorted, so the front one is first by alphabet, not by position in the table.
  EXPECT_EQ(KindCommandWords().front(), "active-resource");
  EXPECT_EQ(KindCommandWords().size(), 15u);
}

TEST_F(KindsTest, GetCurrent) {
  struct Case {
    std::string kind, delta, want;
    // Zero marks a case that must succeed; otherwise want holds the display text of the error.
    int exit = 0;
  };
  const std::vector<Case> cases = {
      {"Deployment", "", "/orgs/o1/apps/a1/envs/e1/deploys/+0"},
      {"DeploymentError", "", "/orgs/o1/apps/a1/envs/e1/deploys/+0/errors/:list"},
      {"Set", "", "/orgs/o1/apps/a1/sets/:unknown"},
      {"Application", "", "/orgs/o1/apps/a1"},
      {"Organization", "", "/orgs/o1"},
      {"Delta", "", "Validation error: Cannot resolve: No current delta.", 20},
      {"Delta", "ab", "Validation error: Cannot resolve: Current Delta ID \"ab\"  is invalid.", 20},
      {"Delta", "d-1", "/orgs/o1/apps/a1/deltas/d-1"},
      {"Value", "", "Validation error: Cannot determine current Value from context.", 20},
  };
  for (const Case& c : cases) {
    // Set for every case, so a delta from an earlier case does not leak into the next.
    cfg_.CurrentDelta = c.delta;
    base::Result<std::string> got = GetCurrent(tvx_, c.kind);
    EXPECT_EQ(got ? *got : Shown(got.error()), c.want) << c.kind;
    if (c.exit) {
      EXPECT_EQ(got ? 0 : ExitOf(got.error()), c.exit) << c.kind;
    }
  }
  // With the environment gone from the context, the current environment can no longer be named,
  // yet its collection still can, since that needs only the application.
  cfg_.Context = "/orgs/o1/apps/a1";
  EXPECT_EQ(GetCurrent(tvx_, "Environment").error().Message(),
            "context \"/orgs/o1/apps/a1\" is not specific enough when trying to resolve Environment");
  EXPECT_EQ(ExpandToCategory(tvx_, "", "Environment").value(), "/orgs/o1/apps/a1/envs");
  EXPECT_EQ(ExpandToCategory(tvx_, "shop/envs", "Environment").value(), "/orgs/o1/apps/shop/envs");
  EXPECT_EQ(ExpandToFullID(tvx_, ".", "Application").value(), "/orgs/o1/apps/a1");
  EXPECT_EQ(ExpandToFullID(tvx_, "other", "Environment").value(), "/orgs/o1/apps/a1/envs/other");
}

TEST(LastSegmentOfID, Cases) {
  EXPECT_EQ(LastSegmentOfID("/orgs/o/apps/a/envs/e/"), "e");
  EXPECT_EQ(LastSegmentOfID("abc"), "abc");
  EXPECT_EQ(LastSegmentOfID("abc/"), "abc");
  EXPECT_EQ(LastSegmentOfID("/orgs/o/deploys/+2"), "+2");
}

// The list has three items, so "+3" is the first offset past its end, while twenty nines overflow
// 64 bits and test the separate message for unreadable numbers.
TEST(SelectFromList, OffsetsAndFullIds) {
  const std::string env = "/orgs/o/apps/a/envs/e";
  std::vector<EntityPtr> list = {Deploy(env, "d0"), Deploy(env, "d1"), Deploy(env, "d2")};
  EXPECT_EQ(selectFromList(list, env + "/deploys/+1").value()->GetID(), "d1");
  EXPECT_EQ(selectFromList(list, env + "/deploys/d2").value()->GetID(), "d2");
  struct Case {
    std::string id, shown;
  };
  const std::vector<Case> failures = {
      {env + "/deploys/+3", "Validation error: Offset of +3 is greater than the number of items (3)"},
      {env + "/deploys/+a",
       "Validation error: Expected offset in the from of \"+n\" where n is an integer. Got \"+a\"."},
      {env + "/deploys/+99999999999999999999",
       "Validation error: Unable to determine offset from \"+99999999999999999999\". Expect \"+\" followed "
       "by a "
       "positive decimal integer."},
      {env + "/deploys/d9", "Validation error: Unable to find object with full ID: " + env + "/deploys/d9"},
  };
  for (const Case& c : failures) {
    base::Result<EntityPtr> got = selectFromList(list, c.id);
    ASSERT_FALSE(got) << c.id;
    EXPECT_EQ(Shown(got.error()), c.shown);
    EXPECT_EQ(ExitOf(got.error()), 20);
  }
}

// Two references to one environment share a single list request, and the plain ID d0 is found in
// that list without a get of its own.
TEST_F(KindsTest, DeploysByOffsetsListOncePerEnvironment) {
  crud_->lists[std::string(kEnv) + "/deploys"] = {Deploy(kEnv, "d0"), Deploy(kEnv, "d1")};
  auto got =
      getDeploysByOffsets(tvx_, {std::string(kEnv) + "/deploys/d0", std::string(kEnv) + "/deploys/+1"});
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ((*got)[0]->GetID(), "d0");
  EXPECT_EQ((*got)[1]->GetID(), "d1");
  EXPECT_EQ(crud_->calls, Strings{"list Deployment /orgs/o1/apps/a1/envs/e1/deploys"});

  EXPECT_EQ(Shown(getDeploysByOffsets(tvx_, {"/orgs/o1/apps/a1"}).error()),
            "Validation error: Provided ID is not a valid deployment ID: /orgs/o1/apps/a1");
}

// A lone "." or "+0" goes through the environment's last deployment instead of a list.
TEST_F(KindsTest, CurrentDeploymentComesFromTheEnvironment) {
  crud_->objects[kEnv] = Env(kEnv);
  auto none = getDeploysByOffsets(tvx_, {std::string(kEnv) + "/deploys/."});
  ASSERT_FALSE(none);
  EXPECT_EQ(Shown(none.error()), "There are no deployments in environment /orgs/o1/apps/a1/envs/e1");
  EXPECT_EQ(ExitOf(none.error()), 23);

  crud_->objects[kEnv] = Env(kEnv, Deploy(kEnv, "d7"));
  crud_->objects[std::string(kEnv) + "/deploys/d7"] = Deploy(kEnv, "d7");
  // Drops the request made by the failing lookup above, so the comparison below covers only this
  // resolution.
  crud_->calls.clear();
  EXPECT_EQ(resolveFullIDs(tvx_, std::string(kEnv) + "/deploys/+0").value(),
            std::string(kEnv) + "/deploys/d7");
  // The environment is read first because only it tells which deployment, d7, to fetch next.
  EXPECT_EQ(crud_->calls, (Strings{"get Environment /orgs/o1/apps/a1/envs/e1",
                                   "get Deployment /orgs/o1/apps/a1/envs/e1/deploys/d7"}));
}

// The set in ":unknown" comes from the last deployment of the context's environment: none gives
// exit code 23, and one with set s9 gives a path ending in "sets/s9".
TEST_F(KindsTest, ResolveSets) {
  crud_->objects[kEnv] = Env(kEnv);
  auto none = resolveFullIDs(tvx_, "/orgs/o1/apps/a1/sets/:unknown");
  ASSERT_FALSE(none);
  EXPECT_EQ(Shown(none.error()), "There are no deployments in environment e1");
  EXPECT_EQ(ExitOf(none.error()), 23);

  crud_->objects[kEnv] = Env(kEnv, Deploy(kEnv, "d7", "s9"));
  // The trailing "/x" is dropped, since the result is rebuilt from the application path and the
  // set ID.
  EXPECT_EQ(resolveFullIDs(tvx_, "/orgs/o1/apps/a1/sets/:unknown/x").value(), "/orgs/o1/apps/a1/sets/s9");
  EXPECT_EQ(Shown(resolveFullIDs(tvx_, "/orgs/o1/apps/a1/sets/:list").error()),
            "Validation error: Cannot retrieve all deployment sets. Did you mean to use \".\"?");

  // With the environment unknown to the service the request itself fails, which is an API error
  // with code 21, unlike the 23 for an environment without deployments.
  crud_->objects.erase(kEnv);
  auto missing = resolveFullIDs(tvx_, "/orgs/o1/apps/a1/sets/:unknown");
  ASSERT_FALSE(missing);
  EXPECT_EQ(ExitOf(missing.error()), 21);
}

// The upper case letter makes "Acme" invalid. The offset in the path would need a request, so the
// empty call list proves that the check comes before it.
TEST_F(KindsTest, ResolveChecksTheOrganizationFirst) {
  auto got = resolveFullIDs(tvx_, "/orgs/Acme/apps/a1/envs/e1/deploys/+0");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(),
            "invalid organization ID: 'Acme'. Please verify the organization ID using the command 'tvxctl "
            "get orgs'");
  EXPECT_TRUE(crud_->calls.empty());
  // A valid path with nothing to replace is returned unchanged.
  EXPECT_EQ(resolveFullIDs(tvx_, "/orgs/o1/apps/a1/envs/e1").value(), "/orgs/o1/apps/a1/envs/e1");
}

}  // namespace
}  // namespace tvx::cmd
