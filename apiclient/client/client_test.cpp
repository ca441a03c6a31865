// Construction, editors and the send path of the generated client, and the
// stand-ins that tests derive their fakes from.
#include <gtest/gtest.h>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/construct.hpp"
#include "apiclient/client/identity.hpp"
#include "apiclient/client/testing.hpp"
#include "apiclient/client/unimplemented.hpp"

namespace apiclient::client {
namespace {

using testing::RecordingDoer;

TEST(NewClient, ServerGainsOneFinalSlash) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {{"", "/"}, {"https://h/", "https://h/"}, {"https://h/base", "https://h/base/"}};
  for (const Case& c : cases) {
    std::string seen;
    auto client = NewClient(c.in, {[&](Client& cl) {
                              seen = cl.Server;
                              return base::Ok();
                            }});
    ASSERT_TRUE(client);
    EXPECT_EQ((*client)->Server, c.want);
    EXPECT_EQ(seen, c.in) << "options see the server as given";
    // The option here sets no sender, so construction has to supply one; nothing is sent through
    // it.
    EXPECT_TRUE((*client)->HTTPClient) << "a default sender is set";
  }
}

// The failing option comes first and its error leaves the loop at once, so the second is not run.
// The error reaches the caller through NewClientWithResponses as well.
TEST(NewClient, FirstFailingOptionStops) {
  const base::Error boom("boom");
  bool later = false;
  auto r = NewClientWithResponses("https://h", {[&](Client&) { return base::Status(base::Fail(boom)); },
                                                [&](Client&) {
                                                  later = true;
                                                  return base::Ok();
                                                }});
  ASSERT_FALSE(r);
  EXPECT_TRUE(base::Is(r.error(), boom));
  EXPECT_FALSE(later);
}

// Makes an editor that notes its name and overwrites X-Tag. The log then shows the order of the
// editors and the header shows which ran last. The log is held by reference and must outlive the
// client.
RequestEditorFn Tag(std::string value, std::vector<std::string>& log) {
  return [value, &log](const Context&, base::http::Request& req) {
    log.push_back(value);
    req.headers.Set("X-Tag", value);
    return base::Ok();
  };
}

TEST(Editors, ClientWideFirstThenPerCall) {
  std::vector<std::string> log;
  auto doer = std::make_shared<RecordingDoer>();
  // The sender option stands between the two editors to show that it does not disturb their order.
  auto c = *NewClientWithResponses("https://h", {WithRequestEditorFn(Tag("a", log)), WithHTTPClient(doer),
                                                 WithRequestEditorFn(Tag("b", log))});
  ASSERT_TRUE(c->GetCurrentUserWithResponse(Context{}, {Tag("c", log), Tag("d", log)}));
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
  // A per-call editor may replace what a client-wide one set.
  EXPECT_EQ(doer->Last().headers.Values("X-Tag"), std::vector<std::string>{"d"});
}

// The failing editor is client-wide and so runs ahead of the per-call one, which is why the log
// stays empty.
TEST(Editors, FirstFailureStopsAndNothingIsSent) {
  std::vector<std::string> log;
  const base::Error refused("refused");
  auto doer = std::make_shared<RecordingDoer>();
  RequestEditorFn fail = [&](const Context&, base::http::Request&) {
    return base::Status(base::Fail(refused));
  };
  auto c = *NewClientWithResponses("https://h", {WithHTTPClient(doer), WithRequestEditorFn(fail)});
  auto r = c->GetCurrentUserWithResponse(Context{}, {Tag("c", log)});
  ASSERT_FALSE(r);
  EXPECT_TRUE(base::Is(r.error(), refused));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(doer->requests.empty());
}

// The context reaches an editor twice, as its argument and inside the request, because Send stores
// it there before the editors run. Stop tokens taken from one stop_source compare equal, so the
// token serves as the mark of the caller's context.
TEST(Send, CallersContextReachesEditorsAndSender) {
  std::stop_source stop;
  Context ctx{stop.get_token(), std::nullopt};
  bool editor_saw = false;
  auto doer = std::make_shared<RecordingDoer>();
  auto c = *NewClientWithResponses("https://h", {WithHTTPClient(doer)});
  RequestEditorFn check = [&](const Context& got, base::http::Request& req) {
    editor_saw = got.stop == ctx.stop && req.context.stop == ctx.stop;
    return base::Ok();
  };
  ASSERT_TRUE(c->GetCurrentUserWithResponse(ctx, {check}));
  EXPECT_TRUE(editor_saw);
  EXPECT_TRUE(doer->Last().context.stop == ctx.stop);
}

// Uses the generated client without DoWithLog, so the error passes just through Send and the
// parsing method.
TEST(Send, TransportErrorsComeBackUnchanged) {
  const base::Error refused = base::Error::OfKind(base::http::TransportError{}, "connection refused");
  auto doer = std::make_shared<RecordingDoer>();
  doer->Push(base::Fail(refused));
  auto c = *NewClientWithResponses("https://h", {WithHTTPClient(doer)});
  auto r = c->GetCurrentUserWithResponse(Context{});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().SameAs(refused));
}

// At this level a 404 is an answer and not an error: the result holds a response, and the caller
// reads its status and unparsed body.
TEST(Send, SendMethodsReturnTheRawResponse) {
  auto doer = std::make_shared<RecordingDoer>();
  doer->Push(testing::Reply(404, "application/json", R"({"error":"x","message":"y"})"));
  auto c = *NewClient("https://h", {WithHTTPClient(doer)});
  auto r = c->GetApplication(Context{}, "o", "a");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status_code, 404);
  EXPECT_EQ(r->body, R"({"error":"x","message":"y"})");
}

// A fake that answers one operation; every other one fails as not implemented.
class OneApp : public UnimplementedClientWithResponses {
 public:
  base::Result<GetApplicationResponse> GetApplicationWithResponse(const Context&, std::string_view org,
                                                                  std::string_view app,
                                                                  const Editors&) override {
    // Builds the answer from the arguments, so that a test can tell they arrived in the right
    // order: "o" and "a" give "o/a".
    GetApplicationResponse r;
    r.JSON200 = ApplicationResponse{};
    r.JSON200->Id = std::string(org) + "/" + std::string(app);
    return r;
  }
};

TEST(Unimplemented, FakesOverrideOnlyWhatTheyNeed) {
  OneApp fake;
  // Calls go through the interface, whose declaration supplies the default for the editors. The
  // override in OneApp declares none, so a call on fake itself would need all four arguments.
  ClientWithResponsesInterface& api = fake;
  EXPECT_EQ(api.GetApplicationWithResponse(Context{}, "o", "a")->JSON200->Id, "o/a");
  // Not overridden by OneApp, so the inherited method answers with an error that carries its own
  // name.
  auto other = api.ListApplicationsWithResponse(Context{}, "o");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().Message(), "ListApplicationsWithResponse is not implemented");
}

}  // namespace
}  // namespace apiclient::client
