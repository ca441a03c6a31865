/*
 * Checks the fake service over real loopback connections. Raw socket bytes are used where the
 * exact form of a request matters, and the curl client where only status and body do. The tests
 * cover what is recorded, which entry of the script answers, and how fast Stop returns while a
 * reply is being held back.
 */
#include "test/harness/fake_service.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "base/http/curl_doer.hpp"

namespace harness {
namespace {

using base::http::Headers;

// Sends `bytes` on one connection and returns everything the service answers
// until it closes the connection.
std::string Exchange(int port, const std::string& bytes) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  std::string answer;
  char buf[4096];
  // Reads until the service closes, so the last request in the bytes should carry "Connection:
  // close"; otherwise this waits for the service's idle timeout.
  for (ssize_t n; (n = recv(s, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
  close(s);
  return answer;
}

std::string Get(FakeService& service, const std::string& target) {
  base::http::CurlDoer doer;
  base::http::Request r;
  r.url = service.Url() + target;
  auto res = doer.Do(r);
  // Joins status and body, as in "200 first", so one comparison checks both; a transport error
  // gives its message instead.
  return res ? std::to_string(res->status_code) + " " + res->body : res.error().Message();
}

TEST(FakeService, RecordsRequestsAsTheyArrived) {
  FakeService service;
  // The entry has no "?", so it matches on the path alone, still encoded, although the request
  // carries a query.
  service.Always("GET", "/a%2Fb", Reply{200, {}, "one", {}});
  service.Always("POST", "/p", Reply{201, {}, "two", {}});
  // Two requests on one connection; odd name case and spacing, a chunked body.
  std::string answer =
      Exchange(service.Port(),
               "GET /a%2Fb?q=%20x&z HTTP/1.1\r\nHost: h\r\nzeta: 1\r\nAlpha:  2 \r\nzeta: 3\r\n\r\n"
               "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
               "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
  EXPECT_NE(answer.find("one"), std::string::npos);
  EXPECT_NE(answer.find("two"), std::string::npos);

  auto got = service.Requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[0].target, "/a%2Fb?q=%20x&z");
  EXPECT_EQ(got[0].Path(), "/a%2Fb");
  EXPECT_EQ(got[0].Query(), "q=%20x&z");
  // Order, case and the repeated "zeta" are kept; only the blanks around a value go, so "  2 "
  // becomes "2".
  EXPECT_EQ(got[0].headers, (Headers{{"Host", "h"}, {"zeta", "1"}, {"Alpha", "2"}, {"zeta", "3"}}));
  // The chunks of 3 and 2 bytes arrive joined, while the header that announced them is still
  // recorded.
  EXPECT_EQ(got[1].body, "abcde");
  EXPECT_EQ(got[1].headers.Get("transfer-encoding"), "chunked");
  EXPECT_EQ(got[0].connection, 1);
  EXPECT_EQ(got[1].connection, 1);
  EXPECT_EQ(service.ConnectionCount(), 1);
}

TEST(FakeService, AnswersFromTheScript) {
  FakeService service;
  // Entries are tried in the order they were added.
  service.Expect("GET", "/s?exact=1", Reply{202, {}, "exact", {}})
      .Expect("GET", "/s", Reply{200, {}, "first", {}})
      .Expect("GET", "/s", Reply{200, {}, "second", {}})
      .Always("GET", "/s", Reply{200, {}, "again", {}})
      .Expect("GET", "/never", Reply{});
  // This request would fit the "/s" entries by path as well; the exact one takes it because it was
  // added first.
  EXPECT_EQ(Get(service, "/s?exact=1"), "202 exact");
  // The query is ignored for an entry without "?", so this uses up the first "/s" entry and leaves
  // the second for the next call.
  EXPECT_EQ(Get(service, "/s?other"), "200 first");
  EXPECT_EQ(Get(service, "/s"), "200 second");
  EXPECT_EQ(Get(service, "/s"), "200 again");
  EXPECT_EQ(Get(service, "/nobody"), "404 fake service: nothing expects this request\n");
  EXPECT_EQ(service.Unmet(), (std::vector<std::string>{"expected request never came: GET /never",
                                                       "unexpected request GET /nobody"}));

  service.Otherwise([](const RecordedRequest& r) { return Reply::Json(200, "\"" + r.Path() + "\""); });
  EXPECT_EQ(Get(service, "/any/where"), "200 \"/any/where\"");
}

TEST(FakeService, StopsPromptlyWithAReplyPending) {
  auto service = std::make_unique<FakeService>();
  service->Always("GET", "/slow", Reply{200, {}, "", std::chrono::milliseconds(20000)});
  std::thread client([&] { Get(*service, "/slow"); });
  while (service->Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The service records a request before it starts the delay, so by now the 20 second reply is
  // pending or about to be.
  auto start = std::chrono::steady_clock::now();
  service->Stop();
  client.join();
  // The limit lies well below the 20 second delay, so the test passes only if Stop cuts the wait
  // short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace harness
