// The create subcommands that build one object from arguments and flags.
#include "test/tvxctl/entity_e2e.hpp"

namespace tvxctl_e2e {
namespace {

const std::map<std::string, std::string> kInEnvironment = {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}};

const char* const kAppAnswer =
    R"({"id":"my-app","name":"my-app","org_id":"acme","created_at":"2024-05-17T09:30:00Z","created_by":"ann"})";

std::string EnvAnswer(const std::string& id, const std::string& last_deploy = "") {
  std::string out = R"({"id":")" + id + R"(","name":")" + id +
                    R"(","type":"staging","created_at":"2024-05-17T09:30:00Z","created_by":"ann")";
  if (!last_deploy.empty()) {
    out += R"(,"last_deploy":{"id":")" + last_deploy +
           R"(","env_id":"dev","set_id":"s1","comment":"","created_at":"2024-05-17T09:30:00Z",)"
           R"("created_by":"ann","status":"succeeded","status_changed_at":"2024-05-17T09:30:00Z"})";
  }
  return out + "}";
}

const char* const kDeltaAnswer =
    R"({"id":"0a1b2c","metadata":{"env_id":"dev","name":"","created_by":"ann",)"
    R"("created_at":"2024-05-17T09:30:00Z","last_modified_at":"2024-05-17T09:30:00Z"},"modules":{}})";

std::string ValueAnswer(const std::string& key, const std::string& value, bool secret) {
  return R"({"key":")" + key + R"(","value":")" + value + R"(","description":"d","is_secret":)" +
         (secret ? "true" : "false") +
         R"(,"source":"app","created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z"})";
}

TEST_F(EntityTest, CreateApplication) {
  service_.Expect("POST", "/orgs/acme/apps", Reply::Json(201, kAppAnswer));
  harness::RunResult r = Run({"create", "app", "my-app"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "id    \tname  \n"
            "my-app\tmy-app\n");

  service_.Expect("POST", "/orgs/acme/apps", Reply::Json(201, kAppAnswer));
  r = Run(
      {"create", "application", "my-app", "--name", "My App", "--skip-environment-creation", "-o", "yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "apiVersion: entity.tarvex.example/v1b1\n"
            "entity:\n"
            "  name: my-app\n"
            "kind: Application\n"
            "metadata:\n"
            "  id: my-app\n"
            "  orgId: acme\n"
            "status:\n"
            "  created_at: \"2024-05-17T09:30:00Z\"\n"
            "  created_by: ann\n");
  EXPECT_EQ(Sent(),
            (Strings{
                R"(POST /orgs/acme/apps {"id":"my-app","name":"my-app","skip_environment_creation":false})",
                R"(POST /orgs/acme/apps {"id":"my-app","name":"My App","skip_environment_creation":true})",
            }));

  service_.Expect("POST", "/orgs/acme/apps", Reply::Json(409, R"({"message":"exists"})"));
  r = Run({"create", "app", "my-app"});
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(
      r.err,
      "A Tarvex API request failed.\ncreate application: create application request returned unexpected "
      "status code\nresponse status code: 409 Conflict.\nresponse body: {\"message\":\"exists\"}\n");
}

TEST_F(EntityTest, CreateEnvironment) {
  // Based on the current environment's last deployment.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, EnvAnswer("dev", "d7")));
  service_.Expect("POST", "/orgs/acme/apps/shop/envs", Reply::Json(201, EnvAnswer("stg")));
  harness::RunResult r =
      Run({"create", "env", "stg", "--type", "staging", "--from", "."}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "id \tname\ttype   \n"
            "stg\tstg \tstaging\n");

  service_.Expect("POST", "/orgs/acme/apps/shop/envs", Reply::Json(201, EnvAnswer("stg")));
  r = Run({"create", "env", "stg", "-t", "staging", "-n", "Staging"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      Sent(),
      (Strings{
          "GET /orgs/acme/apps/shop/envs/dev",
          R"(POST /orgs/acme/apps/shop/envs {"from_deploy_id":"d7","id":"stg","name":"stg","type":"staging"})",
          R"(POST /orgs/acme/apps/shop/envs {"id":"stg","name":"Staging","type":"staging"})",
      }));

  // A source that was never deployed is named as typed.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, EnvAnswer("dev")));
  r = Run({"create", "env", "stg", "--type", "staging", "--from", "."}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 23);
  EXPECT_EQ(r.err, "There are no deployments in environment .\n");
  EXPECT_EQ(Sent().size(), 4u);
}

// The ID and the context are checked before anything is sent: a path as
// the ID or an empty level would otherwise reach another collection.
TEST_F(EntityTest, CreateEnvironmentChecksIdAndContext) {
  struct Case {
    Strings args;
    std::map<std::string, std::string> env;
    std::string err;
  } cases[] = {
      {{"create", "env", "/orgs/acme/apps/shop/envs/stg", "--type", "staging"},
       {{"TARVEX_APP", "shop"}},
       "Validation error: ID \"/orgs/acme/apps/shop/envs/stg\" is not a valid Tarvex ID.\n"},
      {{"create", "env", "stg", "--type", "staging", "--org", ""},
       {{"TARVEX_APP", "shop"}},
       "Validation error: There is no enough context to create Environment: organization is required\n"},
      {{"create", "env", "stg", "--type", "staging"},
       {},
       "Validation error: There is no enough context to create Environment: application is required\n"},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Run(c.args, "", c.env);
    EXPECT_EQ(r.exit_code, 20) << c.err;
    EXPECT_EQ(r.err, c.err + Usage("create environment"));
  }
  EXPECT_TRUE(Sent().empty());
}

TEST_F(EntityTest, CreateEnvironmentType) {
  service_.Expect("POST", "/orgs/acme/env-types",
                  Reply::Json(201, R"({"id":"staging","description":"For staging"})"));
  harness::RunResult r = Run({"create", "env-type", "staging", "-d", "For staging", "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n"
            "  \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
            "  \"entity\": {\n"
            "    \"description\": \"For staging\"\n"
            "  },\n"
            "  \"kind\": \"EnvironmentType\",\n"
            "  \"metadata\": {\n"
            "    \"id\": \"staging\",\n"
            "    \"orgId\": \"acme\"\n"
            "  }\n"
            "}\n");
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/env-types {"description":"For staging","id":"staging"})"}));
}

TEST_F(EntityTest, CreateDelta) {
  // The delta's own --env names its environment; the configured one stays.
  service_.Expect("POST", "/orgs/acme/apps/shop/deltas", Reply::Json(200, kDeltaAnswer));
  harness::RunResult r =
      Run({"create", "delta", "--env", "dev"}, "", {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "prod"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "id    \tname\tcreated_by\tlast_modified_at             \n"
            "0a1b2c\t    \tann       \t2024-05-17 09:30:00 +0000 UTC\n");
  EXPECT_EQ(Sent(),
            (Strings{R"(POST /orgs/acme/apps/shop/deltas {"metadata":{"contributers":null,"env_id":"dev",)"
                     R"("name":""},"modules":{"add":null,"remove":null,"update":null},"shared":null})"}));

  r = Run({"create", "delta", "--env", "Dev"});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err, "Validation error: ID \"Dev\" is not a valid Tarvex ID.\n" + Usage("create delta"));

  r = Run({"create", "delta", "."});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "accepts 0 arg(s), received 1\n");

  r = Run({"create", "delta"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "required flag(s) \"env\" not set\n");
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(EntityTest, CreateValueWhereTheContextOrThePathSays) {
  struct Case {
    Strings args;
    std::map<std::string, std::string> env;
    std::string request;
  } cases[] = {
      {{"create", "value", "FOO", "bar", "-d", "A foo"},
       {{"TARVEX_APP", "shop"}},
       R"(POST /orgs/acme/apps/shop/values {"description":"A foo","is_secret":false,"key":"FOO","secret_ref":null,"value":"bar"})"},
      {{"create", "value", "FOO", "bar"},
       kInEnvironment,
       R"(POST /orgs/acme/apps/shop/envs/dev/values {"description":"","is_secret":false,"key":"FOO","secret_ref":null,"value":"bar"})"},
      // A path names its own application and environment, whatever the configuration says.
      {{"create", "value", "/orgs/acme/apps/web/values/FOO", ""},
       kInEnvironment,
       R"(POST /orgs/acme/apps/web/values {"description":"","is_secret":false,"key":"FOO","secret_ref":null,"value":""})"},
      {{"create", "value", "/orgs/acme/apps/web/envs/qa/values/FOO", "bar"},
       {{"TARVEX_APP", "shop"}},
       R"(POST /orgs/acme/apps/web/envs/qa/values {"description":"","is_secret":false,"key":"FOO","secret_ref":null,"value":"bar"})"},
  };
  for (const Case& c : cases) {
    std::string path = c.request.substr(5, c.request.find(' ', 5) - 5);
    service_.Expect("POST", path, Reply::Json(201, ValueAnswer("FOO", "bar", false)));
    harness::RunResult r = Run(c.args, "", c.env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "key\tvalue\tdescription\tsource\tis secret\n"
              "FOO\tbar  \td          \tapp   \tfalse    \n");
    EXPECT_EQ(Sent().back(), c.request);
  }
}

TEST_F(EntityTest, CreateValueSecretForms) {
  std::string file = home_.Write("tls.key", "-----KEY-----\nline two\n");
  struct Case {
    Strings args;
    std::string stdin_data;
    std::string body;
  } cases[] = {
      {{"create", "value", "KEY", "-f", file, "--is-secret"},
       "",
       R"({"description":"","is_secret":true,"key":"KEY","secret_ref":{"value":"-----KEY-----\nline two\n"},"value":null})"},
      {{"create", "value", "KEY", "--stdin", "-s"},
       "from stdin",
       R"({"description":"","is_secret":true,"key":"KEY","secret_ref":{"value":"from stdin"},"value":null})"},
      {{"create", "value", "KEY", "-f", "-"},
       "dash is stdin",
       R"({"description":"","is_secret":false,"key":"KEY","secret_ref":null,"value":"dash is stdin"})"},
      {{"create", "value", "KEY", "vault/path", "--is-secret-ref", "--secret-store", "vault"},
       "",
       R"({"description":"","is_secret":true,"key":"KEY","secret_ref":{"ref":"vault/path","store":"vault"},"value":null})"},
      {{"create", "value", "KEY", "p", "--is-secret-ref", "--secret-store", "vault", "--secret-version", "3"},
       "",
       R"({"description":"","is_secret":true,"key":"KEY","secret_ref":{"ref":"p","store":"vault","version":"3"},"value":null})"},
      // Without a secret flag the store is not sent.
      {{"create", "value", "KEY", "plain", "--secret-store", "vault"},
       "",
       R"({"description":"","is_secret":false,"key":"KEY","secret_ref":null,"value":"plain"})"},
  };
  for (const Case& c : cases) {
    service_.Expect("POST", "/orgs/acme/apps/shop/values", Reply::Json(201, ValueAnswer("KEY", "", true)));
    harness::RunResult r = Run(c.args, c.stdin_data);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Sent().back(), "POST /orgs/acme/apps/shop/values " + c.body);
  }
}

TEST_F(EntityTest, CreateValueRefusals) {
  std::string usage = Usage("create value");
  std::string none = "Validation error: Exactly one of VALUE, FILE or --stdin must be specified.\n" + usage;
  struct Case {
    Strings args;
    std::map<std::string, std::string> env;
    int exit_code;
    std::string err;
  } cases[] = {
      {{"create", "value", "KEY"}, {{"TARVEX_APP", "shop"}}, 20, none},
      {{"create", "value", "KEY", "-f", ""}, {{"TARVEX_APP", "shop"}}, 20, none},
      {{"create", "value", "KEY", "v", "--stdin"}, {{"TARVEX_APP", "shop"}}, 20, none},
      {{"create", "value", "KEY", "-f", "/nonexistent/file"},
       {{"TARVEX_APP", "shop"}},
       20,
       "Validation error: Unable to read file /nonexistent/file: open /nonexistent/file: no such file or "
       "directory\n" +
           usage},
      {{"create", "value", "KEY", "v"},
       {},
       20,
       "Validation error: There is no enough context to create Value: application id is required\n" + usage},
      {{"create", "value", "KEY", "v", "--is-secret-ref"},
       {{"TARVEX_APP", "shop"}},
       1,
       "required flag(s) \"secret-store\" not set\n"},
      {{"create", "value", "KEY", "v", "-s", "--secret-store", "vault"},
       {{"TARVEX_APP", "shop"}},
       1,
       "if any flags in the group [is-secret secret-store] are set none of the others can be; [is-secret "
       "secret-store] were all set\n"},
      {{"create", "value", "KEY", "--stdin", "-f", "x"},
       {{"TARVEX_APP", "shop"}},
       1,
       "if any flags in the group [file stdin] are set none of the others can be; [file stdin] were all "
       "set\n"},
      {{"create", "value"}, {{"TARVEX_APP", "shop"}}, 1, "accepts between 1 and 2 arg(s), received 0\n"},
      {{"create", "value", "KEY", "v", "--stdin=maybe"},
       {{"TARVEX_APP", "shop"}},
       20,
       "Validation error: invalid argument \"maybe\" for \"--stdin\" flag: strconv.ParseBool: parsing "
       "\"maybe\": invalid syntax\n" +
           usage},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Run(c.args, "", c.env);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(Sent().empty());

  // A refusal of the service is the user's input, reported with the usage.
  service_.Expect("POST", "/orgs/acme/apps/shop/values", Reply::Json(409, R"({"message":"key exists"})"));
  harness::RunResult r = Run({"create", "value", "KEY", "v"});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(
      r.err.substr(0, r.err.find("Usage:")),
      "Validation error: Cannot create Value /orgs/acme/apps/shop/values/KEY: create value request returned "
      "unexpected status code\n"
      "response status code: 409 Conflict.\n"
      "response body: {\"message\":\"key exists\"}\n");
  EXPECT_EQ(r.err.substr(r.err.find("Usage:")), usage);
}

}  // namespace
}  // namespace tvxctl_e2e

namespace tvxctl_e2e {
namespace {

std::string ArtefactAnswer(const std::string& type, const std::string& name) {
  return R"({"id":"av-1","type":")" + type + R"(","name":")" + name +
         R"(","version":"1.0.3","archived":false,"created_at":"2024-05-17T09:30:00Z",)"
         R"("created_by":"ann","updated_at":"2024-05-17T09:30:00Z","updated_by":"ann"})";
}

TEST_F(EntityTest, CreateArtefactVersions) {
  std::string spec = home_.Write("score.yaml",
                                 "apiVersion: score.dev/v1b1\nmetadata:\n  name: shop-api\n"
                                 "containers:\n  main:\n    image: registry.example.com/shop/api\n");
  std::string ext = home_.Write(
      "ext.yaml", "apiVersion: tarvex.example/v1b1\nprofile: default\nspec:\n  replicas: 9007199254740993\n");
  service_.Expect("POST", "/orgs/acme/artefact-versions",
                  Reply::Json(200, ArtefactAnswer("workload", "shop-api")));
  harness::RunResult r = Run({"create", "av", "ignored", "-t", "workload", "-n", "shop-api", "--version",
                              "1.0.3", "--spec", spec, "--extensions", ext, "--ref", "refs/heads/main"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      Sent().back(),
      "POST /orgs/acme/artefact-versions "
      R"({"extensions":{"apiVersion":"tarvex.example/v1b1","profile":"default","spec":{"replicas":)"
      R"(9007199254740993}},"name":"shop-api","ref":"refs/heads/main","spec":{"apiVersion":"score.dev/v1b1",)"
      R"("containers":{"main":{"image":"registry.example.com/shop/api"}},"metadata":{"name":"shop-api"}},)"
      R"("type":"workload","version":"1.0.3"})");

  service_.Expect("POST", "/orgs/acme/artefact-versions",
                  Reply::Json(200, ArtefactAnswer("container", "registry.example.com/shop/api")));
  r = Run({"create", "artefact-version", "--type", "container", "--name", "registry.example.com/shop/api",
           "--version", "1.0.3", "--commit", "0123abc", "--digest", "sha256:00ff"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Sent().back(),
            "POST /orgs/acme/artefact-versions "
            R"({"commit":"0123abc","digest":"sha256:00ff","name":"registry.example.com/shop/api",)"
            R"("type":"container","version":"1.0.3"})");
  size_t sent = Sent().size();

  std::string usage = Usage("create artefact-version");
  std::string list = home_.Write("list.yaml", "- a\n- b\n");
  struct Case {
    Strings flags;
    std::map<std::string, std::string> env;
    int exit_code;
    std::string err;
  } refused[] = {
      // The digest rule comes first, even when the spec is missing too.
      {{"-t", "workload", "-n", "w", "--digest", "sha256:00"},
       {},
       20,
       "Validation error: digest is not supported when Artefact type is 'workload\n" + usage},
      {{"-t", "workload", "-n", "w"},
       {},
       20,
       "Validation error: Score spec file is required when Artefact type is 'workload'\n" + usage},
      {{"-t", "workload", "-n", "w", "--spec", "-"},
       {},
       20,
       "Validation error: Failed to read input Score spec file -: open -: no such file or directory\n" +
           usage},
      {{"-t", "workload", "-n", "w", "--spec", spec, "--overrides", "/nonexistent"},
       {},
       20,
       "Validation error: Failed to read input Score overrides file /nonexistent: open /nonexistent: no such "
       "file "
       "or directory\n" +
           usage},
      {{"-t", "workload", "-n", "w", "--spec", list},
       {},
       22,
       "Unexpected error occurred.\nunmarshal Score file: document is not a mapping\n"},
      {{"-t", "container", "-n", "c", "--spec", spec},
       {},
       20,
       "Validation error: Score spec file is not supported when Artefact type is 'container'\n" + usage},
      {{"-t", "container", "-n", "c", "--overrides", spec},
       {},
       20,
       "Validation error: Score overrides file is not supported when Artefact type is 'container'\n" + usage},
      {{"-t", "container", "-n", "c"},
       {{"TARVEX_ORG", ""}},
       20,
       "Validation error: There is no enough context to create ArtefactVersion: organization id is "
       "required\n" +
           usage},
      {{"-t", "container"}, {}, 1, "required flag(s) \"name\" not set\n"},
  };
  for (const Case& c : refused) {
    Strings args = {"create", "artefact-version"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    r = Run(args, "", c.env);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // A type of neither kind is refused by the service's adapter.
  r = Run({"create", "artefact-version", "-t", "Workload", "-n", "w"});
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(Sent().size(), sent);
}

// Every command's help lists its own flags.
TEST_F(EntityTest, HelpListsTheFlags) {
  struct Case {
    std::string command;
    Strings flags;
  } cases[] = {
      {"create application", {"-n, --name string", "--skip-environment-creation"}},
      {"create environment", {"-n, --name string", "-t, --type string", "-r, --from string"}},
      {"create environment-type", {"-d, --description string"}},
      {"create delta", {"-n, --name string", "-e, --env string"}},
      {"create value",
       {"-f, --file string", "--stdin", "-s, --is-secret", "--is-secret-ref", "--secret-store string",
        "--secret-version string", "-d, --description string"}},
      {"create artefact-version",
       {"-t, --type string", "-n, --name string", "--spec string", "--extensions string",
        "--overrides string", "--version string", "--ref string", "--commit string", "--digest string"}},
      {"update delta", {"-h, --help"}},
      {"update value", {"-d, --description string"}},
      {"update resource-definition-version promote",
       {"--resource-definition string", "--resource-definition-version string", "--version string"}},
      {"update resource-definition-version archive",
       {"--resource-definition string", "--resource-definition-version string", "--version string",
        "--unarchive"}},
      {"update active-resource", {"--version string", "--pin", "--unpin"}},
      {"deploy", {"-m, --message string", "--values-version string", "-s, --show-changes", "--wait"}},
      {"diff sets", {"-h, --help"}},
  };
  for (const Case& c : cases) {
    std::string help = Usage(c.command);
    size_t flags = help.find("Flags:");
    ASSERT_NE(flags, std::string::npos) << c.command;
    std::string own = help.substr(flags, help.find("Global Flags:") - flags);
    for (const std::string& f : c.flags) EXPECT_NE(own.find(f), std::string::npos) << c.command << ": " << f;
  }
}

}  // namespace
}  // namespace tvxctl_e2e
