// The score commands through the built tvxctl against the fake service.
#include <nlohmann/json.hpp>

#include "test/tvxctl/entity_e2e.hpp"

namespace tvxctl_e2e {
namespace {

// Runs the score commands as a separate program and checks exit code, printed text and the exact
// requests that reach the fake service. A test writes its input files through home_, scripts
// replies on service_, calls Run, and compares Sent() with the expected request lines. Replies are
// scripted before the run that uses them, so a test with several runs scripts them again for each.
// Tests of purely local failures end by requiring that nothing was sent. The exit codes tell
// failures apart: 1 for wrong arguments, 2 for findings in a file, 20 for validation errors, 21
// for a failed API request and 22 for unexpected errors.
const char* const kWorkload =
    "apiVersion: score.dev/v1b1\nmetadata:\n  name: web\ncontainers:\n  main:\n    image: .\n"
    "resources:\n  db:\n    type: postgres\n  cache:\n    type: redis\n  big:\n    type: postgres\n"
    "    class: huge\n  env:\n    type: environment\n";

// Adds the shared script for the three resource listings to the entity fixture. Tests that reach
// the organization check call it once before each run.
class ScoreTest : public EntityTest {
 protected:
  // An organization whose only type of its own is postgres, with a class "large".
  void ScriptResourceTypes() {
    // Each type probes one filter. Postgres is used directly and has a definition with a
    // criterion, so it is offered. Redis is direct too, but its definition below has no criteria.
    // Dns has a criterion, but its use is "implicit". The last two must therefore stay out of the
    // results.
    service_.Expect(
        "GET", "/orgs/acme/resources/types",
        Reply::Json(200, R"([{"category":"datastore","name":"Postgres","type":"postgres","use":"direct",)"
                         R"("inputs_schema":{"type":"object"}},)"
                         R"({"category":"cache","name":"Redis","type":"redis","use":"direct"},)"
                         R"({"category":"dns","name":"DNS","type":"dns","use":"implicit"}])"));
    // The class belongs to postgres through resource_type. It adds a row to the "default" one
    // instead of replacing it, and it makes any other class name, such as "huge", unknown.
    service_.Expect(
        "GET", "/orgs/acme/resources/classes",
        Reply::Json(200, R"([{"id":"large","description":"More memory","resource_type":"postgres"}])"));
    // An empty criteria list is what makes redis unavailable here. Giving rd a criterion would
    // change the expected tables and remove the warning about the cache resource.
    service_.Expect("GET", "/orgs/acme/resources/defs",
                    Reply::Json(200, R"([{"id":"pg","type":"postgres","criteria":[{"id":"c1"}]},)"
                                     R"({"id":"rd","type":"redis","criteria":[]},)"
                                     R"({"id":"dns","type":"dns","criteria":[{"id":"c2"}]}])"));
  }
};

TEST_F(ScoreTest, InitWritesAStarterThatValidates) {
  // The existing file shows that init overwrites without asking. The starter is then read back
  // from the same path.
  home_.Write("score.yaml", "old content that is replaced\n");
  harness::RunResult r = Run({"score", "init", "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Score file successfully initialized!\n");
  std::string starter = home_.Read("score.yaml");
  EXPECT_TRUE(starter.starts_with("# Score provides")) << starter;
  EXPECT_NE(starter.find("\n---\n# "), std::string::npos);
  EXPECT_NE(starter.find("      PORT: \"3000\"\n"), std::string::npos);

  // Feeding the starter to the local check ties the two commands together: a change to the
  // template that breaks the schema fails here. The first run names the file and the second leaves
  // it out, so score.yaml is also shown to be the default. The message is a quoted string by
  // default and a bare one with YAML output.
  r = Run({"score", "validate", "--local", "score.yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"The Score file validated successfully\"\n");
  r = Run({"score", "validate", "--local", "-o", "yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "The Score file validated successfully\n");

  r = Run({"score", "init", "now"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "accepts 0 arg(s), received 1\n");
  EXPECT_TRUE(Sent().empty());
}

// Drives the local schema check with one broken file per case and compares every finding, in
// order. A finding's location is a slash-separated path into the document, with "/" for the root.
TEST_F(ScoreTest, LocalFindingsOfBrokenFiles) {
  struct Case {
    std::string name, yaml, out;
  };
  // In "bad names" the pattern needs a first and a last character around at most 61 others, so
  // names of 2 to 63 characters fit. "Web" fails on its capital and "my_db" on its underscore,
  // giving two findings from one run. The last case has a second document that is not valid YAML,
  // yet the only finding is the missing containers of the first, so the broken text never matters.
  const std::vector<Case> cases = {
      {"wrong apiVersion",
       "apiVersion: score.dev/v2\nmetadata: {name: web}\ncontainers: {main: {image: x}}\n",
       "ERROR\t/apiVersion\tvalue \"score.dev/v2\" not allowed, wanted \"score.dev/v1b1\"\n"},
      {"missing containers", "apiVersion: score.dev/v1b1\nmetadata: {name: web}\n",
       "ERROR\t/\tmissing properties \"containers\"\n"},
      {"bad names",
       "apiVersion: score.dev/v1b1\nmetadata: {name: Web}\ncontainers: {main: {image: x}}\n"
       "resources: {my_db: {type: postgres}}\n",
       "ERROR\t/metadata/name\t\"Web\" does not match the pattern \"^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$\"\n"
       "ERROR\t/resources/my_db\t\"my_db\" does not match the pattern "
       "\"^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$\"\n"},
      {"wrong types",
       "apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: {main: {image: 3, variables: {PORT: "
       "80}}}\n",
       "ERROR\t/containers/main/image\twanted type string, found integer\n"
       "ERROR\t/containers/main/variables/PORT\twanted type string, found integer\n"},
      {"unknown keys",
       "apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: {main: {image: x, gpu: 1}}\n",
       "ERROR\t/containers/main\tadditional properties \"gpu\" not allowed\n"},
      {"only the first document counts",
       "apiVersion: score.dev/v1b1\nmetadata: {name: web}\n---\nkey: [unclosed\n",
       "ERROR\t/\tmissing properties \"containers\"\n"},
  };
  for (const Case& c : cases) {
    home_.Write("broken.yaml", c.yaml);
    harness::RunResult r = Run({"score", "validate", "--local", "broken.yaml", "-o", "json"});
    EXPECT_EQ(r.exit_code, 2) << c.name << "\n" << r.err;
    // The summary goes to stderr while the findings go to stdout, which keeps stdout parseable as
    // JSON even when the command fails.
    EXPECT_EQ(r.err, "There are some errors in provided score file\n") << c.name;
    // The JSON form, turned into one tab-separated line per finding.
    std::string lines;
    // With exceptions turned off, unparseable output gives a discarded value instead of a throw.
    // The assertion below then stops the test with the case name before the loop reads any field.
    nlohmann::json findings = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(findings.is_array()) << c.name << "\n" << r.out;
    for (const nlohmann::json& f : findings) {
      lines += f["Level"].get<std::string>() + "\t" + f["Location"].get<std::string>() + "\t" +
               f["Message"].get<std::string>() + "\n";
    }
    EXPECT_EQ(lines, c.out) << c.name;
  }
  // None of the local runs above may contact the service, whatever they find.
  EXPECT_TRUE(Sent().empty());
}

// Covers input that cannot be checked at all, as opposed to a file with findings: the exit code is
// 22 instead of 2, and stderr carries a fixed first line followed by the cause.
TEST_F(ScoreTest, BadInputGetsAClearError) {
  home_.Write("notyaml.yaml", "{a: [\n");
  home_.Write("empty.yaml", "");
  // Writing a file below it is what creates the directory "dir", which a case then passes where a
  // file is expected. Opening it works and reading it fails, hence the "read dir" text.
  home_.Write("dir/x", "");
  struct Case {
    std::string file, err;
  };
  for (const Case& c : std::vector<Case>{
           {"notyaml.yaml",
            "static validate the Score file: decoding source YAML structure: yaml: line 1: did not find "
            "expected "
            "node content"},
           {"empty.yaml", "static validate the Score file: decoding source YAML structure: no YAML document"},
           {"missing.yaml", "open Score file: open missing.yaml: no such file or directory"},
           {"dir", "open Score file: read dir: is a directory"},
       }) {
    harness::RunResult r = Run({"score", "validate", "--local", c.file});
    EXPECT_EQ(r.exit_code, 22) << c.file;
    EXPECT_EQ(r.err, "Unexpected error occurred.\n" + c.err + "\n") << c.file;
  }
  // The two flags exclude each other. The conflict is reported with exit code 1 although
  // notyaml.yaml would give 22 on its own, so the flags are checked before the file is parsed.
  harness::RunResult r = Run({"score", "validate", "--local", "--extensions", "x.yaml", "notyaml.yaml"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("[extensions local]"), std::string::npos) << r.err;
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ScoreTest, AvailableResourceTypes) {
  ScriptResourceTypes();
  harness::RunResult r = Run({"score", "available-resource-types"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Environment and Service are built in: they appear with category "score" although the service
  // did not list them. Postgres gets one row for its default class and one for "large". Cells are
  // padded to the widest entry of their column, and a missing description prints as "-".
  EXPECT_EQ(r.out,
            "Name       \tType       \tCategory \tClass  \tDescription\n"
            "Environment\tenvironment\tscore    \tdefault\t-          \n"
            "Service    \tservice    \tscore    \tdefault\t-          \n"
            "Postgres   \tpostgres   \tdatastore\tdefault\t-          \n"
            "Postgres   \tpostgres   \tdatastore\tlarge  \tMore memory\n");
  // The order is part of the check: types, then classes, then definitions.
  EXPECT_EQ(Sent(), (Strings{"GET /orgs/acme/resources/types", "GET /orgs/acme/resources/classes",
                             "GET /orgs/acme/resources/defs"}));

  ScriptResourceTypes();
  // Uses the shorter command name as well as the filter. In JSON the classes of a type fold into
  // one object keyed by class, and a schema that the reply leaves out becomes null, as
  // OutputsSchema shows.
  r = Run({"score", "resource-types", "--filter-type", "postgres", "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "[\n  {\n    \"Category\": \"datastore\",\n    \"InputsSchema\": {\n      \"type\": \"object\"\n    "
      "},\n"
      "    \"Name\": \"Postgres\",\n    \"OutputsSchema\": null,\n    \"Type\": \"postgres\",\n"
      "    \"Classes\": {\n      \"default\": \"-\",\n      \"large\": \"More memory\"\n    }\n  }\n]\n");

  ScriptResourceTypes();
  // A filter that matches nothing gives an empty array, not null and not an error.
  r = Run({"score", "available-resource-types", "--filter-type", "nothing", "-o", "json"});
  EXPECT_EQ(r.out, "[]\n");

  // Only the first listing is scripted, because its failure ends the command. The status and the
  // raw body both appear in the error text.
  service_.Expect("GET", "/orgs/acme/resources/types", Reply::Json(500, R"({"message":"down"})"));
  r = Run({"score", "available-resource-types"});
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\nget available resources: unexpected response getting resource "
            "types: 500, {\"message\":\"down\"}\n");

  r = Run({"score", "available-resource-types", "a", "b"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "accepts at most 1 arg(s), received 2\n");
}

// Checks the four resources of kWorkload against the scripted types. The db resource is known and
// env is built in, so neither is reported. The cache resource has an unavailable type, and big has
// a known type with an unknown class, so the two warnings point at different depths of the file.
TEST_F(ScoreTest, ValidateResourcesAgainstTheOrganization) {
  home_.Write("score.yaml", kWorkload);
  ScriptResourceTypes();
  harness::RunResult r = Run({"score", "validate"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The header is padded to the longest message: that message has 104 characters and "Message" has
  // 7, which leaves 97 spaces. Rewording the longer warning means changing this number and the
  // padding of the other row.
  EXPECT_EQ(
      r.out,
      "Level  \tLocation                               \tMessage" + std::string(97, ' ') +
          "\n"
          "WARNING\t/resources/cache/type                  \tResource type redis used in the cache resource "
          "is "
          "not defined in your Tarvex organization               \n"
          "WARNING\t/resources/big/type/postgres/class/huge\tResource class huge used in the big resource of "
          "type postgres is not defined in your Tarvex organization\n");
  EXPECT_EQ(r.err, "");
  ScriptResourceTypes();
  // The same warnings that left the exit code at 0 make the command fail under --strict.
  r = Run({"score", "validate", "--strict", "-o", "json"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "There are some errors in provided score file\n");

  // The empty variable takes the organization away, and without one the check against its types
  // cannot start.
  r = Run({"score", "validate"}, "", {{"TARVEX_ORG", ""}});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_TRUE(r.err.starts_with("Validation error: organization is required\n")) << r.err;
}

// Builds one page of a listing. An empty link leaves the header out altogether, which marks the
// last page.
harness::Reply Page(std::string body, std::string link) {
  harness::Reply r = Reply::Json(200, std::move(body));
  if (!link.empty()) r.headers.Add("Link", std::move(link));
  return r;
}

// Allows at most one container, so a converted workload with two of them breaks the profile while
// the Score file itself stays valid.
const char* const kProfileSchema =
    R"({"type":"object","properties":{"containers":{"type":"object","maxProperties":1}},)"
    R"("$defs":{"name":{"type":"string"}}})";

// Follows the whole extension check: resource types first, then the pages of profiles, then a
// trial conversion whose result is checked against the profile's schema. The later parts stop that
// chain at different points and script only the replies needed up to there.
TEST_F(ScoreTest, ExtensionFileAgainstTheWorkloadProfile) {
  home_.Write("score.yaml",
              "apiVersion: score.dev/v1b1\nmetadata:\n  name: web\ncontainers:\n  main:\n    image: .\n");
  // The default profile applies without `profile`, and a deploy section is accepted.
  home_.Write("ext.yaml",
              "apiVersion: tarvex.example/v1\ndeploy:\n  success: all\n  timeout: 30\n  when: before\n");
  home_.Write("unknown.yaml", "apiVersion: v1\nprofile: acme/nothing\n");
  home_.Write("typo.yaml", "apiVersion: v1\nprofile: acme/web\nspecs: {}\n");

  // Empty listings are enough here because these workloads declare no resources. They still have
  // to be scripted for each run.
  auto script_types = [&] {
    for (const char* path :
         {"/orgs/acme/resources/types", "/orgs/acme/resources/classes", "/orgs/acme/resources/defs"})
      service_.Expect("GET", path, Reply::Json(200, "[]"));
  };
  const std::string profile =
      R"({"org_id":"tarvex","id":"default-workload","spec_schema":)" + std::string(kProfileSchema) + "}";
  script_types();
  // The first page is empty but links to a next one, so an empty page must not end the listing.
  // The token p%2B2 stands for "p+2" and has to be escaped again in the next request; sent raw,
  // its plus sign could be read as a space. The host in the link differs from the fake service,
  // which still receives the request, so the link supplies the token and not the address.
  service_.Expect("GET", "/orgs/acme/workload-profiles",
                  Page("[]", "<https://api.example/orgs/acme/workload-profiles?page=p%2B2>; rel=\"next\""));
  service_.Expect("GET", "/orgs/acme/workload-profiles?page=p%2B2", Page("[" + profile + "]", ""));
  // The converted module has containers a and b. That is one more than the profile allows, and it
  // produces the finding at /containers.
  service_.Expect(
      "POST", "/orgs/acme/artefact-versions/convert-score",
      Reply::Json(200, R"({"modules":{"web":{"spec":{"containers":{"a":{},"b":{}}}}},"shared":{}})"));
  harness::RunResult r = Run({"score", "validate", "--extensions", "ext.yaml"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.out,
            "Level\tLocation   \tMessage                                           \n"
            "ERROR\t/containers\tobject has 2 properties, but at most 1 are allowed\n");
  Strings sent = Sent();
  // Three resource listings, two profile pages and the conversion make six requests. The assertion
  // also guards the index 5 below.
  ASSERT_EQ(sent.size(), 6u);
  // The placeholder image "." in the spec is sent unchanged, and the separate image field is
  // "busybox" because validate has no real one to offer. The keys arrive in sorted order, so the
  // body can be compared as text.
  EXPECT_EQ(
      sent[5],
      "POST /orgs/acme/artefact-versions/convert-score "
      R"({"extensions":{"apiVersion":"tarvex.example/v1","deploy":{"success":"all","timeout":30,"when":"before"}},)"
      R"("image":"busybox","spec":{"apiVersion":"score.dev/v1b1","containers":{"main":{"image":"."}},)"
      R"("metadata":{"name":"web"}}})");

  // An unknown profile, over two pages of profiles; the schema's finding shows in the "Error:" line only.
  script_types();
  service_.Expect("GET", "/orgs/acme/workload-profiles",
                  Page("[" + profile + "]", "<x?page=2>; rel=\"next\""));
  // A Link header alone does not continue the listing: this one has rel="first", and only
  // rel="next" is followed.
  service_.Expect("GET", "/orgs/acme/workload-profiles?page=2", Page("[]", "<x>; rel=\"first\""));
  r = Run({"score", "validate", "--extensions", "unknown.yaml", "-o", "json"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.out,
            "[\n  {\n    \"Location\": \"/profile\",\n"
            "    \"Message\": \"The profile: acme/nothing is not defined in your Tarvex organization\",\n"
            "    \"Level\": \"ERROR\"\n  }\n]\n");

  script_types();
  service_.Expect("GET", "/orgs/acme/workload-profiles", Page("[]", ""));
  r = Run({"score", "validate", "--extensions", "typo.yaml"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  // Compares just the start of the output, so the table that may follow the "Error:" line is left
  // open. The unknown key "specs" is named, and the run ends with exit code 2 like other findings.
  EXPECT_TRUE(r.out.starts_with(
      "Error: validation failed at / (/schemas/tarvex-extension.schema.json#/additionalProperties): "
      "additional properties \"specs\" not allowed\n"))
      << r.out;

  // Findings that the profile or the trial conversion give.
  home_.Write("noslash.yaml", "apiVersion: v1\nprofile: default-workload\n");
  home_.Write("ok.yaml", "apiVersion: v1\nprofile: tarvex/default-workload\n");
  struct Case {
    std::string score, extension;
    // Empty when the run must stop before the conversion. A profile without a slash is rejected
    // first, so that case scripts no POST.
    std::optional<Reply> conversion;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {"score.yaml", "noslash.yaml", std::nullopt,
            "/profile The profile must be in the format of <org>/<profile-id>"},
           {"score.yaml", "ok.yaml",
            Reply::Json(400, R"({"error":"BAD","message":"the workload is refused"})"),
            "/ the workload is refused"},
       }) {
    script_types();
    service_.Expect("GET", "/orgs/acme/workload-profiles", Page("[" + profile + "]", ""));
    if (c.conversion) service_.Expect("POST", "/orgs/acme/artefact-versions/convert-score", *c.conversion);
    r = Run({"score", "validate", "--extensions", c.extension, c.score, "-o", "json"});
    EXPECT_EQ(r.exit_code, 2) << c.extension << r.err;
    nlohmann::json findings = nlohmann::json::parse(r.out, nullptr, false);
    // Checks the size together with the type, since the next statement indexes the first element.
    ASSERT_TRUE(findings.is_array() && findings.size() == 1) << c.extension << "\n" << r.out;
    EXPECT_EQ(findings[0]["Location"].get<std::string>() + " " + findings[0]["Message"].get<std::string>(),
              c.out);
  }
}

// Shows that a bad next link ends the listing with an error instead of looping or stopping quietly
// with a partial list.
TEST_F(ScoreTest, WorkloadProfilePagingStopsOnARepeatedToken) {
  home_.Write("score.yaml",
              "apiVersion: score.dev/v1b1\nmetadata:\n  name: web\ncontainers:\n  main:\n    image: .\n");
  home_.Write("ext.yaml", "apiVersion: v1\n");
  struct Case {
    std::string link, err;
  };
  for (const Case& c : std::vector<Case>{
           {"<x?page=again>; rel=\"next\"",
            "validate the extension file: list workload profiles: the service repeated the page token "
            "\"again\""},
           {"<x?page=bad%zz>; rel=\"next\"",
            "validate the extension file: list workload profiles: failed to unescape page link. "
            "nextPageLink: "
            "bad%zz"},
       }) {
    for (const char* path :
         {"/orgs/acme/resources/types", "/orgs/acme/resources/classes", "/orgs/acme/resources/defs"})
      service_.Expect("GET", path, Reply::Json(200, "[]"));
    service_.Expect("GET", "/orgs/acme/workload-profiles", Page("[]", c.link));
    // The repeated token needs a second reply. Page one links to "again", and that page links to
    // "again" once more, which is where the loop is noticed. The token bad%zz fails while it is
    // unescaped, before a second request, so nothing more is scripted for it.
    if (c.link.find("again") != std::string::npos) {
      service_.Expect("GET", "/orgs/acme/workload-profiles?page=again", Page("[]", c.link));
    }
    harness::RunResult r = Run({"score", "validate", "--extensions", "ext.yaml"});
    EXPECT_EQ(r.exit_code, 22) << c.link;
    EXPECT_EQ(r.err, "Unexpected error occurred.\n" + c.err + "\n");
  }
}

// Supplies the application and environment that deploy needs. They show up later as /apps/shop in
// the paths and as env_id "dev" in the bodies.
const std::map<std::string, std::string> kInEnvironment = {{"TARVEX_APP", "shop"}, {"TARVEX_ENV", "dev"}};
const char* const kConvert = "/orgs/acme/artefact-versions/convert-score";
// Must end inside the "main" container with a newline, because a test appends a more deeply
// indented "files:" section to it.
const char* const kSimple =
    "apiVersion: score.dev/v1b1\nmetadata:\n  name: web\ncontainers:\n  main:\n    image: .\n";

// Traces one deploy from its input files to both request bodies. The conversion receives the spec,
// extensions and overrides as separate fields, and its answer is then rewritten as a delta. With
// --dry-run the command stops there, so no pipeline run is requested.
TEST_F(ScoreTest, DeployDryRunSendsTheConversionAndTheDelta) {
  home_.Write("score.yaml", std::string(kSimple) + "    files:\n      /etc/motd: {source: motd.txt}\n");
  home_.Write("motd.txt", "hello\n");
  // The key "unknown" must be missing from the extensions that are sent. Deploy drops it, whereas
  // validate reports an unknown key as a finding.
  home_.Write("ext.yaml", "apiVersion: v1\nprofile: acme/web\nunknown: dropped\n");
  home_.Write("over.yaml", "containers: {main: {variables: {A: b}}}\n");
  service_.Expect("POST", kConvert,
                  Reply::Json(200, R"({"modules":{"web":{"profile":"acme/web","spec":{"c":1},"x":2}},)"
                                   R"("shared":{"dns":{"type":"dns"}}})"));
  service_.Expect("POST", "/orgs/acme/apps/shop/deltas", Reply::Json(200, R"({"id":"d42"})"));
  harness::RunResult r = Run({"score", "deploy", "--dry-run", "--extensions", "ext.yaml", "--overrides",
                              "over.yaml", "-i", "reg/web:1", "--workload-source-url", "https://git/x.yaml"},
                             "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Dry Run\tDelta ID\ntrue   \td42     \n");
  // The file's source is replaced by its content before sending. In the property keys, the dot
  // within the annotation name is escaped with a backslash while the dots between path steps are
  // not. In the delta, the module keeps its profile and spec but loses the key "x", and the shared
  // entry "dns" becomes an add operation at /dns.
  EXPECT_EQ(
      Sent(),
      (Strings{
          std::string("POST ") + kConvert +
              R"( {"extensions":{"apiVersion":"v1","profile":"acme/web"},"image":"reg/web:1",)"
              R"("overrides":{"containers":{"main":{"variables":{"A":"b"}}}},"property_overrides":)"
              R"({"metadata.annotations.tarvex\\.example/managed-by":"Score",)"
              R"("metadata.annotations.tarvex\\.example/workload-source":"https://git/x.yaml"},)"
              R"("spec":{"apiVersion":"score.dev/v1b1","containers":{"main":{"files":{"/etc/motd":)"
              R"({"content":"hello\n"}},"image":"."}},"metadata":{"name":"web"}}})",
          R"(POST /orgs/acme/apps/shop/deltas {"metadata":{"contributers":null,"env_id":"dev"},"modules":{"add":{"web":)"
          R"({"externals":null,"profile":"acme/web","spec":{"c":1}}},"remove":null,"update":null},)"
          R"("shared":[{"op":"add","path":"/dns","value":{"type":"dns"}}]})",
      }));

  service_.Expect("POST", kConvert, Reply::Json(200, R"({"modules":{},"shared":{}})"));
  service_.Expect("POST", "/orgs/acme/apps/shop/deltas", Reply::Json(200, R"({"id":"d43"})"));
  // Runs without -f, so score.yaml is the default here too, and an empty conversion still creates
  // a delta.
  r = Run({"score", "deploy", "--dry-run", "-o", "json"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"DeltaID\": \"d43\",\n  \"DryRun\": true\n}\n");
}

// Shows how the text after "=" gets its type, and that a real deploy goes on to start a pipeline
// run.
TEST_F(ScoreTest, DeployPropertyOverrides) {
  home_.Write("score.yaml", kSimple);
  service_.Expect("POST", kConvert, Reply::Json(200, R"({"modules":{},"shared":{}})"));
  service_.Expect("POST", "/orgs/acme/apps/shop/deltas", Reply::Json(200, R"({"id":"d1"})"));
  service_.Expect(
      "POST", "/orgs/acme/apps/shop/pipeline-runs",
      Reply::Json(201,
                  R"({"id":"r1","pipeline_id":"p1","status":"queued","org_id":"acme","app_id":"shop"})"));
  // Values are read as YAML, so 8080 becomes a number, true a boolean, and the bracketed forms an
  // array and an object. In the last one the outer quotes are dropped and the comma stays part of
  // the value.
  harness::RunResult r = Run({"score", "deploy", "-p", "port=8080", "-p", "on=true", "-p", "name=web", "-p",
                              "list=[a, 2]", "-p", "obj={a: 1}", "-p", "\"quoted=x,y\"", "-o", "yaml"},
                             "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "DeltaID: d1\nPipelineID: p1\nPipelineRunID: r1\nPipelineRunStatus: queued\n");
  Strings sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  // The managed-by annotation is added among the given overrides even when the user sets none of
  // that kind. No workload-source entry appears, since no URL was passed.
  EXPECT_NE(
      sent[0].find(R"("property_overrides":{"list":["a",2],"metadata.annotations.tarvex\\.example/)"
                   R"(managed-by":"Score","name":"web","obj":{"a":1},"on":true,"port":8080,"quoted":"x,y"})"),
      std::string::npos)
      << sent[0];
  // The run refers to the delta by the id "d1" that the previous reply returned, so the delta has
  // to be created first.
  EXPECT_EQ(sent[2],
            R"(POST /orgs/acme/apps/shop/pipeline-runs {"comment":"tvxctl score deploy","delta_id":"d1",)"
            R"("env_id":"dev","trigger":"deployment_request"})");

  r = Run({"score", "deploy", "-p", "list=[a, b"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_TRUE(
      r.err.starts_with("Validation error: parse property override (list, [a, b): yaml: line 1: did not "
                        "find expected ',' or ']'\n"))
      << r.err;
  r = Run({"score", "deploy", "-p", "novalue"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_TRUE(r.err.starts_with(
      "Validation error: invalid argument \"novalue\" for \"-p, --property\" flag: novalue must "
      "be formatted as key=value\n"))
      << r.err;
  // Still the three requests of the successful run, so neither of the malformed overrides sent
  // anything.
  EXPECT_EQ(Sent().size(), 3u);
}

// Checks how paths resolve and how two conversions merge into one delta. Spec files are found
// relative to the directory of the deploy config, so ../b.yaml from cfg means b.yaml in the home
// directory.
TEST_F(ScoreTest, DeployConfigWithTwoWorkloads) {
  home_.Write("cfg/deploy.yaml",
              "apiVersion: config.tarvex.example/v1b1\nkind: ScoreDeployConfig\nworkloads:\n"
              "- specFile: svc/a.yaml\n  image: reg/a:1\n  propertyOverrides: {replicas: 2}\n"
              "- specFile: ../b.yaml\n  name: ignored\n");
  home_.Write("cfg/svc/a.yaml",
              "apiVersion: score.dev/v1b1\nmetadata: {name: a}\ncontainers: {main: {image: ., files: "
              "{/f: {source: conf.txt}}}}\n");
  // Two bytes that are not valid UTF-8, so the content has to travel as base64: ff fe becomes
  // "//4=" under binaryContent. The file lies in cfg and not beside svc/a.yaml, which shows that
  // sources resolve against the config's directory as well.
  home_.Write("cfg/conf.txt", std::string("\xff\xfe", 2));
  home_.Write("b.yaml", "apiVersion: score.dev/v1b1\nmetadata: {name: b}\ncontainers: {main: {image: .}}\n");
  // Both conversions answer with the same module name and the same shared key on purpose, to
  // expose the merge rules. The replies are used in the order they are scripted.
  service_.Expect(
      "POST", kConvert,
      Reply::Json(200, R"({"modules":{"shared-name":{"profile":"first"}},"shared":{"k":{"v":1}}})"));
  service_.Expect(
      "POST", kConvert,
      Reply::Json(200, R"({"modules":{"shared-name":{"profile":"second"}},"shared":{"k":{"v":2}}})"));
  service_.Expect("POST", "/orgs/acme/apps/shop/deltas", Reply::Json(200, R"({"id":"d9"})"));
  harness::RunResult r =
      Run({"score", "deploy", "--dry-run", "--deploy-config", "cfg/deploy.yaml",
           "--workload-source-url-prefix", "https://git.example/repo/cfg/", "-f", "ignored.yaml"},
          "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  Strings sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0],
            std::string("POST ") + kConvert +
                R"( {"image":"reg/a:1","property_overrides":{"metadata.annotations.tarvex\\.example/)"
                R"(managed-by":"Score","metadata.annotations.tarvex\\.example/workload-source":)"
                R"("https://git.example/repo/cfg/svc/a.yaml","replicas":2},"spec":{"apiVersion":)"
                R"("score.dev/v1b1","containers":{"main":{"files":{"/f":{"binaryContent":"//4="}},)"
                R"("image":"."}},"metadata":{"name":"a"}}})");
  // The URL prefix ends in repo/cfg/ and the spec is ../b.yaml, so the path is normalized to
  // repo/b.yaml. With no image in the config, an empty string is sent, and the entry's name
  // "ignored" does not reach the request.
  EXPECT_EQ(sent[1], std::string("POST ") + kConvert +
                         R"( {"image":"","property_overrides":{"metadata.annotations.tarvex\\.example/)"
                         R"(managed-by":"Score","metadata.annotations.tarvex\\.example/workload-source":)"
                         R"("https://git.example/repo/b.yaml"},"spec":{"apiVersion":"score.dev/v1b1",)"
                         R"("containers":{"main":{"image":"."}},"metadata":{"name":"b"}}})");
  // The second workload replaces the first module of the same name, so its profile is "second".
  // The shared entries are not merged by key: both operations are kept, in workload order.
  EXPECT_EQ(
      sent[2],
      R"(POST /orgs/acme/apps/shop/deltas {"metadata":{"contributers":null,"env_id":"dev"},"modules":{"add":)"
      R"({"shared-name":{"externals":null,"profile":"second","spec":null}},"remove":null,)"
      R"("update":null},"shared":[{"op":"add","path":"/k","value":{"v":1}},)"
      R"({"op":"add","path":"/k","value":{"v":2}}]})");
}

// Walks through the failures that happen before the first request. Problems with the Score file
// give exit code 22, while a deploy config that breaks its schema or a missing environment gives
// 20.
TEST_F(ScoreTest, DeployBadInputSendsNothing) {
  home_.Write("notyaml.yaml", "{a: [\n");
  home_.Write("dir/x.yaml", "");
  // The first document has a number as its image and the second is not valid YAML. The expected
  // error is about the image, so the second document does not get in the way.
  home_.Write("multi.yaml", "apiVersion: score.dev/v1b1\ncontainers: {main: {image: 3}}\n---\n{broken: [\n");
  home_.Write("files.yaml", "containers: {main: {files: {/a: {source: absent.txt}}}}\n");
  home_.Write("badcfg.yaml", "apiVersion: config.tarvex.example/v1b1\nkind: ScoreDeployConfig\n");
  struct Case {
    Strings args;
    int code;
    std::string err;
  };
  const std::string home = home_.path();
  // The last case names a broken Score file and a missing extension file together. The error is
  // about the Score file, which fixes the order in which the two are read.
  for (const Case& c : std::vector<Case>{
           {{"-f", "notyaml.yaml"},
            22,
            "failed to read and parse score file: failed to unmarshal file: notyaml.yaml: yaml: line 1: did "
            "not find "
            "expected node content"},
           {{"-f", "dir"},
            22,
            "failed to read and parse score file: failed to read dir: read dir: is a directory"},
           {{"-f", "missing.yaml"},
            22,
            "failed to read and parse score file: failed to read missing.yaml: open missing.yaml: no such "
            "file or "
            "directory"},
           {{"-f", "multi.yaml"},
            22,
            "failed to normalize score spec: failed to map score file: json: cannot unmarshal number into Go "
            "struct "
            "field Container.image of type string"},
           {{"-f", "files.yaml"},
            22,
            "failed to normalize score spec: failed to normalize score file: embedding file 'absent.txt' for "
            "container 'main': open absent.txt: no such file or directory"},
           {{"-f", "notyaml.yaml", "--extensions", "missing.yaml"},
            22,
            "failed to read and parse score file: failed to unmarshal file: notyaml.yaml: yaml: line 1: did "
            "not find "
            "expected node content"},
       }) {
    Strings args = {"score", "deploy"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    harness::RunResult r = Run(args, "", kInEnvironment);
    EXPECT_EQ(r.exit_code, c.code) << c.args[1];
    EXPECT_EQ(r.err, "Unexpected error occurred.\n" + c.err + "\n") << c.args[1];
  }
  harness::RunResult r = Run({"score", "deploy", "--deploy-config", "badcfg.yaml"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_TRUE(r.err.starts_with("Validation error: validation failed at / ")) << r.err;
  // Leaves out kInEnvironment, so there is no environment to deploy to, and this is reported even
  // though no score.yaml exists.
  r = Run({"score", "deploy"});
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_TRUE(r.err.starts_with("Validation error: environment is required\n")) << r.err;
  r = Run({"score", "deploy", "extra"}, "", kInEnvironment);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "unknown command \"extra\" for \"tvxctl score deploy\"\n");
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace tvxctl_e2e
