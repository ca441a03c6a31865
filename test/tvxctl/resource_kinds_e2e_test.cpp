// The resource kinds and artefact versions through get, apply, create -f and delete.
#include <nlohmann/json.hpp>

#include "test/tvxctl/entity_e2e.hpp"

namespace tvxctl_e2e {
namespace {

// Names an application but no environment, which is enough for the kinds whose paths end at the
// organization.
const std::map<std::string, std::string> kInApplication = {{"TARVEX_APP", "shop"}};
// Active resources live below an environment, so their commands need both names to build a path
// such as /orgs/acme/apps/shop/envs/dev/resources.
const std::map<std::string, std::string> kInEnvironment = {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}};

// The answers below serve for reads, lists and updates alike. Their flat fields come out sorted
// into sections: here name and type go to the entity, id to the metadata, and created_at,
// created_by and is_used to the status.
const char* const kAccount =
    R"({"id":"aws1","name":"AWS","type":"aws","created_at":"2024-05-17T09:30:00Z","created_by":"ann",)"
    R"("is_used":true})";
// The field active_version_id appears in none of the expected outputs, while is_default and
// is_deleted are shown although they are false. The nested driver inputs and provision rules must
// pass through with their structure kept.
const char* const kDefinition =
    R"({"id":"pg","org_id":"acme","name":"PG","type":"postgres","driver_type":"tarvex/template",)"
    R"("driver_account":"aws1","criteria":[{"id":"c1","class":"default","env_type":"development"}],)"
    R"("driver_inputs":{"values":{"host":"db"}},"provision":{"dns":{"is_dependent":false}},)"
    R"("active_version_id":"v1","created_at":"2024-05-17T09:30:00Z","created_by":"ann",)"
    R"("is_default":false,"is_deleted":false})";
// Nothing in this answer belongs to a status, so the printed object has no status section at all.
const char* const kDriver =
    R"({"id":"tpl","org_id":"acme","account_types":["aws"],"inputs_schema":{"type":"object"},)"
    R"("type":"tarvex/tpl","target":"http://drivers.example/tpl"})";
// Each field of an active resource is either part of its identity or state reported by the
// service, so the printed entity is an empty object. The false scheduled_deletion is left out of
// the output.
const char* const kActiveResource =
    R"({"org_id":"acme","app_id":"shop","env_id":"dev","type":"postgres","res_id":"db","class":"default",)"
    R"("def_id":"pg","def_version_id":"v1","deploy_id":"d1","driver_type":"tarvex/template",)"
    R"("env_type":"development","gu_res_id":"g1","resource":{"host":"db.internal"},)"
    R"("scheduled_deletion":false,"status":"active","updated_at":"2024-05-17T09:30:00Z"})";
// A resource type has no id and is identified by its type. The empty inputs_schema is still
// printed as {}, so an empty object is not taken for a missing one.
const char* const kResourceType =
    R"({"type":"postgres","name":"PostgreSQL","category":"datastore","use":"direct",)"
    R"("inputs_schema":{},"outputs_schema":{"type":"object"}})";
// The empty digest, the false archived flag and the artefact_id are all left out of the printed
// object.
const char* const kContainerVersion =
    R"({"type":"container","id":"av1","artefact_id":"a1","archived":false,"name":"registry.example/shop",)"
    R"("version":"1.2.0","ref":"refs/heads/main","commit":"c0ffee","digest":"",)"
    R"("created_at":"2024-05-17T09:30:00Z","created_by":"ann"})";
// It has no ref and no commit, which a table shows as "-" and YAML leaves out. Its created_at is
// no valid time; the expected output then holds the zero time 0001-01-01T00:00:00Z instead of an
// error.
const char* const kWorkloadVersion =
    R"({"type":"workload","id":"av2","artefact_id":"a2","archived":false,"name":"shop-api",)"
    R"("version":"7","created_at":"not a time"})";

// The answer to a deletion has no body, so the success message must come from the command's own
// arguments or document.
harness::Reply NoContent() {
  harness::Reply r;
  r.status = 204;
  return r;
}

// Builds a JSON array of one or two ready-made objects; a null second argument gives an array of
// one. List(kContainerVersion, kWorkloadVersion) yields both, separated by a comma.
std::string List(const char* a, const char* b = nullptr) {
  return std::string("[") + a + (b ? std::string(",") + b : "") + "]";
}

// The cases are filled by position, so the order of these fields matters. The path is used twice:
// to register the answer, and later to check which requests were sent.
struct GetCase {
  Strings args;
  bool in_environment;
  std::string path;
  std::string answer;
  // The whole standard output. In a table each cell is padded to the widest one in its column, the
  // last column included, with a tab between columns: "id" grows to the four characters of "aws1",
  // and "aws" to the four of "type".
  std::string want;
};

// Each kind listed as a table and read (or, where the service reads none
// singly, listed) as JSON and as YAML.
const GetCase kGetCases[] = {
    {{"get", "accounts"},
     false,
     "/orgs/acme/resources/accounts",
     List(kAccount),
     "id  \ttype\n"
     "aws1\taws \n"},
    {{"get", "account", "aws1", "-o", "json"},
     false,
     "/orgs/acme/resources/accounts/aws1",
     kAccount,
     "{\n"
     "  \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
     "  \"entity\": {\n"
     "    \"name\": \"AWS\",\n"
     "    \"type\": \"aws\"\n"
     "  },\n"
     "  \"kind\": \"Account\",\n"
     "  \"metadata\": {\n"
     "    \"id\": \"aws1\",\n"
     "    \"orgId\": \"acme\"\n"
     "  },\n"
     "  \"status\": {\n"
     "    \"created_at\": \"2024-05-17T09:30:00Z\",\n"
     "    \"created_by\": \"ann\",\n"
     "    \"is_used\": true\n"
     "  }\n"
     "}\n"},
    {{"get", "account", "aws1", "-o", "yaml"},
     false,
     "/orgs/acme/resources/accounts/aws1",
     kAccount,
     "apiVersion: entity.tarvex.example/v1b1\n"
     "entity:\n"
     "  name: AWS\n"
     "  type: aws\n"
     "kind: Account\n"
     "metadata:\n"
     "  id: aws1\n"
     "  orgId: acme\n"
     "status:\n"
     "  created_at: \"2024-05-17T09:30:00Z\"\n"
     "  created_by: ann\n"
     "  is_used: true\n"},
    {{"get", "defs"},
     false,
     "/orgs/acme/resources/defs",
     List(kDefinition),
     "id\ttype    \tdriver_type    \tdriver_account\n"
     "pg\tpostgres\ttarvex/template\taws1          \n"},
    {{"get", "def", "pg", "-o", "json"},
     false,
     "/orgs/acme/resources/defs/pg",
     kDefinition,
     "{\n"
     "  \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
     "  \"entity\": {\n"
     "    \"criteria\": [\n"
     "      {\n"
     "        \"class\": \"default\",\n"
     "        \"env_type\": \"development\",\n"
     "        \"id\": \"c1\"\n"
     "      }\n"
     "    ],\n"
     "    \"driver_account\": \"aws1\",\n"
     "    \"driver_inputs\": {\n"
     "      \"values\": {\n"
     "        \"host\": \"db\"\n"
     "      }\n"
     "    },\n"
     "    \"driver_type\": \"tarvex/template\",\n"
     "    \"name\": \"PG\",\n"
     "    \"provision\": {\n"
     "      \"dns\": {\n"
     "        \"is_dependent\": false\n"
     "      }\n"
     "    },\n"
     "    \"type\": \"postgres\"\n"
     "  },\n"
     "  \"kind\": \"Definition\",\n"
     "  \"metadata\": {\n"
     "    \"id\": \"pg\",\n"
     "    \"orgId\": \"acme\"\n"
     "  },\n"
     "  \"status\": {\n"
     "    \"created_at\": \"2024-05-17T09:30:00Z\",\n"
     "    \"created_by\": \"ann\",\n"
     "    \"is_default\": false,\n"
     "    \"is_deleted\": false\n"
     "  }\n"
     "}\n"},
    {{"get", "def", "pg", "-o", "yaml"},
     false,
     "/orgs/acme/resources/defs/pg",
     kDefinition,
     "apiVersion: entity.tarvex.example/v1b1\n"
     "entity:\n"
     "  criteria:\n"
     "  - class: default\n"
     "    env_type: development\n"
     "    id: c1\n"
     "  driver_account: aws1\n"
     "  driver_inputs:\n"
     "    values:\n"
     "      host: db\n"
     "  driver_type: tarvex/template\n"
     "  name: PG\n"
     "  provision:\n"
     "    dns:\n"
     "      is_dependent: false\n"
     "  type: postgres\n"
     "kind: Definition\n"
     "metadata:\n"
     "  id: pg\n"
     "  orgId: acme\n"
     "status:\n"
     "  created_at: \"2024-05-17T09:30:00Z\"\n"
     "  created_by: ann\n"
     "  is_default: false\n"
     "  is_deleted: false\n"},
    {{"get", "drivers"},
     false,
     "/orgs/acme/resources/drivers",
     List(kDriver),
     "org \tid \ttype      \ttarget                    \n"
     "acme\ttpl\ttarvex/tpl\thttp://drivers.example/tpl\n"},
    {{"get", "driver", "tpl", "-o", "json"},
     false,
     "/orgs/acme/resources/drivers/tpl",
     kDriver,
     "{\n"
     "  \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
     "  \"entity\": {\n"
     "    \"account_types\": [\n"
     "      \"aws\"\n"
     "    ],\n"
     "    \"inputs_schema\": {\n"
     "      \"type\": \"object\"\n"
     "    },\n"
     "    \"target\": \"http://drivers.example/tpl\",\n"
     "    \"type\": \"tarvex/tpl\"\n"
     "  },\n"
     "  \"kind\": \"ResourceDriver\",\n"
     "  \"metadata\": {\n"
     "    \"id\": \"tpl\",\n"
     "    \"orgId\": \"acme\"\n"
     "  }\n"
     "}\n"},
    {{"get", "driver", "tpl", "-o", "yaml"},
     false,
     "/orgs/acme/resources/drivers/tpl",
     kDriver,
     "apiVersion: entity.tarvex.example/v1b1\n"
     "entity:\n"
     "  account_types:\n"
     "  - aws\n"
     "  inputs_schema:\n"
     "    type: object\n"
     "  target: http://drivers.example/tpl\n"
     "  type: tarvex/tpl\n"
     "kind: ResourceDriver\n"
     "metadata:\n"
     "  id: tpl\n"
     "  orgId: acme\n"},
    {{"get", "resources"},
     true,
     "/orgs/acme/apps/shop/envs/dev/resources",
     List(kActiveResource),
     "type    \tclass  \tres_id\tupdated_at                   \n"
     "postgres\tdefault\tdb    \t2024-05-17 09:30:00 +0000 UTC\n"},
    {{"get", "resources", "-o", "json"},
     true,
     "/orgs/acme/apps/shop/envs/dev/resources",
     List(kActiveResource),
     "[\n"
     "  {\n"
     "    \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
     "    \"entity\": {},\n"
     "    \"kind\": \"ActiveResource\",\n"
     "    \"metadata\": {\n"
     "      \"app_id\": \"shop\",\n"
     "      \"env_id\": \"dev\",\n"
     "      \"org_id\": \"acme\",\n"
     "      \"res_id\": \"db\",\n"
     "      \"type\": \"postgres\"\n"
     "    },\n"
     "    \"status\": {\n"
     "      \"class\": \"default\",\n"
     "      \"def_id\": \"pg\",\n"
     "      \"def_version_id\": \"v1\",\n"
     "      \"deploy_id\": \"d1\",\n"
     "      \"driver_type\": \"tarvex/template\",\n"
     "      \"env_type\": \"development\",\n"
     "      \"gu_res_id\": \"g1\",\n"
     "      \"resource\": {\n"
     "        \"host\": \"db.internal\"\n"
     "      },\n"
     "      \"status\": \"active\",\n"
     "      \"updated_at\": \"2024-05-17T09:30:00Z\"\n"
     "    }\n"
     "  }\n"
     "]\n"},
    {{"get", "resources", "-o", "yaml"},
     true,
     "/orgs/acme/apps/shop/envs/dev/resources",
     List(kActiveResource),
     "- apiVersion: entity.tarvex.example/v1b1\n"
     "  entity: {}\n"
     "  kind: ActiveResource\n"
     "  metadata:\n"
     "    app_id: shop\n"
     "    env_id: dev\n"
     "    org_id: acme\n"
     "    res_id: db\n"
     "    type: postgres\n"
     "  status:\n"
     "    class: default\n"
     "    def_id: pg\n"
     "    def_version_id: v1\n"
     "    deploy_id: d1\n"
     "    driver_type: tarvex/template\n"
     "    env_type: development\n"
     "    gu_res_id: g1\n"
     "    resource:\n"
     "      host: db.internal\n"
     "    status: active\n"
     "    updated_at: \"2024-05-17T09:30:00Z\"\n"},
    {{"get", "res-types"},
     false,
     "/orgs/acme/resources/types",
     List(kResourceType),
     "type    \n"
     "postgres\n"},
    {{"get", "res-types", "-o", "json"},
     false,
     "/orgs/acme/resources/types",
     List(kResourceType),
     "[\n"
     "  {\n"
     "    \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
     "    \"entity\": {\n"
     "      \"category\": \"datastore\",\n"
     "      \"inputs_schema\": {},\n"
     "      \"name\": \"PostgreSQL\",\n"
     "      \"outputs_schema\": {\n"
     "        \"type\": \"object\"\n"
     "      },\n"
     "      \"use\": \"direct\"\n"
     "    },\n"
     "    \"kind\": \"ResourceType\",\n"
     "    \"metadata\": {\n"
     "      \"type\": \"postgres\"\n"
     "    }\n"
     "  }\n"
     "]\n"},
    {{"get", "res-types", "-o", "yaml"},
     false,
     "/orgs/acme/resources/types",
     List(kResourceType),
     "- apiVersion: entity.tarvex.example/v1b1\n"
     "  entity:\n"
     "    category: datastore\n"
     "    inputs_schema: {}\n"
     "    name: PostgreSQL\n"
     "    outputs_schema:\n"
     "      type: object\n"
     "    use: direct\n"
     "  kind: ResourceType\n"
     "  metadata:\n"
     "    type: postgres\n"},
    {{"get", "av"},
     false,
     "/orgs/acme/artefact-versions",
     List(kContainerVersion, kWorkloadVersion),
     "id \ttype     \tname                 \tref            \tcommit\n"
     "av1\tcontainer\tregistry.example/shop\trefs/heads/main\tc0ffee\n"
     "av2\tworkload \tshop-api             \t-              \t-     \n"},
    {{"get", "av", "av1", "-o", "json"},
     false,
     "/orgs/acme/artefact-versions/av1",
     kContainerVersion,
     "{\n"
     "  \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
     "  \"entity\": {\n"
     "    \"commit\": \"c0ffee\",\n"
     "    \"name\": \"registry.example/shop\",\n"
     "    \"ref\": \"refs/heads/main\",\n"
     "    \"type\": \"container\",\n"
     "    \"version\": \"1.2.0\"\n"
     "  },\n"
     "  \"kind\": \"ArtefactVersion\",\n"
     "  \"metadata\": {\n"
     "    \"id\": \"av1\",\n"
     "    \"org_id\": \"acme\"\n"
     "  },\n"
     "  \"status\": {\n"
     "    \"created_at\": \"2024-05-17T09:30:00Z\",\n"
     "    \"created_by\": \"ann\"\n"
     "  }\n"
     "}\n"},
    {{"get", "av", "av2", "-o", "yaml"},
     false,
     "/orgs/acme/artefact-versions/av2",
     kWorkloadVersion,
     "apiVersion: entity.tarvex.example/v1b1\n"
     "entity:\n"
     "  name: shop-api\n"
     "  type: workload\n"
     "  version: \"7\"\n"
     "kind: ArtefactVersion\n"
     "metadata:\n"
     "  id: av2\n"
     "  org_id: acme\n"
     "status:\n"
     "  created_at: \"0001-01-01T00:00:00Z\"\n"},
};

// Runs the cases in turn against one service. The second argument, such as "defs", labels a
// failure, so each case needs at least two arguments.
TEST_F(EntityTest, GetEveryResourceKind) {
  for (const GetCase& c : kGetCases) {
    // Registered just before the run that uses it, because several cases ask for the same path:
    // the account is read once as JSON and once as YAML.
    service_.Expect("GET", c.path, Reply::Json(200, c.answer));
    harness::RunResult r = Run(c.args, "", c.in_environment ? kInEnvironment : kInApplication);
    EXPECT_EQ(r.exit_code, 0) << c.args[1] << r.err;
    EXPECT_EQ(r.err, "") << c.args[1];
    EXPECT_EQ(r.out, c.want) << c.args[1];
  }
  // The requests of all runs are compared with the paths of all cases, in order. Equal lists show
  // that each command sent one request and no more, for instance no extra lookup before a list.
  std::vector<std::string> paths;
  for (const harness::RecordedRequest& r : service_.Requests()) paths.push_back(r.target);
  std::vector<std::string> want;
  for (const GetCase& c : kGetCases) want.push_back(c.path);
  EXPECT_EQ(paths, want);
}

// Ends inside the entity, at an indentation of two spaces, so a test can append a further key such
// as criteria. A "---" line can follow as well, to start another document.
const char* const kDefinitionDoc =
    "apiVersion: entity.tarvex.example/v1b1\n"
    "kind: Definition\n"
    "metadata:\n"
    "  id: pg\n"
    "entity:\n"
    "  name: PG\n"
    "  type: postgres\n"
    "  driver_type: tarvex/template\n"
    "  driver_inputs:\n"
    "    values:\n"
    "      host: db\n"
    "    secrets: {}\n";

// The document names no driver account, so the aws1 in this table can only come from the service's
// answer. It is padded by ten spaces to the 14 characters of its heading.
const char* const kDefinitionTable =
    "id\ttype    \tdriver_type    \tdriver_account\n"
    "pg\tpostgres\ttarvex/template\taws1          \n";

// One request in the form that Sent() gives: method, path and body. The type is not sent, since an
// update cannot change it, and neither is the empty secrets map. The keys of the body are in
// alphabetical order.
const char* const kDefinitionPut =
    R"(PUT /orgs/acme/resources/defs/pg {"driver_inputs":{"values":{"host":"db"}},)"
    R"("driver_type":"tarvex/template","name":"PG"})";

TEST_F(EntityTest, ApplyDefinitionWithCriteria) {
  // The second criterion was read back from the service: its id is not sent.
  std::string file = home_.Write("def.yaml", std::string(kDefinitionDoc) +
                                                 "  criteria:\n"
                                                 "    - class: default\n"
                                                 "      env_type: development\n"
                                                 "    - id: c9\n"
                                                 "      app_id: shop\n");
  // The stored definition is read first, because the update is chosen and checked against it. Only
  // then come the definition itself and its criteria.
  service_.Expect("GET", "/orgs/acme/resources/defs/pg", Reply::Json(200, kDefinition));
  service_.Expect("PUT", "/orgs/acme/resources/defs/pg", Reply::Json(200, kDefinition));
  // Criteria have a path of their own and are replaced as one list. The ids in this answer do not
  // show in the output, which is the table of the definition alone.
  service_.Expect(
      "PUT", "/orgs/acme/resources/defs/pg/criteria",
      Reply::Json(200, R"([{"id":"c1","class":"default"},{"id":"c9","class":"","app_id":"shop"}])"));
  harness::RunResult r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kDefinitionTable);
  // The first criterion is sent with its class and environment type, the second with its
  // application only. Its missing class is left out rather than sent as an empty text.
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/resources/defs/pg", kDefinitionPut,
                             R"(PUT /orgs/acme/resources/defs/pg/criteria [{"class":"default",)"
                             R"("env_type":"development"},{"app_id":"shop"}])"}));
  // Sent() shows no headers, so the content type is checked on the recorded requests. The GET has
  // no body and is passed over.
  for (const harness::RecordedRequest& put : service_.Requests()) {
    if (put.method == "PUT") {
      EXPECT_EQ(put.headers.Get("Content-Type"), "application/json");
    }
  }
}

// A document without the criteria key leaves the stored criteria alone: no list is sent, not even
// an empty one, which would replace those the service has. A further request would show up in the
// comparison of Sent().
TEST_F(EntityTest, ApplyDefinitionWithoutCriteriaKeepsTheStoredOnes) {
  std::string file = home_.Write("def.yaml", kDefinitionDoc);
  service_.Expect("GET", "/orgs/acme/resources/defs/pg", Reply::Json(200, kDefinition));
  service_.Expect("PUT", "/orgs/acme/resources/defs/pg", Reply::Json(200, kDefinition));
  harness::RunResult r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kDefinitionTable);
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/resources/defs/pg", kDefinitionPut}));
}

TEST_F(EntityTest, ApplyDefinitionRefusals) {
  // Another type: refused once the stored definition is read.
  std::string doc = kDefinitionDoc;
  // The first "postgres" in the document is the value of its type, and 8 is the length of that
  // word. The text now says mysql, while the stored definition says postgres.
  std::string file = home_.Write("def.yaml", doc.replace(doc.find("postgres"), 8, "mysql"));
  // No PUT is prepared, as the refusal has to come between reading the stored definition and
  // changing it.
  service_.Expect("GET", "/orgs/acme/resources/defs/pg", Reply::Json(200, kDefinition));
  harness::RunResult r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\n"
            "Some errors occurred while processing files. Some operations failed:\n"
            "error performing action with entity /orgs/acme/resources/defs/pg:\n"
            "\tcannot update an object: cannot modify entity type\n"
            "\n");
  EXPECT_EQ(Sent(), Strings{"GET /orgs/acme/resources/defs/pg"});

  // Criteria that do not convert: the definition is left as it is.
  home_.Write("def.yaml", std::string(kDefinitionDoc) + "  criteria:\n    - class: 5\n");
  // The file was overwritten under the same name, so the path in use still holds. Its class is now
  // the number 5 where a text is needed. Converting the criteria before the first PUT is what
  // prevents a definition that is updated while its criteria are not.
  service_.Expect("GET", "/orgs/acme/resources/defs/pg", Reply::Json(200, kDefinition));
  r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\n"
            "Some errors occurred while processing files. Some operations failed:\n"
            "error performing action with entity /orgs/acme/resources/defs/pg:\n"
            "\tcriteria: criteria: failed to unmarshal: json: cannot unmarshal number into Go struct field "
            "MatchingCriteriaRuleRequest.class of type string\n"
            "\n");
  // The recorded requests add up over both runs: one GET from each, and no PUT from either.
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/resources/defs/pg", "GET /orgs/acme/resources/defs/pg"}));
}

// The force parameter is part of each deletion of a definition, as false unless the option is
// given. Accounts, drivers and active resources are deleted without such a parameter.
TEST_F(EntityTest, DeleteResourceObjects) {
  service_.Expect("DELETE", "/orgs/acme/resources/defs/pg?force=false", NoContent());
  service_.Expect("DELETE", "/orgs/acme/resources/defs/pg?force=true", NoContent());
  service_.Expect("DELETE", "/orgs/acme/resources/accounts/aws1", NoContent());
  service_.Expect("DELETE", "/orgs/acme/resources/drivers/tpl", NoContent());
  // Registered here with the others but used last, by the document that deletes the active
  // resource.
  service_.Expect("DELETE", "/orgs/acme/apps/shop/envs/dev/resources/postgres/db", NoContent());
  harness::RunResult r = Run({"delete", "def", "pg"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The default output is JSON, so the message is printed as a quoted JSON string. With YAML, in
  // the next run, the same kind of text comes without quotes.
  EXPECT_EQ(r.out, "\"Definition pg has been successfully deleted\"\n");
  r = Run({"delete", "def", "pg", "--force", "-o", "yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Definition pg has been successfully deleted\n");
  // The option is accepted for an account but does not change the request, as the list of sent
  // requests at the end shows.
  r = Run({"delete", "account", "aws1", "--force"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = Run({"delete", "driver", "tpl"});
  EXPECT_EQ(r.exit_code, 0) << r.err;

  // Documents are deleted without force; an active resource by its type and resource ID.
  std::string file =
      home_.Write("objs.yaml", std::string(kDefinitionDoc) +
                                   "---\napiVersion: v1\nkind: ActiveResource\nmetadata: {type: postgres, "
                                   "res_id: db}\nentity: {}\n");
  // The service refuses with 409 while the definition is in use, and its body lists the resources
  // that depend on it. That body must reach the user unchanged.
  service_.Expect("DELETE", "/orgs/acme/resources/defs/pg?force=false",
                  Reply::Json(409, R"([{"app_id":"shop","env_id":"dev","res_id":"db","from_def":"pg"}])"));
  // The environment is given for the sake of the second document: the path of an active resource
  // needs the application and environment names.
  r = Run({"delete", "-f", file}, "", kInEnvironment);
  // One failure is enough for exit code 21, but it does not stop the run. The definition fails
  // first and the active resource after it is still deleted, so its success stands in the output
  // and the failure in the error text.
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.out, "\"ActiveResource postgres/db has been successfully deleted\"\n");
  EXPECT_EQ(
      r.err,
      "A Tarvex API request failed.\n"
      "Some errors occurred while processing files. Some operations failed:\n"
      "error performing action with entity /orgs/acme/resources/defs/pg:\n"
      "\tdeleting resource definition returned unexpected status code\n"
      "response status code: 409 Conflict.\n"
      "response body: [{\"app_id\":\"shop\",\"env_id\":\"dev\",\"res_id\":\"db\",\"from_def\":\"pg\"}]\n"
      "\n");
  // The first four requests come from the four single commands, the last two from the file in the
  // order of its documents. Neither kind is read before it is deleted.
  EXPECT_EQ(
      Sent(),
      (Strings{"DELETE /orgs/acme/resources/defs/pg?force=false",
               "DELETE /orgs/acme/resources/defs/pg?force=true", "DELETE /orgs/acme/resources/accounts/aws1",
               "DELETE /orgs/acme/resources/drivers/tpl", "DELETE /orgs/acme/resources/defs/pg?force=false",
               "DELETE /orgs/acme/apps/shop/envs/dev/resources/postgres/db"}));
}

// Creating sends a POST straight away, with no lookup of an existing version first. The documents
// carry empty metadata, since the id comes from the service.
TEST_F(EntityTest, CreateArtefactVersionsOfBothTypes) {
  std::string file =
      home_.Write("versions.yaml",
                  "apiVersion: v1\nkind: ArtefactVersion\nmetadata: {}\n"
                  "entity:\n  type: container\n  name: registry.example/shop\n  version: 1.2.0\n"
                  "  digest: sha256:abc\n  ref: refs/heads/main\n"
                  "---\napiVersion: v1\nkind: ArtefactVersion\nmetadata: {}\n"
                  "entity:\n  type: workload\n  name: shop-api\n  score_overrides: {}\n"
                  "  score_spec:\n    apiVersion: score.dev/v1b1\n    metadata: {name: api}\n"
                  "  score_extensions:\n    apiVersion: tarvex.example/v1b1\n    profile: web\n");
  // Both documents go to the same path, so the answers are registered in the order of the
  // documents: the container version first, then the workload version.
  service_.Expect("POST", "/orgs/acme/artefact-versions", Reply::Json(200, kContainerVersion));
  service_.Expect("POST", "/orgs/acme/artefact-versions", Reply::Json(200, kWorkloadVersion));
  harness::RunResult r = Run({"create", "-f", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The rows are built from the answers, as the ids av1 and av2 are in neither document. Both
  // types share one table, whose columns are as wide as the longer value of the two rows.
  EXPECT_EQ(r.out,
            "id \ttype     \tname                 \tref            \tcommit\n"
            "av1\tcontainer\tregistry.example/shop\trefs/heads/main\tc0ffee\n"
            "av2\tworkload \tshop-api             \t-              \t-     \n");
  // The keys score_spec, score_overrides and score_extensions are sent as spec, overrides and
  // extensions. The empty overrides are sent as {}, because the document does name them, while
  // keys that a document lacks are not sent.
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/artefact-versions {"digest":"sha256:abc",)"
                             R"("name":"registry.example/shop","ref":"refs/heads/main","type":"container",)"
                             R"("version":"1.2.0"})",
                             R"(POST /orgs/acme/artefact-versions {"extensions":{"apiVersion":)"
                             R"("tarvex.example/v1b1","profile":"web"},"name":"shop-api","overrides":{},)"
                             R"("spec":{"apiVersion":"score.dev/v1b1","metadata":{"name":"api"}},)"
                             R"("type":"workload"})"}));

  // The type is compared exactly, before anything is sent.
  home_.Write(
      "versions.yaml",
      "apiVersion: v1\nkind: ArtefactVersion\nmetadata: {}\nentity: {type: Workload, name: shop-api}\n");
  // "Workload" differs from the accepted "workload" only in its first letter, and that is enough
  // to be refused.
  r = Run({"create", "-f", file});
  EXPECT_EQ(r.exit_code, 21);
  // The document has no id, so the path in the message ends in "-" in its place.
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\n"
            "Some errors occurred while processing files. Some operations failed:\n"
            "error performing action with entity /orgs/acme/artefact-versions/-:\n"
            "\tfailed to convert type: unsuppored workload type 'Workload'\n"
            "\n");
  // Still the two requests of the first run, so the refused document has caused none.
  EXPECT_EQ(Sent().size(), 2u);
}

// One folder with a document of every kind, applied in file and document order.
class FifteenKinds : public EntityTest {
 protected:
  // Writes 15 documents in six files and returns the folder. The numbers at the start of the names
  // fix the order of the files. One of them ends in .yml, so both endings have to be found.
  std::string WriteFolder() {
    home_.Write("all/1-org.yaml",
                "apiVersion: v1\nkind: Organization\nmetadata: {id: acme}\nentity: {name: Acme}\n");
    // Three documents in one file, separated by "---" lines. They must be applied from top to
    // bottom, the application before its environment.
    home_.Write(
        "all/2-app.yml",
        "apiVersion: v1\nkind: Application\nmetadata: {id: shop}\nentity: {name: Shop}\n"
        "---\napiVersion: v1\nkind: Environment\nmetadata: {id: dev}\n"
        "entity: {name: Dev, type: development}\n"
        "---\napiVersion: v1\nkind: EnvironmentType\nmetadata: {id: stg}\nentity: {description: Staging}\n");
    // The two kinds that apply does not take stand here between and after valid ones. Documents
    // are counted from 0, so the Set is document 1 and the DeploymentError document 3. A test that
    // wants the rest applied overwrites this file.
    home_.Write("all/3-deploy.yaml",
                "apiVersion: v1\nkind: Delta\nmetadata: {id: dl1}\nentity: {name: D}\n"
                "---\napiVersion: v1\nkind: Set\nmetadata: {id: s1}\nentity: {}\n"
                "---\napiVersion: v1\nkind: Deployment\nmetadata: {}\nentity: {set_id: s1, comment: go}\n"
                "---\napiVersion: v1\nkind: DeploymentError\n"
                "metadata: {org_id: acme, app_id: shop, env_id: dev, deploy_id: d1}\nentity: {}\n");
    // A value is identified by its key; it has no id.
    home_.Write("all/4-value.yaml",
                "apiVersion: v1\nkind: Value\nmetadata: {key: KEY}\nentity: {description: d, value: v}\n");
    // The definition carries criteria, so it takes two updates: one for itself and one for the
    // list. The driver stands last in this file, with another file after it, so a failure there
    // also shows whether later files are still tried.
    home_.Write(
        "all/5-resources.yaml",
        "apiVersion: v1\nkind: Account\nmetadata: {id: aws1}\nentity: {name: AWS, type: aws}\n"
        "---\napiVersion: v1\nkind: Definition\nmetadata: {id: pg}\n"
        "entity: {name: PG, type: postgres, driver_type: tarvex/template, criteria: [{class: default}]}\n"
        "---\napiVersion: v1\nkind: ResourceDriver\nmetadata: {id: tpl}\n"
        "entity: {account_types: [], inputs_schema: {}, type: tarvex/tpl, target: http://t}\n");
    // The version is quoted so that YAML reads a text and not the number 1. The first two
    // documents are of kinds that cannot be read singly and so cannot be updated.
    home_.Write(
        "all/6-runtime.yaml",
        "apiVersion: v1\nkind: ResourceType\nmetadata: {type: postgres}\n"
        "entity: {name: P, use: direct, category: datastore, inputs_schema: {}, outputs_schema: {}}\n"
        "---\napiVersion: v1\nkind: ActiveResource\nmetadata: {type: postgres, res_id: db}\nentity: {}\n"
        "---\napiVersion: v1\nkind: ArtefactVersion\nmetadata: {}\n"
        "entity: {type: container, name: registry.example/shop, version: '1'}\n");
    return home_.path() + "/all";
  }
};

// Applies the folder twice against one set of answers. The first run is refused before it sends
// anything, so the answers are all left for the second, which uses each of the 20 once.
TEST_F(FifteenKinds, ApplyFolderInOrder) {
  std::string dir = WriteFolder();
  const std::string app = R"({"id":"shop","name":"Shop","org_id":"acme"})";
  const std::string env = R"({"id":"dev","name":"Dev","type":"development"})";
  const std::string delta = R"({"id":"dl1","metadata":{"name":"D"},"modules":{},"shared":[]})";
  // The organization is found, and only then does the update fail, as its kind does not support
  // one. That is why this request is sent although the document cannot succeed.
  service_.Expect("GET", "/orgs/acme", Reply::Json(200, R"({"id":"acme","name":"Acme"})"));
  service_.Expect("GET", "/orgs/acme/apps/shop", Reply::Json(200, app));
  service_.Expect("PATCH", "/orgs/acme/apps/shop", Reply::Json(200, app));
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, env));
  service_.Expect("PATCH", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, env));
  // The stored description is "Old", so the update has a real change to make.
  service_.Expect("GET", "/orgs/acme/env-types/stg", Reply::Json(200, R"({"id":"stg","description":"Old"})"));
  service_.Expect("PATCH", "/orgs/acme/env-types/stg",
                  Reply::Json(200, R"({"id":"stg","description":"Staging"})"));
  service_.Expect("GET", "/orgs/acme/apps/shop/deltas/dl1", Reply::Json(200, delta));
  service_.Expect("PATCH", "/orgs/acme/apps/shop/deltas/dl1", Reply::Json(200, delta));
  // A deployment is not looked up first: applying one creates a new one, and its id d2 comes from
  // this answer.
  service_.Expect("POST", "/orgs/acme/apps/shop/envs/dev/deploys",
                  Reply::Json(201, R"({"id":"d2","env_id":"dev","set_id":"s1","comment":"go"})"));
  // Values are looked up in the list of the environment. The list is empty, so KEY is not there
  // yet, and a POST creates it where an existing kind of object would get an update.
  service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev/values", Reply::Json(200, "[]"));
  service_.Expect(
      "POST", "/orgs/acme/apps/shop/envs/dev/values",
      Reply::Json(201, R"({"key":"KEY","value":"v","description":"d","is_secret":false,"source":"env"})"));
  service_.Expect("GET", "/orgs/acme/resources/accounts/aws1", Reply::Json(200, kAccount));
  service_.Expect("PATCH", "/orgs/acme/resources/accounts/aws1", Reply::Json(200, kAccount));
  service_.Expect("GET", "/orgs/acme/resources/defs/pg", Reply::Json(200, kDefinition));
  service_.Expect("PUT", "/orgs/acme/resources/defs/pg", Reply::Json(200, kDefinition));
  // The answer to the criteria is an empty list, yet the definition still counts as applied, as
  // the list of applied objects below shows.
  service_.Expect("PUT", "/orgs/acme/resources/defs/pg/criteria", Reply::Json(200, "[]"));
  service_.Expect("GET", "/orgs/acme/resources/drivers/tpl", Reply::Json(200, kDriver));
  // The one request that the service itself refuses. Its status and body must appear in the error
  // text, and the documents after it must still be tried.
  service_.Expect("PUT", "/orgs/acme/resources/drivers/tpl",
                  Reply::Json(500, R"({"error":"BOOM","message":"driver store down"})"));
  service_.Expect("POST", "/orgs/acme/artefact-versions", Reply::Json(200, kContainerVersion));
  // The reader takes no sets and no deployment errors: nothing is applied.
  harness::RunResult r = Run({"apply", "-f", dir}, "", kInEnvironment);
  // Exit code 20 stands for input that was refused before any request, in contrast to 21, which
  // the second run gets for requests or operations that failed.
  EXPECT_EQ(r.exit_code, 20);
  // Only the text up to the first blank line is compared. Both faulty documents are named in one
  // message, so the check goes on after the first fault.
  EXPECT_EQ(r.err.substr(0, r.err.find("\n\n")),
            "Validation error: 2 inputs contained errors:\n"
            "\t" +
                dir +
                "/3-deploy.yaml, document 1: unsupported kind\n"
                "\t" +
                dir + "/3-deploy.yaml, document 3: unsupported kind");
  // All files are checked before the first is applied. Otherwise the organization and the
  // application, which come before the faulty file, would have sent requests by now.
  EXPECT_TRUE(Sent().empty());

  // Without them, every document is tried in file and document order. The
  // kinds that cannot be updated fail, as does the driver that the service
  // refuses; the others are applied.
  home_.Write("all/3-deploy.yaml",
              "apiVersion: v1\nkind: Delta\nmetadata: {id: dl1}\nentity: {name: D}\n"
              "---\napiVersion: v1\nkind: Deployment\nmetadata: {}\nentity: {set_id: s1, comment: go}\n");
  // JSON output makes the applied objects easy to read back. The application and environment names
  // are given because most of these paths need them.
  r = Run({"apply", "-f", dir, "-o", "json"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 21);
  Strings applied;
  // Parsing also checks that the output is one valid JSON array, even though some documents fail;
  // the failures go to the error output alone.
  for (const nlohmann::json& e : nlohmann::json::parse(r.out)) {
    const nlohmann::json& m = e["metadata"];
    // Takes the id, or the key if there is no id, or else an empty text. The value has only a key,
    // so it is listed as "Value KEY".
    applied.push_back(e["kind"].get<std::string>() + " " + m.value("id", m.value("key", "")));
  }
  // Nine of the 13 documents left. The organization, the driver, the resource type and the active
  // resource are missing, and these are the four that the error text names.
  EXPECT_EQ(applied,
            (Strings{"Application shop", "Environment dev", "EnvironmentType stg", "Delta dl1",
                     "Deployment d2", "Value KEY", "Account aws1", "Definition pg", "ArtefactVersion av1"}));
  // One block for each failed document, in the order of the documents, each closed by a blank
  // line. The path is empty for the resource type. Kinds that "doesn't support get" fail before
  // any request, so neither of the two appears in the list of requests below.
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\n"
            "Some errors occurred while processing files. Some operations failed:\n"
            "error performing action with entity /orgs/acme:\n"
            "\tkind 'Organization' doesn't support update\n"
            "\n"
            "error performing action with entity /orgs/acme/resources/drivers/tpl:\n"
            "\tupdating resource driver returned unexpected status code\n"
            "response status code: 500 Internal error in Tarvex.\n"
            "response body: {\"error\":\"BOOM\",\"message\":\"driver store down\"}\n"
            "\n"
            "error performing action with entity :\n"
            "\tfailed to update an object: kind 'ResourceType' doesn't support get\n"
            "\n"
            "error performing action with entity /orgs/acme/apps/shop/envs/dev/resources/postgres/db:\n"
            "\tfailed to update an object: kind 'ActiveResource' doesn't support get\n"
            "\n");
  // An existing object gives a GET followed by its update, a new one a POST. Some missing fields
  // are sent as null, such as credentials and secret_ref, and missing driver inputs as {}; missing
  // criteria fields are left out. The change to the delta is sent as an array with one element.
  // The comparison is by exact text, so the order of the keys counts too.
  EXPECT_EQ(
      Sent(),
      (Strings{
          "GET /orgs/acme",
          "GET /orgs/acme/apps/shop",
          R"(PATCH /orgs/acme/apps/shop {"name":"Shop"})",
          "GET /orgs/acme/apps/shop/envs/dev",
          R"(PATCH /orgs/acme/apps/shop/envs/dev {"name":"Dev"})",
          "GET /orgs/acme/env-types/stg",
          R"(PATCH /orgs/acme/env-types/stg {"description":"Staging"})",
          "GET /orgs/acme/apps/shop/deltas/dl1",
          R"(PATCH /orgs/acme/apps/shop/deltas/dl1 [{"id":"dl1","metadata":{"contributers":null,"name":"D"},)"
          R"("modules":{"add":null,"remove":null,"update":null},"shared":null}])",
          R"(POST /orgs/acme/apps/shop/envs/dev/deploys {"comment":"go","set_id":"s1","value_set_version_id":null})",
          "GET /orgs/acme/apps/shop/envs/dev/values",
          R"(POST /orgs/acme/apps/shop/envs/dev/values {"description":"d","key":"KEY","secret_ref":null,"value":"v"})",
          "GET /orgs/acme/resources/accounts/aws1",
          R"(PATCH /orgs/acme/resources/accounts/aws1 {"credentials":null,"name":"AWS"})",
          "GET /orgs/acme/resources/defs/pg",
          R"(PUT /orgs/acme/resources/defs/pg {"driver_inputs":{},"driver_type":"tarvex/template","name":"PG"})",
          R"(PUT /orgs/acme/resources/defs/pg/criteria [{"class":"default"}])",
          "GET /orgs/acme/resources/drivers/tpl",
          R"(PUT /orgs/acme/resources/drivers/tpl {"account_types":[],"inputs_schema":{},"target":"http://t",)"
          R"("type":"tarvex/tpl"})",
          R"(POST /orgs/acme/artefact-versions {"name":"registry.example/shop","type":"container","version":"1"})",
      }));
}

}  // namespace
}  // namespace tvxctl_e2e
