// get, and the shared values through apply and get.
#include "test/tvxctl/entity_e2e.hpp"

namespace tvxctl_e2e {
namespace {

// Checks what tvxctl get prints for environments, deployments, sets and shared values, and how
// shared values travel through apply and back. Answers are registered on the fake service before
// each run, and the request log, which grows over a test, shows which reads and writes the command
// chose. Failures are told apart by exit code: 20 for refused input, 21 for a failed API
// operation, 23 for an environment without deployments and 1 for other errors.
const std::map<std::string, std::string> kInEnvironment = {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}};

// These values reappear in the expected tables, where the created_at time is printed as
// "2024-05-17 09:30:00 +0000 UTC".
std::string DeployAnswer(const std::string& id, const std::string& set) {
  return R"({"id":")" + id + R"(","env_id":"dev","set_id":")" + set +
         R"(","comment":"","created_at":"2024-05-17T09:30:00Z","created_by":"ann","status":"succeeded",)"
         R"("status_changed_at":"2024-05-17T09:30:00Z","value_set_version_id":null})";
}

TEST_F(EntityTest, GetEnvironments) {
  service_.Expect("GET", "/orgs/acme/apps/shop/envs",
                  Reply::Json(200, R"([{"id":"dev","name":"Development","type":"development"},)"
                                   R"({"id":"prod","name":"Production","type":"production"}])"));
  harness::RunResult r = Run({"get", "env"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Columns are as wide as their longest cell, heading included: "Development" has 11 characters,
  // so "Production" gets one space of padding.
  EXPECT_EQ(r.out,
            "id  \tname       \ttype       \n"
            "dev \tDevelopment\tdevelopment\n"
            "prod\tProduction \tproduction \n");

  service_.Expect("GET", "/orgs/acme/apps/shop/envs/prod",
                  Reply::Json(200, R"({"id":"prod","name":"Production","type":"production"})"));
  r = Run({"get", "environments", "prod", "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The flat answer is split up: the ID joins the organization and application under metadata, and
  // name and type go under entity. The answer has no creation fields, so status shows the zero
  // time and an empty creator.
  EXPECT_EQ(r.out,
            "{\n"
            "  \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
            "  \"entity\": {\n"
            "    \"name\": \"Production\",\n"
            "    \"type\": \"production\"\n"
            "  },\n"
            "  \"kind\": \"Environment\",\n"
            "  \"metadata\": {\n"
            "    \"appId\": \"shop\",\n"
            "    \"id\": \"prod\",\n"
            "    \"orgId\": \"acme\"\n"
            "  },\n"
            "  \"status\": {\n"
            "    \"created_at\": \"0001-01-01T00:00:00Z\",\n"
            "    \"created_by\": \"\"\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop/envs", "GET /orgs/acme/apps/shop/envs/prod"}));
}

TEST_F(EntityTest, CollectionPathWithTrailingSlashLists) {
  // The path given on the command line wins over the configured acme and shop. Its trailing slash
  // still means the collection, not an environment with an empty ID.
  service_.Expect("GET", "/orgs/o1/apps/a1/envs",
                  Reply::Json(200, R"([{"id":"dev","name":"Dev","type":"development"}])"));
  harness::RunResult r = Run({"get", "env", "/orgs/o1/apps/a1/envs/"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "id \tname\ttype       \ndev\tDev \tdevelopment\n");
}

TEST_F(EntityTest, GetDeploymentCountedBack) {
  // The list only serves to turn +1 into an ID. Its second entry is d1, and that deployment is
  // then read on its own for the output.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/deploys",
                  Reply::Json(200, "[" + DeployAnswer("d2", "s2") + "," + DeployAnswer("d1", "s1") + "]"));
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/deploys/d1",
                  Reply::Json(200, DeployAnswer("d1", "s1")));
  harness::RunResult r = Run({"get", "deploy", "+1"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "id\tcreated_at                   \tcreated_by\tset_id\tcomment\n"
            "d1\t2024-05-17 09:30:00 +0000 UTC\tann       \ts1    \t       \n");

  // With a single deployment only +0 is in range, so +1 fails after the list and no read by ID is
  // registered.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/deploys",
                  Reply::Json(200, "[" + DeployAnswer("d2", "s2") + "]"));
  r = Run({"get", "deploy", "+1"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "selectFromList: Offset of +1 is greater than the number of items (1)\n");
}

TEST_F(EntityTest, DeploymentLookupFailuresKeepTheirKind) {
  // Without a token: exit 20, as for any other object.
  harness::RunResult r =
      Run({"get", "deploy", "."}, "", {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}, {"TARVEX_TOKEN", ""}});
  EXPECT_EQ(r.exit_code, 20) << r.err;
  // Only the start is compared, which leaves the text after the first line open.
  EXPECT_TRUE(r.err.starts_with("Validation error: tarvex token is required\n")) << r.err;
  EXPECT_TRUE(Sent().empty());

  // The list request behind +1 fails here, so the exit code is 21. An offset that is out of range,
  // by contrast, exits with 1 after a good answer.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/deploys", Reply::Json(500, R"({"message":"down"})"));
  r = Run({"get", "deploy", "+1"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 21) << r.err;
  EXPECT_TRUE(r.err.starts_with("A Tarvex API request failed.\nget or list object: ")) << r.err;
}

TEST_F(EntityTest, GetSetOfAnEnvironmentNeverDeployed) {
  // The answer has no last_deploy, so there is no set to look up: the run ends after this one
  // request with exit code 23 and prints nothing to stdout.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev",
                  Reply::Json(200, R"({"id":"dev","name":"Development","type":"development"})"));
  harness::RunResult r = Run({"get", "set", "."}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 23);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "There are no deployments in environment dev\n");

  // Now last_deploy names s2, so "." takes two requests: the environment for the set ID, then the
  // set itself.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev",
                  Reply::Json(200, R"({"id":"dev","name":"Development","type":"development","last_deploy":)" +
                                       DeployAnswer("d2", "s2") + "}"));
  service_.Expect("GET", "/orgs/acme/apps/shop/sets/s2",
                  Reply::Json(200, R"({"id":"s2","modules":{},"version":3})"));
  r = Run({"get", "set", ".", "-o", "yaml"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The ID moves to metadata, and the empty modules object of the answer does not show up under
  // entity.
  EXPECT_EQ(r.out,
            "apiVersion: entity.tarvex.example/v1b1\n"
            "entity:\n"
            "  version: 3\n"
            "kind: Set\n"
            "metadata:\n"
            "  appId: shop\n"
            "  id: s2\n"
            "  orgId: acme\n");
}

TEST_F(EntityTest, GetFailures) {
  harness::RunResult r = Run({"get", "foo"});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err, "Validation error: Unknown object type \"foo\"\n" + Usage("get"));

  // A set can be read by ID or through ".", but not listed, so this is refused as a usage error
  // with a hint.
  r = Run({"get", "set", ":list"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err, "Validation error: Cannot retrieve all deployment sets. Did you mean to use \".\"?\n" +
                       Usage("get"));

  // The empty map leaves out the application, while Run still adds the organization, so the
  // context stops at /orgs/acme.
  r = Run({"get", "env", "e2"}, "", {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.err,
      "context \"/orgs/acme\" is not specific enough when trying to resolve Environment: missing app\n");

  // This exits with 21 like a failed API request, although the kind is turned down before anything
  // is sent, as the check below confirms.
  r = Run({"get", "res-types", "x"});
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\nget or list object: kind 'ResourceType' doesn't support get\n");
  EXPECT_TRUE(Sent().empty());
}

// The three documents cover different routes: PLAIN has no envId and belongs to the application,
// TOKEN is a new secret in dev, and KEPT leaves out is_secret but already exists as a secret on
// the service.
const char* const kValues =
    "apiVersion: v1\nkind: Value\nmetadata: {key: PLAIN}\nentity: {description: plain, value: one}\n"
    "---\napiVersion: v1\nkind: Value\nmetadata: {key: TOKEN, envId: dev}\n"
    "entity: {description: secret, is_secret: true, secret_ref: {value: s3cr3t}}\n"
    "---\napiVersion: v1\nkind: Value\nmetadata: {key: KEPT, envId: dev}\n"
    "entity: {description: still secret, secret_ref: {value: n3w}}\n";

// The value is blank for plain and secret entries alike, so the expected tables show an empty
// value column even for PLAIN.
std::string ValueAnswer(const std::string& key, bool secret) {
  return R"({"key":")" + key + R"(","value":"","description":"d","is_secret":)" +
         (secret ? "true" : "false") +
         R"(,"source":"app","created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z"})";
}

TEST_F(EntityTest, SharedValuesAtBothLevels) {
  std::string file = home_.Write("values.yaml", kValues);
  // Each document first lists the values at its own level to choose between create and update.
  // PLAIN is not in the empty list, so it is created with POST.
  service_.Expect("GET", "/orgs/acme/apps/shop/values", Reply::Json(200, "[]"));
  service_.Expect("POST", "/orgs/acme/apps/shop/values", Reply::Json(201, ValueAnswer("PLAIN", false)));
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/values",
                  Reply::Json(200, "[" + ValueAnswer("KEPT", true) + "]"));
  service_.Expect("POST", "/orgs/acme/apps/shop/envs/dev/values",
                  Reply::Json(201, ValueAnswer("TOKEN", true)));
  // The same list is registered a second time because it is read again for each document. KEPT is
  // in it, so that document becomes a PUT, whereas TOKEN was not and became a POST.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/values",
                  Reply::Json(200, "[" + ValueAnswer("KEPT", true) + "]"));
  service_.Expect("PUT", "/orgs/acme/apps/shop/envs/dev/values/KEPT",
                  Reply::Json(200, ValueAnswer("KEPT", true)));
  harness::RunResult r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "key  \tvalue\tdescription\tsource\tis secret\n"
            "PLAIN\t     \td          \tapp   \tfalse    \n"
            "TOKEN\t     \td          \tapp   \ttrue     \n"
            "KEPT \t     \td          \tapp   \ttrue     \n");
  // A create carries the key in its body, an update only in its path. For secrets the content goes
  // into secret_ref and value is null; for PLAIN it is the other way round. KEPT is sent without
  // is_secret, as in its document.
  EXPECT_EQ(
      Sent(),
      (Strings{
          "GET /orgs/acme/apps/shop/values",
          R"(POST /orgs/acme/apps/shop/values {"description":"plain","key":"PLAIN","secret_ref":null,"value":"one"})",
          "GET /orgs/acme/apps/shop/envs/dev/values",
          R"(POST /orgs/acme/apps/shop/envs/dev/values {"description":"secret","is_secret":true,"key":"TOKEN",)"
          R"("secret_ref":{"value":"s3cr3t"},"value":null})",
          "GET /orgs/acme/apps/shop/envs/dev/values",
          R"(PUT /orgs/acme/apps/shop/envs/dev/values/KEPT {"description":"still secret",)"
          R"("secret_ref":{"value":"n3w"},"value":null})",
      }));

  // A single value is also found by reading the whole list of the level and picking the key. With
  // TARVEX_ENV set, that level is the environment, which envId in the output confirms.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/values",
                  Reply::Json(200, "[" + ValueAnswer("KEPT", true) + "," + ValueAnswer("TOKEN", true) + "]"));
  r = Run({"get", "values", "TOKEN", "-o", "json"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"envId\": \"dev\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"key\": \"TOKEN\""), std::string::npos) << r.out;
}

TEST_F(EntityTest, SecretReadBackAppliesAgain) {
  const std::string answer =
      R"([{"key":"PW","value":"","description":"d","is_secret":true,"secret_key":"r1","secret_store_id":"st",)"
      R"("secret_version":"2","source":"app","created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z"}])";
  service_.Expect("GET", "/orgs/acme/apps/shop/values", Reply::Json(200, answer));
  harness::RunResult r = Run({"get", "value", "PW", "-o", "yaml"});
  // These two checks stop the test on failure, because the output becomes the input file of the
  // apply below. The blank value has to be in it for the second half to mean anything.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_NE(r.out.find("value: \"\"\n"), std::string::npos) << r.out;
  std::string file = home_.Write("pw.yaml", r.out);

  // The apply lists the values again, finds PW and so updates it instead of creating it.
  service_.Expect("GET", "/orgs/acme/apps/shop/values", Reply::Json(200, answer));
  service_.Expect("PUT", "/orgs/acme/apps/shop/values/PW", Reply::Json(200, ValueAnswer("PW", true)));
  r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The reference from the answer comes back under other names: secret_key r1 as ref,
  // secret_store_id st as store and secret_version 2 as version. The blank value goes along with
  // it and must not be taken for plain content of a secret.
  EXPECT_EQ(Sent().back(), R"(PUT /orgs/acme/apps/shop/values/PW {"description":"d",)"
                           R"("secret_ref":{"ref":"r1","store":"st","version":"2"},"value":""})");
}

TEST_F(EntityTest, SecretGivenAsPlainValueIsRefused) {
  std::string file = home_.Write("secret.yaml",
                                 "apiVersion: v1\nkind: Value\nmetadata: {key: PW}\n"
                                 "entity: {description: d, is_secret: true, value: hunter2}\n");
  // Refused with the other document checks, before any request is made.
  for (const char* verb : {"create", "apply"}) {
    harness::RunResult r = Run({verb, "-f", file});
    EXPECT_EQ(r.exit_code, 20) << verb;
    // Only the text before the usage is compared, as create and apply are different commands. If
    // "Usage:" is not found, substr keeps the whole output.
    EXPECT_EQ(r.err.substr(0, r.err.find("Usage:")),
              "Validation error: Some of the input files were invalid. No objects applied:\n"
              "value 'PW' is a secret: give its content as secret_ref.value, not as value\n")
        << verb;
    // The log is never cleared, so the check in the second round covers both verbs.
    EXPECT_TRUE(Sent().empty()) << verb;
  }
}

}  // namespace
}  // namespace tvxctl_e2e
