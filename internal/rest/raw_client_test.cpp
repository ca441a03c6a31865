#include "internal/rest/raw_client.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "internal/rest/errors.hpp"

namespace tvx::rest {
namespace {

class RecordingDoer final : public base::http::Doer {
 public:
  base::Result<base::http::Response> Do(base::http::Request& request) override {
    requests.push_back(request);
    if (fail) return base::Fail(base::NewError("POST http://x: connection refused"));
    return reply;
  }
  std::vector<base::http::Request> requests;
  base::http::Response reply{.status_code = 200, .reason = "", .headers = {}, .body = ""};
  bool fail = false;
};

struct Fixture {
  config::Config cfg{.ApiPrefix = "http://api.test", .Token = "t0k"};
  std::ostringstream log;
  std::shared_ptr<RecordingDoer> doer = std::make_shared<RecordingDoer>();
  RawClient client{cfg, "tarvex-cli/1.0", log, doer};
};

struct LoginBody {
  std::string password;
};
void WriteJson(base::json::Writer& w, const LoginBody& b) {
  w.BeginObject();
  w.Field("password", b.password);
  w.Field("n", 12345678901234567);
  w.EndObject();
}

TEST(RawClient, SendsJsonWithHeadersAndLogsMaskedAtNine) {
  Fixture f;
  f.cfg.Verbosity = 9;
  f.doer->reply.status_code = 201;
  f.doer->reply.body = R"({"b":2,"a":{"token":"new"},"big":12345678901234567890})";
  LoginBody body{"hunter2"};
  base::Result<Response> r = f.client.SimpleRequest("POST", "/auth/x?y=1", Payload::Of(body));
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(r->StatusCode, 201);
  EXPECT_EQ(r->Data->dump(), R"({"a":{"token":"new"},"b":2,"big":12345678901234567890})");

  ASSERT_EQ(f.doer->requests.size(), 1u);
  const base::http::Request& sent = f.doer->requests[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.url, "http://api.test/auth/x?y=1");
  EXPECT_EQ(sent.body.bytes(), R"({"password":"hunter2","n":12345678901234567})");
  EXPECT_EQ(sent.headers, (base::http::Headers{{"Content-Type", "application/json"},
                                               {"Tarvex-User-Agent", "app tarvex-cli/1.0; sdk latest"},
                                               {"Authorization", "Bearer t0k"}}));
  EXPECT_FALSE(sent.timeout.has_value());
  EXPECT_EQ(f.log.str(),
            "HTTP Request: POST http://api.test/auth/x?y=1\n"
            "HTTP Request Payload: {\"password\":\"********\",\"n\":12345678901234567}\n"
            "HTTP Response Data: {\"a\":{\"token\":\"********\"},\"b\":2,\"big\":12345678901234567890}\n"
            "HTTP Response: 201\n");
}

TEST(RawClient, VerbosityEightLogsLinesOnlyAndLessNothing) {
  for (int64_t v : {0, 7, 8}) {
    Fixture f;
    f.cfg.Verbosity = v;
    ASSERT_TRUE(f.client.SimpleRawRequest("GET", "/a", "", std::nullopt));
    EXPECT_EQ(f.log.str(), v == 8 ? "HTTP Request: GET http://api.test/a\nHTTP Response: 200\n" : "") << v;
  }
}

TEST(RawClient, PasswordOfThePrefixIsRedactedInTheLog) {
  Fixture f;
  f.cfg.Verbosity = 8;
  f.cfg.ApiPrefix = "http://me:hunter2@api.test";
  ASSERT_TRUE(f.client.SimpleRawRequest("GET", "/a", "", std::nullopt));
  EXPECT_EQ(f.doer->requests.at(0).url, "http://me:hunter2@api.test/a");
  EXPECT_EQ(f.log.str(), "HTTP Request: GET http://me:xxxxx@api.test/a\nHTTP Response: 200\n");
}

TEST(RawClient, EmptyBodyHasNoDataAndNoError) {
  Fixture f;
  f.cfg.Verbosity = 9;
  f.doer->reply.status_code = 204;
  base::Result<Response> r = f.client.SimpleRawRequest("DELETE", "/a", "", std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->StatusCode, 204);
  EXPECT_FALSE(r->Data.has_value());
  EXPECT_EQ(f.log.str(),
            "HTTP Request: DELETE http://api.test/a\nHTTP Response Data: null\nHTTP Response: 204\n");
  EXPECT_FALSE(f.doer->requests[0].body.present());
}

TEST(RawClient, BodyThatIsNotJsonFailsWithTheResponse) {
  Fixture f;
  f.doer->reply.status_code = 200;
  f.doer->reply.body = "<html>";
  base::Result<Response> r = f.client.SimpleRequest("GET", "/a", {});
  ASSERT_FALSE(r);
  const DecodeError* d = base::As<DecodeError>(r.error());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->response.StatusCode, 200);
}

TEST(RawClient, TokenRules) {
  Fixture f;
  f.cfg.Token.clear();
  base::Result<Response> r = f.client.SimpleRequest("GET", "/a", {});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().SameAs(ErrTokenRequired()));
  EXPECT_TRUE(f.doer->requests.empty());

  // Without a token nothing says who is calling beyond the user agent.
  ASSERT_TRUE(f.client.UnauthenticatedSimpleRequest("POST", "/auth/device", {}));
  ASSERT_TRUE(f.client.SimpleRawRequest("POST", "/x", "text/plain", "hello"));
  ASSERT_EQ(f.doer->requests.size(), 2u);
  EXPECT_FALSE(f.doer->requests[0].headers.Has("Authorization"));
  EXPECT_FALSE(f.doer->requests[0].headers.Has("Content-Type"));
  EXPECT_EQ(f.doer->requests[1].headers.Get("Content-Type"), "text/plain");
  EXPECT_EQ(f.doer->requests[1].body.bytes(), "hello");
}

TEST(RawClient, Failures) {
  Fixture f;
  f.doer->fail = true;
  base::Result<Response> r = f.client.SimpleRequest("POST", "/a", {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "making request: POST http://x: connection refused");

  f.cfg.ApiPrefix = "http://api.test\n";
  r = f.client.SimpleRequest("GET", "/a", {});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Message().starts_with("building request: ")) << r.error().Message();

  double nan = std::nan("");
  base::json::Value v = nan;
  r = f.client.SimpleRequest("POST", "/a", Payload::Of(v));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().Message().starts_with("unable to marshal to JSON: ")) << r.error().Message();
}

TEST(HTTPCodeToString, Table) {
  EXPECT_EQ(HTTPCodeToString(400), "Bad Request");
  EXPECT_EQ(HTTPCodeToString(409), "Conflict.");
  EXPECT_EQ(HTTPCodeToString(422), "Payload could not be parsed.");
  EXPECT_EQ(HTTPCodeToString(500), "Internal error in Tarvex.");
  EXPECT_EQ(HTTPCodeToString(418), "Request to API responded with 418");
}

}  // namespace
}  // namespace tvx::rest
