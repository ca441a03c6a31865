/*
 * Feeds DecodeRequestLine tables of input lines and checks the request or the error that comes
 * back. Accepted lines are compared through Encode, which writes a null ID both for a missing "id"
 * and for a null one, so a separate test looks at the fields themselves. Refused lines are
 * compared by code and by the start of the message, and the last test sets text nested too deep
 * against text that must still pass.
 */
#include "internal/rpc/decode.hpp"

#include <gtest/gtest.h>

#include "base/json/parse.hpp"

namespace veldra::rpc {
namespace {

// Each result is encoded again before it is compared. That makes the "jsonrpc":5 row come out as
// "2.0", since the request has no field for that value, and it takes the spaces out of the
// parameters while the brackets inside the string "}]\"{" stay as they are.
TEST(DecodeRequestLine, ReadsTheRequestShape) {
  struct Case {
    std::string line;
    std::string want;  // the request as Encode writes it
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})",
       R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})"},
      {R"( { "id" : "a\u0062" , "method":"m","params":{ "x" : [1, "}]\"{"] } } )",
       R"({"jsonrpc":"2.0","id":"ab","method":"m","params":{"x":[1,"}]\"{"]}})"},
      // Any "jsonrpc" value; keys in any letter case; the last of a key wins.
      {R"({"JSONRPC":5,"ID":-9223372036854775808,"Method":"m","id":2})",
       R"({"jsonrpc":"2.0","id":2,"method":"m"})"},
      {R"({"me\u0074hod":"n","params":null})", R"({"jsonrpc":"2.0","id":null,"method":"n","params":null})"},
      // Only the first value of the line counts.
      {R"({"id":1,"method":"a"} {"id":2,"method":"b"})", R"({"jsonrpc":"2.0","id":1,"method":"a"})"},
      {"{}", R"({"jsonrpc":"2.0","id":null,"method":""})"},
      // Plain text and text the JSON reader has to decode read alike.
      {R"({"id":"x\u00e9","method":"caf\u00e9"})",
       "{\"jsonrpc\":\"2.0\",\"id\":\"x\xc3\xa9\",\"method\":\"caf\xc3\xa9\"}"},
      {"{\"id\":1,\"method\":\"m\xff\"}", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"m\xef\xbf\xbd\"}"},
      {"{\"id\":-0,\"method\":\"m\x7f\",\"params\":[1.5,-0.25,1e3,true,false,null,{\"a\":[]}]}",
       "{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"m\x7f\",\"params\":[1.5,-0.25,1e3,true,false,null,{\"a\":["
       "]}]}"},
      {R"({"id":"1","params":[12345678901234567890123, 0.1234567890123456789]})",
       R"({"jsonrpc":"2.0","id":"1","method":"","params":[12345678901234567890123,0.1234567890123456789]})"},
      {"\t\r\n {\"id\":2 , \"method\" : \"m\" , \"params\" : { \"k\" : [ 1 , 2 ] } }   trailing",
       R"({"jsonrpc":"2.0","id":2,"method":"m","params":{"k":[1,2]}})"},
  };
  for (const Case& c : cases) {
    auto req = DecodeRequestLine(c.line);
    // Has to be an ASSERT: reading *req when it holds an error is undefined. The first line that
    // is refused therefore ends the test.
    ASSERT_TRUE(req) << c.line << ": " << req.error().message;
    EXPECT_EQ(Encode(*req), c.want) << c.line;
  }
}

TEST(DecodeRequestLine, TellsTheIdsApart) {
  // A missing key leaves the optional empty, and that is what makes Answer treat the message as a
  // notification.
  EXPECT_FALSE(DecodeRequestLine(R"({"method":"m"})")->id.has_value());
  // The optional is set here and holds a null ID. An empty optional would compare unequal, so a
  // null "id" still counts as a request that is owed an answer.
  EXPECT_EQ(DecodeRequestLine(R"({"id":null,"method":"m"})")->id, RequestId());
  EXPECT_EQ(DecodeRequestLine(R"({"id":7,"method":"m"})")->id, RequestId(int64_t{7}));
  // 7 and "7" are different alternatives of the variant and never compare equal, so the client
  // gets its ID back in the type it sent.
  EXPECT_EQ(DecodeRequestLine(R"({"id":"7","method":"m"})")->id, RequestId(std::string("7")));
  // Looks at params directly because Encode would compact it. The space inside the braces is kept,
  // while the one between the colon and the brace is not part of the value.
  EXPECT_EQ(DecodeRequestLine(R"({"method":"m","params": {"a" :1}})")->params, R"({"a" :1})");
}

// Offsets count bytes from 0: {"id":1 is seven bytes long and fails at 7, where the text ends, and
// {"id":1,} fails at 8, on the brace after the comma. The two long IDs lie one above the largest
// int64_t and one below the smallest, and 1.0 is refused although its value is whole.
TEST(DecodeRequestLine, RefusesWhatIsNotARequest) {
  struct Case {
    std::string line;
    JsonRpcErrorCode code;
    std::string message;  // for -32700, the start of it
  } cases[] = {
      {"", kParseError, "parse error: json: syntax error at byte offset 0"},
      {"   ", kParseError, "parse error: json: syntax error at byte offset 3"},
      {"{\"id\":1", kParseError, "parse error: json: syntax error at byte offset 7"},
      {"hello", kParseError, "parse error: json: syntax error at byte offset 0"},
      {R"({"a":"x)"
       "\x01"
       R"("})",
       kParseError, "parse error: json: syntax error at byte offset 7"},
      {R"([{"jsonrpc":"2.0","id":1,"method":"m"}])", kInvalidRequest, "invalid request: not a JSON object"},
      {"42", kInvalidRequest, "invalid request: not a JSON object"},
      {R"({"id":1,"method":"m","extra":true})", kInvalidRequest, "invalid request: unknown field \"extra\""},
      {R"({"id":1.5,"method":"m"})", kInvalidRequest,
       "invalid request: \"id\" must be an integer or a string"},
      {R"({"id":1.0,"method":"m"})", kInvalidRequest,
       "invalid request: \"id\" must be an integer or a string"},
      {R"({"id":9223372036854775808,"method":"m"})", kInvalidRequest,
       "invalid request: \"id\" must be an integer or a string"},
      {R"({"id":[1],"method":"m"})", kInvalidRequest,
       "invalid request: \"id\" must be an integer or a string"},
      {R"({"id":1,"method":7})", kInvalidRequest, "invalid request: \"method\" must be a string"},
      {R"({"id":-9223372036854775809,"method":"m"})", kInvalidRequest,
       "invalid request: \"id\" must be an integer or a string"},
      {R"({"id":1,})", kParseError, "parse error: json: syntax error at byte offset 8"},
      {R"({"id":01})", kParseError, "parse error: json: syntax error at byte offset 7"},
      {R"({"id":1.})", kParseError, "parse error: json: syntax error at byte offset 8"},
      {R"({"id":tru})", kParseError, "parse error: json: syntax error at byte offset 9"},
      {R"({"params":[1e999]})", kParseError, "parse error: json: number overflow parsing '1e999'"},
      {R"({"params":[)" + std::string(400, '9') + "]}", kParseError, "parse error: json: number overflow"},
  };
  for (const Case& c : cases) {
    auto req = DecodeRequestLine(c.line);
    ASSERT_FALSE(req) << c.line;
    EXPECT_EQ(req.error().code, c.code) << c.line;
    // A prefix is enough, so a row may stop before the details, as the one with 400 nines stops at
    // "number overflow".
    EXPECT_TRUE(req.error().message.starts_with(c.message)) << c.line << ": " << req.error().message;
  }
}

TEST(DecodeRequestLine, BoundsTheNesting) {
  // One array more than the limit, and the object around them adds a further level.
  const size_t deep = base::json::kMaxDepth + 1;
  // The brackets balance, so the depth is the one thing that can make this text a parse error.
  auto req = DecodeRequestLine("{\"params\":" + std::string(deep, '[') + std::string(deep, ']') + "}");
  ASSERT_FALSE(req);
  EXPECT_EQ(req.error().code, kParseError);
  // 100 arrays inside an object must still be read, so a limit that refused them would fail here.
  EXPECT_TRUE(DecodeRequestLine("{\"params\":" + std::string(100, '[') + std::string(100, ']') + "}"));
}

}  // namespace
}  // namespace veldra::rpc
