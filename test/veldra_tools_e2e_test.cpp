// veldra's service tools in stdio sessions against the fake service: what the
// assistant sends, what the service is asked, and what the assistant reads.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "test/harness/fake_service.hpp"
#include "test/harness/runner.hpp"
#include "test/harness/temp_dir.hpp"

namespace {

using harness::FakeService;
using harness::Reply;
using nlohmann::json;

// Expected both when no token is found and when the service answers 403, so the assistant gives
// the same advice in either case.
const std::string kNotLoggedIn =
    "The user is not currently logged in and should be prompted to run 'tvxctl login' to fix this.";
// Fixed text: the message in the body of a 404 answer, such as "no such set", does not appear in
// it.
const std::string k404 =
    "The API request returned a 404 (Not Found) error which may indicate that the resource does not exist. "
    "The "
    "user may have misspelt something or the state may have changed.";

// The hint is the `message` member of the service's JSON error body: {"error":"E","message":"db
// down"} gives 'db down'.
std::string Unexpected500(const std::string& hint) {
  return "The API request to Tarvex returned an unexpected status code 500 (Internal Server Error). The "
         "content of "
         "the error response is '" +
         hint + "' and may provide a hint as to what went wrong.";
}

// One tools/call request. The arguments are sent exactly as given, which lets tests pass wrong
// types or leave members out.
struct ToolCall {
  std::string name;
  json arguments;
};

// What the assistant read for one call.
struct Answer {
  // Taken from the result's isError member, which counts as false when absent. A failed tool call
  // is thus a normal result with a flag, not a JSON-RPC error.
  bool is_error = false;
  std::vector<std::string> texts;
  json raw;
};

// Surroundings of one session. Tests name every member, using an empty string for what they do
// without.
struct Session {
  std::string prefix;  // TARVEX_API_PREFIX; none when empty
  std::string token;   // TARVEX_TOKEN; none when empty
  std::string home;    // a fresh one when empty
};

// One `veldra mcp` session: a tools/call line per call, one answer line each.
std::vector<Answer> RunSession(const Session& s, const std::vector<ToolCall>& calls) {
  // All requests are written before veldra starts and reach it as its whole standard input, so the
  // session ends by itself after the last answer. IDs count from 1, so call i has ID i + 1.
  std::string in;
  for (size_t i = 0; i < calls.size(); ++i) {
    in += json{{"jsonrpc", "2.0"},
               {"id", i + 1},
               {"method", "tools/call"},
               {"params", {{"name", calls[i].name}, {"arguments", calls[i].arguments}}}}
              .dump() +
          "\n";
  }
  std::map<std::string, std::string> env;
  // An empty member leaves the variable out of the list instead of passing it with an empty value.
  if (!s.prefix.empty()) env["TARVEX_API_PREFIX"] = s.prefix;
  if (!s.token.empty()) env["TARVEX_TOKEN"] = s.token;
  harness::RunResult r = harness::Run(harness::ProgramPath("veldra"),
                                      {.args = {"mcp"}, .env = env, .stdin_data = in, .home = s.home});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<Answer> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    json msg = json::parse(line);
    // Answers must come in the order of the calls. When the third line is read, out holds two
    // answers, so its ID must be 3.
    EXPECT_EQ(msg["id"], out.size() + 1) << line;
    Answer a;
    a.raw = msg;
    a.is_error = msg["result"].value("isError", false);
    for (const json& c : msg["result"]["content"]) a.texts.push_back(c["text"].get<std::string>());
    out.push_back(std::move(a));
  }
  EXPECT_EQ(out.size(), calls.size()) << r.out << r.err;
  // A wrong number of answers is reported by the check above; the resize then lets callers index
  // one answer per call without running past the end, with empty ones as padding.
  out.resize(calls.size());
  return out;
}

// Each entry has complete, well-formed arguments, so the login check is what answers and not the
// argument check. The order matters: the test below picks out the entry at index 4.
const std::vector<ToolCall> kEveryServiceTool = {
    {"query_tarvex_documentation", {{"query", "q"}}},
    {"list-veldra-paths", {{"org_id", "o"}}},
    {"call-veldra-path", {{"org_id", "o"}, {"name", "p"}, {"arguments", json::object()}}},
    {"list_tarvex_orgs_and_session", json::object()},
    {"list_apps_and_envs_for_tarvex_organization", {{"org_id", "o"}}},
    {"get_tarvex_deployment_sets", {{"org_id", "o"}, {"app_id", "a"}, {"set_ids", {"s"}}}},
    {"get_tarvex_workload_profile_schema", {{"org_id", "o"}, {"workload_profile_id", "tarvex/p"}}},
};

TEST(VeldraServiceTools, NotLoggedInSendsNothing) {
  FakeService svc;
  harness::TempDir home;
  // The file is present but lacks a token, so being logged out rests on the missing token and not
  // on a missing file.
  home.Write(".tvxctl", "org: o\n");  // tvxctl's file, without a token
  std::vector<Answer> got =
      RunSession({.prefix = svc.Url(), .token = "", .home = home.path()}, kEveryServiceTool);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(got[i].is_error) << kEveryServiceTool[i].name;
    // Index 4 is list_apps_and_envs_for_tarvex_organization, the one tool that puts its own words
    // before the shared sentence.
    const std::string want = (i == 4 ? "unable to create Tarvex client: " : "") + kNotLoggedIn;
    EXPECT_EQ(got[i].texts, std::vector<std::string>{want}) << kEveryServiceTool[i].name;
  }
  // The missing token is noticed before anything is sent.
  EXPECT_TRUE(svc.Requests().empty());
}

TEST(VeldraServiceTools, TheTokenThatTvxctlStored) {
  harness::TempDir home;
  // tvxctl stores the token in this home directory, and the session below gets the same directory
  // but no token variable, so the stored one is the only source.
  harness::RunResult set =
      harness::Run(harness::ProgramPath("tvxctl"),
                   {.args = {"config", "set", "token", "stored-tok"}, .home = home.path()});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  FakeService svc;
  // Only roles whose key is /orgs/ plus a single ID are reported. /orgs/a/apps/x belongs to an
  // application and "orgs" lacks the form, so both are dropped and a and b remain.
  svc.Expect("GET", "/current-user",
             Reply::Json(200, R"({"id":"u","roles":{"/orgs/a":"administrators","/orgs/b":"members",)"
                              R"("/orgs/a/apps/x":"developer","orgs":"odd"}})"));
  std::vector<Answer> got = RunSession({.prefix = svc.Url(), .token = "", .home = home.path()},
                                       {{"list_tarvex_orgs_and_session", json::object()}});
  EXPECT_FALSE(got[0].is_error);
  EXPECT_EQ(
      got[0].texts,
      std::vector<std::string>{
          "The user is currently logged in. The following JSON is map from Tarvex Organization to Role:\n"
          R"({"a":"administrators","b":"members"})"
          "\n'administrators' can take all actions in the Organization, 'managers' may create applications "
          "and manage users, 'members' only have access to an application level, 'org_viewers' have read "
          "access to the whole Organization."});
  ASSERT_EQ(svc.Requests().size(), 1u);
  EXPECT_EQ(svc.Requests()[0].headers.Get("Authorization"), "Bearer stored-tok");
  EXPECT_TRUE(svc.Unmet().empty());
}

TEST(VeldraServiceTools, NothingListening) {
  std::string url;
  {
    // The service lives just long enough to yield a URL with a port that was really in use; after
    // the block nothing listens there, and connecting fails.
    FakeService gone;
    url = gone.Url();
  }
  std::vector<Answer> got =
      RunSession({.prefix = url + "/", .token = "t", .home = ""},
                 {{"list_tarvex_orgs_and_session", json::object()},
                  {"get_tarvex_workload_profile_schema", {{"org_id", "o"}, {"workload_profile_id", "w"}}}});
  // Only the two ends of the sentence are compared. The request path and the system's error text
  // stand between them and differ from call to call.
  for (const Answer& a : got) {
    EXPECT_TRUE(a.is_error);
    ASSERT_EQ(a.texts.size(), 1u);
    EXPECT_TRUE(
        a.texts[0].starts_with("The API request to Tarvex hit a temporary network error 'GET " + url + "/"))
        << a.texts[0];
    EXPECT_TRUE(a.texts[0].ends_with("'. The request may work if the user requests it again.")) << a.texts[0];
  }
}

TEST(VeldraServiceTools, StatusSentences) {
  FakeService svc;
  // The answers are told apart by organization and profile. A profile ID may hold a slash, which
  // is sent as %2F so that the ID stays one path segment.
  svc.Expect("GET", "/orgs/o403/workload-profiles/w", Reply::Json(403, R"({"message":"forbidden"})"))
      .Expect("GET", "/orgs/o404/workload-profiles/w", Reply::Json(404, R"({"message":"gone"})"))
      .Expect("GET", "/orgs/o500/workload-profiles/w",
              Reply::Json(500, R"({"error":"E","message":"db down"})"))
      .Expect("GET", "/orgs/o/workload-profiles/tarvex%2Fdefault-module",
              Reply::Json(200, R"({"id":"tarvex/default-module","spec_schema":{"type":"object","x":"<&>"}})"))
      .Expect("GET", "/orgs/o/workload-profiles/bare", Reply::Json(200, R"({"id":"bare"})"))
      .Expect("GET", "/orgs/o/workload-profiles/plain",
              Reply{200, {{"Content-Type", "text/plain"}}, "{}", {}});
  auto profile = [](const std::string& org, const std::string& id) {
    return ToolCall{"get_tarvex_workload_profile_schema", {{"org_id", org}, {"workload_profile_id", id}}};
  };
  // The prefix ends in a slash here, yet the expected paths start with a single one: the two are
  // joined without doubling it.
  std::vector<Answer> got =
      RunSession({.prefix = svc.Url() + "/", .token = "t", .home = ""},
                 {profile("o403", "w"), profile("o404", "w"), profile("o500", "w"),
                  profile("o", "tarvex/default-module"), profile("o", "bare"), profile("o", "plain")});
  // A 403 reads like a missing login, and the service's own message is not passed on.
  EXPECT_EQ(got[0].texts, std::vector<std::string>{kNotLoggedIn});
  EXPECT_EQ(got[1].texts, std::vector<std::string>{k404});
  EXPECT_EQ(got[2].texts, std::vector<std::string>{Unexpected500("db down")});
  for (int i : {0, 1, 2}) EXPECT_TRUE(got[i].is_error);
  const std::string kSchema =
      "The tarvex workload profile has the following JSON schema for the spec of a deployment set module: ";
  EXPECT_FALSE(got[3].is_error);
  EXPECT_EQ(got[3].texts,
            std::vector<std::string>{kSchema + R"({"type":"object","x":"\u003c\u0026\u003e"})"});
  // A profile without spec_schema is not an error; the schema is simply printed as null.
  EXPECT_EQ(got[4].texts, std::vector<std::string>{kSchema + "null"});
  // A 200 that is not JSON gives no profile to read.
  EXPECT_TRUE(got[5].is_error);
  // The body {} would parse as JSON, so it is the text/plain content type that makes this answer
  // unreadable.
  EXPECT_EQ(got[5].texts,
            std::vector<std::string>{
                "The API request to Tarvex returned a workload profile that could not be read."});
  EXPECT_TRUE(svc.Unmet().empty());
}

TEST(VeldraServiceTools, DocumentationAndPaths) {
  FakeService svc;
  // The pipeline listed under organization o names `other` as its org_id, and its details are then
  // asked for under /orgs/other. The four expectations for the same calls path are used up in
  // order, one for each of the last four tool calls: 200, 504, 403 and 500.
  svc.Expect("POST", "/experimental/query-ai-documentation",
             Reply::Json(200, R"({"answer":"Use 100% of %s","is_uncertain":true})"))
      .Expect("GET", "/orgs/o/action-pipelines", Reply::Json(200, R"([{"org_id":"other","id":"p1"}])"))
      .Expect("GET", "/orgs/other/action-pipelines/p1",
              Reply::Json(200, R"({"org_id":"other","id":"p1","description":"Restart it",)"
                               R"("inputs_jsonschema":{"type":"object","required":["env"]}})"))
      .Expect("GET", "/orgs/none/action-pipelines", Reply::Json(405, ""))
      .Expect("GET", "/orgs/empty/action-pipelines", Reply::Json(200, "[]"))
      .Expect("GET", "/orgs/bad/action-pipelines", Reply::Json(200, R"([{"org_id":"bad","id":"p"}])"))
      .Expect("GET", "/orgs/bad/action-pipelines/p", Reply::Json(500, "oops"))
      .Expect("GET", "/orgs/err/action-pipelines", Reply::Json(500, "broken"))
      .Expect("POST", "/orgs/o/action-pipelines/p1/calls", Reply::Json(200, R"({"outputs":{"done":true}})"))
      .Expect("POST", "/orgs/o/action-pipelines/p1/calls", Reply::Json(504, "slow"))
      .Expect("POST", "/orgs/o/action-pipelines/p1/calls", Reply::Json(403, ""))
      .Expect("POST", "/orgs/o/action-pipelines/p1/calls", Reply::Json(500, "boom"));
  std::vector<Answer> got = RunSession(
      {.prefix = svc.Url(), .token = "t", .home = ""},
      {
          {"query_tarvex_documentation", {{"query", "how?"}}},
          {"list-veldra-paths", {{"org_id", "o"}}},
          {"list-veldra-paths", {{"org_id", "none"}}},
          {"list-veldra-paths", {{"org_id", "empty"}}},
          {"list-veldra-paths", {{"org_id", "bad"}}},
          {"list-veldra-paths", {{"org_id", "err"}}},
          {"call-veldra-path",
           {{"org_id", "o"}, {"name", "p1"}, {"arguments", {{"env", "dev"}}}, {"idempotency_key", "k1"}}},
          {"call-veldra-path", {{"org_id", "o"}, {"name", "p1"}, {"arguments", "not an object"}}},
          {"call-veldra-path", {{"org_id", "o"}, {"name", "p1"}, {"idempotency_key", "k3"}}},
          {"call-veldra-path", {{"org_id", "o"}, {"name", "p1"}, {"idempotency_key", "k4"}}},
      });
  // The percent signs must come through untouched, which they would not if the answer were used as
  // a format string.
  EXPECT_EQ(got[0].texts, std::vector<std::string>{"Use 100% of %s"});
  EXPECT_EQ(got[0].raw["result"]["content"][0]["annotations"], (json{{"audience", {"assistant"}}}));
  // inputs_jsonschema is handed on as inputSchema with its keys sorted: the service sent type
  // first, and required comes first here.
  EXPECT_EQ(got[1].texts,
            std::vector<std::string>{"Here's an array of the current veldra tools in JSON: "
                                     R"([{"name":"p1","description":"Restart it",)"
                                     R"("inputSchema":{"required":["env"],"type":"object"}}])"});
  // A 405 from the listing means that the organization has no paths and is not an error. An empty
  // list, checked next, gives the normal sentence with null in place of an array.
  EXPECT_EQ(got[2].texts, std::vector<std::string>{"There are no paths available in this org"});
  EXPECT_EQ(got[3].texts,
            std::vector<std::string>{"Here's an array of the current veldra tools in JSON: null"});
  // One pipeline whose details cannot be read fails the whole listing; no partial list is
  // returned.
  EXPECT_TRUE(got[4].is_error);
  EXPECT_TRUE(got[4].texts[0].starts_with(
      "unexpected response from tarvex: {HTTPResponse: 500 Internal Server Error"))
      << got[4].texts[0];
  EXPECT_NE(got[4].texts[0].find("oops"), std::string::npos);
  EXPECT_TRUE(got[5].is_error);
  // When the listing itself fails, the text ends with the status and the raw body, in a shorter
  // form than for failed details.
  EXPECT_EQ(got[5].texts,
            std::vector<std::string>{"unexpected response from tarvex: 500 Internal Server Error broken"});

  EXPECT_EQ(got[6].texts,
            std::vector<std::string>{
                R"(The path returned the following result in JSON: {"outputs":{"done":true}})"});
  // Without a key of its own, the tool makes one and quotes it for a retry.
  EXPECT_FALSE(got[7].is_error);
  std::smatch key;
  // The made-up key is 20 lowercase hexadecimal digits. It is captured to be compared with the
  // header that was really sent.
  ASSERT_TRUE(
      std::regex_match(got[7].texts[0], key,
                       std::regex("The path timed out after executing for some time, you can make the "
                                  "identity request with idempotency key '([0-9a-f]{20})' to continue "
                                  "waiting")))
      << got[7].texts[0];
  // A 403 on a call gives the same sentence as an organization without paths, not the login advice
  // that the other tools give.
  EXPECT_EQ(got[8].texts, std::vector<std::string>{"There are no paths available in this org"});
  EXPECT_TRUE(got[9].is_error);
  // After a 500 the call may still be running, so the error quotes the key, here the one that the
  // caller supplied.
  EXPECT_EQ(got[9].texts, std::vector<std::string>{
                              "unexpected response from tarvex, you can be able to continue the request with "
                              "idempotency key 'k4' to continue waiting: 500 Internal Server Error boom"});

  std::vector<harness::RecordedRequest> reqs = svc.Requests();
  // One documentation request, two for o, one each for none and empty, two for bad, one for err
  // and four calls make 12. The calls are therefore at indexes 8 to 11.
  ASSERT_EQ(reqs.size(), 12u);
  EXPECT_EQ(reqs[0].body, R"({"query":"how?"})");
  EXPECT_EQ(reqs[8].headers.Get("Idempotency-Key"), "k1");
  EXPECT_EQ(reqs[8].body, R"({"inputs":{"env":"dev"}})");
  // Values returns every header of that name, so this also proves that the key was sent once. It
  // must equal the key quoted to the assistant, or a retry would start a new run.
  EXPECT_EQ(reqs[9].headers.Values("Idempotency-Key"), std::vector<std::string>{key[1].str()});
  // Arguments that are not an object are not refused; the service gets null inputs instead.
  EXPECT_EQ(reqs[9].body, R"({"inputs":null})");
  EXPECT_TRUE(svc.Unmet().empty());
}

TEST(VeldraServiceTools, ApplicationsAndDeploymentSets) {
  FakeService svc;
  // Only web-a and web-b match the pattern ^web. The application `api` has no expectation for its
  // environments, since the filter works before they are fetched, and its unreadable time "x"
  // never matters.
  svc.Expect("GET", "/orgs/o/apps",
             Reply::Json(200, R"([{"id":"web-b","name":"B","created_at":"2024-05-01T10:00:00.5+02:00"},)"
                              R"({"id":"api","name":"API","created_at":"x"},)"
                              R"({"id":"web-a","name":"A","created_at":"2024-01-01T00:00:00Z"}])"))
      .Expect("GET", "/orgs/o/apps/web-a/envs",
              Reply::Json(
                  200,
                  R"([{"id":"dev","name":"Dev","type":"development","created_at":"2024-01-02T00:00:00Z"},)"
                  R"({"id":"prod","name":"Prod","type":"production","created_at":"2024-01-03T00:00:00.120Z",)"
                  R"("last_deploy":{"id":"d1","set_id":"s1","created_at":"2024-02-01T00:00:00+01:00"}}])"))
      .Expect(
          "GET", "/orgs/o/apps/web-b/envs",
          Reply::Json(
              200, R"([{"id":"dev","name":"Dev","type":"development","created_at":"2024-01-02T00:00:00Z"}])"))
      // Two applications whose environments fail, listed out of order.
      .Expect("GET", "/orgs/f/apps", Reply::Json(200, R"([{"id":"zeta"},{"id":"ok"},{"id":"alpha"}])"))
      .Expect("GET", "/orgs/f/apps/zeta/envs", Reply::Json(500, R"({"message":"zeta broke"})"))
      .Expect("GET", "/orgs/f/apps/ok/envs", Reply::Json(200, "[]"))
      .Expect("GET", "/orgs/f/apps/alpha/envs", Reply::Json(404, ""))
      .Expect("GET", "/orgs/o/apps/a/sets/s1", Reply::Json(200, R"({"id":"s1", "modules":{}})"))
      .Expect("GET", "/orgs/o/apps/a/sets/missing", Reply::Json(404, R"({"message":"no such set"})"))
      .Expect("GET", "/orgs/o/apps/a/sets/s3", Reply::Json(500, R"({"message":"set store down"})"));
  std::vector<Answer> got = RunSession(
      {.prefix = svc.Url(), .token = "t", .home = ""},
      {
          {"list_apps_and_envs_for_tarvex_organization",
           {{"org_id", "o"}, {"app_id", "^web"}, {"env_type", "production"}}},
          {"list_apps_and_envs_for_tarvex_organization", {{"org_id", "f"}}},
          {"get_tarvex_deployment_sets",
           {{"org_id", "o"}, {"app_id", "a"}, {"set_ids", {"s1", "missing", "s3"}}}},
          {"get_tarvex_deployment_sets", {{"org_id", "o"}, {"app_id", "a"}, {"set_ids", json::array()}}},
      });
  EXPECT_FALSE(got[0].is_error);
  // Applications are sorted by ID although the service listed web-b first. The env_type filter
  // drops the development environments, but web-b itself stays with an empty object. Times keep
  // their offset and lose trailing zeros of the fraction, so 00.120Z becomes 00.12Z.
  EXPECT_EQ(
      got[0].texts,
      std::vector<std::string>{
          "The user is has access to the following Tarvex Applications with Organization 'o' in JSON format: "
          R"({"web-a":{"name":"A","environments":{"prod":{"name":"Prod","type":"production",)"
          R"("createdTime":"2024-01-03T00:00:00.12Z","lastDeploymentId":"d1","lastDeploymentSetId":"s1",)"
          R"("lastDeploymentTime":"2024-02-01T00:00:00+01:00"}},"createdTime":"2024-01-01T00:00:00Z"},)"
          R"("web-b":{"name":"B","environments":{},"createdTime":"2024-05-01T10:00:00.5+02:00"}})"});
  EXPECT_TRUE(got[1].is_error);
  // Any application that fails makes the whole call fail. Every failure is named, one per line and
  // sorted by ID, so alpha precedes zeta although it was listed last; the application that
  // succeeded is not mentioned.
  EXPECT_EQ(got[1].texts,
            std::vector<std::string>{"failed to fetch app 'alpha': " + k404 +
                                     "\nfailed to fetch app 'zeta': " + Unexpected500("zeta broke")});
  EXPECT_FALSE(got[2].is_error);
  // Here failures stay local: each set gets its own text, in the order asked, and the call as a
  // whole succeeds. The contents of s1 are copied verbatim, as the space after the comma shows.
  EXPECT_EQ(got[2].texts, (std::vector<std::string>{
                              R"(The contents of set s1 in JSON is: {"id":"s1", "modules":{}})",
                              "Failed to fetch contents for set missing: " + k404,
                              "Failed to fetch contents for set s3: " + Unexpected500("set store down"),
                          }));
  EXPECT_FALSE(got[3].is_error);
  // An empty array is a valid request for nothing: no texts and no error.
  EXPECT_TRUE(got[3].texts.empty());
  EXPECT_TRUE(svc.Unmet().empty());
  for (const harness::RecordedRequest& r : svc.Requests()) {
    if (r.Path().find("/sets/") != std::string::npos) {
      // Reading a set must not add a query string to its path.
      EXPECT_EQ(r.Query(), "") << r.target;
    }
  }
}

TEST(VeldraServiceTools, ThirtyApplicationsTenAtATime) {
  FakeService svc;
  std::string apps = "[";
  // The IDs run down from app-29 to app-0, with a comma before each but the first.
  for (int i = 0; i < 30; ++i) apps += (i ? "," : "") + json{{"id", "app-" + std::to_string(29 - i)}}.dump();
  svc.Expect("GET", "/orgs/o/apps", Reply::Json(200, apps + "]"));
  // Each environment request waits until ten are in flight; the round is
  // then held a little longer, so that an eleventh request would be seen.
  std::mutex mu;
  std::condition_variable cv;
  // in_flight counts the requests being held, most is its highest value, released_rounds counts
  // the groups let go and served counts all requests. The handler runs on several threads at once,
  // so it touches them only while holding mu.
  int in_flight = 0, most = 0, released_rounds = 0, served = 0;
  // The application list has its own expectation, so this handler is left with the environment
  // requests.
  svc.Otherwise([&](const harness::RecordedRequest& r) {
    std::unique_lock lock(mu);
    ++served;
    most = std::max(most, ++in_flight);
    // Noted before this request can release anything, so each request waits for the end of its own
    // round and not for that of a later one.
    const int round = released_rounds;
    if (in_flight == 10) {
      // The lock is given up during the pause; otherwise an eleventh request would block on it and
      // could not raise in_flight to 11 while the ten are still held.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      lock.lock();
      ++released_rounds;
      cv.notify_all();
    }
    // The tenth request passes at once, because it has just raised released_rounds above its own
    // round. The limit of three seconds keeps the test from hanging when fewer than ten arrive
    // together; most then shows the shortfall.
    cv.wait_for(lock, std::chrono::seconds(3), [&] { return released_rounds > round; });
    --in_flight;
    // Cuts only the front of the path, so for app-7 the rest is "app-7/envs". Sent back as the
    // type, it shows in the answer which request each environment came from.
    const std::string app = r.Path().substr(std::string("/orgs/o/apps/").size());
    return Reply::Json(
        200, json::array({{{"id", "e"}, {"type", app}, {"created_at", "2024-01-01T00:00:00Z"}}}).dump());
  });
  std::vector<Answer> got = RunSession({.prefix = svc.Url(), .token = "t", .home = ""},
                                       {{"list_apps_and_envs_for_tarvex_organization", {{"org_id", "o"}}}});
  ASSERT_FALSE(got[0].is_error) << got[0].texts[0];
  // Fails in both directions: a lower value means the requests were not run ten at a time, a
  // higher one that the limit was exceeded.
  EXPECT_EQ(most, 10);
  EXPECT_EQ(served, 30);
  const std::string prefix =
      "The user is has access to the following Tarvex Applications with Organization 'o' in JSON format: ";
  ASSERT_TRUE(got[0].texts[0].starts_with(prefix));
  const json listed = json::parse(got[0].texts[0].substr(prefix.size()));
  ASSERT_EQ(listed.size(), 30u);
  std::vector<std::string> ids;
  for (auto it = listed.begin(); it != listed.end(); ++it) ids.push_back(it.key());
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // Never deployed: no deployment IDs, and the zero time.
  EXPECT_EQ(listed["app-7"]["environments"]["e"].dump(),
            R"({"createdTime":"2024-01-01T00:00:00Z","lastDeploymentTime":"0001-01-01T00:00:00Z","name":"",)"
            R"("type":"app-7/envs"})");
}

TEST(VeldraServiceTools, BadArgumentsSendNothing) {
  FakeService svc;
  // The full error text is compared. A slash is refused in org_id and set_ids but allowed in a
  // workload profile ID, where each part is checked by itself, so "tarvex/.." fails for its second
  // part. Elements are counted from 0: in ["s", 2] the number is element 1. Control characters are
  // refused as well, since these values go into request paths and, for the idempotency key, a
  // header.
  struct Case {
    ToolCall call;
    std::string error;
  } cases[] = {
      {{"query_tarvex_documentation", json::object()}, "the required argument 'query' is missing"},
      {{"query_tarvex_documentation", {{"query", 5}}}, "the argument 'query' must be a string, not number"},
      {{"list-veldra-paths", {{"org_id", "a/b"}}},
       "the argument 'org_id' is not a valid ID (\"a/b\"): it holds a '/'"},
      {{"list-veldra-paths", {{"org_id", ".."}}},
       "the argument 'org_id' is not a valid ID (\"..\"): '.' and '..' name no object"},
      {{"list-veldra-paths", {{"org_id", ""}}}, "the argument 'org_id' must not be empty"},
      {{"call-veldra-path", {{"org_id", "o\r\nX-Evil: 1"}, {"name", "p"}}},
       "the argument 'org_id' is not a valid ID (\"o\\r\\nX-Evil: 1\"): it holds a control character"},
      {{"call-veldra-path", {{"org_id", "o"}}}, "the required argument 'name' is missing or empty"},
      {{"call-veldra-path", {{"org_id", "o"}, {"name", "p"}, {"idempotency_key", "k\nX: y"}}},
       "the argument 'idempotency_key' is not a valid ID (\"k\\nX: y\"): it holds a control character"},
      {{"call-veldra-path", {{"name", "p"}}}, "the required argument 'org_id' is missing"},
      {{"list_apps_and_envs_for_tarvex_organization", {{"org_id", "o"}, {"app_id", "("}}},
       "invalid app_id  regex: missing ): ("},
      {{"list_apps_and_envs_for_tarvex_organization", {{"org_id", "../x"}}},
       "the argument 'org_id' is not a valid ID (\"../x\"): it holds a '/'"},
      {{"get_tarvex_deployment_sets", {{"org_id", "o"}, {"set_ids", {"s"}}}},
       "the required argument 'app_id' is missing"},
      {{"get_tarvex_deployment_sets", {{"org_id", "o"}, {"app_id", "a"}, {"set_ids", "s"}}},
       "the argument 'set_ids' must be an array of strings, not string"},
      {{"get_tarvex_deployment_sets", {{"org_id", "o"}, {"app_id", "a"}}},
       "the argument 'set_ids' must be an array of strings, not missing"},
      {{"get_tarvex_deployment_sets", {{"org_id", "o"}, {"app_id", "a"}, {"set_ids", {"s", 2}}}},
       "the element 1 of 'set_ids' must be a string, not number"},
      {{"get_tarvex_deployment_sets", {{"org_id", "o"}, {"app_id", "a"}, {"set_ids", {"s", ""}}}},
       "the element 1 of 'set_ids' is empty"},
      {{"get_tarvex_deployment_sets", {{"org_id", "o"}, {"app_id", "a"}, {"set_ids", {"s", "x/../y"}}}},
       "the argument 'set_ids' is not a valid ID (\"x/../y\"): it holds a '/'"},
      {{"get_tarvex_workload_profile_schema", {{"org_id", "o"}}},
       "the required argument 'workload_profile_id' is missing"},
      {{"get_tarvex_workload_profile_schema", {{"org_id", "o"}, {"workload_profile_id", "tarvex/.."}}},
       "the argument 'workload_profile_id' is not a valid ID (\"tarvex/..\"): '.' and '..' name no object"},
      {{"get_tarvex_workload_profile_schema", {{"org_id", true}, {"workload_profile_id", "w"}}},
       "the argument 'org_id' must be a string, not boolean"},
  };
  std::vector<ToolCall> calls;
  for (const Case& c : cases) calls.push_back(c.call);
  // All the bad calls share one session, so a refused call must leave it able to answer the next.
  // The token and the prefix are valid, which leaves the arguments as the only reason for an
  // error.
  std::vector<Answer> got = RunSession({.prefix = svc.Url(), .token = "t", .home = ""}, calls);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(got[i].is_error) << cases[i].error;
    EXPECT_EQ(got[i].texts, std::vector<std::string>{cases[i].error});
  }
  // The streamed part is evaluated only when the check fails, that is, when there is at least one
  // request, so index 0 exists.
  EXPECT_TRUE(svc.Requests().empty()) << svc.Requests()[0].target;
}

}  // namespace
