/*
 * Runs the active-resource-usage subcommand against an in-memory CrudApi and compares the printed
 * text, the API calls and the errors with literals. A test puts its entities in place with List,
 * then Run builds the command, whose listings ByKind answers from the fixture and whose output
 * lands in out_. The clock stands still at kNow, so the ages in the expected tables are exact.
 * Tests switch the output format or drop the environment by writing to cfg_ between runs, which
 * works because tvx_ sees those changes.
 */
#include "internal/cmd/resources/resources.hpp"

#include <gtest/gtest.h>

#include "internal/clierr/clierr.hpp"
#include "internal/cmd/test_fakes.hpp"
#include "internal/entities/resources.hpp"

namespace tvx::cmd::resources {
namespace {

// 2024-05-17T12:00:00Z
const base::timefmt::Time kNow = base::timefmt::Time::FromUnix(1715947200);

// The deploy id is stored as plain text, so a test can name a deployment that its list lacks, as
// "gone" does.
entities::EntityPtr Resource(std::string type, std::string id, std::string deploy) {
  auto r = std::make_shared<entities::ActiveResource>();
  r->Kind = "ActiveResource";
  r->Metadata.Type = std::move(type);
  r->Metadata.ResId = std::move(id);
  r->Status.emplace();
  r->Status->Class = "default";
  r->Status->DeployId = std::move(deploy);
  return r;
}

// The creation time counts back from the same second as kNow; the two literals must stay equal, or
// the expected ages shift. With 65 the deployment is 65 seconds old, which prints as 1m5s.
entities::EntityPtr Deploy(std::string id, int64_t seconds_before_now) {
  auto d = std::make_shared<entities::Deployment>();
  d->Kind = "Deployment";
  d->Metadata.Id = std::move(id);
  d->Status.emplace();
  d->Status->CreatedAt = base::timefmt::Time::FromUnix(1715947200 - seconds_before_now);
  return d;
}

class ActiveResourceUsage : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg_.Org = "acme";
    cfg_.App = "shop";
    cfg_.Env = "dev";
    cfg_.Context = "/orgs/acme/apps/shop/envs/dev";
    cfg_.Output = "table";
  }

  // A new group is built for each call, so a --deploy given to one run cannot linger into the
  // next. The subcommand's name goes in front because the arguments are handed to the parent
  // group.
  base::Status Run(std::vector<std::string> args) {
    auto group = NewResourcesCmd(tvx_, clock_);
    args.insert(args.begin(), "active-resource-usage");
    group->SetArgs(args);
    return group->Execute();
  }

  void List(std::vector<entities::EntityPtr> resources, std::vector<entities::EntityPtr> deploys) {
    resources_ = std::move(resources);
    deploys_ = std::move(deploys);
  }

  // Listings are noted as kind and id before they are answered, which lets a test check the order
  // of the calls. The other methods return an error, so a command that came to need one of them
  // would not pass unnoticed.
  class ByKind final : public tarvex::CrudApi {
   public:
    explicit ByKind(ActiveResourceUsage& t) : t_(t) {}
    base::Result<std::vector<entities::EntityPtr>> ListObjects(std::string_view full_id,
                                                               std::string_view kind) override {
      t_.calls_.push_back(std::string(kind) + " " + std::string(full_id));
      if (kind == "ActiveResource") return t_.resources_;
      // Any other kind gets the deployments; a wrong kind would show in calls_, not here.
      return t_.deploys_;
    }
    base::Result<entities::EntityPtr> GetObject(std::string_view, std::string_view) override {
      return Unused();
    }
    base::Result<entities::EntityPtr> CreateObject(const entities::Entity&) override { return Unused(); }
    base::Result<entities::EntityPtr> CreateOrUpdateObject(const entities::Entity&) override {
      return Unused();
    }
    base::Result<entities::EntityPtr> UpdateObject(const entities::Entity&) override { return Unused(); }
    base::Status DeleteObject(std::string_view, std::string_view, bool) override {
      return base::Fail(base::NewError("unused"));
    }

   private:
    static base::Result<entities::EntityPtr> Unused() { return base::Fail(base::NewError("unused")); }
    ActiveResourceUsage& t_;
  };

  std::vector<entities::EntityPtr> resources_;
  std::vector<entities::EntityPtr> deploys_;
  std::vector<std::string> calls_;
  config::Config cfg_;
  testing::NoRestClient rest_;
  testing::RecordingOutput out_;
  base::timefmt::FakeClock clock_{kNow};
  // Stays last because its initialiser uses the members above, and members are initialised in the
  // order of their declaration.
  Tvxctl tvx_{.Config = cfg_,
              .RestClient = rest_,
              .TvxCrudApi = std::make_shared<ByKind>(*this),
              .TvxClient = nullptr,
              .FileReader = nullptr,
              .Printer = printer::CreatePrinterFactory(out_)};
};

// Usage is the deployment's place in the list: d1 has index 1, so 1 deploy ago, and d5 has index
// 5. d2 to d4 are a second old, younger than d0, yet d0 is the current deploy, so the order of the
// list counts and not the creation times. Hours do not roll over into days: 26 of them print as
// 26h4m5s.
TEST_F(ActiveResourceUsage, CountsDeploysBackFromTheNewest) {
  List({Resource("postgres", "db", "d1"), Resource("dns", "dns", "d0"), Resource("s3", "bucket", "d5"),
        Resource("redis", "cache", "gone")},
       {Deploy("d0", 65), Deploy("d1", 3600 + 5), Deploy("d2", 1), Deploy("d3", 1), Deploy("d4", 1),
        Deploy("d5", 26 * 3600 + 4 * 60 + 5)});
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(out_.text,
            "ResType \tClass  \tResID \tUsage         \tLast referencing deployment\tLast referencing "
            "deployment created ago\n"
            "postgres\tdefault\tdb    \t1 deploy ago  \td1                         \t1h0m5s                  "
            "               \n"
            "dns     \tdefault\tdns   \tcurrent deploy\td0                         \t1m5s                    "
            "               \n"
            "s3      \tdefault\tbucket\t5 deploys ago \td5                         \t26h4m5s                 "
            "               \n"
            "redis   \tdefault\tcache \tnever used    \t-                          \t-                       "
            "               \n");
  // One listing of each kind serves all four resources, with the resources fetched first.
  EXPECT_EQ(calls_, (std::vector<std::string>{"ActiveResource /orgs/acme/apps/shop/envs/dev",
                                              "Deployment /orgs/acme/apps/shop/envs/dev"}));
}

TEST_F(ActiveResourceUsage, FiltersByDeployment) {
  List({Resource("postgres", "db", "d1"), Resource("dns", "dns", "d0"), Resource("dns", "dns2", "d0")},
       {Deploy("d0", 2), Deploy("d1", 3)});
  // A dot stands for the deployment at the head of the list, here d0, so the row for d1 drops out.
  ASSERT_TRUE(Run({"--deploy", "."}));
  EXPECT_EQ(out_.text,
            "ResType\tClass  \tResID\tUsage         \tLast referencing deployment\tLast referencing "
            "deployment created ago\n"
            "dns    \tdefault\tdns  \tcurrent deploy\td0                         \t2s                        "
            "             \n"
            "dns    \tdefault\tdns2 \tcurrent deploy\td0                         \t2s                        "
            "             \n");

  out_.text.clear();
  // Ids are matched by exact case, and a table without rows prints nothing, not even its header.
  ASSERT_TRUE(Run({"--deploy", "D0"}));
  EXPECT_EQ(out_.text, "");

  cfg_.Output = "json";
  ASSERT_TRUE(Run({"--deploy", "nope"}));
  EXPECT_EQ(out_.text, "[]\n");

  out_.text.clear();
  // An id that matches no deployment becomes null in JSON, where the table shows a dash.
  List({Resource("redis", "cache", "gone")}, {Deploy("d0", 2)});
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(out_.text,
            "[\n  {\n    \"ResType\": \"redis\",\n    \"Class\": \"default\",\n    \"ResID\": \"cache\",\n"
            "    \"Usage\": \"never used\",\n    \"LastReferencingDeployment\": null\n  }\n]\n");
}

TEST_F(ActiveResourceUsage, Failures) {
  // The filter needs at least one deployment to look in, so an empty list fails even though a
  // resource still names d0.
  List({Resource("dns", "dns", "d0")}, {});
  base::Status st = Run({"--deploy", "d0"});
  ASSERT_FALSE(st);
  const auto* cli = base::As<clierr::CliError>(st.error());
  ASSERT_NE(cli, nullptr);
  EXPECT_EQ(cli->ExitCode, 22);
  EXPECT_EQ(st.error().Message(), "no deployments found");

  // A missing environment is reported as a validation error, told apart from the failure above by
  // its exit code.
  cfg_.Env.clear();
  st = Run({});
  ASSERT_FALSE(st);
  cli = base::As<clierr::CliError>(st.error());
  ASSERT_NE(cli, nullptr);
  EXPECT_EQ(cli->ExitCode, 20);
  EXPECT_EQ(cli->DisplayMessage, "Validation error: environment is required");
}

}  // namespace
}  // namespace tvx::cmd::resources
