/*
 * Exercises the Tarvex client from the outside: where its token comes from, what its requests look
 * like on the wire, and which sentence each kind of failure turns into. The fixture points HOME at
 * a temporary directory and clears the TARVEX_ variables, because the client takes its token and
 * URL prefix from the process environment. Tests that send requests queue replies on a
 * FakeService, build a client with its URL as prefix, make the calls, then compare the results and
 * the recorded requests. CheckResponse wraps a call to turn its outcome into a response and an
 * error whose text is checked word by word.
 */
#include "internal/clients/tarvex/client.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "apiclient/client/identity.hpp"
#include "internal/clients/tarvex/checked.hpp"
#include "internal/config/file.hpp"
#include "internal/logging/version.hpp"
#include "test/harness/fake_service.hpp"
#include "test/harness/temp_dir.hpp"

namespace veldra::tarvex {
namespace {

using harness::FakeService;
using harness::Reply;

// Environment variables belong to the whole process, so these tests depend on running one at a
// time within it.
class TarvexClientTest : public ::testing::Test {
 protected:
  // HOME is set afresh for each test, which is why a test may unset it. The three variables are
  // cleared so that values from the developer's shell cannot decide a result.
  void SetUp() override {
    setenv("HOME", home_.path().c_str(), 1);
    for (const char* v : {"TARVEX_TOKEN", "TARVEX_CONFIG", "TARVEX_API_PREFIX"}) unsetenv(v);
  }
  void TearDown() override {
    for (const char* v : {"TARVEX_TOKEN", "TARVEX_CONFIG", "TARVEX_API_PREFIX"}) unsetenv(v);
  }

  // Both variables must be set before the client is built, since the constructor function takes no
  // token or prefix argument. A failure is recorded without ending the test and gives nullptr, so
  // a caller that goes on to use the result should assert on it first.
  std::shared_ptr<WrappedTarvexClientImpl> Client(const std::string& prefix, Transport transport = {}) {
    setenv("TARVEX_TOKEN", "tok", 1);
    setenv("TARVEX_API_PREFIX", prefix.c_str(), 1);
    auto c = NewTarvexClientWithCurrentToken(Ctx::Background(), transport);
    EXPECT_TRUE(c) << c.error().Message();
    return c ? *c : nullptr;
  }

  // Constructed before SetUp runs and destroyed after TearDown, so the directory that HOME names
  // exists for the whole test.
  harness::TempDir home_;
  Context ctx_ = CallContext(Ctx::Background());
};

// Walks up the order of precedence, adding one source at a time without removing the earlier ones:
// .tvxctl, then .tvxctl.yaml, then the file that TARVEX_CONFIG names, then TARVEX_TOKEN. Each step
// therefore shows the new source winning over those below it, and the order of the steps matters.
TEST_F(TarvexClientTest, TokenFromEnvironmentOrTheFileThatTvxctlWrites) {
  // Nobody logged in: no file, then a file without a token.
  EXPECT_EQ(GetCurrentTarvexToken().value(), "");
  home_.Write(".tvxctl", "org: o\n");
  EXPECT_EQ(GetCurrentTarvexToken().value(), "");
  // A missing token is an empty string, not an error, when only the token is asked for. It becomes
  // the kNotLoggedIn error once a client is to be built from it.
  auto none = NewTarvexClientWithCurrentToken(Ctx::Background());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), kNotLoggedIn);

  // Written the way tvxctl writes it, under whichever name tvxctl found.
  tvx::config::Config record;
  // Writing through tvxctl's own function ties the reader to the format that tvxctl produces; a
  // renamed key there would fail here.
  record.Token = "from-file";
  ASSERT_TRUE(tvx::config::writeConfigFile(home_.path() + "/.tvxctl", record));
  EXPECT_EQ(GetCurrentTarvexToken().value(), "from-file");
  // The .tvxctl file with "from-file" is still present, so reading "other-name" shows that the
  // .yaml name goes first. The upper-case key shows that the case of the key does not matter.
  home_.Write(".tvxctl.yaml", "TOKEN: other-name\n");
  EXPECT_EQ(GetCurrentTarvexToken().value(), "other-name");
  setenv("TARVEX_CONFIG", home_.Write("elsewhere.yaml", "token: named\n").c_str(), 1);
  EXPECT_EQ(GetCurrentTarvexToken().value(), "named");

  // An empty variable is not a token.
  setenv("TARVEX_TOKEN", "", 1);
  EXPECT_EQ(GetCurrentTarvexToken().value(), "named");
  setenv("TARVEX_TOKEN", "from-env", 1);
  EXPECT_EQ(GetCurrentTarvexToken().value(), "from-env");
}

// Covers the three ways the lookup itself can fail, each with its own prefix. SetUp has left
// TARVEX_TOKEN unset, so the answer has to come from a file. Only the prefixes are compared,
// because the rest is the text of the underlying cause.
TEST_F(TarvexClientTest, FilesThatCannotBeRead) {
  setenv("TARVEX_CONFIG", home_.Write("bad.yaml", "token: [unclosed\n").c_str(), 1);
  auto bad = GetCurrentTarvexToken();
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Message().starts_with("failed to unmarshal the tvxctl file: "))
      << bad.error().Message();

  setenv("TARVEX_CONFIG", home_.path().c_str(), 1);  // a directory
  auto unreadable = GetCurrentTarvexToken();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().Message().starts_with("failed to read the tvxctl file: "))
      << unreadable.error().Message();

  // Both have to go: with TARVEX_CONFIG set the file is named directly, and the home directory
  // would not be needed.
  unsetenv("TARVEX_CONFIG");
  unsetenv("HOME");
  auto homeless = GetCurrentTarvexToken();
  ASSERT_FALSE(homeless);
  EXPECT_TRUE(homeless.error().Message().starts_with("failed to identify the users home directory: "));
}

// Queues five replies, makes five calls in the same order, then inspects what was recorded. The
// indexes into the recorded requests below follow that order: 2 is the call with a key and inputs,
// 3 the one without either, and 4 the documentation query.
TEST_F(TarvexClientTest, HandWrittenRequests) {
  FakeService svc;
  // Path segments are expected escaped: "a/b?c" arrives as "a%2Fb%3Fc", so the slash adds no
  // segment and the question mark starts no query. An ID of ".." arrives as "%2E%2E", since plain
  // dots could be resolved as a step up the path.
  svc.Expect("GET", "/base/orgs/a%2Fb%3Fc/action-pipelines", Reply::Json(200, R"([{"org_id":"o","id":"p"}])"))
      .Expect("GET", "/base/orgs/o/action-pipelines/%2E%2E", Reply::Json(200, "not json"))
      .Expect("POST", "/base/orgs/o/action-pipelines/p/calls", Reply::Json(200, R"({"outputs":{"x":1}})"))
      .Expect("POST", "/base/orgs/o/action-pipelines/p/calls", Reply::Json(504, ""))
      .Expect("POST", "/base/experimental/query-ai-documentation", Reply::Json(200, R"({"answer":"a%s"})"));
  // A final "/" of the prefix does not double the slash.
  auto c = Client(svc.Url() + "/base/");
  ASSERT_TRUE(c);

  auto list = c->ListActionPipelineSummaries(ctx_, "a/b?c");
  ASSERT_FALSE(list.error);
  ASSERT_TRUE(list.response->JSON200);
  EXPECT_EQ(list.response->JSON200->at(0).id, "p");

  // A 200 whose body is not JSON gives both an error and a response, so a caller can still see the
  // status.
  auto bad = c->GetActionPipeline(ctx_, "o", "..");
  ASSERT_TRUE(bad.error);
  ASSERT_TRUE(bad.response);
  EXPECT_EQ(bad.response->StatusCode(), 200);

  auto called = c->CallActionPipeline(ctx_, "o", "p", "key1", JsonObject{{"a", "b"}});
  ASSERT_FALSE(called.error);
  EXPECT_EQ(called.response->JSON200->outputs->at("x"), 1);
  // The 504 still comes back as a response, with JSON200 left empty because that field is for a
  // decoded 200.
  auto timed_out = c->CallActionPipeline(ctx_, "o", "p", "", std::nullopt);
  EXPECT_EQ(timed_out.response->StatusCode(), 504);
  EXPECT_FALSE(timed_out.response->JSON200);

  // The "%s" in the answer must come through unchanged, which would fail if the text were ever
  // used as a format pattern.
  auto docs = c->QueryAiDocs(ctx_, "q");
  EXPECT_EQ(docs.response->JSON200->answer, "a%s");

  // The size is asserted before any indexing, as a missing request would otherwise make the reads
  // below run past the end.
  const std::vector<harness::RecordedRequest> reqs = svc.Requests();
  ASSERT_EQ(reqs.size(), 5u) << svc.Unmet().size();
  // The version is taken from the program's identity, so a new release does not break the
  // comparison.
  const std::string agent =
      "app veldra-cli/" + logging::ProgramIdentity().version + "; sdk tarvex-autogen/latest";
  // Comparing the full list of values, not just the first, also catches a header sent twice. No
  // Content-Type is expected even on the POST requests, which do carry a JSON body.
  for (const harness::RecordedRequest& r : reqs) {
    EXPECT_EQ(r.headers.Values("Authorization"), std::vector<std::string>{"Bearer tok"});
    EXPECT_EQ(r.headers.Values("Tarvex-User-Agent"), std::vector<std::string>{agent});
    EXPECT_FALSE(r.headers.Has("Content-Type")) << r.target;
  }
  EXPECT_EQ(reqs[2].headers.Get("Idempotency-Key"), "key1");
  EXPECT_EQ(reqs[2].body, R"({"inputs":{"a":"b"}})");
  // An empty key leaves the header out instead of sending it empty, while absent inputs are still
  // written, as an explicit null.
  EXPECT_FALSE(reqs[3].headers.Has("Idempotency-Key"));
  EXPECT_EQ(reqs[3].body, R"({"inputs":null})");
  EXPECT_EQ(reqs[4].body, R"({"query":"q"})");
  EXPECT_TRUE(svc.Unmet().empty());
}

// GetCurrentUserWithResponse reports through a result and not through a response and error pair,
// yet must apply the same prefix and Authorization header as the calls above.
TEST_F(TarvexClientTest, GeneratedOperationsShareTokenAndSender) {
  FakeService svc;
  svc.Expect("GET", "/base/current-user", Reply::Json(200, R"({"roles":{"/orgs/a":"members"}})"));
  auto c = Client(svc.Url() + "/base/");
  auto user = c->GetCurrentUserWithResponse(ctx_);
  ASSERT_TRUE(user) << user.error().Message();
  EXPECT_EQ(user->JSON200->Roles->at("/orgs/a"), "members");
  ASSERT_EQ(svc.Requests().size(), 1u);
  EXPECT_EQ(svc.Requests()[0].headers.Get("Authorization"), "Bearer tok");
}

// The sentences for the assistant, one per way an answer can be unexpected.
TEST_F(TarvexClientTest, CheckedSentences) {
  // The shared start and end of the 500 sentence; what a case puts between them is the part taken
  // from the body. For {"error":"x","Message":"disk full"} that is "disk full": the message field
  // is found despite its capital and wins over "error". An empty or numeric message, or a body
  // that is not JSON, is quoted whole.
  const std::string k500 =
      "The API request to Tarvex returned an unexpected status code 500 (Internal Server Error). The content "
      "of "
      "the error response is '";
  const std::string kHint = "' and may provide a hint as to what went wrong.";
  // `want` is compared as a prefix, so the undecodable cases can leave out the parser's own
  // wording. The 599 case has empty parentheses because that status has no standard name.
  struct Case {
    Reply reply;
    int expected;
    std::string want;  // "" for no error
  } cases[] = {
      {Reply::Json(200, R"({"answer":"x"})"), 200, ""},
      {Reply::Json(204, ""), 200, ""},  // accepted as the further status
      {Reply::Json(403, R"({"message":"no"})"), 200, std::string(kNotLoggedIn)},
      {Reply::Json(404, "{}"), 200,
       "The API request returned a 404 (Not Found) error which may indicate that the resource does not "
       "exist. The "
       "user may have misspelt something or the state may have changed."},
      {Reply::Json(500, R"({"error":"x","Message":"disk full"})"), 200, k500 + "disk full" + kHint},
      {Reply::Json(500, R"({"message":""})"), 200, k500 + R"({"message":""})" + kHint},
      {Reply::Json(500, R"({"message":7})"), 200, k500 + R"({"message":7})" + kHint},
      {Reply{500, {{"Content-Type", "text/plain"}}, "upstream down", {}}, 200,
       k500 + "upstream down" + kHint},
      {Reply::Json(599, "[1]"), 200,
       "The API request to Tarvex returned an unexpected status code 599 (). The content of the error "
       "response is '[1]" +
           kHint},
      // A 200 that does not decode: its own sentence, and when 200 was not
      // expected the status's sentence on the next line.
      {Reply::Json(200, "{"), 200, "The API request to Tarvex hit an unexpected error '"},
      {Reply::Json(200, "{"), 201, "The API request to Tarvex hit an unexpected error '"},
  };
  // One service and one client serve all cases; each pass queues its reply just before the call
  // that consumes it.
  FakeService svc;
  auto c = Client(svc.Url());
  for (const Case& k : cases) {
    svc.Expect("POST", "/experimental/query-ai-documentation", k.reply);
    auto [rsp, err] = CheckResponse([&] { return c->QueryAiDocs(ctx_, "q"); })
                          .AndStatusCodeEq(k.expected, {204})
                          .RespAndError();
    // The response is kept beside the error in every case, including the ones where the body could
    // not be decoded.
    ASSERT_TRUE(rsp);
    EXPECT_EQ(rsp->StatusCode(), k.reply.status);
    if (k.want.empty()) {
      EXPECT_FALSE(err) << k.reply.status << " " << err->Message();
      continue;
    }
    ASSERT_TRUE(err) << k.reply.status;
    EXPECT_TRUE(err->Message().starts_with(k.want)) << err->Message();
    // With 201 expected, a 200 with the body "{" is wrong twice, so both sentences appear, joined
    // by a line break. With 200 expected only the decoding is wrong, and the second sentence must
    // be absent.
    const bool joined = k.expected == 201;
    EXPECT_EQ(
        err->Message().find("'.\nThe API request to Tarvex returned an unexpected status code 200 (OK). ") !=
            std::string::npos,
        joined)
        << err->Message();
  }
}

// Checks that a refused connection and an expired time bound both give the temporary network
// sentence, for hand-written and generated calls alike.
TEST_F(TarvexClientTest, NetworkFailuresAndTheTimeBound) {
  const std::string kNetwork = "The API request to Tarvex hit a temporary network error '";
  const std::string kAgain = "'. The request may work if the user requests it again.";
  std::string closed_url;
  {
    // The inner scope ends the service before the client is built, leaving an address where
    // nothing should be listening.
    FakeService gone;
    closed_url = gone.Url();
  }
  auto c = Client(closed_url);
  auto [rsp, err] =
      CheckResponse([&] { return c->GetCurrentUserWithResponse(ctx_); }).AndStatusCodeEq(200).RespAndError();
  // Unlike the status failures, no answer arrived, so there is no response to hand back.
  EXPECT_FALSE(rsp);
  ASSERT_TRUE(err);
  EXPECT_TRUE(err->Message().starts_with(kNetwork + "GET " + closed_url + "/current-user: "))
      << err->Message();
  EXPECT_TRUE(err->Message().ends_with(kAgain));
  EXPECT_EQ(err->Message().find('\n'), std::string::npos);

  // A service that takes the request and never answers: the bound ends the
  // call (shortened here from kCallTimeout).
  FakeService slow;
  Reply never = Reply::Json(200, "{}");
  // The delay must be far longer than the bound. Two calls at 300 ms take about 0.6 s, well under
  // the 10 s limit checked below, while a single unbounded call would need 30 s and break it.
  never.delay = std::chrono::seconds(30);
  slow.Always("POST", "/experimental/query-ai-documentation", never).Always("GET", "/current-user", never);
  auto bounded = Client(slow.Url(), Transport{.sender = nullptr, .timeout = std::chrono::milliseconds(300)});
  const auto start = std::chrono::steady_clock::now();
  auto docs =
      CheckResponse([&] { return bounded->QueryAiDocs(ctx_, "q"); }).AndStatusCodeEq(200).RespAndError();
  auto user = CheckResponse([&] { return bounded->GetCurrentUserWithResponse(ctx_); })
                  .AndStatusCodeEq(200)
                  .RespAndError();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The second half of each pair is the error, so one loop checks both calls.
  for (const auto& e : {docs.second, user.second}) {
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->Message().starts_with(kNetwork)) << e->Message();
    EXPECT_NE(e->Message().find("timed out after 300ms"), std::string::npos) << e->Message();
  }
  slow.Stop();
}

}  // namespace
}  // namespace veldra::tarvex
