// apply, create -f and delete -f: documents read, checked, then sent one by one.
#include "test/tvxctl/entity_e2e.hpp"

namespace tvxctl_e2e {
namespace {

// Names no organisation; the tests expect "acme" from the context, in the paths and as orgId in
// the output.
const char* const kAppDoc =
    "apiVersion: entity.tarvex.example/v1b1\nkind: Application\nmetadata:\n  id: shop\nentity:\n  name: "
    "Shop\n";
// Does not say which application it belongs to, so it can be resolved only when the context
// supplies one.
const char* const kEnvDoc =
    "apiVersion: entity.tarvex.example/v1b1\nkind: Environment\nmetadata:\n  id: dev\n"
    "entity:\n  name: Development\n  type: development\n";

// The service's answers carry more fields than the documents. In the JSON output created_at and
// created_by appear under "status", while the environment's own status fields are left out.
const char* const kAppAnswer =
    R"({"id":"shop","name":"Shop","org_id":"acme","created_at":"2024-05-17T09:30:00Z","created_by":"ann"})";
const char* const kEnvAnswer =
    R"({"id":"dev","name":"Development","type":"development","created_at":"2024-05-17T09:30:00Z",)"
    R"("created_by":"ann","status":"active","status_changed_at":"2024-05-17T09:30:00Z"})";

// The answer to a successful DELETE: only the status is set.
harness::Reply NoContent() {
  harness::Reply r;
  r.status = 204;
  return r;
}

// Holds the directory, the scripted answers and the expected requests that the JSON and the table
// test share, so the two differ in output format alone.
class ApplyTest : public EntityTest {
 protected:
  // A directory with an application and an environment, and files apply leaves alone.
  std::string WriteDirectory() {
    // The numbered names put the application before its environment. notes.txt is passed over, and
    // so is the subfolder: its document has the kind "Nothing", which would be an error if it were
    // read.
    home_.Write("objs/1-app.yaml", kAppDoc);
    home_.Write("objs/2-env.yml", kEnvDoc);
    home_.Write("objs/notes.txt", "not a document");
    home_.Write("objs/sub/more.yaml", "kind: Nothing\n");
    return home_.path() + "/objs";
  }

  // The application is absent, the environment present.
  void ScriptCreateAndPatch() {
    // apply looks an object up first and lets the answer decide: the 404 leads to a POST, the 200
    // for the environment to a PATCH.
    service_.Expect("GET", "/orgs/acme/apps/shop",
                    Reply::Json(404, R"({"error":"NOT_FOUND","message":"no app"})"));
    service_.Expect("POST", "/orgs/acme/apps", Reply::Json(201, kAppAnswer));
    service_.Expect("GET", "/orgs/acme/apps/shop/envs/dev",
                    Reply::Json(200, R"({"id":"dev","name":"Old","type":"development"})"));
    service_.Expect("PATCH", "/orgs/acme/apps/shop/envs/dev", Reply::Json(200, kEnvAnswer));
  }

  // One line per request: method, path and, where there is one, the body. The POST carries the ID,
  // while the PATCH leaves it out, since the path names the object, and leaves out the type too.
  const Strings kCreateAndPatch = {
      "GET /orgs/acme/apps/shop",
      R"(POST /orgs/acme/apps {"id":"shop","name":"Shop"})",
      "GET /orgs/acme/apps/shop/envs/dev",
      R"(PATCH /orgs/acme/apps/shop/envs/dev {"name":"Development"})",
  };
};

// Several documents print as one array in the order they were applied. The metadata gains orgId,
// and for the environment appId, though neither document contains them.
TEST_F(ApplyTest, DirectoryAsJson) {
  std::string dir = WriteDirectory();
  ScriptCreateAndPatch();
  harness::RunResult r = Run({"apply", "-f", dir, "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "[\n"
            "  {\n"
            "    \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
            "    \"entity\": {\n"
            "      \"name\": \"Shop\"\n"
            "    },\n"
            "    \"kind\": \"Application\",\n"
            "    \"metadata\": {\n"
            "      \"id\": \"shop\",\n"
            "      \"orgId\": \"acme\"\n"
            "    },\n"
            "    \"status\": {\n"
            "      \"created_at\": \"2024-05-17T09:30:00Z\",\n"
            "      \"created_by\": \"ann\"\n"
            "    }\n"
            "  },\n"
            "  {\n"
            "    \"apiVersion\": \"entity.tarvex.example/v1b1\",\n"
            "    \"entity\": {\n"
            "      \"name\": \"Development\",\n"
            "      \"type\": \"development\"\n"
            "    },\n"
            "    \"kind\": \"Environment\",\n"
            "    \"metadata\": {\n"
            "      \"appId\": \"shop\",\n"
            "      \"id\": \"dev\",\n"
            "      \"orgId\": \"acme\"\n"
            "    },\n"
            "    \"status\": {\n"
            "      \"created_at\": \"2024-05-17T09:30:00Z\",\n"
            "      \"created_by\": \"ann\"\n"
            "    }\n"
            "  }\n"
            "]\n");
  EXPECT_EQ(Sent(), kCreateAndPatch);
  // Index 1 is the POST, since the lookup of the application comes before it.
  harness::RecordedRequest post = service_.Requests().at(1);
  EXPECT_EQ(post.headers.Get("Content-Type"), "application/json");
  EXPECT_EQ(post.headers.Get("Authorization"), "Bearer T0");
}

// Two kinds share one table. The header follows the application, the first object, so the
// environment's type stands in a third column without a title. Columns are padded to their widest
// cell: "shop" sets four characters for the first and "Development" eleven for the second.
TEST_F(ApplyTest, DirectoryAsTable) {
  std::string dir = WriteDirectory();
  ScriptCreateAndPatch();
  harness::RunResult r = Run({"apply", "-f", dir});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "id  \tname       \n"
            "shop\tShop       \n"
            "dev \tDevelopment\tdevelopment\n");
  EXPECT_EQ(Sent(), kCreateAndPatch);
}

// A single document prints as a plain object, not as an array of one. The PATCH is sent even
// though the name found by the GET is already "Shop": apply does not skip an unchanged object.
TEST_F(ApplyTest, OneDocumentPrintsOneObject) {
  std::string file = home_.Write("app.yaml", kAppDoc);
  service_.Expect("GET", "/orgs/acme/apps/shop", Reply::Json(200, kAppAnswer));
  service_.Expect("PATCH", "/orgs/acme/apps/shop", Reply::Json(200, kAppAnswer));
  harness::RunResult r = Run({"apply", "-f", file, "-o", "yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "apiVersion: entity.tarvex.example/v1b1\n"
            "entity:\n"
            "  name: Shop\n"
            "kind: Application\n"
            "metadata:\n"
            "  id: shop\n"
            "  orgId: acme\n"
            "status:\n"
            "  created_at: \"2024-05-17T09:30:00Z\"\n"
            "  created_by: ann\n");
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/apps/shop", R"(PATCH /orgs/acme/apps/shop {"name":"Shop"})"}));
}

// Reading goes on after an error, so one run reports all four: a missing name, an unsupported
// kind, a missing entity and a missing file. Documents are numbered from 0 within their file, and
// a path that cannot be read is listed without a document number.
TEST_F(ApplyTest, EveryReadingFailureIsListedAndNothingSent) {
  std::string file = home_.Write("bad.yaml",
                                 "apiVersion: v1\nkind: Application\nmetadata: {id: shop}\nentity: {}\n"
                                 "---\napiVersion: v1\nkind: Set\nmetadata: {id: s}\nentity: {}\n"
                                 "---\napiVersion: v1\nkind: Environment\nmetadata: {id: dev}\n");
  // The percent sign checks that the path is printed literally in the message.
  std::string missing = home_.path() + "/100%.yaml";
  harness::RunResult r = Run({"apply", "-f", file, "-f", missing});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Validation error: 4 inputs contained errors:\n"
            "\t" +
                file +
                ", document 0: validation failed at /entity (schemas/application.yaml#/properties/entity/"
                "required): missing properties \"name\"\n"
                "\t" +
                file +
                ", document 1: unsupported kind\n"
                "\t" +
                file +
                ", document 2: top level entity property not present\n"
                "\t" +
                missing + ": stat " + missing +
                ": no such file or directory\n"
                "\n" +
                Usage("apply"));
  EXPECT_TRUE(Sent().empty());
}

// A document ID is one path segment: one that could address another object
// is a document error, and nothing is sent.
TEST_F(ApplyTest, DocumentIdsAreCheckedBeforeAnyRequest) {
  std::string file =
      home_.Write("ids.yaml",
                  "apiVersion: v1\nkind: Environment\nmetadata: {id: a/b}\nentity: {name: E, type: t}\n"
                  "---\napiVersion: v1\nkind: Environment\nmetadata: {id: ../x}\nentity: {name: E, type: t}\n"
                  "---\napiVersion: v1\nkind: Application\nmetadata: {id: ..}\nentity: {name: S}\n");
  // All three IDs are reported in one run: "a/b" and "../x" contain a slash, and ".." is a parent
  // step even without one.
  harness::RunResult r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err,
            "Validation error: 3 inputs contained errors:\n"
            "\t" +
                file +
                ", document 0: metadata.id \"a/b\" is not a valid Tarvex ID\n"
                "\t" +
                file +
                ", document 1: metadata.id \"../x\" is not a valid Tarvex ID\n"
                "\t" +
                file + ", document 2: metadata.id \"..\" is not a valid Tarvex ID\n\n" + Usage("apply"));
  EXPECT_TRUE(Sent().empty());
}

// Run without an application in the context, which the message shows as "-" in the path. The
// application document could be resolved by itself, yet it is not sent either: the whole set must
// resolve before the first request.
TEST_F(ApplyTest, ContextNotSpecificEnoughSendsNothing) {
  std::string file = home_.Write("objs.yaml", std::string(kAppDoc) + "---\n" + kEnvDoc);
  harness::RunResult r = Run({"apply", "-f", file}, "", {});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err,
            "Validation error: Some of the input files were invalid. No objects applied:\n"
            "context \"/orgs/acme/apps/-/envs/dev\" is not specific enough trying to resolve Environment\n" +
                Usage("apply"));
  EXPECT_TRUE(Sent().empty());
}

// Once sending has begun, a failure does not stop the rest. Application a is patched, b fails on
// its lookup with a 500, and c is still created. The table lists the two that worked, standard
// error names b with the service's answer, and the exit code is 21.
TEST_F(ApplyTest, PartialFailureNamesTheFailingEntity) {
  std::string file =
      home_.Write("apps.yaml",
                  "apiVersion: v1\nkind: Application\nmetadata: {id: a}\nentity: {name: A}\n"
                  "---\napiVersion: v1\nkind: Application\nmetadata: {id: b}\nentity: {name: B}\n"
                  "---\napiVersion: v1\nkind: Application\nmetadata: {id: c}\nentity: {name: C}\n");
  service_.Expect("GET", "/orgs/acme/apps/a", Reply::Json(200, R"({"id":"a","name":"A0","org_id":"acme"})"));
  service_.Expect("PATCH", "/orgs/acme/apps/a", Reply::Json(200, R"({"id":"a","name":"A","org_id":"acme"})"));
  service_.Expect("GET", "/orgs/acme/apps/b", Reply::Json(500, R"({"error":"BOOM","message":"it broke"})"));
  service_.Expect("GET", "/orgs/acme/apps/c", Reply::Json(404, R"({"error":"NOT_FOUND"})"));
  service_.Expect("POST", "/orgs/acme/apps", Reply::Json(201, R"({"id":"c","name":"C","org_id":"acme"})"));
  harness::RunResult r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.out,
            "id\tname\n"
            "a \tA   \n"
            "c \tC   \n");
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\n"
            "Some errors occurred while processing files. Some operations failed:\n"
            "error performing action with entity /orgs/acme/apps/b:\n"
            "\tfailed to update an object: get application request returned unexpected status code\n"
            "response status code: 500 Internal error in Tarvex.\n"
            "response body: {\"error\":\"BOOM\",\"message\":\"it broke\"}\n"
            "\n");
  // Two requests for a, one for b and two for c: after the failed lookup nothing more is sent for
  // b.
  EXPECT_EQ(Sent().size(), 5u);
}

// Inputs are taken in the order of the -f flags, not by name: both documents of b.yaml, then
// standard input for "-", then a.yaml. create posts without looking the objects up first, so no
// GET appears in the list.
TEST_F(ApplyTest, StandardInputAndSeveralPathsInOrder) {
  std::string a =
      home_.Write("a.yaml", "apiVersion: v1\nkind: Application\nmetadata: {id: a}\nentity: {name: A}\n");
  std::string b =
      home_.Write("b.yaml",
                  "apiVersion: v1\nkind: Application\nmetadata: {id: b}\nentity: {name: B}\n"
                  "---\napiVersion: v1\nkind: Application\nmetadata: {id: c}\nentity: {name: C}\n");
  // The same answer serves all four requests, since only what was sent is compared.
  service_.Always("POST", "/orgs/acme/apps", Reply::Json(201, R"({"id":"x","name":"X","org_id":"acme"})"));
  harness::RunResult r = Run({"create", "-f", b, "-f", "-", "-f", a},
                             "apiVersion: v1\nkind: Application\nmetadata: {id: s}\nentity: {name: S}\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Sent(), (Strings{R"(POST /orgs/acme/apps {"id":"b","name":"B"})",
                             R"(POST /orgs/acme/apps {"id":"c","name":"C"})",
                             R"(POST /orgs/acme/apps {"id":"s","name":"S"})",
                             R"(POST /orgs/acme/apps {"id":"a","name":"A"})"}));
}

// Deletes from a file go out in document order, here the application before its environment. The
// result is a single text with one line per object. Without -o it is printed as a JSON string, so
// the line break shows as \n, while YAML output prints a single message bare.
TEST_F(ApplyTest, DeleteByFileAndById) {
  std::string file = home_.Write("objs.yaml", std::string(kAppDoc) + "---\n" + kEnvDoc);
  service_.Expect("DELETE", "/orgs/acme/apps/shop", NoContent());
  service_.Expect("DELETE", "/orgs/acme/apps/shop/envs/dev", NoContent());
  harness::RunResult r = Run({"delete", "-f", file, "--force"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "\"Application shop has been successfully deleted\\nEnvironment dev has been successfully deleted\"\n");

  service_.Expect("DELETE", "/orgs/acme/apps/shop/envs/test", NoContent());
  r = Run({"delete", "env", "test", "-o", "yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Environment test has been successfully deleted\n");

  // "." is the context's environment; the message names the ID as typed.
  service_.Expect("DELETE", "/orgs/acme/apps/shop/envs/dev", NoContent());
  // The variables name the environment "dev", so the DELETE goes to envs/dev although "." was
  // typed.
  r = Run({"delete", "env", ".", "-o", "yaml"}, "", {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Environment . has been successfully deleted\n");

  // The three calls from here on are refused as bad input: an unknown type, a missing ID, and an
  // ID together with a file.
  r = Run({"delete", "foo", "bar"});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err, "Validation error: Unknown object type \"foo\"\n" + Usage("delete"));
  r = Run({"delete", "env"});
  EXPECT_EQ(r.err, "Validation error: No ID specified.\n" + Usage("delete"));
  r = Run({"delete", "env", "x", "-f", file});
  EXPECT_EQ(r.err,
            "Validation error: Either specify a single object or one or more files. \n" + Usage("delete"));
  // Two deletes from the file and two by ID; the refused calls added none.
  EXPECT_EQ(Sent().size(), 4u);
}

// create posts to the collection and puts the ID in the body, with the application "shop" in the
// path coming from the context. Unlike the PATCH that apply sends, this body includes the type.
// With environments alone in the table, the type column has a title.
TEST_F(ApplyTest, CreateFromFiles) {
  std::string file = home_.Write("env.yaml", kEnvDoc);
  service_.Expect("POST", "/orgs/acme/apps/shop/envs", Reply::Json(201, kEnvAnswer));
  harness::RunResult r = Run({"create", "-f", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "id \tname       \ttype       \n"
            "dev\tDevelopment\tdevelopment\n");
  EXPECT_EQ(
      Sent(),
      Strings{R"(POST /orgs/acme/apps/shop/envs {"id":"dev","name":"Development","type":"development"})"});

  // Having no -f at all is a validation error, not an empty success.
  r = Run({"create"});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.err, "Validation error: No inputs provided. Use the \"-f\" flag to specify inputs.\n" +
                       Usage("create"));
}

// A delta's document and its request differ in shape: name and envId move into "metadata" as name
// and env_id. Parts the document leaves out, such as the module changes, are sent as null, while
// the given empty list stays []. The table prints the time 2024-05-17T09:30:00Z in a longer form,
// with offset and zone.
TEST_F(ApplyTest, MissingDeltaIsCreated) {
  std::string file = home_.Write("delta.yaml",
                                 "apiVersion: v1\nkind: Delta\nmetadata: {id: dl1}\n"
                                 "entity: {name: D, envId: dev, shared: []}\n");
  service_.Expect("GET", "/orgs/acme/apps/shop/deltas/dl1",
                  Reply::Json(404, R"({"error":"NOT_FOUND","message":"Delta not found"})"));
  service_.Expect(
      "POST", "/orgs/acme/apps/shop/deltas",
      Reply::Json(200, R"({"id":"dl1","metadata":{"archived":false,"env_id":"dev","name":"D",)"
                       R"("created_at":"2024-05-17T09:30:00Z","created_by":"ann",)"
                       R"("last_modified_at":"2024-05-17T09:30:00Z"},"modules":{},"shared":[]})"));
  harness::RunResult r = Run({"apply", "-f", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "id \tname\tcreated_by\tlast_modified_at             \n"
            "dl1\tD   \tann       \t2024-05-17 09:30:00 +0000 UTC\n");
  EXPECT_EQ(Sent(),
            (Strings{"GET /orgs/acme/apps/shop/deltas/dl1",
                     R"(POST /orgs/acme/apps/shop/deltas {"id":"dl1","metadata":{"contributers":null,)"
                     R"("env_id":"dev","name":"D"},"modules":{"add":null,"remove":null,"update":null},)"
                     R"("shared":[]})"}));
}

TEST_F(ApplyTest, WithoutTokenEveryDocumentFails) {
  std::string file = home_.Write("app.yaml", kAppDoc);
  // Calls Tvxctl() directly with the organisation as the only variable, so no token is set.
  harness::RunResult r =
      Tvxctl({"apply", "-f", file, "--api-prefix", service_.Url()}, home_.path(), {{"TARVEX_ORG", "acme"}});
  // The missing token is not treated as bad input: the document is read and resolved, and its
  // lookup then fails before anything is sent. Hence code 21 and an error under the entity's path,
  // without usage text.
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\n"
            "Some errors occurred while processing files. Some operations failed:\n"
            "error performing action with entity /orgs/acme/apps/shop:\n"
            "\tfailed to update an object: failed to get an application: token is required\n"
            "\n");
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace tvxctl_e2e
