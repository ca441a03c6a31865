// The entry: token and user-agent editor, default endpoint, and the logging
// sender between the client and the transport.
#include "apiclient/apiclient.hpp"

#include <gtest/gtest.h>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/identity.hpp"
#include "apiclient/client/testing.hpp"

namespace apiclient {
namespace {

using client::Context;
using client::testing::RecordingDoer;
using client::testing::Reply;

// Keeps what the loggers were given, to be read after the call. With the loggers of Configured,
// order mixes both kinds of call and so shows how they interleave, while the other vectors gain
// one entry per call of their own logger.
struct Logs {
  std::vector<std::string> order;
  std::vector<RequestDetails> requests;
  std::vector<std::optional<std::string>> request_bodies;
  std::vector<std::string> response_bodies;
  std::vector<int> statuses;
};

// Makes a config that sends through doer, with loggers only when logs is given. The loggers hold
// the raw pointer, so logs must outlive the requests. Tests keep the returned config in a local
// variable because the client reads it again at each request.
Config Configured(std::shared_ptr<RecordingDoer> doer, Logs* logs = nullptr) {
  Config c;
  c.Token = "t1";
  c.URL = "https://api.example/base/";
  c.InternalApp = "A";
  c.Client = std::move(doer);
  if (logs) {
    c.RequestLogger = [logs](const RequestDetails& d) {
      logs->order.push_back("request");
      logs->requests.push_back(d);
      // An absent body is stored as nullopt, which keeps it apart from a body that is present but
      // empty.
      logs->request_bodies.push_back(d.Body ? std::optional<std::string>(std::string(*d.Body))
                                            : std::nullopt);
    };
    c.ResponseLogger = [logs](const ResponseDetails& d) {
      logs->order.push_back("response");
      logs->statuses.push_back(d.StatusCode);
      logs->response_bodies.push_back(std::string(d.Body));
    };
  }
  return c;
}

TEST(Entry, EveryRequestCarriesTokenAndUserAgent) {
  auto doer = std::make_shared<RecordingDoer>();
  Config config = Configured(doer);
  auto c = *NewClient(config);
  ASSERT_TRUE(c->GetCurrentUserWithResponse(Context{}));
  const auto& h = doer->Last().headers;
  // Comparing the whole list of values, not just one, also shows that the header was added once.
  EXPECT_EQ(h.Values("Authorization"), std::vector<std::string>{"Bearer t1"});
  EXPECT_EQ(h.Values("Tarvex-User-Agent"), std::vector<std::string>{"app A; sdk tarvex-autogen/latest"});
  // The operation's path is appended to the base, so the "/base/" part of the server stays in the
  // URL.
  EXPECT_EQ(doer->Last().url, "https://api.example/base/current-user");

  // Token and application are read again at every request.
  config.Token = "t2";
  config.InternalApp = "";
  // The editor keeps finished header values per thread, and this call runs on the same thread as
  // the first. Both must be built again: "t1" differs from "t2", and "A" from the empty name.
  ASSERT_TRUE(c->GetCurrentUserWithResponse(Context{}));
  EXPECT_EQ(doer->Last().headers.Get("Authorization"), "Bearer t2");
  EXPECT_EQ(doer->Last().headers.Get("Tarvex-User-Agent"), "sdk tarvex-autogen/latest");
}

// The separator appears only between two parts: "a" with an empty sdk gives "app a" with no
// trailing "; ", and two empty parts give an empty string.
TEST(Entry, UserAgentText) {
  EXPECT_EQ(tarvexUserAgent("A", "tarvex-autogen/latest"), "app A; sdk tarvex-autogen/latest");
  EXPECT_EQ(tarvexUserAgent("", "s"), "sdk s");
  EXPECT_EQ(tarvexUserAgent("a", ""), "app a");
  EXPECT_EQ(tarvexUserAgent("", ""), "");
  EXPECT_EQ(SdkIdentity(), "tarvex-autogen/latest");
}

// An empty token is caught at one of two points: by NewClient at construction, or, when
// SkipInitialTokenCheck is set, by the token editor at the request.
TEST(Entry, TokenRequired) {
  auto doer = std::make_shared<RecordingDoer>();
  Config refused = Configured(doer);
  refused.Token = "";
  auto none = NewClient(refused);
  ASSERT_FALSE(none);
  EXPECT_TRUE(base::Is(none.error(), ErrTokenRequired));
  EXPECT_EQ(none.error().Message(), "token is required");

  // The doer is shared with the first half, so the empty request list at the end covers both
  // halves.
  Logs logs;
  Config skipped = Configured(doer, &logs);
  skipped.Token = "";
  skipped.SkipInitialTokenCheck = true;
  auto c = NewClient(skipped);
  ASSERT_TRUE(c);
  auto r = (*c)->GetCurrentUserWithResponse(Context{});
  ASSERT_FALSE(r);
  // The editor's error ends Send before it reaches the sender. DoWithLog is that sender, so the
  // loggers stay silent as well.
  EXPECT_TRUE(base::Is(r.error(), ErrTokenRequired));
  EXPECT_TRUE(logs.order.empty()) << "nothing is logged";
  EXPECT_TRUE(doer->requests.empty()) << "nothing is sent";
}

// NewClient takes the config by reference, so the default endpoint can be read back from it after
// the call.
TEST(Entry, EndpointWrittenIntoTheConfig) {
  auto doer = std::make_shared<RecordingDoer>();
  Config empty = Configured(doer);
  empty.URL = "";
  auto c = *NewClient(empty);
  EXPECT_EQ(empty.URL, "https://api.tarvex.example/");
  EXPECT_EQ(c->GeneratedClient()->Server, "https://api.tarvex.example/");

  Config bare = Configured(doer);
  // A given URL stays as written in the config. The final slash goes to the client's own copy, so
  // Server ends in "/api/" while bare.URL still ends in "/api".
  bare.URL = "https://on-prem.example/api";
  auto d = *NewClient(bare);
  EXPECT_EQ(bare.URL, "https://on-prem.example/api");
  EXPECT_EQ(d->GeneratedClient()->Server, "https://on-prem.example/api/");
}

// Per-call editors run after the client-wide ones, and Add leaves the value already there in
// place. Both values therefore travel, the token first.
TEST(Entry, PerCallAuthorizationComesAfterTheToken) {
  auto doer = std::make_shared<RecordingDoer>();
  Config config = Configured(doer);
  auto c = *NewClient(config);
  client::RequestEditorFn extra = [](const Context&, base::http::Request& req) {
    req.headers.Add("Authorization", "Basic x");
    return base::Ok();
  };
  ASSERT_TRUE(c->GetCurrentUserWithResponse(Context{}, {extra}));
  EXPECT_EQ(doer->Last().headers.Values("Authorization"), (std::vector<std::string>{"Bearer t1", "Basic x"}));
}

// Send checks the request after the editors have filled in the headers and before DoWithLog
// receives it, so neither a logger nor the transport sees this token.
TEST(Entry, TokenWithALineBreakIsRefusedBeforeLogging) {
  auto doer = std::make_shared<RecordingDoer>();
  Logs logs;
  Config config = Configured(doer, &logs);
  config.Token = "t1\r\nX-Other: 1";
  // Construction succeeds, since NewClient tests the token just for being empty; the refusal comes
  // with the request.
  auto c = *NewClient(config);
  EXPECT_FALSE(c->GetCurrentUserWithResponse(Context{}));
  EXPECT_TRUE(logs.order.empty());
  EXPECT_TRUE(doer->requests.empty());
}

TEST(DoWithLog, LoggersSeeTheBytesThatTravel) {
  auto doer = std::make_shared<RecordingDoer>();
  // Replies are queued in the order of the calls below: 200 for the read, then 201 for the
  // creation.
  doer->Push(Reply(200, "application/json", R"({"id":"a1","name":"N"})"));
  doer->Push(Reply(201, "application/json", R"({"id":"a2"})"));
  Logs logs;
  Config config = Configured(doer, &logs);
  auto c = *NewClient(config);

  auto got = c->GetApplicationWithResponse(Context{}, "o", "a1");
  ASSERT_TRUE(got);
  client::ApplicationCreationRequest body;
  body.Id = "a2";
  body.Name = "<b>";
  auto created = c->CreateApplicationWithResponse(Context{}, "o", body);
  ASSERT_TRUE(created);

  // Each call runs its request logger and its response logger before the next call starts.
  EXPECT_EQ(logs.order, (std::vector<std::string>{"request", "response", "request", "response"}));
  EXPECT_EQ(logs.requests[0].Method, "GET");
  EXPECT_EQ(logs.requests[0].URL.path, "/base/orgs/o/apps/a1");
  EXPECT_FALSE(logs.request_bodies[0]) << "a GET has no body";
  EXPECT_EQ(logs.request_bodies[1], R"({"id":"a2","name":"\u003cb\u003e"})");
  EXPECT_EQ(logs.request_bodies[1], doer->requests[1].body) << "the bytes logged are the bytes sent";
  EXPECT_EQ(logs.statuses, (std::vector<int>{200, 201}));
  EXPECT_EQ(logs.response_bodies[0], got->Body) << "the bytes logged are the bytes parsed";
  EXPECT_EQ(logs.response_bodies[1], created->Body);
  EXPECT_EQ(created->JSON201->Id, "a2");
}

// Covers three fates of a body that comes from a callback: read for the request logger, handed on
// as a stream when only responses are logged, and failing while it is read.
TEST(DoWithLog, StreamedBodies) {
  std::string source = "name: p\n";
  // Each call makes a new body that starts at the beginning. The offset is behind a shared
  // pointer, so copies of one callback continue from the same position. The callback refers to
  // source, which must outlive the body.
  auto stream = [&source] {
    auto offset = std::make_shared<size_t>(0);
    return base::http::Body::FromStream([&source, offset](char* buf, size_t n) -> base::Result<size_t> {
      // Gives at most n bytes, and 0 once the source is used up, which marks the end. With the 8
      // bytes here and a buffer of 5, the reads would give 5, 3 and 0.
      size_t k = std::min(n, source.size() - *offset);
      std::copy_n(source.data() + *offset, k, buf);
      *offset += k;
      return k;
    });
  };
  // With a request logger the stream is read once and the same bytes are sent.
  auto doer = std::make_shared<RecordingDoer>();
  Logs logs;
  DoWithLog logged(
      doer, [&](const RequestDetails& d) { logs.request_bodies.emplace_back(std::string(*d.Body)); },
      nullptr);
  base::http::Request req;
  req.method = "POST";
  req.url = "https://h/x";
  req.body = stream();
  ASSERT_TRUE(logged.Do(req));
  // Reading the stream for the logger must not use it up: the logger and the sender both get the
  // full text.
  EXPECT_EQ(logs.request_bodies.at(0), source);
  EXPECT_EQ(doer->Last().body, source);

  // Without one the body passes through unread.
  struct Peek : base::http::Doer {
    // Set inside Do, because the test is about the form of the body at the moment DoWithLog hands
    // the request on.
    bool streamed = false;
    base::Result<base::http::Response> Do(base::http::Request& r) override {
      // Presence is tested too, so that a missing body cannot pass for a streamed one.
      streamed = r.body.present() && !r.body.in_memory();
      return Reply(204, "");
    }
  };
  auto peek = std::make_shared<Peek>();
  DoWithLog only_responses(peek, nullptr, [](const ResponseDetails&) {});
  base::http::Request plain;
  plain.body = stream();
  ASSERT_TRUE(only_responses.Do(plain));
  EXPECT_TRUE(peek->streamed);

  // A body that cannot be read ends the call: nothing is sent or logged.
  const base::Error broken("read failed");
  base::http::Request bad;
  // Fails at the first read, so the logger cannot be given even a part of the body.
  bad.body =
      base::http::Body::FromStream([&](char*, size_t) -> base::Result<size_t> { return base::Fail(broken); });
  auto untouched = std::make_shared<RecordingDoer>();
  bool called = false;
  DoWithLog failing(
      untouched, [&](const RequestDetails&) { called = true; }, nullptr);
  auto r = failing.Do(bad);
  ASSERT_FALSE(r);
  EXPECT_TRUE(base::Is(r.error(), broken));
  EXPECT_FALSE(called);
  EXPECT_TRUE(untouched->requests.empty());
}

// The wish is asked at each request; unwanted loggers are not called, and the
// request goes out as it would with them.
TEST(DoWithLog, LoggersOnlyWhileWanted) {
  auto doer = std::make_shared<RecordingDoer>();
  Logs logs;
  Config config = Configured(doer, &logs);
  bool wanted = false;
  // Refers to the local variable, so changing it between requests changes the answer without
  // building a new client.
  config.LogWanted = [&wanted] { return wanted; };
  auto c = *NewClient(config);
  ASSERT_TRUE(c->GetCurrentUserWithResponse(Context{}));
  EXPECT_TRUE(logs.order.empty());
  wanted = true;
  ASSERT_TRUE(c->GetCurrentUserWithResponse(Context{}));
  EXPECT_EQ(logs.order, (std::vector<std::string>{"request", "response"}));
  // The first entry in the log belongs to the second request; the first was sent without being
  // logged.
  EXPECT_EQ(logs.requests.at(0).URL.path, "/base/current-user");
  EXPECT_EQ(doer->requests.size(), 2u);

  struct Peek : base::http::Doer {
    bool in_memory = false;
    base::Result<base::http::Response> Do(base::http::Request& r) override {
      in_memory = r.body.in_memory();
      return Reply(204, "");
    }
  };
  auto peek = std::make_shared<Peek>();
  bool called = false;
  // Both loggers are set, so their silence can come only from the wish answering false.
  DoWithLog unwanted(
      peek, [&](const RequestDetails&) { called = true; }, [&](const ResponseDetails&) { called = true; },
      [] { return false; });
  base::http::Request req;
  req.method = "POST";
  // Ends at once with 0 bytes. An empty stream is enough here, since the test asks whether it was
  // read and not what it held.
  req.body = base::http::Body::FromStream([](char*, size_t) -> base::Result<size_t> { return 0; });
  ASSERT_TRUE(unwanted.Do(req));
  EXPECT_FALSE(called);
  EXPECT_TRUE(peek->in_memory) << "a stream is still read first, as when it is logged";
}

// The request logger runs before the sender fails, and a failed send has no response to log, so
// order holds "request" alone.
TEST(DoWithLog, TransportErrorReachesNoResponseLogger) {
  auto doer = std::make_shared<RecordingDoer>();
  const base::Error refused = base::Error::OfKind(base::http::TransportError{}, "refused");
  doer->Push(base::Fail(refused));
  Logs logs;
  Config config = Configured(doer, &logs);
  auto c = *NewClient(config);
  auto r = c->GetCurrentUserWithResponse(Context{});
  ASSERT_FALSE(r);
  // The queued error passes through DoWithLog and the client without being wrapped or replaced.
  EXPECT_TRUE(r.error().SameAs(refused));
  EXPECT_EQ(logs.order, std::vector<std::string>{"request"});
}

}  // namespace
}  // namespace apiclient
