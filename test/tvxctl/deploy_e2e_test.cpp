// deploy, with its changes shown or its pipeline run followed, and diff sets.
#include "test/tvxctl/entity_e2e.hpp"

namespace tvxctl_e2e {
namespace {

// Runs the built tvxctl against a fake HTTP service and checks exit code, output and the exact
// requests behind deploy, diff sets and calls made without a token. A test first registers the
// service's answers, then runs the command, then compares. DeployAnswer and EnvAnswer build the
// JSON bodies, and TearDown turns each registered answer that was not used into a failure, so a
// case that stops early must not register later requests. The request log grows over a whole test,
// so lists and counts taken from it cover the earlier runs too.
const std::map<std::string, std::string> kInEnvironment = {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}};
// Has to agree with kInEnvironment and with the organization "acme" that Run adds, since "." as a
// target resolves to this path.
const std::string kDeploys = "/orgs/acme/apps/shop/envs/dev/deploys";

// `more` is pasted in raw before the closing brace, so it has to begin with a comma, as in
// `,"pipeline":{...}`.
std::string DeployAnswer(const std::string& id, const std::string& set, const std::string& more = "",
                         const std::string& env = "dev") {
  return R"({"id":")" + id + R"(","env_id":")" + env + R"(","set_id":")" + set +
         R"(","comment":"","created_at":"2024-05-17T09:30:00Z","created_by":"ann","status":"pending",)"
         R"("status_changed_at":"2024-05-17T09:30:00Z","export_file":"","export_status":"","from_id":"")" +
         more + "}";
}

// Without `last_set` the last_deploy key is left out, which is how an environment that was never
// deployed looks. With "s2" the deployment inside gets the ID "d-s2", so tests that follow it
// register a read of deploys/d-s2.
std::string EnvAnswer(const std::string& id, const std::string& last_set = "") {
  std::string out = R"({"id":")" + id + R"(","name":")" + id + R"(","type":"development")";
  if (!last_set.empty()) out += R"(,"last_deploy":)" + DeployAnswer("d-" + last_set, last_set);
  return out + "}";
}

// Cells are padded to the widest entry of their column and joined by tabs: created_by has 10
// characters, so "ann" is followed by 7 spaces. The values come from DeployAnswer("d5", "s5").
const char* const kCreatedTable =
    "id\tcreated_at                   \tcreated_by\tset_id\tcomment\n"
    "d5\t2024-05-17 09:30:00 +0000 UTC\tann       \ts5    \t       \n";

class DeployTest : public EntityTest {
 protected:
  // Runs deploy in the current environment dev, answering the creation.
  harness::RunResult Deploy(Strings args, const std::string& deploys = kDeploys) {
    // The creation always answers d5 with s5, whatever was asked for, so the output does not show
    // which source was picked; only the request body does. A run that is refused before the POST
    // would leave this answer unmet, so refusals call Run directly.
    service_.Expect("POST", deploys, Reply::Json(201, DeployAnswer("d5", "s5")));
    args.insert(args.begin(), "deploy");
    return Run(args, "", kInEnvironment);
  }
  // Calling back() on an empty list is undefined, hence the check. In a plain deploy the creation
  // is the last request, after the reads that resolve the source, so this is the body of the POST.
  std::string LastBody() const { return service_.Requests().empty() ? "" : service_.Requests().back().body; }
};

TEST_F(DeployTest, SourcesOfTheDeployment) {
  harness::RunResult r = Deploy({"delta", "d1", "."});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kCreatedTable);
  // Without -m the comment key is missing altogether, while the values version is sent as an
  // explicit null.
  EXPECT_EQ(LastBody(), R"({"delta_id":"d1","value_set_version_id":null})");

  // The current delta is read from .tvxctl in the home directory, so the first "." below becomes
  // delta-2 while the second one is the target environment dev.
  home_.Write(".tvxctl", "currentDelta: delta-2\n");
  r = Deploy({"delta", ".", ".", "-m", "Roll out"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(LastBody(), R"({"comment":"Roll out","delta_id":"delta-2","value_set_version_id":null})");

  // The previous deployment's set; "." and "+0" are the active one's.
  service_.Expect("GET", kDeploys,
                  Reply::Json(200, "[" + DeployAnswer("d2", "s2") + "," + DeployAnswer("d1", "s1") + "]"));
  // The offset counts from the front of the list: +0 would be d2 and +1 is d1, so the set sent is
  // s1.
  r = Deploy({"deploy", "+1", "."});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(LastBody(), R"({"set_id":"s1","value_set_version_id":null})");
  // Neither form lists the deployments. The environment is read for its last_deploy, and that
  // deployment, d-s2, is then read by its ID.
  for (const char* ref : {".", "+0"}) {
    service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, EnvAnswer("dev", "s2")));
    service_.Expect("GET", kDeploys + "/d-s2", Reply::Json(200, DeployAnswer("d-s2", "s2")));
    r = Deploy({"deployment", ref, "."});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(LastBody(), R"({"set_id":"s2","value_set_version_id":null})") << ref;
  }

  // The current environment's set, named as a set or as an environment, to prod.
  for (const char* type : {"set", "env"}) {
    // One read is enough here, because the last_deploy inside the environment already carries the
    // set ID s2.
    service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, EnvAnswer("dev", "s2")));
    // Source and target are resolved apart: "." still means dev from TARVEX_ENV, while the
    // creation goes to the deploys of prod.
    r = Deploy({type, ".", "prod"}, "/orgs/acme/apps/shop/envs/prod/deploys");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(LastBody(), R"({"set_id":"s2","value_set_version_id":null})") << type;
  }
  r = Deploy({"set", "s7", "dev"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(LastBody(), R"({"set_id":"s7","value_set_version_id":null})");
}

TEST_F(DeployTest, ValuesVersion) {
  // Leaving the flag out and passing "." must give the same body, with a null version.
  for (Strings flag : {Strings{}, Strings{"--values-version", "."}}) {
    Strings args = {"set", "s7", "."};
    args.insert(args.end(), flag.begin(), flag.end());
    harness::RunResult r = Deploy(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(LastBody(), R"({"set_id":"s7","value_set_version_id":null})");
  }
  harness::RunResult r =
      Deploy({"set", "s7", ".", "--values-version", "0c1a3d5e-0000-4000-8000-00000000abcd"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(LastBody(), R"({"set_id":"s7","value_set_version_id":"0c1a3d5e-0000-4000-8000-00000000abcd"})");

  // The log already holds the creations from above, so the refusal is checked by the count staying
  // the same. It uses Run, as a registered creation would never be fetched.
  size_t sent = service_.Requests().size();
  r = Run({"deploy", "set", "s7", ".", "--values-version", "Version-1"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err, "Validation error: \"Version-1\" is not a valid value version \n" + Usage("deploy"));
  EXPECT_EQ(service_.Requests().size(), sent);
}

TEST_F(DeployTest, Refusals) {
  std::string usage = Usage("deploy");
  // Only two cases of the table get as far as the service: the source environment staging, which
  // has no last_deploy, and the offset +7 into the three deployments below.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/staging", Reply::Json(200, EnvAnswer("staging")));
  service_.Expect("GET", kDeploys,
                  Reply::Json(200, "[" + DeployAnswer("d3", "s3") + "," + DeployAnswer("d2", "s2") + "," +
                                       DeployAnswer("d1", "s1") + "]"));
  // `env` differs by case because one of them needs the application to be missing. Run still adds
  // the token and the organization to the empty map, so the context in that message ends at
  // /orgs/acme.
  struct Case {
    Strings args;
    std::map<std::string, std::string> env;
    int exit_code;
    std::string err;
  } cases[] = {
      {{"deploy", "foo", "x", "."},
       kInEnvironment,
       20,
       "Validation error: Unknown object type \"foo\"\n" + usage},
      {{"deploy", "app", "my-app", "dev"},
       kInEnvironment,
       20,
       "Validation error: deploy requires the type to be one of Deployment, Delta, Environment or Set.\n" +
           usage},
      // The ID is expanded before the type is judged.
      {{"deploy", "app", "my-app", "dev"},
       {},
       1,
       "context \"/orgs/acme\" is not specific enough when trying to resolve Environment: missing app\n"},
      {{"deploy", "delta", ".", "."},
       kInEnvironment,
       20,
       "Validation error: Cannot resolve: No current delta.\n" + usage},
      {{"deploy", "env", "staging", "prod"},
       kInEnvironment,
       23,
       "There are no deployments in environment staging\n"},
      {{"deploy", "deploy", "+7", "."},
       kInEnvironment,
       1,
       "selectFromList: Offset of +7 is greater than the number of items (3)\n"},
      {{"deploy", "set", "s1"}, kInEnvironment, 1, "accepts 3 arg(s), received 2\n"},
      {{"deploy", "set", "s1", ".", "--wait=soon"},
       kInEnvironment,
       20,
       "Validation error: invalid argument \"soon\" for \"--wait\" flag: strconv.ParseBool: parsing "
       "\"soon\": "
       "invalid syntax\n" +
           usage},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Run(c.args, "", c.env);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // This covers the whole table at once: the two reads are all that was sent, so the other cases
  // were refused before any request and none created a deployment.
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs/staging", "GET " + kDeploys}));

  // A refusal by the service exits with 21 and prints the raw response body without the usage
  // text, unlike the validation errors above, which exit with 20 and append it.
  service_.Expect("POST", kDeploys, Reply::Json(400, R"({"message":"no such set"})"));
  harness::RunResult r = Run({"deploy", "set", "s1", "."}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(
      r.err,
      "A Tarvex API request failed.\ncreate deployment: create deployment request returned unexpected status "
      "code\nresponse status code: 400 Bad Request\nresponse body: {\"message\":\"no such set\"}\n");
}

// The changes against an environment that was never deployed are taken
// against the set "0"; the delta goes back to the service as it was read.
TEST_F(DeployTest, ShowChanges) {
  // The number is 2^53 + 1, which a double cannot hold; it would become 9007199254740992. Reading
  // the delta or the diff through floating point would therefore change the request body or the
  // output below.
  const std::string delta =
      R"({"id":"delta-1","modules":{"add":{"web":{"spec":{"replicas":9007199254740993}}}}})";
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/prod", Reply::Json(200, EnvAnswer("prod")));
  service_.Expect("GET", "/orgs/acme/apps/shop/deltas/delta-1", Reply::Json(200, delta));
  // Applying the delta to set "0" answers with a bare JSON string, the ID of the resulting set.
  // That ID is then compared with the base in sets/s9?diff=0.
  service_.Expect("POST", "/orgs/acme/apps/shop/sets/0", Reply::Json(200, R"("s9")"));
  service_.Expect("GET", "/orgs/acme/apps/shop/sets/s9?diff=0",
                  Reply::Json(200, R"({"modules":{"add":{"web":{"spec":{"replicas":9007199254740993}}}}})"));
  harness::RunResult r =
      Run({"deploy", "delta", "delta-1", "prod", "--show-changes", "--wait"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n"
            "  \"modules\": {\n"
            "    \"add\": {\n"
            "      \"web\": {\n"
            "        \"spec\": {\n"
            "          \"replicas\": 9007199254740993\n"
            "        }\n"
            "      }\n"
            "    }\n"
            "  }\n"
            "}\n");
  // The list has no POST to a deploys path, so showing the changes creates no deployment, and
  // --wait beside it has nothing to follow. The delta has to match byte for byte.
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs/prod", "GET /orgs/acme/apps/shop/deltas/delta-1",
                             "POST /orgs/acme/apps/shop/sets/0 " + delta,
                             "GET /orgs/acme/apps/shop/sets/s9?diff=0"}));

  // A set against the environment's deployed set.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/prod", Reply::Json(200, EnvAnswer("prod", "s2")));
  // A set needs no applying, so it is compared directly: s7 is the path and the deployed s2 is the
  // base in the query.
  service_.Expect("GET", "/orgs/acme/apps/shop/sets/s7?diff=s2", Reply::Json(200, "{}"));
  r = Run({"deploy", "set", "s7", "prod", "-s", "-o", "yaml"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "{}\n");

  service_.Expect("GET", "/orgs/acme/apps/shop/envs/prod", Reply::Json(200, EnvAnswer("prod")));
  service_.Expect("GET", "/orgs/acme/apps/shop/deltas/delta-1", Reply::Json(200, delta));
  // An object in place of the string is an unexpected answer rather than a failed request, so the
  // exit code is 22 and no diff is asked for.
  service_.Expect("POST", "/orgs/acme/apps/shop/sets/0", Reply::Json(200, R"({"id":"s9"})"));
  r = Run({"deploy", "delta", "delta-1", "prod", "--show-changes"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 22);
  EXPECT_EQ(r.err,
            "Unexpected error occurred.\nunable to parse response from applying delta \"delta-1\" to set "
            "\"0\" in app "
            "\"/orgs/acme/apps/shop\". Got map[string]interface {}, expected string\n");

  // A delta that cannot be read ends the run with exit code 1, and only the message field of the
  // answer is printed, not its raw JSON. No apply request is registered, as the run has to stop
  // here.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/prod", Reply::Json(200, EnvAnswer("prod")));
  service_.Expect("GET", "/orgs/acme/apps/shop/deltas/delta-1",
                  Reply::Json(404, R"({"message":"no delta"})"));
  r = Run({"deploy", "delta", "delta-1", "prod", "--show-changes"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.err,
      "Unable to fetch delta \"delta-1\" in app \"/orgs/acme/apps/shop\".\nresponse status code: 404 Not "
      "Found\nresponse body: no delta\n");
  for (const harness::RecordedRequest& req : service_.Requests()) EXPECT_NE(req.Path(), kDeploys);
}

// The deployment is read until it names its pipeline run, which is then
// followed with its step logs, in the application of the target environment
// (not the configured one), with the real timing.
TEST_F(DeployTest, WaitFollowsThePipelineRun) {
  // kInEnvironment names the application shop, so a path built from the configuration instead of
  // the target would not match any answer registered below.
  const std::string app = "/orgs/acme/apps/web";
  const std::string run = app + "/pipelines/p1/runs/r1";
  const std::string job = run + "/jobs/j1";
  service_.Expect("POST", app + "/envs/prod/deploys", Reply::Json(201, DeployAnswer("d5", "s5", "", "prod")));
  // The creation above answers without a pipeline. Only this later read names p1 and r1, from
  // which the path of the run is made.
  service_.Expect(
      "GET", app + "/envs/prod/deploys/d5",
      Reply::Json(200, DeployAnswer("d5", "s5", R"(,"pipeline":{"id":"p1","run_id":"r1"})", "prod")));
  service_.Expect(
      "GET", run,
      Reply::Json(200,
                  R"({"id":"r1","org_id":"acme","app_id":"web","pipeline_id":"p1","status":"executing"})"));
  // The object is left open on purpose, so that the list can close it with "}" and the single job
  // can append its steps first.
  const std::string job_summary =
      R"({"id":"j1","org_id":"acme","app_id":"web","pipeline_id":"p1","run_id":"r1")";
  // The list of jobs is read twice, before and after the job is followed, so its answer has to
  // last for more than one request.
  service_.Always("GET", run + "/jobs", Reply::Json(200, "[" + job_summary + "}]"));
  auto job_with = [&](const std::string& status) {
    return Reply::Json(200, job_summary + R"(,"steps":[{"name":"deploy","status":")" + status + R"("}]})");
  };
  // The three answers are used up in order. The job is still executing when its step log is
  // opened, and it has succeeded by the two reads that come after the log pages.
  service_.Expect("GET", job, job_with("executing"));
  service_.Expect("GET", job, job_with("succeeded"));
  service_.Expect("GET", job, job_with("succeeded"));
  harness::Reply first =
      Reply::Json(200, R"([{"at":"2024-05-17T09:30:00Z","level":"INFO","message":"starting"}])");
  // The next page is given as an absolute URL with a "+" in its query. The follow-up request must
  // carry page=next+one unchanged; encoding it again would give another target.
  first.headers.Add("Link", "<" + service_.Url() + job + "/steps/0/logs?page=next+one>; rel=\"next\"");
  service_.Expect("GET", job + "/steps/0/logs", first);
  service_.Expect("GET", job + "/steps/0/logs?page=next+one",
                  Reply::Json(200, R"([{"at":"2024-05-17T09:30:02Z","level":"INFO","message":"done"}])"));

  harness::RunResult r = Run({"deploy", "set", "s5", app + "/envs/prod", "--wait"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Both log pages print under one step heading, and the table of the created deployment comes
  // after the "---" line, once the run has been followed.
  EXPECT_EQ(r.out,
            "\n"
            ">> Pipeline: p1 >> j1 (Job 1) >> deploy (Step 1)\n"
            "  2024-05-17 09:30:00 [INFO] starting\n"
            "  2024-05-17 09:30:02 [INFO] done\n"
            ">> Pipeline: p1 >> j1 (Job 1) >> deploy (Step 1) >> Status: succeeded\n"
            "---\n" +
                std::string(kCreatedTable));
  // The order is part of the check: the deployment is read before the run it names, the log pages
  // come between the reads of the job, and the jobs are listed once more at the end.
  EXPECT_EQ(Sent(), (Strings{
                        "POST " + app + R"(/envs/prod/deploys {"set_id":"s5","value_set_version_id":null})",
                        "GET " + app + "/envs/prod/deploys/d5",
                        "GET " + run,
                        "GET " + run + "/jobs",
                        "GET " + job,
                        "GET " + job + "/steps/0/logs",
                        "GET " + job + "/steps/0/logs?page=next+one",
                        "GET " + job,
                        "GET " + job,
                        "GET " + run + "/jobs",
                    }));
}

TEST_F(EntityTest, DiffSets) {
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/first-env",
                  Reply::Json(200, EnvAnswer("first-env", "s1")));
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/second-env",
                  Reply::Json(200, EnvAnswer("second-env", "s2")));
  // The first argument becomes the path and the second the diff parameter, so swapping them would
  // ask for the opposite comparison.
  service_.Expect("GET", "/orgs/acme/apps/shop/sets/s1?diff=s2", Reply::Json(200, R"({"modules":{}})"));
  harness::RunResult r = Run({"diff", "sets", "env/first-env", "env/second-env"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"modules\": {}\n}\n");

  // The two references take different routes: deploy/+1 lists the deployments and picks d1 with
  // s1, while deploy/. reads the environment and then d-s2.
  service_.Expect("GET", kDeploys,
                  Reply::Json(200, "[" + DeployAnswer("d2", "s2") + "," + DeployAnswer("d1", "s1") + "]"));
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, EnvAnswer("dev", "s2")));
  service_.Expect("GET", kDeploys + "/d-s2", Reply::Json(200, DeployAnswer("d-s2", "s2")));
  service_.Expect("GET", "/orgs/acme/apps/shop/sets/s1?diff=s2", Reply::Json(200, R"({"modules":{}})"));
  r = Run({"diff", "sets", "deploy/+1", "deploy/.", "-o", "yaml"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "modules: {}\n");

  // "." is the set the current environment runs, as get set . reads it.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, EnvAnswer("dev", "s2")));
  // The "+" of the set ID has to be escaped as %2B, since a bare "+" in a query is commonly
  // decoded as a space.
  service_.Expect("GET", "/orgs/acme/apps/shop/sets/s2?diff=s%2B1", Reply::Json(200, "{}"));
  r = Run({"diff", "sets", ".", "s+1"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;

  service_.Expect("GET", "/orgs/acme/apps/shop/sets/s1?diff=s2",
                  Reply::Json(404, R"({"message":"no set s1"})"));
  r = Run({"diff", "sets", "s1", "s2"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.err,
      "Failed to diff two sets: s1 and s2\nresponse status code: 404 Not Found\nresponse body: no set s1\n");
  // The four runs above add up to 3 + 4 + 2 + 1 requests.
  EXPECT_EQ(Sent().size(), 10u);

  struct Case {
    Strings args;
    int exit_code;
    std::string err;
  } refused[] = {
      {{"environment/dev", "s1"}, 1, "failed to extract set id: unknown prefix \"environment\"\n"},
      {{"env/dev/x", "s1"}, 1, "failed to extract set id: id \"env/dev/x\" is invalid\n"},
      // The source fails first; the destination is not read.
      {{"env/staging", "env/dev"}, 23, "There are no deployments in environment staging\n"},
      {{"s1"}, 1, "accepts 2 arg(s), received 1\n"},
  };
  // Only the env/staging case needs an answer. The others fail on their arguments, and env/dev is
  // never read because the source before it has already failed.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/staging", Reply::Json(200, EnvAnswer("staging")));
  for (const Case& c : refused) {
    Strings args = c.args;
    args.insert(args.begin(), {"diff", "sets"});
    r = Run(args, "", kInEnvironment);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // One more than before the table: the read of staging.
  EXPECT_EQ(Sent().size(), 11u);

  // Reached through a deployment, a never deployed environment is a failed request.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, EnvAnswer("dev")));
  // The same missing deployment gives exit code 23 when reached through env/ in the table above,
  // but 21 with the full environment path in the message here.
  r = Run({"diff", "sets", "deploy/.", "s1"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\nget deployments: there are no deployments in environment "
            "/orgs/acme/apps/shop/envs/dev\n");
}

}  // namespace
}  // namespace tvxctl_e2e

namespace tvxctl_e2e {
namespace {

// Without a token, a failed request of the client library is the token
// error; the raw client's own failure is returned as it is.
TEST_F(EntityTest, WithoutAToken) {
  // Run adds its own token with emplace, which leaves an existing key alone, so the entry here
  // keeps "T0" from being filled in.
  std::map<std::string, std::string> env = {
      {"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}, {"TARVEX_TOKEN", ""}};
  // The commands differ in how they report the missing token: create and deploy exit with 20 and
  // print their usage, while diff sets exits with 1 and the bare message.
  struct Case {
    Strings args;
    int exit_code;
    std::string err;
  } cases[] = {
      {{"create", "app", "my-app"},
       20,
       "Validation error: tarvex token is required\n" + Usage("create application")},
      {{"deploy", "set", "s1", "."}, 20, "Validation error: tarvex token is required\n" + Usage("deploy")},
      {{"diff", "sets", "s1", "s2"}, 1, "token is required\n"},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Run(c.args, "", env);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // Checked after all cases, so none of the three commands reached the service.
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace tvxctl_e2e
