// The api command, through the real binary against the fake service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "test/tvxctl/tvxctl_e2e.hpp"

namespace tvxctl_e2e {
namespace {

using harness::Reply;

// Gives each test a fresh HOME and a fake service of its own, so recorded requests and files never
// carry over between tests.
class ApiTest : public ::testing::Test {
 protected:
  // Puts "api" in front and the fake service's address at the end, then runs tvxctl. The token
  // defaults to T0 only when the caller's map lacks the variable, so an entry with an empty value
  // stays empty and means no token.
  harness::RunResult Api(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                         std::string stdin_data = "") {
    args.insert(args.begin(), "api");
    args.insert(args.end(), {"--api-prefix", service_.Url()});
    if (!env.contains("TARVEX_TOKEN")) env["TARVEX_TOKEN"] = "T0";
    return Tvxctl(args, home_.path(), env, stdin_data);
  }
  harness::TempDir home_;
  harness::FakeService service_;
};

TEST_F(ApiTest, GetPrintsTheAnswerAsSortedJsonWhateverTheOutput) {
  service_.Always("GET", "/orgs/my-org/apps",
                  Reply::Json(200, R"([{"name":"A & B","id":"a","big":12345678901234567890,"f":1.50}])"));
  for (std::string output : {"table", "yaml", "json"}) {
    harness::RunResult r = Api({"get", "/orgs/my-org/apps", "-o", output});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "[\n  {\n    \"big\": 12345678901234567890,\n    \"f\": 1.5,\n    \"id\": \"a\",\n"
              "    \"name\": \"A \\u0026 B\"\n  }\n]\n");
    EXPECT_EQ(r.err, "");
  }
  // The loop sent three requests; the first stands for them. A GET has neither a body nor a
  // Content-Type.
  harness::RecordedRequest req = service_.Requests().at(0);
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/orgs/my-org/apps");
  EXPECT_EQ(req.headers.Get("Authorization"), "Bearer T0");
  EXPECT_EQ(req.headers.Get("Tarvex-User-Agent"), DefaultUserAgent());
  EXPECT_FALSE(req.headers.Has("Content-Type"));
  EXPECT_EQ(req.body, "");
}

// JSON given by -d, by file or on standard input is re-encoded before it is sent: whitespace goes,
// keys are sorted, 2.50 becomes 2.5 and "<b>" is escaped. The count 9007199254740993 is 2^53 + 1,
// the first whole number a double cannot hold, so a detour through floating point would change it.
// The last case shows that POST may go without a body.
TEST_F(ApiTest, BodiesFromDataFileAndStandardInput) {
  service_.Always("POST", "/orgs/my-org/apps", Reply::Json(201, R"({"id":"my-app"})"));
  service_.Always("PUT", "/orgs/my-org/apps/my-app", Reply::Json(200, R"({"id":"my-app"})"));
  std::string file =
      home_.Write("body.json", "{\n  \"name\": \"My App\",\n  \"count\": 9007199254740993\n}\n");
  struct Case {
    std::vector<std::string> args;
    std::string stdin_data;
    std::string body;
  } cases[] = {
      {{"POST", "/orgs/my-org/apps", "-d", R"({"name": "My App", "id": "my-app"})"},
       "",
       R"({"id":"my-app","name":"My App"})"},
      {{"put", "/orgs/my-org/apps/my-app", "--file", file},
       "",
       R"({"count":9007199254740993,"name":"My App"})"},
      {{"PATCH", "/orgs/my-org/apps/my-app", "-f", "-"}, "[1, 2.50, \"<b>\"]", R"([1,2.5,"\u003cb\u003e"])"},
      {{"POST", "/orgs/my-org/apps"}, "", ""},
  };
  service_.Always("PATCH", "/orgs/my-org/apps/my-app", Reply::Json(200, "{}"));
  for (const Case& c : cases) {
    // Requests pile up over the loop, so the count before the run shows that it added exactly one
    // and that back() belongs to this case.
    size_t before = service_.Requests().size();
    harness::RunResult r = Api(c.args, {}, c.stdin_data);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto requests = service_.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    const harness::RecordedRequest& req = requests.back();
    EXPECT_EQ(req.body, c.body) << c.args[0];
    // Content-Type goes with a body only, so the bare POST has none.
    EXPECT_EQ(req.headers.Get("Content-Type"), c.body.empty() ? "" : "application/json");
    EXPECT_EQ(req.headers.Get("Authorization"), "Bearer T0");
  }
}

// With a content type other than JSON the data is not parsed: "a=1&b=<2>" arrives byte for byte.
// The empty token variable leaves out the Authorization header, and the request is still sent. An
// empty 202 answer prints nothing.
TEST_F(ApiTest, OtherContentTypesGoAsTheyAreAndWithoutAToken) {
  service_.Always("POST", "/orgs/my-org/artefacts", Reply{202, {}, "", {}});
  harness::RunResult r = Api({"post", "/orgs/my-org/artefacts", "-d", "a=1&b=<2>", "--content-type",
                              "application/x-www-form-urlencoded"},
                             {{"TARVEX_TOKEN", ""}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  harness::RecordedRequest req = service_.Requests().at(0);
  EXPECT_EQ(req.body, "a=1&b=<2>");
  EXPECT_EQ(req.headers.Get("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(req.headers.Has("Authorization"));
}

// An HTTP error is still an answer: by default the 404 body is printed and the exit code is 0. "-v
// 1" puts the status line in front, on standard output.
TEST_F(ApiTest, StatusLineAndFail) {
  service_.Always("GET", "/orgs/x", Reply::Json(404, R"({"error":"API-001","message":"Not found"})"));
  service_.Always("DELETE", "/orgs/x/apps/a", Reply{204, {}, "", {}});
  harness::RunResult r = Api({"GET", "/orgs/x", "-v", "1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "Response status : 404 Not Found\n{\n  \"error\": \"API-001\",\n  \"message\": \"Not found\"\n}\n");
  EXPECT_EQ(r.err, "");
  // --fail changes only the exit code, to 2; the body still goes to standard output and standard
  // error stays empty.
  r = Api({"GET", "/orgs/x", "--fail"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "{\n  \"error\": \"API-001\",\n  \"message\": \"Not found\"\n}\n");
  EXPECT_EQ(r.err, "");
  // A 204 counts as success under --fail, and having no body it prints the status line alone.
  r = Api({"DELETE", "/orgs/x/apps/a", "--fail", "-v", "1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Response status : 204 No Content\n");
}

TEST_F(ApiTest, AnswerThatIsNotJsonIsAFailedRequest) {
  service_.Always("GET", "/html", Reply{200, {{"Content-Type", "text/html"}}, "<html>", {}});
  harness::RunResult r = Api({"GET", "/html"});
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.out, "");
  // Only the start is compared, up to "json: ", so the wording of the parse error is left open.
  EXPECT_TRUE(r.err.starts_with("A Tarvex API request failed.\nmaking request GET /html: json: ")) << r.err;

  // Calls Tvxctl() directly because Api() would add the fake service's address. Port 1 is expected
  // to have no listener, so the connection is refused, which gives the same exit code, 21, as an
  // unreadable answer.
  r = Tvxctl({"api", "GET", "/x", "--api-prefix", "http://127.0.0.1:1", "--token", "t"}, home_.path());
  EXPECT_EQ(r.exit_code, 21);
  EXPECT_EQ(r.err,
            "A Tarvex API request failed.\nmaking request GET /x: making request: GET http://127.0.0.1:1/x: "
            "connection refused\n");
}

// The token goes only to the service it was given for: a redirect to another
// port of the same host reaches a server that must not see it.
TEST_F(ApiTest, RedirectToAnotherPortCarriesNoToken) {
  // A second service on the same host differs from service_ by port alone, the case in which
  // comparing host names would not be enough.
  harness::FakeService elsewhere;
  elsewhere.Always("GET", "/orgs/my-org", Reply::Json(200, R"({"id":"my-org","name":"Mine"})"));
  service_.Always("GET", "/orgs/my-org",
                  Reply{302, {{"Location", elsewhere.Url() + "/orgs/my-org"}}, "", {}});
  // The raw client, then the generated one.
  for (std::vector<std::string> args : {std::vector<std::string>{"api", "GET", "/orgs/my-org"},
                                        std::vector<std::string>{"get", "org", "my-org", "-o", "json"}}) {
    args.insert(args.end(), {"--api-prefix", service_.Url()});
    harness::RunResult r = Tvxctl(args, home_.path(), {{"TARVEX_TOKEN", "T0"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Mine"), std::string::npos) << r.out;
  }
  // Two commands make one request each to either service. The first service must see the token and
  // the second must not, while "Mine" in the output shows that the redirect was followed.
  ASSERT_EQ(service_.Requests().size(), 2u);
  for (const harness::RecordedRequest& req : service_.Requests()) {
    EXPECT_EQ(req.headers.Get("Authorization"), "Bearer T0");
  }
  ASSERT_EQ(elsewhere.Requests().size(), 2u);
  for (const harness::RecordedRequest& req : elsewhere.Requests()) {
    EXPECT_FALSE(req.headers.Has("Authorization")) << req.headers.Get("Authorization");
  }
}

// Bad arguments end with exit code 20, one message and the command's usage text. The service has
// no scripted answers here, and the last line checks that no run reached it.
TEST_F(ApiTest, InputRefusedBeforeAnythingIsSent) {
  std::string usage = UsageOf("api", home_.path());
  std::string unreadable = home_.Write("secret.json", "{}");
  // Without permission bits the file exists but cannot be opened, which has a message of its own,
  // apart from the one for a missing file.
  std::filesystem::permissions(unreadable, std::filesystem::perms::none);
  // A long body that is not JSON is quoted only in part.
  std::string long_text = home_.Write("long.txt", std::string(5000, 'x'));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"GET", "orgs"}, "Expected URL to start with \"/\" got \"orgs\"."},
      {{"delete", "/orgs/x", "-d", "{}"}, "No payload expected for DELETE requests."},
      {{"GET", "/orgs/x", "-f", "a.json"}, "No payload expected for GET requests."},
      {{"PUT", "/orgs/x"}, "Expected one of file or data to be set. Got neither."},
      {{"patch", "/orgs/x"}, "Expected one of file or data to be set. Got neither."},
      {{"HEAD", "/orgs/x"}, "Unsupported method \"HEAD\"."},
      {{"POST", "/orgs/x", "-d", "name=x"},
       "Could not parse data as JSON: name=x, did you intend to provide the --content-type argument?"},
      {{"POST", "/orgs/x", "-d", "100%d"},
       "Could not parse data as JSON: 100%d, did you intend to provide the --content-type argument?"},
      {{"POST", "/orgs/x", "-f", long_text},
       "Could not parse data as JSON: " + std::string(300, 'x') +
           "... (cut: 5000 bytes in all), did you intend to provide the --content-type argument?"},
      {{"POST", "/orgs/x", "-f", home_.path() + "/missing.json"},
       "File does not exist \"" + home_.path() + "/missing.json\"."},
  };
  // The cases cover the path, the method, payloads that are forbidden or required, and data that
  // is not JSON. "100%d" must come back literally, not be taken as a format. Of the 5000 x's only
  // the first 300 are quoted, followed by the full length.
  for (const Case& c : cases) {
    harness::RunResult r = Api(c.args);
    EXPECT_EQ(r.exit_code, 20) << c.message;
    EXPECT_EQ(r.err, "Validation error: " + c.message + "\n" + usage);
    EXPECT_EQ(r.out, "");
  }
  // Root can open a file whatever its permission bits, so this check would not hold for that user.
  if (::geteuid() != 0) {
    harness::RunResult r = Api({"POST", "/orgs/x", "-f", unreadable});
    EXPECT_EQ(r.exit_code, 20);
    EXPECT_EQ(r.err, "Validation error: No permissions to open the file: \"" + unreadable + "\".\n" + usage);
  }
  // A directory exists and can be opened, and only reading it fails. That is reported as an
  // unexpected error, with code 22 and no usage text.
  harness::RunResult r = Api({"POST", "/orgs/x", "-f", home_.path()});
  EXPECT_EQ(r.exit_code, 22);
  EXPECT_EQ(r.err, "Unexpected error occurred.\nopening file: read " + home_.path() + ": is a directory\n");
  EXPECT_TRUE(service_.Requests().empty());
}

}  // namespace
}  // namespace tvxctl_e2e
