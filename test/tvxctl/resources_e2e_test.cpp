// resources graph, check-connectivity and check-account through the built
// tvxctl against the fake service.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "test/tvxctl/entity_e2e.hpp"

namespace tvxctl_e2e {
namespace {

// Each test starts the tvxctl program and compares its exit code, stdout and stderr with exact
// text. Replies are queued with service_.Expect before the Run that consumes them, and Sent()
// lists the requests made so far in the test, not just by the last run. Graph links are built
// without any request, so that test replaces the opener program instead of the service. The
// organisation acme in the paths comes from neither kEnv nor the arguments.
const std::map<std::string, std::string> kEnv = {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}};

class Resources : public EntityTest {
 protected:
  // Runs with a stub opener first on PATH that records its arguments.
  harness::RunResult RunWithOpener(std::vector<std::string> args,
                                   std::map<std::string, std::string> env = kEnv) {
    // The script writes the argument count, then one argument per line, to a temporary name and
    // renames it. Opened() waits only for the file to exist, so without the rename it could read a
    // half-written record.
    std::string script = stubs_.Write("xdg-open",
                                      "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\"\n"
                                      "mv \"$0.args.tmp\" \"$0.args\"\n");
    ::chmod(script.c_str(), 0755);
    // getenv returns null when PATH is unset, and appending null to a string is undefined, hence
    // the fallback.
    const char* path = std::getenv("PATH");
    // This replaces any PATH the caller put in env. The old directories stay after the stub's
    // because the script itself needs to find mv.
    env["PATH"] = stubs_.path() + ":" + (path ? path : "/usr/bin:/bin");
    return Run(std::move(args), "", std::move(env));
  }
  // What the opener recorded, waiting a little for it since nobody waits for the opener.
  std::string Opened() {
    // The name must match what the script derives from its own path, "$0.args". Nothing deletes
    // the record, so a second RunWithOpener in the same test could be answered with the first
    // one's arguments.
    std::string file = stubs_.path() + "/xdg-open.args";
    // 200 tries of 10 ms give about two seconds. If the file never appears, the stream fails to
    // open and the result is an empty string, so the test fails on a comparison and does not hang.
    for (int i = 0; i < 200 && ::access(file.c_str(), F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Holds both the script and its record. The test framework builds a new fixture for each test,
  // so records do not leak between tests.
  harness::TempDir stubs_;
};

TEST_F(Resources, GraphLinks) {
  const std::string base = "https://app.tarvex.example/orgs/acme/apps/shop/envs/dev/resource-graph/";
  // Even with -o json the link is printed as plain text, not as a quoted JSON string.
  harness::RunResult r = RunWithOpener({"resources", "graph", "graph", "g1", "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, base + "g1\n");
  // The leading 1 is the argument count: the opener received the link whole, as its only argument.
  EXPECT_EQ(Opened(), "1\n" + base + "g1\n");

  // With opening turned off the stub is not needed, so plain Run is enough. The deploy form gives
  // the same link as the graph form for the same id.
  r = Run({"resources", "graph", "deploy", "g1", "--open=false"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, base + "g1\n");

  // Each value is one path segment, whatever it holds.
  r = Run({"resources", "graph", "deploy", "../x?y#z", "-i=false"}, "",
          {{"TARVEX_APP", "a/b"}, {"TARVEX_ENV", ".."}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The slash in a/b becomes %2F. An environment of just ".." becomes %2E%2E, since URL handling
  // would otherwise drop it together with the segment before it. In "../x?y#z" the dots stay,
  // because the escaped slash already makes them part of a longer segment.
  EXPECT_EQ(r.out,
            "https://app.tarvex.example/orgs/acme/apps/a%2Fb/envs/%2E%2E/resource-graph/..%2Fx%3Fy%23z\n");

  // The environment comes from the argument and the link ends without an id. Leaving out the map
  // still gives application shop, unlike the explicit empty map in the next case.
  r = Run({"resources", "graph", "env", "prod", "--open=false"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "https://app.tarvex.example/orgs/acme/apps/shop/envs/prod/resource-graph\n");

  r = Run({"resources", "graph", "graph", "g1"}, "", {});
  EXPECT_EQ(r.exit_code, 20);
  // A missing setting exits with 20 and appends the usage text, while a wrong argument count below
  // exits with 1 and prints one line only.
  EXPECT_EQ(r.err, "Validation error: application is required\n" + Usage("resources graph graph"));

  r = Run({"resources", "graph", "graph"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "accepts 1 arg(s), received 0\n");
  r = Run({"resources", "graph", "env", "a", "b"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "accepts 1 arg(s), received 2\n");

  // An opener that cannot be started is the command's error, after the link.
  r = Run({"resources", "graph", "graph", "g1"}, "",
          {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}, {"PATH", "/nonexistent"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, base + "g1\n");
  EXPECT_EQ(r.err, "exec: \"xdg-open\": No such file or directory\n");
  // Covers every run above: even the graph ids are put in the link without asking the service
  // whether they exist.
  EXPECT_TRUE(Sent().empty());
}

// Both values are pasted into the JSON unescaped, so they must not contain quotes or backslashes.
// deploy is what ties the resource to a Deployment() with the same id.
std::string ActiveResource(const std::string& id, const std::string& deploy) {
  return R"({"org_id":"acme","app_id":"shop","env_id":"dev","type":"postgres","res_id":")" + id +
         R"(","class":"default","def_id":"pg","def_version_id":"v1","deploy_id":")" + deploy +
         R"(","driver_type":"tarvex/template","env_type":"development","gu_res_id":"g1","resource":{},)"
         R"("status":"active","updated_at":"2024-05-17T09:30:00Z"})";
}

// Every deployment gets the same timestamps, so an expected age in deploys cannot come from dates.
std::string Deployment(const std::string& id) {
  return R"({"id":")" + id +
         R"(","env_id":"dev","set_id":"s1","comment":"","created_at":"2024-05-17T09:30:00Z","created_by":"ann",)"
         R"("status":"succeeded","status_changed_at":"2024-05-17T09:30:00Z"})";
}

TEST_F(Resources, ActiveResourceUsage) {
  const std::string resources = "/orgs/acme/apps/shop/envs/dev/resources";
  const std::string deploys = "/orgs/acme/apps/shop/envs/dev/deploys";
  service_.Expect(
      "GET", resources,
      Reply::Json(200, "[" + ActiveResource("db", "d0") + "," + ActiveResource("cache", "gone") + "]"));
  service_.Expect("GET", deploys, Reply::Json(200, "[" + Deployment("d1") + "," + Deployment("d0") + "]"));
  harness::RunResult r = Run({"resources", "active-resource-usage", "-o", "yaml"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // d0 is second in the list d1, d0, so one deployment came after it: "1 deploy ago". No
  // deployment has the id "gone", which gives null and "never used". Fields absent from the reply,
  // such as export_file, print as empty strings.
  EXPECT_EQ(r.out,
            "- Class: default\n"
            "  LastReferencingDeployment:\n"
            "    apiVersion: entity.tarvex.example/v1b1\n"
            "    entity:\n"
            "      comment: \"\"\n"
            "      set_id: s1\n"
            "    kind: Deployment\n"
            "    metadata:\n"
            "      app_id: shop\n"
            "      env_id: dev\n"
            "      id: d0\n"
            "      org_id: acme\n"
            "    status:\n"
            "      created_at: \"2024-05-17T09:30:00Z\"\n"
            "      created_by: ann\n"
            "      export_file: \"\"\n"
            "      export_status: \"\"\n"
            "      from_id: \"\"\n"
            "      status: succeeded\n"
            "      status_changed_at: \"2024-05-17T09:30:00Z\"\n"
            "  ResID: db\n"
            "  ResType: postgres\n"
            "  Usage: 1 deploy ago\n"
            "- Class: default\n"
            "  LastReferencingDeployment: null\n"
            "  ResID: cache\n"
            "  ResType: postgres\n"
            "  Usage: never used\n");

  // db refers to d0 but the list holds only d1, so the filter leaves nothing. That is a success
  // with completely empty output, without even a header.
  service_.Expect("GET", resources, Reply::Json(200, "[" + ActiveResource("db", "d0") + "]"));
  service_.Expect("GET", deploys, Reply::Json(200, "[" + Deployment("d1") + "]"));
  r = Run({"resources", "active-resource-usage", "--deploy", "."}, "", kEnv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");

  // An empty deployment list is an error even though a resource was found.
  service_.Expect("GET", resources, Reply::Json(200, "[" + ActiveResource("db", "d0") + "]"));
  service_.Expect("GET", deploys, Reply::Json(200, "[]"));
  r = Run({"resources", "active-resource-usage"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 22);
  EXPECT_EQ(r.err, "Unexpected error occurred.\nno deployments found\n");

  // No deployments reply is queued, because the command stops at the first failed request. A
  // failed API call exits with 21, not the 22 of the case before.
  service_.Expect("GET", resources, Reply::Json(500, R"({"error":"boom","message":"down"})"));
  r = Run({"resources", "active-resource-usage"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\nlist active resources: listing active resources returned "
            "unexpected status "
            "code\nresponse status code: 500 Internal error in Tarvex.\nresponse body: "
            "{\"error\":\"boom\",\"message\":"
            "\"down\"}\n");
  // Four runs make three pairs and one lone GET. This fixes the order, resources before deploys,
  // and shows that the 500 is not retried.
  EXPECT_EQ(Sent(), (Strings{"GET " + resources, "GET " + deploys, "GET " + resources, "GET " + deploys,
                             "GET " + resources, "GET " + deploys, "GET " + resources}));
}

// Compared as text with the sent body, so key order and spacing matter.
const char* const kCheckBody = R"({"app_id":"shop","env_id":"dev","env_type":"development"})";
// The path names only the organisation; application and environment travel in the body.
const char* const kCheckPath = "/orgs/acme/runtime/actions/check-connectivity";

TEST_F(Resources, CheckConnectivityReport) {
  // This reply's type field supplies the env_type that the check request must carry.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev",
                  Reply::Json(200, R"({"id":"dev","name":"Dev","type":"development"})"));
  service_.Expect(
      "POST", kCheckPath,
      Reply::Json(200, R"({"success":true,"resource_summaries":[)"
                       R"({"type":"k8s-cluster","class":"default","res_id":"k8s","def_id":"cluster-a",)"
                       R"("driver_type":"tarvex/k8s"},{"type":"k8s-namespace","class":"default",)"
                       R"("res_id":"ns","def_id":"ns-def","driver_type":"tarvex/echo"}],)"
                       R"("conditions":[{"type":"ClusterReachable","status":"True","message":"ok"}]})"));
  harness::RunResult r = Run({"resources", "check-connectivity"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Cells are padded to the widest in their column and joined by tabs: "k8s-cluster" has 11
  // characters and gets two spaces to match the 13 of "k8s-namespace". The last column is padded
  // too, so trailing spaces are part of the expected text.
  EXPECT_EQ(r.out,
            "Connectivity test successful.\n"
            "Resources:\n"
            "type         \tclass  \tid \tdefinition_id\tdriver_type\n"
            "k8s-cluster  \tdefault\tk8s\tcluster-a    \ttarvex/k8s \n"
            "k8s-namespace\tdefault\tns \tns-def       \ttarvex/echo\n"
            "\n"
            "Conditions:\n"
            "type            \tstatus\tmessage\n"
            "ClusterReachable\tTrue  \tok     \n");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs/dev",
                             std::string("POST ") + kCheckPath + " " + kCheckBody}));
}

TEST_F(Resources, CheckConnectivityFailures) {
  // With --env-type the environment is not read.
  service_.Expect(
      "POST", kCheckPath,
      Reply::Json(200,
                  R"({"success":false,"conditions":[{"type":"Agent","status":"False","message":"no"}]})"));
  harness::RunResult r = Run({"resources", "check-connectivity", "--env-type", "development"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 1);
  // A failed check still prints its report on stdout, without the success line. The reply has no
  // resource_summaries, so that heading stands with no table under it.
  EXPECT_EQ(r.out, "Resources:\n\nConditions:\ntype \tstatus\tmessage\nAgent\tFalse \tno     \n");
  EXPECT_EQ(r.err, "Connectivity check failed\n");

  service_.Expect("POST", kCheckPath, Reply::Json(200, R"({"success":false})"));
  r = Run({"resources", "check-connectivity", "--env-type", "development", "-o", "yaml"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 1);
  // Lists missing from the reply print as null.
  EXPECT_EQ(r.out, "conditions: null\nresource_summaries: null\nsuccess: false\n");
  EXPECT_EQ(r.err, "Connectivity check failed\n");

  service_.Expect("POST", kCheckPath, Reply::Json(200, R"({"success":true,"conditions":[]})"));
  r = Run({"resources", "check-connectivity", "--env-type", "development", "-o", "TABLE"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // TABLE in capitals yields JSON, not the table. An empty list stays [] while a missing one is
  // null.
  EXPECT_EQ(r.out, "{\n  \"conditions\": [],\n  \"resource_summaries\": null,\n  \"success\": true\n}\n");

  // A 404 with a JSON error body means the environment is unknown, so the user is pointed to the
  // flag and no check is posted.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev",
                  Reply::Json(404, R"({"error":"API-404","message":"not found"})"));
  r = Run({"resources", "check-connectivity"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "The target environment does not exist, please provide the --env-type flag to complete the context\n" +
          Usage("resources check-connectivity"));

  // The same status with a plain text body and no headers is not taken as a missing environment;
  // it exits with 22 and quotes the body.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev",
                  Reply{.status = 404, .headers = {}, .body = "gone"});
  r = Run({"resources", "check-connectivity"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 22);
  EXPECT_EQ(r.err, "Unexpected error occurred.\nunexpected status code when retrieving env: 404: gone\n");

  service_.Expect("POST", kCheckPath, Reply::Json(500, R"({"error":"boom"})"));
  r = Run({"resources", "check-connectivity", "--env-type", "development"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 22);
  EXPECT_EQ(r.err,
            "Unexpected error occurred.\nunexpected status code when testing: 500: {\"error\":\"boom\"}\n");

  // A stray argument is reported as an unknown command, not as a wrong argument count.
  r = Run({"resources", "check-connectivity", "extra"}, "", kEnv);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "unknown command \"extra\" for \"tvxctl resources check-connectivity\"\n");

  // Only the application is set, so validation fails before any request and no reply is queued.
  r = Run({"resources", "check-connectivity"}, "", {{"TARVEX_APP", "shop"}});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err, "Validation error: environment is required\n" + Usage("resources check-connectivity"));
}

TEST_F(Resources, CheckAccount) {
  const std::string path = "/orgs/acme/resources/accounts/my-account/actions/check";
  service_.Expect("POST", path,
                  Reply::Json(200, R"({"identity_fields":[{"id":"arn","value":"arn:aws:iam::1:role/x",)"
                                   R"("description":"Role"}],"warnings":["expires soon","rotate"]})"));
  harness::RunResult r = Run({"resources", "check-account", "my-account"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Warnings print one per line in the order received, after a blank line.
  EXPECT_EQ(r.out,
            "Account test successful.\n"
            "Identity Fields:\n"
            "id \tvalue                \tdescription\n"
            "arn\tarn:aws:iam::1:role/x\tRole       \n"
            "\n"
            "Warnings:\n"
            "expires soon\n"
            "rotate\n");

  service_.Expect("POST", path, Reply::Json(200, R"({"identity_fields":[],"warnings":[]})"));
  r = Run({"resources", "check-account", "my-account"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // With empty lists the identity heading remains but the warnings section disappears entirely.
  EXPECT_EQ(r.out, "Account test successful.\nIdentity Fields:\n");

  service_.Expect("POST", path, Reply::Json(200, R"({"identity_fields":[]})"));
  r = Run({"resources", "check-account", "my-account", "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Missing warnings are left out of the JSON, unlike the connectivity report, which prints null
  // for missing lists.
  EXPECT_EQ(r.out, "{\n  \"identity_fields\": []\n}\n");

  service_.Expect("POST", path, Reply::Json(400, R"({"error":"API-400","message":"bad credentials"})"));
  r = Run({"resources", "check-account", "my-account"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // The text joins the reply's error and message fields with a colon.
  EXPECT_EQ(r.err, "Account check failed: API-400: bad credentials\n");

  service_.Expect("POST", path, Reply::Json(404, R"({"error":"API-404","message":"no"})"));
  r = Run({"resources", "check-account", "my-account"});
  EXPECT_EQ(r.exit_code, 1);
  // The reply's own message "no" is dropped; the name comes from the argument.
  EXPECT_EQ(r.err, "Account 'my-account' does not exist\n");

  // Here the body is not valid JSON, and it is quoted in the error as received.
  service_.Expect("POST", path, Reply::Json(500, "oops"));
  r = Run({"resources", "check-account", "my-account"});
  EXPECT_EQ(r.exit_code, 22);
  EXPECT_EQ(r.err, "Unexpected error occurred.\nunexpected status code when testing: 500: oops\n");

  r = Run({"resources", "check-account"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "accepts 1 arg(s), received 0\n");
}

}  // namespace
}  // namespace tvxctl_e2e
