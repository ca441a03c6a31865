/*
 * Runs the libcurl sender against services on the local machine and checks both ends: the request
 * as it arrived and the answer or error handed back. A test scripts replies on the service, builds
 * a request for that service's URL, passes it to Do and then reads the recorded requests and the
 * connection count. The services are fresh for each test, while the curl handles come from a pool
 * that outlives the sender, so connection counts are taken from the service. Raw services stand in
 * where the answer has to be oversized or endless.
 */
#include "base/http/curl_doer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "test/harness/fake_service.hpp"
#include "test/harness/raw_service.hpp"

namespace base::http {
namespace {

using harness::FakeService;
using harness::RawService;
using harness::RecordedRequest;
using harness::Reply;
using std::chrono::milliseconds;

// The recorded headers without those the transport adds itself.
Headers CallerHeaders(const RecordedRequest& r) {
  // Order, spelling and repeated names are kept, because callers compare the result with the whole
  // list they sent, for example "X-B" and "x-b" as two entries.
  Headers out;
  for (const auto& [name, value] : r.headers) {
    if (NameEquals(name, "Host") || NameEquals(name, "Content-Length") ||
        NameEquals(name, "Transfer-Encoding")) {
      continue;
    }
    out.Add(name, value);
  }
  return out;
}

// Builds a body reader that hands out data in pieces of at most 1000 bytes, so larger bodies need
// several reads: 2500 bytes arrive as 1000, 1000 and 500, then 0 marks the end. The offset sits
// behind a shared pointer because the lambda captures by copy and its call operator is const;
// copies of the reader therefore share one position, and the data can be read once.
ReadFn StreamOf(std::string data, std::optional<Error> fail_at_end = std::nullopt) {
  auto offset = std::make_shared<std::size_t>(0);
  return [=](char* buf, std::size_t size) -> Result<std::size_t> {
    std::size_t n = std::min({size, std::size_t{1000}, data.size() - *offset});
    // The error comes only after the data has run out, so a failing stream first delivers its
    // bytes: "partial" yields 7, and the next read fails.
    if (n == 0 && fail_at_end) return Fail(*fail_at_end);
    std::memcpy(buf, data.data() + *offset, n);
    *offset += n;
    return n;
  };
}

class CurlDoerTest : public ::testing::Test {
 protected:
  // The target is appended to the service's URL unchanged, so it has to begin with a slash and
  // carry its own query and escapes.
  Request Make(std::string method, std::string target) {
    Request r;
    r.method = std::move(method);
    r.url = service_.Url() + target;
    return r;
  }

  // Declared before the sender, so it is constructed first and destroyed last.
  FakeService service_;
  CurlDoer doer_;
};

TEST_F(CurlDoerTest, SendsTargetHeadersAndBodyAsGiven) {
  // The expectation names the path without the query; the full target is checked on the recorded
  // request below. Dot segments and escapes have to arrive untouched, although libcurl squashes
  // "/./" and "/../" unless told to leave the path alone.
  service_.Expect("POST", "/a/./b/%2E%2E/c", Reply::Json(201, R"({"ok":true})"));
  Request r = Make("POST", "/a/./b/%2E%2E/c?name=x%20y&name=z&empty=");
  // Covers a name repeated in another case and an empty value. The latter needs care with libcurl,
  // where a custom header line with nothing after the colon removes the header instead of sending
  // it empty.
  r.headers = {{"X-B", "1"}, {"Content-Type", "application/json"}, {"X-A", ""}, {"x-b", "2"}};
  r.body = Body::FromBytes(R"({"k":"v"})");

  auto res = doer_.Do(r);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->status_code, 201);
  EXPECT_EQ(res->Status(), "201 Created");
  EXPECT_EQ(res->headers.Get("content-type"), "application/json");
  EXPECT_EQ(res->body, R"({"ok":true})");

  auto got = service_.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].target, "/a/./b/%2E%2E/c?name=x%20y&name=z&empty=");
  // No Expect, no Accept and no form type of the transport's own.
  EXPECT_EQ(CallerHeaders(got[0]), r.headers);
  EXPECT_EQ(got[0].headers.Get("Content-Length"), "9");
  EXPECT_EQ(got[0].body, R"({"k":"v"})");
  EXPECT_TRUE(service_.Unmet().empty());
}

TEST_F(CurlDoerTest, MethodsAndBodyForms) {
  struct Case {
    std::string method;
    Body body;
    std::string want_body;
    std::string content_length;  // "" when absent
    bool chunked;
  };
  // The expected framing depends on method and body: GET and DELETE without a body announce no
  // length, PUT without one and POST with empty bytes announce 0, and other bodies of known size
  // announce that size.
  std::vector<Case> cases;
  cases.push_back({"GET", Body(), "", "", false});
  cases.push_back({"DELETE", Body(), "", "", false});
  cases.push_back({"PUT", Body(), "", "0", false});
  cases.push_back({"POST", Body::FromBytes(""), "", "0", false});
  cases.push_back({"PATCH", Body::FromBytes("[1,2]"), "[1,2]", "5", false});
  // Around the sizes beyond which curl would ask to continue first.
  for (std::size_t size : {std::size_t{1024}, std::size_t{1025}, std::size_t{(1 << 20) + 1}}) {
    cases.push_back({"POST", Body::FromBytes(std::string(size, 'b')), std::string(size, 'b'),
                     std::to_string(size), false});
  }
  // A stream with a declared size is sent with Content-Length, though its 5000 bytes take at least
  // five reads.
  cases.push_back({"POST", Body::FromStream(StreamOf(std::string(5000, 's')), 5000), std::string(5000, 's'),
                   "5000", false});
  // Without a declared size the length cannot be announced up front, so the body has to go out
  // chunked.
  cases.push_back(
      {"PUT", Body::FromStream(StreamOf(std::string(2500, 'u'))), std::string(2500, 'u'), "", true});
  // Echoing the method ties each answer to its request.
  service_.Otherwise([](const RecordedRequest& r) { return Reply{200, {}, "seen " + r.method, {}}; });

  for (auto& c : cases) {
    Request r = Make(c.method, "/m");
    r.body = std::move(c.body);
    auto res = doer_.Do(r);
    ASSERT_TRUE(res) << c.method << ": " << res.error().Message();
    EXPECT_EQ(res->body, "seen " + c.method);
    // Requests run one at a time here, so the last recorded one belongs to the answer just
    // received.
    RecordedRequest got = service_.Requests().back();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.body, c.want_body) << c.method;
    EXPECT_EQ(got.headers.Get("Content-Length"), c.content_length) << c.method;
    EXPECT_EQ(got.headers.Get("Transfer-Encoding") == "chunked", c.chunked) << c.method;
    EXPECT_FALSE(got.headers.Has("Expect")) << c.method << " " << c.want_body.size();
  }

  // An answer to HEAD carries no body, even though the handler returns "seen HEAD"; the sender
  // must finish without waiting for one.
  Request head = Make("HEAD", "/m");
  auto res = doer_.Do(head);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->status_code, 200);
  EXPECT_EQ(res->body, "");
}

// Requests one after the other travel on one handle: nothing of one (method,
// body, headers, time limit) may reach the next, also when the next repeats
// the headers of one further back.
TEST_F(CurlDoerTest, AReusedHandleCarriesNothingIntoTheNext) {
  struct Case {
    std::string method;
    Headers headers;
    Body body;
    std::string want_body;
    std::string content_length;  // "" when absent
  };
  // Shared by cases 0, 2 and 8, with other header sets in between, so a header list remembered
  // from an earlier request would show up as a mismatch.
  Headers json{{"Content-Type", "application/json"}, {"Authorization", "Bearer a"}};
  // The order is the point of the test. The bodiless HEAD is followed by a streamed POST, which
  // would lose its body if the no-body setting stuck. The PUT after that stream must announce 0
  // and not the previous 8, and the closing GET must drop the JSON headers and the "{}" before it.
  std::vector<Case> cases;
  cases.push_back({"POST", json, Body::FromBytes(R"({"a":1})"), R"({"a":1})", "7"});
  cases.push_back({"GET", {}, Body(), "", ""});
  cases.push_back({"PATCH", json, Body::FromBytes("[]"), "[]", "2"});
  cases.push_back({"HEAD", {{"X-Head", "1"}}, Body(), "", ""});
  cases.push_back({"POST", {{"X-Stream", "1"}}, Body::FromStream(StreamOf("streamed"), 8), "streamed", "8"});
  cases.push_back({"PUT", {{"Accept", "text/plain"}}, Body(), "", "0"});
  cases.push_back({"DELETE", {{"X-Empty", ""}}, Body(), "", ""});
  cases.push_back({"GET", {{"Authorization", "Bearer b"}}, Body(), "", ""});
  cases.push_back({"PATCH", json, Body::FromBytes("{}"), "{}", "2"});
  cases.push_back({"GET", {}, Body(), "", ""});
  service_.Otherwise([](const RecordedRequest&) { return Reply{200, {}, "", {}}; });

  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case& c = cases[i];
    Request r = Make(c.method, "/r" + std::to_string(i));
    r.headers = c.headers;
    r.body = std::move(c.body);
    auto res = doer_.Do(r);
    ASSERT_TRUE(res) << i << ": " << res.error().Message();
    RecordedRequest got = service_.Requests().back();
    EXPECT_EQ(got.method, c.method) << i;
    EXPECT_EQ(got.target, "/r" + std::to_string(i));
    EXPECT_EQ(CallerHeaders(got), c.headers) << i;
    EXPECT_EQ(got.body, c.want_body) << i;
    EXPECT_EQ(got.headers.Get("Content-Length"), c.content_length) << i;
    EXPECT_FALSE(got.headers.Has("Transfer-Encoding")) << i;
  }
  // All ten requests used one connection, which also shows that the HEAD and the streamed upload
  // left it fit for reuse.
  EXPECT_EQ(service_.ConnectionCount(), 1);

  // A time-out of one request does not limit the next.
  service_.Always("GET", "/slow", Reply{200, {}, "late", milliseconds(400)});
  // The reply takes 400ms, so the 100ms limit fails the first request; the second sets no limit
  // and would fail too if the 100ms stayed on the handle.
  Request limited = Make("GET", "/slow");
  limited.timeout = milliseconds(100);
  ASSERT_FALSE(doer_.Do(limited));
  Request patient = Make("GET", "/slow");
  auto res = doer_.Do(patient);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->body, "late");
}

// A handle keeps the URL it parsed last and only replaces its path and
// query while the scheme and authority stay: no part of one request's URL
// may reach the next, whatever the next one's shape.
TEST_F(CurlDoerTest, EachRequestGoesToItsOwnUrl) {
  // A second service listens on another port, so moving between the two changes the authority of
  // the URL.
  FakeService other;
  other.Otherwise([](const RecordedRequest&) { return Reply{200, {}, "", {}}; });
  service_.Otherwise([](const RecordedRequest&) { return Reply{200, {}, "", {}}; });
  // Each target is chosen against the one before it: a query follows a path without one and the
  // reverse, a bare "?" must survive, and the run goes to the other service and back. Reordering
  // the rows changes which transitions are covered.
  struct Case {
    FakeService* service;
    std::string target;
  } cases[] = {
      {&service_, "/a/b?x=1&y=2"},
      {&service_, "/a/c"},
      {&service_, "/a/d?y=%2F%2e"},
      {&service_, "/a/%7E/e"},
      {&service_, "/a/e?z"},
      {&service_, "/a/f?"},
      {&service_, "/"},
      {&other, "/g?h=1"},
      {&other, "/g/./h/../i"},
      {&service_, "/j;k=l/m,n+o!$*~:@"},
      {&service_, "/p?q=r/s:t@u"},
      {&service_, "/u"},
      // The same path again: with a query, without it, and once more.
      {&service_, "/u?v=1"},
      {&service_, "/u"},
      {&service_, "/u"},
  };
  for (const Case& c : cases) {
    Request r;
    r.url = c.service->Url() + c.target;
    auto res = doer_.Do(r);
    ASSERT_TRUE(res) << c.target << ": " << res.error().Message();
    EXPECT_EQ(c.service->Requests().back().target, c.target);
    // The port in Host shows which authority the request was built for, in addition to which
    // service recorded it.
    EXPECT_EQ(c.service->Requests().back().headers.Get("Host"),
              "127.0.0.1:" + std::to_string(c.service->Port()));
  }
  // The total matches the 15 cases, so no request was sent twice or went to the wrong service as
  // an extra.
  EXPECT_EQ(service_.Requests().size() + other.Requests().size(), std::size(cases));
}

TEST_F(CurlDoerTest, AnswerKeepsStatusHeadersAndBody) {
  // The repeated name differs in case and has another header between its two values, so merging,
  // sorting or rewriting names would break the comparison below.
  Headers sent{{"X-Multi", "a"}, {"Content-Type", "text/plain"}, {"x-multi", "b"}, {"A-Last", "z"}};
  service_.Expect("GET", "/gone", Reply{404, sent, "no such thing", {}});
  service_.Expect("GET", "/bare", Reply{200, {}, "{}", {}});
  Request r = Make("GET", "/gone");
  auto res = doer_.Do(r);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->status_code, 404);
  EXPECT_EQ(res->reason, "Not Found");
  EXPECT_EQ(res->Status(), "404 Not Found");
  Headers got = res->headers;
  // The service adds this header to the reply itself; it is not in the list the test supplied.
  got.Del("Content-Length");
  EXPECT_EQ(got, sent);
  EXPECT_EQ(res->headers.Values("x-multi"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(res->body, "no such thing");

  Request bare = Make("GET", "/bare");
  res = doer_.Do(bare);
  ASSERT_TRUE(res) << res.error().Message();
  // A missing type stays missing; none is guessed from a body that looks like JSON.
  EXPECT_FALSE(res->headers.Has("Content-Type"));
  EXPECT_EQ(res->body, "{}");
}

TEST_F(CurlDoerTest, RefusesUnsafeHeadersBeforeSending) {
  // The third value is built with an explicit length of 3, since a plain literal would end at the
  // NUL byte and leave just "a".
  for (std::string value : {std::string("a\r\nX-Injected: 1"), std::string("a\n"), std::string("a\0b", 3)}) {
    Request r = Make("GET", "/h");
    r.headers.Add("Authorization", "Bearer t");
    r.headers.Add("X-Value", value);
    auto res = doer_.Do(r);
    ASSERT_FALSE(res);
    // The message names the offending header but not its value, and lacks the method and URL that
    // prefix the transfer errors in the other tests.
    EXPECT_EQ(res.error().Message(), R"(invalid value for header "X-Value")");
    EXPECT_NE(As<TransportError>(res.error()), nullptr);
  }
  // Zero connections means that the check runs before connecting, not merely before writing the
  // request.
  EXPECT_EQ(service_.ConnectionCount(), 0);
  EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(CurlDoerTest, RequestsOneAfterTheOtherShareOneConnection) {
  service_.Always("GET", "/k", Reply{200, {}, "k", {}});
  CurlDoer other;  // a second sender of the same process
  // Going from one sender to the other and back shows that the connection belongs to the shared
  // pool and not to a CurlDoer object.
  for (Doer* d : {static_cast<Doer*>(&doer_), static_cast<Doer*>(&other), static_cast<Doer*>(&doer_)}) {
    Request r = Make("GET", "/k");
    ASSERT_TRUE(d->Do(r));
  }
  EXPECT_EQ(service_.ConnectionCount(), 1);
  for (const auto& got : service_.Requests()) EXPECT_EQ(got.connection, 1);
}

TEST_F(CurlDoerTest, ConcurrentRequests) {
  // The service returns the query, which is unique per thread and iteration, such as "3-4", so an
  // answer delivered to the wrong request is noticed.
  service_.Otherwise([](const RecordedRequest& r) { return Reply{200, {}, r.Query(), {}}; });
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the rest is
    // captured by reference and stays alive until the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        std::string q = std::to_string(t) + "-" + std::to_string(i);
        Request r = Make("GET", "/c?" + q);
        auto res = doer_.Do(r);
        if (res && res->body == q) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good, 40);
  // At most 8 requests are in flight at once, so 40 requests need no more than 8 connections if
  // handles are returned and reused.
  EXPECT_LE(service_.ConnectionCount(), 8);
}

TEST_F(CurlDoerTest, TimeLimits) {
  service_.Always("GET", "/slow", Reply{200, {}, "late", milliseconds(3000)});
  // Each row sets some of the three limits and names the one that has to win: with 2000ms on the
  // sender and 250ms on the request, the error reports 250ms. A context deadline is a point in
  // time, so its text gives no duration.
  struct Case {
    std::optional<milliseconds> doer_timeout, request_timeout, context_in;
    std::string text;
  } cases[] = {
      {std::nullopt, milliseconds(200), std::nullopt, "timed out after 200ms"},
      {milliseconds(1500), std::nullopt, std::nullopt, "timed out after 1.5s"},
      {milliseconds(2000), milliseconds(250), std::nullopt, "timed out after 250ms"},
      {milliseconds(2000), std::nullopt, milliseconds(200), "deadline exceeded"},
  };
  for (const auto& c : cases) {
    CurlDoer doer(CurlOptions{.timeout = c.doer_timeout});
    Request r = Make("GET", "/slow");
    r.timeout = c.request_timeout;
    // Computed right before the call, so that setup does not use up part of the 200ms.
    if (c.context_in) r.context.deadline = std::chrono::steady_clock::now() + *c.context_in;
    auto start = std::chrono::steady_clock::now();
    auto res = doer.Do(r);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(res) << c.text;
    EXPECT_EQ(res.error().Message(), "GET " + service_.Url() + "/slow: " + c.text);
    const TransportError* kind = As<TransportError>(res.error());
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->timeout);
    // The longest limit is 1.5s and the reply comes after 3s, so staying under 2.5s proves that
    // the limit ended the wait and not the answer.
    EXPECT_LT(took, milliseconds(2500)) << c.text;
  }
}

TEST_F(CurlDoerTest, Cancellation) {
  service_.Always("GET", "/slow", Reply{200, {}, "late", milliseconds(5000)});
  std::stop_source stop;
  Request r = Make("GET", "/slow");
  r.context.stop = stop.get_token();
  // Do blocks this thread, so the stop has to be requested from another one while the transfer is
  // waiting for its reply.
  std::thread canceller([&] {
    std::this_thread::sleep_for(milliseconds(200));
    stop.request_stop();
  });
  auto res = doer_.Do(r);
  // Joined before the assertions: a failed ASSERT leaves the function, and destroying a thread
  // that is still joinable terminates the process.
  canceller.join();
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "GET " + service_.Url() + "/slow: request cancelled");
  ASSERT_NE(As<TransportError>(res.error()), nullptr);
  EXPECT_TRUE(As<TransportError>(res.error())->cancelled);

  // Already cancelled: nothing goes out.
  std::size_t before = service_.Requests().size();
  Request again = Make("GET", "/slow");
  // A stop source stays stopped once requested, so this token is already cancelled when Do begins.
  again.context.stop = stop.get_token();
  EXPECT_FALSE(doer_.Do(again));
  EXPECT_EQ(service_.Requests().size(), before);
}

TEST_F(CurlDoerTest, TransportFailures) {
  Error broken = NewError("disk gone");
  Request unreadable = Make("POST", "/u");
  // The reader delivers 7 bytes and then fails, so the error arises in the middle of the upload.
  // It must surface as the cause, still recognisable through Is, and not as a general transfer
  // failure.
  unreadable.body = Body::FromStream(StreamOf("partial", broken));
  service_.Always("POST", "/u", Reply{});
  auto res = doer_.Do(unreadable);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "POST " + service_.Url() + "/u: reading request body: disk gone");
  EXPECT_TRUE(Is(res.error(), broken));

  CurlDoer small(CurlOptions{.max_response_bytes = 10});
  service_.Always("GET", "/big", Reply{200, {}, std::string(100, 'b'), {}});
  Request big = Make("GET", "/big");
  res = small.Do(big);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "GET " + service_.Url() + "/big: response body exceeds 10 bytes");

  std::string closed_url;
  {
    // The inner scope shuts the service down again, leaving a URL whose port was just in use but
    // no longer has a listener.
    FakeService gone;
    closed_url = gone.Url() + "/x";
  }
  Request refused{"GET", closed_url, {}, {}, {}, {}};
  res = doer_.Do(refused);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "GET " + closed_url + ": connection refused");
  ASSERT_NE(As<TransportError>(res.error()), nullptr);
  EXPECT_FALSE(As<TransportError>(res.error())->timeout);

  // TLS failures keep the library's capitals ("OpenSSL", "SSL").
  Request tls{"GET", "https://127.0.0.1:" + std::to_string(service_.Port()) + "/x", {}, {}, {}, {}};
  // The service speaks plain HTTP, so the TLS handshake fails. Only the start of the message is
  // compared, because the remainder is the TLS library's own text.
  res = doer_.Do(tls);
  ASSERT_FALSE(res);
  EXPECT_TRUE(res.error().Message().starts_with("GET https://127.0.0.1:" + std::to_string(service_.Port()) +
                                                "/x: tls: OpenSSL/"))
      << res.error().Message();

  Request scheme{"GET", "ftp://127.0.0.1/x", {}, {}, {}, {}};
  res = doer_.Do(scheme);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "GET ftp://127.0.0.1/x: unsupported protocol scheme");
}

// Answers that would fill memory end at the default limit: an announced
// length beyond it at once, an endless chunked stream once the limit is read.
TEST_F(CurlDoerTest, BodiesBeyondTheDefaultLimitFail) {
  // The announced 2147483648 bytes are 2 GiB, one more than a signed 32-bit integer holds, while
  // the limit is 64 << 20 = 67108864. The second service announces no length, so there the bytes
  // have to be counted as they arrive.
  RawService announced("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n{", RawService::EndlessChunks());
  RawService endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", RawService::EndlessChunks());
  for (const RawService* service : {&announced, &endless}) {
    Request r{"GET", service->Url() + "/big", {}, {}, {}, {}};
    auto res = doer_.Do(r);
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().Message(), "GET " + service->Url() + "/big: response body exceeds 67108864 bytes");
  }
}

TEST_F(CurlDoerTest, TakesTheProxyFromTheEnvironment) {
  // A request through an HTTP proxy carries the absolute URL as its target, hence the full URL as
  // the key. Names under .invalid never resolve, so an answer can only have come by way of the
  // proxy.
  service_.Always("GET", "http://service.invalid/p", Reply{200, {}, "via proxy", {}});
  setenv("http_proxy", service_.Url().c_str(), 1);
  Request r{"GET", "http://service.invalid/p?q=1", {}, {}, {}, {}};
  auto res = doer_.Do(r);
  // The environment belongs to the whole process, so the variable is removed before any assertion
  // can leave the test and pass the proxy on to later ones.
  unsetenv("http_proxy");
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->body, "via proxy");
  EXPECT_EQ(service_.Requests().at(0).target, "http://service.invalid/p?q=1");
}

TEST_F(CurlDoerTest, Redirects) {
  // 301 to 303 turn into a GET without the body; 307 and 308 resend both.
  service_.Expect("POST", "/old", Reply{302, {{"Location", "/new?x=1"}}, "", {}});
  service_.Expect("GET", "/new", Reply{200, {}, "new", {}});
  service_.Expect("PUT", "/tmp", Reply{307, {{"Location", service_.Url() + "/kept"}}, "", {}});
  service_.Expect("PUT", "/kept", Reply{200, {}, "kept", {}});
  for (auto [method, target, want] : {std::tuple{"POST", "/old", "new"}, std::tuple{"PUT", "/tmp", "kept"}}) {
    Request r = Make(method, target);
    r.headers.Add("Authorization", "Bearer t");
    r.body = Body::FromBytes("payload");
    auto res = doer_.Do(r);
    ASSERT_TRUE(res) << res.error().Message();
    EXPECT_EQ(res->body, want);
  }
  auto got = service_.Requests();
  ASSERT_EQ(got.size(), 4u);
  // The four requests are recorded in the order /old, /new, /tmp, /kept, so indexes 1 and 3 are
  // the ones that followed a redirect.
  EXPECT_EQ(got[1].target, "/new?x=1");
  EXPECT_EQ(got[1].body, "");
  EXPECT_EQ(got[1].headers.Get("Authorization"), "Bearer t");
  EXPECT_EQ(got[3].body, "payload");
  EXPECT_TRUE(service_.Unmet().empty());

  // Credentials stay behind when the redirect leaves the origin: another
  // host name, another port, and from there on even back at the start.
  FakeService other;
  std::string back = service_.Url() + "/back";
  std::string other_port = other.Url() + "/there";
  struct Case {
    FakeService* at;
    std::string location;
  } away_cases[] = {
      {&service_, "http://localhost:" + std::to_string(service_.Port()) + "/there"},
      {&other, other_port},
  };
  for (const Case& c : away_cases) {
    service_.Expect("GET", "/away", Reply{302, {{"Location", c.location}}, "", {}});
    c.at->Expect("GET", "/there", Reply{302, {{"Location", back}}, "", {}});
    service_.Expect("GET", "/back", Reply{200, {}, "back", {}});
    Request away = Make("GET", "/away");
    away.headers = {{"Authorization", "Bearer t"}, {"Cookie", "c=1"}, {"X-Other", "1"}};
    ASSERT_TRUE(doer_.Do(away)) << c.location;
    // On the first service "/there" is the last but one request, followed by "/back"; the other
    // service has recorded just this one, at index 0.
    RecordedRequest there = c.at->Requests().at(c.at == &service_ ? service_.Requests().size() - 2 : 0);
    EXPECT_EQ(there.target, "/there");
    EXPECT_FALSE(there.headers.Has("Authorization")) << c.location;
    EXPECT_FALSE(there.headers.Has("Cookie")) << c.location;
    EXPECT_EQ(there.headers.Get("X-Other"), "1");
    EXPECT_FALSE(service_.Requests().back().headers.Has("Authorization")) << c.location;
  }
  EXPECT_TRUE(other.Unmet().empty());

  // A stream cannot be replayed: the caller gets the 307 itself.
  service_.Expect("POST", "/stream", Reply{307, {{"Location", "/kept"}}, "", {}});
  // The body is a one-shot reader that is used up by the first send, so following the 307 would
  // mean sending an empty or partial body.
  Request stream = Make("POST", "/stream");
  stream.body = Body::FromStream(StreamOf("once"));
  auto res = doer_.Do(stream);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->status_code, 307);

  // The target redirects to itself without end, so the request finishes only through the redirect
  // limit, which is reported as an error and not as the last 302.
  service_.Always("GET", "/loop", Reply{302, {{"Location", "/loop"}}, "", {}});
  Request loop = Make("GET", "/loop");
  res = doer_.Do(loop);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "GET " + service_.Url() + "/loop: stopped after 10 redirects");
}

}  // namespace
}  // namespace base::http
