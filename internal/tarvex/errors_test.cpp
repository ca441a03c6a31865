/*
 * Pins the exact error texts, since users see them, and tests the conversion helpers from
 * convert.hpp. The API error cases run through one table that pairs a status and a body with the
 * whole expected text. The helper tests cover empty input, a failing element and a value that is
 * not a map.
 */
#include "internal/tarvex/errors.hpp"

#include <gtest/gtest.h>

#include "internal/tarvex/convert.hpp"

namespace tvx::tarvex {
namespace {

TEST(ApiError, Text) {
  struct Case {
    int64_t status;
    nlohmann::json response;
    std::string want;
  };
  // The cases walk through the body rules. An empty string and an object whose "message" is a
  // number both give no body line. In the 409 case that number is passed over and "error" is used.
  // A null body prints as "null", and an array is printed as JSON with "<" escaped.
  const std::vector<Case> cases = {
      {500, "",
       "get application request returned unexpected status code\nresponse status code: 500 Internal error in "
       "Tarvex."},
      {404, "not here",
       "get application request returned unexpected status code\nresponse status code: 404 Not Found\n"
       "response body: not here"},
      {409,
       {{"error", "E"}, {"message", 5}},
       "get application request returned unexpected status code\nresponse status code: 409 Conflict.\n"
       "response body: E"},
      {400,
       {{"message", 5}},
       "get application request returned unexpected status code\nresponse status code: 400 Bad Request"},
      {418, nullptr,
       "get application request returned unexpected status code\nresponse status code: 418 Request to API "
       "responded "
       "with 418\nresponse body: null"},
      {422, nlohmann::json::array({1, "<"}),
       "get application request returned unexpected status code\nresponse status code: 422 Payload could not "
       "be "
       "parsed.\nresponse body: [1,\"\\u003c\"]"},
      // Secrets in a body are masked as in the request log.
      {401, R"({"error":1,"token":"s3cret"})",
       "get application request returned unexpected status code\nresponse status code: 401 Unauthorized\n"
       "response body: {\"error\":1,\"token\":\"********\"}"},
      {400, nlohmann::json::array({{{"password", "p"}}}),
       "get application request returned unexpected status code\nresponse status code: 400 Bad Request\n"
       "response body: [{\"password\":\"********\"}]"},
  };
  for (const Case& c : cases) {
    base::Error err =
        NewAPIError("get application request returned unexpected status code", c.status, c.response);
    EXPECT_EQ(err.Message(), c.want);
    // The typed error must survive inside base::Error, because callers read the status from it and
    // not from the text.
    const ApiError* api = base::As<ApiError>(err);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->StatusCode, c.status);
    // The API error is the innermost one and wraps no cause.
    EXPECT_EQ(err.Unwrap(), nullptr);
  }
}

TEST(Unsupported, Texts) {
  // The kind is quoted as given; these functions do not check whether it is a known one.
  EXPECT_EQ(unsupportedCreate("Organization").Message(), "kind 'Organization' doesn't support create");
  EXPECT_EQ(unsupportedUpdate("Set").Message(), "kind 'Set' doesn't support update");
  EXPECT_EQ(unsupportedGet("ResourceType").Message(), "kind 'ResourceType' doesn't support get");
  EXPECT_EQ(unsupportedList("Foo").Message(), "kind 'Foo' doesn't support list");
  EXPECT_EQ(unsupportedDelete("Set").Message(), "kind 'Set' cdoesn't support delete");
}

TEST(Helpers, MapSlices) {
  std::vector<int> none;
  // Empty input succeeds with an empty vector and is not an error.
  auto empty = mapSliceWithErr(none, [](int i) -> base::Result<int> { return i; });
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto failing = mapSliceWithErr(std::vector<int>{1, 2, 3}, [](int i) -> base::Result<int> {
    // One failing element fails the whole call with that element's own error, and the result for 1
    // is not handed back.
    if (i == 2) return base::Fail(base::NewError("two"));
    return i;
  });
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().Message(), "two");
  // Results keep the order of the input.
  EXPECT_EQ(mapSlice(std::vector<int>{1, 2}, [](int i) { return i * 10; }), (std::vector<int>{10, 20}));
}

TEST(Helpers, AsMap) {
  std::map<std::string, int> m = {{"a", 1}};
  EXPECT_EQ(asMap(m).value(), nlohmann::json({{"a", 1}}));
  // An empty optional becomes JSON null, not an error and not an empty object.
  EXPECT_TRUE(asMap(std::optional<int>()).value().is_null());
  base::Result<nlohmann::json> list = asMap(std::vector<int>{1});
  ASSERT_FALSE(list);
  // rfind with position 0 matches at the start alone, so this tests the prefix and leaves the rest
  // of the text open.
  EXPECT_EQ(list.error().Message().rfind("failed to unmarshal: ", 0), 0u) << list.error().Message();
}

}  // namespace
}  // namespace tvx::tarvex
