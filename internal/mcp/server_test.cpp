/*
 * Checks the MCP server from the outside, by sending JSON-RPC requests through the method table
 * and comparing the exact JSON text that comes back. One test runs a table of requests, each
 * against a newly built server, and covers results, errors and dropped notifications. Another
 * keeps a single server alive across calls to show that its stored tool list is renewed when tools
 * are added. The last encodes content items directly, without a server.
 */
#include "internal/mcp/server.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "internal/logging/version.hpp"
#include "internal/rpc/records.hpp"

namespace veldra::mcp {
namespace {

// The three tools cover the ways a call can end: a plain result, an error that comes with partial
// content, and a result that succeeds but cannot be written as JSON.
std::shared_ptr<rpc::Handler> TestTable() {
  std::vector<Tool> tools;
  tools.push_back(Tool{.name = "echo",
                       .description = "d",
                       .input_schema = {{"type", "object"}},
                       .callable = [](const Ctx&, const nlohmann::json& args) {
                         // Arguments {"b":[1]} give the text 'args {"b":[1]} 5%': dump() fills %s,
                         // 5 fills %d, and %% leaves one percent sign.
                         return ToolResult{
                             .contents = {NewTextToolResponseContent("args %s %d%%", args.dump(), 5)},
                             .error = std::nullopt};
                       }});
  tools.push_back(Tool{.name = "fails",
                       .description = "",
                       .input_schema = nlohmann::json::object(),
                       .callable = [](const Ctx&, const nlohmann::json&) {
                         return ToolResult{.contents = {NewTextToolResponseContent("partial")},
                                           .error = base::NewError("it <broke>")};
                       }});
  tools.push_back(Tool{.name = "unencodable",
                       .description = "",
                       .input_schema = nlohmann::json::object(),
                       .callable = [](const Ctx&, const nlohmann::json&) {
                         CallToolResponseContent c = NewTextToolResponseContent("x");
                         // JSON has no NaN, so the tool reports success and the failure comes only
                         // when the response is encoded.
                         c.text->annotations = Annotations{.audience = {}, .priority = std::nan("")};
                         return ToolResult{.contents = {c}, .error = std::nullopt};
                       }});
  return AsHandler(std::make_shared<Impl>("", std::move(tools)));
}

// What the method table answers: the result text, or the error as JSON.
std::string Call(const std::string& method, const std::string& params = "") {
  rpc::JsonRpcRequest req;
  req.id = rpc::RequestId(int64_t{1});
  req.method = method;
  req.params = params;
  // Every call builds a new table, so no case depends on what an earlier one left behind.
  rpc::HandleResult res = TestTable()->Handle(req);
  // There are three outcomes: an error, a success holding no response (a dropped notification),
  // and a success whose response carries the result text. The error must be ruled out before the
  // value is looked at.
  if (!res) return "error " + rpc::NewJsonRpcErrorFromErr(res.error()).Json();
  if (!*res) return "nothing";
  return (*res)->inner->result;
}

TEST(MethodTable, AnswersEveryMethod) {
  struct Case {
    std::string method, params, want;
  } cases[] = {
      {"initialize", R"({"protocolVersion":"whatever","clientInfo":{"name":"c"},"extra":1})",
       R"({"protocolVersion":"whatever","serverInfo":{"name":"veldra-cli","version":")" +
           logging::ProgramIdentity().version +
           R"("},"capabilities":{"logging":{},"prompts":{},"tools":{"listChanged":true},"resources":{}}})"},
      {"initialize", "", ""},
      {"tools/list", R"({"cursor":"x"})",
       R"({"tools":[{"name":"echo","description":"d","inputSchema":{"type":"object"}},{"name":"fails","description":"","inputSchema":{}},{"name":"unencodable","description":"","inputSchema":{}}]})"},
      {"tools/call", R"({"NAME":"echo","Arguments":{"b":[1],"a":"<"}})",
       R"({"content":[{"type":"text","text":"args {\"a\":\"\u003c\",\"b\":[1]} 5%"}]})"},
      {"tools/call", R"({"name":"echo","arguments":null})",
       R"({"content":[{"type":"text","text":"args {} 5%"}]})"},
      {"tools/call", R"({"name":"fails"})",
       R"({"isError":true,"content":[{"type":"text","text":"partial"},{"type":"text","text":"it \u003cbroke\u003e","annotations":{"audience":["assistant"]}}]})"},
      {"tools/call", R"({"name":"unencodable"})",
       R"(error {"code":-32603,"message":"json: unsupported value: NaN"})"},
      {"tools/call", R"({"name":"Echo"})", R"(error {"code":-32600,"message":"tool not found"})"},
      {"tools/call", R"({"name":"echo","arguments":"x"})",
       R"(error {"code":-32602,"message":"json: cannot unmarshal string into Go struct field CallToolRequest.arguments of type map[string]interface {}","data":{"raw":"{\"name\":\"echo\",\"arguments\":\"x\"}"}})"},
      {"tools/call", "[1]",
       R"(error {"code":-32602,"message":"json: cannot unmarshal array into Go value of type mcp.CallToolRequest","data":{"raw":"[1]"}})"},
      {"prompts/list", "", R"({"prompts":[]})"},
      {"prompts/get", R"({"name":"p"})", R"(error {"code":-32602,"message":"Unknown prompt"})"},
      {"resources/list", "", R"({"resources":[]})"},
      {"resources/templates/list", "", R"({"resourceTemplates":[]})"},
      {"resources/read", R"({"uri":"x"})", R"(error {"code":-32002,"message":"Unknown resource"})"},
      {"logging/setLevel", R"({"level":"debug"})", "{}"},
      {"ping", "", "{}"},
      {"notifications/initialized", "", "nothing"},
      {"tools/List", "", R"(error {"code":-32601,"message":"method not found: tools/List"})"},
  };
  for (const Case& c : cases) {
    // Empty parameters are accepted and give an empty protocol version. Only the start of this
    // answer is compared, so the row's empty want is not used.
    if (c.method == "initialize" && c.params.empty()) {
      EXPECT_TRUE(Call(c.method).starts_with(R"({"protocolVersion":"","serverInfo":)")) << Call(c.method);
      continue;
    }
    // Several rows share a method, so the parameters are printed too, to tell which one failed.
    EXPECT_EQ(Call(c.method, c.params), c.want) << c.method << " " << c.params;
  }
}

TEST(MethodTable, TheToolListFollowsTheTable) {
  // The answer is kept between calls: tools added later must still show.
  auto impl = std::make_shared<Impl>("", std::vector<Tool>{});
  auto table = AsHandler(impl);
  // Goes through the same table and server each time, unlike Call, so an answer stored by one call
  // is there for the next.
  auto list = [&] {
    rpc::JsonRpcRequest req;
    req.id = rpc::RequestId(int64_t{1});
    req.method = "tools/list";
    rpc::HandleResult res = table->Handle(req);
    return res && *res ? (*res)->inner->result : std::string("failed");
  };
  // Listing before anything is added makes the server store an empty answer, which the first
  // InjectTools must then drop.
  EXPECT_EQ(list(), R"({"tools":[]})");
  // The callable is left empty because listing does not run it; a "tools/call" for this tool would
  // throw.
  impl->InjectTools(
      {Tool{.name = "a", .description = "x", .input_schema = {{"type", "object"}}, .callable = {}}});
  EXPECT_EQ(list(), R"({"tools":[{"name":"a","description":"x","inputSchema":{"type":"object"}}]})");
  // A second round shows that a non-empty stored answer is dropped as well, and that new tools go
  // after the old ones.
  impl->InjectTools(
      {Tool{.name = "b", .description = "", .input_schema = nlohmann::json::object(), .callable = {}}});
  EXPECT_EQ(
      list(),
      R"({"tools":[{"name":"a","description":"x","inputSchema":{"type":"object"}},{"name":"b","description":"","inputSchema":{}}]})");
}

TEST(Content, UnionsWriteTheirFirstMember) {
  EXPECT_EQ(ToJson(CallToolResponseContent{}), "{}");
  EXPECT_EQ(ToJson(ResourceContent{}), "{}");
  // With both image and resource set, the image is written, since it is declared first, and the
  // resource is left out without an error.
  CallToolResponseContent both;
  both.image = ImageContent{.mime_type = "image/png", .data = "AA==", .annotations = std::nullopt};
  both.resource = EmbeddedResource{};
  EXPECT_EQ(ToJson(both), R"({"type":"image","mimeType":"image/png","data":"AA=="})");
  // Shows which empty values are kept: a missing blob and an empty audience are written as null,
  // while an empty MIME type and a missing priority are left out.
  CallToolResponseContent res;
  res.resource = EmbeddedResource{
      .resource = {.text_resource = std::nullopt,
                   .blob_resource = BlobResourceContent{.uri = "u", .blob = std::nullopt, .mime_type = ""}},
      .annotations = Annotations{}};
  EXPECT_EQ(ToJson(res),
            R"({"type":"resource","resource":{"uri":"u","blob":null},"annotations":{"audience":null}})");
}

}  // namespace
}  // namespace veldra::mcp
