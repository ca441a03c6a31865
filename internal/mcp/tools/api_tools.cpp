/*
 * Implements tools that let an assistant work with Tarvex: asking its documentation, listing and
 * calling paths, and reading organizations, deployment sets and workload profile schemas. Each
 * tool checks its JSON arguments, makes a client from the current token, sends its requests under
 * the call's context and turns the answer into text. Problems are mostly returned as a ToolResult
 * error, but some outcomes that the assistant can act on are ordinary text. ListPaths and CallPath
 * belong together: the names that the first returns are the ones the second takes.
 */
#include "internal/mcp/tools/api_tools.hpp"

#include <sys/random.h>

#include <map>
#include <string>
#include <vector>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/identity.hpp"
#include "base/json/json.hpp"
#include "internal/clients/tarvex/checked.hpp"
#include "internal/clients/tarvex/client.hpp"
#include "internal/mcp/tools/args.hpp"

namespace veldra::tools::api {
namespace {

using mcp::ToolFailure;
using mcp::ToolResult;
using tarvex::CheckResponse;

// Given as a plain answer, not as an error, when the API replies 403 or 405 to listing or calling
// paths.
constexpr const char* kNoPaths = "There are no paths available in this org";

ToolResult Text(mcp::CallToolResponseContent item) {
  return ToolResult{.contents = {std::move(item)}, .error = std::nullopt};
}

// One path as the assistant sees it: the entries of "tools/list".
struct PathTool {
  // Holds the pipeline's ID, not a display name, because CallPath puts the name it is given into
  // the request.
  std::string name;
  std::string description;
  std::optional<tarvex::JsonObject> input_schema;
};

// Lets JsonText encode the list that ListPaths builds; the keys come out in the order written
// here.
void WriteJson(base::json::Writer& w, const PathTool& t) {
  w.BeginObject();
  w.Field("name", t.name);
  w.Field("description", t.description);
  w.Field("inputSchema", t.input_schema);
  w.EndObject();
}

// "unexpected response from tarvex: %v" shows what came back in full.
std::string Diagnostic(const tarvex::GetActionPipelineResponse& r) {
  // Each header adds a leading space and a closing semicolon, so two of them give " A: 1; B: 2;".
  // Without an HTTP response the brackets in the result hold just a space.
  std::string headers;
  if (r.HTTPResponse) {
    for (const auto& f : r.HTTPResponse->headers) headers += " " + f.first + ": " + f.second + ";";
  }
  // The fixed "JSON200: <nil>" is true because the caller comes here only when JSON200 is empty.
  return base::Sprintf("{HTTPResponse: %s [%s ] Body: %s JSON200: <nil>}", r.Status(), headers, r.Body);
}

// 20 lower-case hexadecimal characters from 10 random bytes.
base::Result<std::string> NewIdempotencyKey() {
  unsigned char bytes[10];
  size_t got = 0;
  // getrandom may return fewer bytes than asked for, so got counts those already filled and the
  // next call continues behind them. An interrupted call is repeated; any other failure ends
  // without a key.
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Fail(base::NewError("failed to make an idempotency key: no random source"));
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  // The high half of the byte goes first: 0x3f becomes "3" and then "f".
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 0xf];
  }
  return key;
}

// A value that cannot be encoded becomes "null", so the callers can put the text into their
// message without an error path.
template <class T>
std::string JsonText(const T& v) {
  base::Result<std::string> s = base::json::Marshal(v);
  return s ? *s : std::string("null");
}

}  // namespace

// For replies whose status was accepted but that hold no parsed body. The caller's text brings its
// own article: "a user profile" gives "returned a user profile that could not be read".
base::Error Unreadable(std::string_view what) {
  return base::Errorf("The API request to Tarvex returned %s that could not be read.", what);
}

ToolResult QueryDocs(const mcp::Ctx& ctx, const nlohmann::json& args) {
  auto client = tarvex::NewTarvexClientWithCurrentToken(ctx);
  if (!client) return ToolFailure(client.error());
  base::Result<std::string> query = args::RequiredText(args, "query");
  if (!query) return ToolFailure(query.error());
  // The error must be looked at before rsp is dereferenced, here and in the other tools that use
  // CheckResponse.
  auto [rsp, err] = CheckResponse([&] { return (*client)->QueryAiDocs(tarvex::CallContext(ctx), *query); })
                        .AndStatusCodeEq(200)
                        .RespAndError();
  if (err) return ToolFailure(*err);
  // Status 200 alone does not prove that there is a parsed body, so this is tested separately.
  if (!rsp->JSON200) return ToolFailure(Unreadable("an answer"));
  return Text(mcp::NewTextToolResponseContentWithAudience(rsp->JSON200->answer, {"assistant"}));
}

// Sends one request for the summaries and then one more for each of them, in turn, since the
// description and input schema are taken from the full pipeline. If any of these fails, the whole
// call fails and the paths collected so far are dropped.
ToolResult ListPaths(const mcp::Ctx& ctx, const nlohmann::json& args) {
  auto client = tarvex::NewTarvexClientWithCurrentToken(ctx);
  if (!client) return ToolFailure(client.error());
  base::Result<std::string> org = args::RequiredId(args, "org_id");
  if (!org) return ToolFailure(org.error());
  const tarvex::Context call = tarvex::CallContext(ctx);
  auto listed = (*client)->ListActionPipelineSummaries(call, *org);
  if (listed.error) return ToolFailure(*listed.error);
  const tarvex::ListActionPipelineSummariesResponse& rsp = *listed.response;
  if (rsp.JSON200) {
    std::vector<PathTool> paths;
    for (const tarvex::ActionPipelineSummary& s : *rsp.JSON200) {
      // The pipeline lives where its summary says, which may be another organization.
      auto got = (*client)->GetActionPipeline(call, s.org_id, s.id);
      if (got.error) return ToolFailure(*got.error);
      if (!got.response->JSON200) {
        return ToolFailure(base::Errorf("unexpected response from tarvex: %v", Diagnostic(*got.response)));
      }
      const tarvex::ActionPipeline& p = *got.response->JSON200;
      paths.push_back(
          PathTool{.name = p.id, .description = p.description, .input_schema = p.inputs_jsonschema});
    }
    // An empty list is shown as null, without going through JsonText.
    return Text(mcp::NewTextToolResponseContent("Here's an array of the current veldra tools in JSON: %s",
                                                paths.empty() ? std::string("null") : JsonText(paths)));
  }
  // These two statuses are read as having no paths to offer; any other status without a parsed
  // body, such as 500, is a failure that shows status and body.
  if (rsp.StatusCode() == 403 || rsp.StatusCode() == 405)
    return Text(mcp::NewTextToolResponseContent(kNoPaths));
  return ToolFailure(base::Errorf("unexpected response from tarvex: %s %s", rsp.Status(), rsp.Body));
}

// The order of the checks decides which error is seen: a missing token is reported before a bad
// organization, and that before a bad name. Nothing is sent until all of them pass.
ToolResult CallPath(const mcp::Ctx& ctx, const nlohmann::json& args) {
  const std::string name = args::OptionalText(args, "name");
  std::optional<tarvex::JsonObject> inputs = args::OptionalObject(args, "arguments");
  auto client = tarvex::NewTarvexClientWithCurrentToken(ctx);
  if (!client) return ToolFailure(client.error());
  std::string key = args::OptionalText(args, "idempotency_key");
  // A key is made when the caller gave none, so that there is always one to name in the messages
  // below. Repeating the call with that key is how the assistant goes on waiting for the same run.
  if (key.empty()) {
    base::Result<std::string> made = NewIdempotencyKey();
    if (!made) return ToolFailure(made.error());
    key = *made;
  }
  base::Result<std::string> org = args::RequiredId(args, "org_id");
  if (!org) return ToolFailure(org.error());
  // The path's name becomes a path segment and the key a header line.
  if (name.empty()) return ToolFailure(base::NewError("the required argument 'name' is missing or empty"));
  if (base::Status ok = args::CheckId("name", name); !ok) return ToolFailure(ok.error());
  // Runs after a key may have been made, so given and made keys pass the same check.
  if (base::Status ok = args::CheckId("idempotency_key", key, true); !ok) return ToolFailure(ok.error());

  // The inputs are moved away here and must not be used afterwards; the key is still needed for
  // the messages below.
  auto called = (*client)->CallActionPipeline(tarvex::CallContext(ctx), *org, name, key, std::move(inputs));
  if (called.error) return ToolFailure(*called.error);
  const tarvex::CallActionPipelineResponse& rsp = *called.response;
  if (rsp.JSON200) {
    return Text(mcp::NewTextToolResponseContent("The path returned the following result in JSON: %s",
                                                JsonText(*rsp.JSON200)));
  }
  const int status = rsp.StatusCode();
  if (status == 403 || status == 405) return Text(mcp::NewTextToolResponseContent(kNoPaths));
  // A gateway timeout does not mean that the path failed, so the answer is ordinary text with the
  // key to repeat, not an error.
  if (status == 504) {
    return Text(
        mcp::NewTextToolResponseContent("The path timed out after executing for some time, you can make the "
                                        "identity request with idempotency "
                                        "key '%s' to continue waiting",
                                        key));
  }
  return ToolFailure(base::Errorf(
      "unexpected response from tarvex, you can be able to continue the request with idempotency key '%s' to "
      "continue waiting: %s %s",
      key, rsp.Status(), rsp.Body));
}

ToolResult ListOrgsAndSession(const mcp::Ctx& ctx, const nlohmann::json&) {
  auto client = tarvex::NewTarvexClientWithCurrentToken(ctx);
  if (!client) return ToolFailure(client.error());
  auto [rsp, err] =
      CheckResponse([&] { return (*client)->GetCurrentUserWithResponse(tarvex::CallContext(ctx)); })
          .AndStatusCodeEq(200)
          .RespAndError();
  if (err) return ToolFailure(*err);
  if (!rsp->JSON200) return ToolFailure(Unreadable("a user profile"));
  // An ordered map lists the organizations by ID, whatever order the roles arrive in.
  std::map<std::string, std::string> orgs;
  if (rsp->JSON200->Roles) {
    for (const auto& [path, role] : *rsp->JSON200->Roles) {
      // "/orgs/<id>" splits into "", "orgs" and the ID; longer paths name
      // objects inside an organization.
      std::vector<std::string_view> parts;
      // For "/orgs/abc" the slashes at 0 and 5 give "" and "orgs"; no slash follows, so "abc" is
      // added and the loop ends with three parts. "/orgs/abc/apps/x" gives five and is skipped.
      for (size_t start = 0;;) {
        size_t slash = path.find('/', start);
        parts.push_back(
            std::string_view(path).substr(start, slash == std::string::npos ? path.npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
      }
      // The parts are views into the path, which belongs to the response, so the ID is copied into
      // a string of its own.
      if (parts.size() == 3) orgs.emplace(std::string(parts[2]), role);
    }
  }
  return Text(mcp::NewTextToolResponseContent(
      "The user is currently logged in. The following JSON is map from Tarvex Organization to Role:\n%s\n"
      "'administrators' can take all actions in the Organization, 'managers' may create applications and "
      "manage "
      "users, 'members' only have access to an application level, 'org_viewers' have read access to the "
      "whole "
      "Organization.",
      JsonText(orgs)));
}

ToolResult GetDeploymentSets(const mcp::Ctx& ctx, const nlohmann::json& args) {
  base::Result<std::string> org = args::RequiredId(args, "org_id");
  if (!org) return ToolFailure(org.error());
  base::Result<std::string> app = args::RequiredId(args, "app_id");
  if (!app) return ToolFailure(app.error());
  auto it = args.find("set_ids");
  // The end test must come first, as an iterator at the end cannot be dereferenced; the message
  // below keeps to the same order.
  if (it == args.end() || !it->is_array()) {
    return ToolFailure(base::Errorf("the argument 'set_ids' must be an array of strings, not %s",
                                    it == args.end() ? std::string_view("missing") : args::TypeName(*it)));
  }
  // Every ID is checked before the first request, so that a bad one sends nothing.
  std::vector<std::string> set_ids;
  for (size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& e = (*it)[i];
    if (!e.is_string()) {
      // Elements are counted from 0: in ["a", 5] the message names element 1.
      return ToolFailure(
          base::Errorf("the element %d of 'set_ids' must be a string, not %s", i, args::TypeName(e)));
    }
    set_ids.push_back(e.get<std::string>());
    // An empty ID would address the collection of sets itself.
    if (set_ids.back().empty()) return ToolFailure(base::Errorf("the element %d of 'set_ids' is empty", i));
    if (base::Status ok = args::CheckId("set_ids", set_ids.back()); !ok) return ToolFailure(ok.error());
  }
  auto client = tarvex::NewTarvexClientWithCurrentToken(ctx);
  if (!client) return ToolFailure(client.error());
  const tarvex::Context call = tarvex::CallContext(ctx);
  ToolResult out;
  // Sets are fetched one after another in the order given, and a repeated ID is fetched again. A
  // set that fails leaves a text item in its place and the loop goes on, so out.error stays empty
  // even if every set fails. An empty list sends no request and gives no items.
  for (const std::string& id : set_ids) {
    const apiclient::client::GetSetParams params{};
    auto [rsp, err] =
        CheckResponse([&] { return (*client)->GetSetWithResponse(call, *org, *app, id, &params); })
            .AndStatusCodeEq(200)
            .RespAndError();
    if (err) {
      out.contents.push_back(
          mcp::NewTextToolResponseContent("Failed to fetch contents for set %s: %v", id, *err));
    } else {
      // Passes on the body as it was received, so the text does not depend on how the client
      // parsed it.
      out.contents.push_back(
          mcp::NewTextToolResponseContent("The contents of set %s in JSON is: %s", id, rsp->Body));
    }
  }
  return out;
}

ToolResult GetWorkloadProfileSchema(const mcp::Ctx& ctx, const nlohmann::json& args) {
  base::Result<std::string> org = args::RequiredId(args, "org_id");
  if (!org) return ToolFailure(org.error());
  // Qualified profile IDs hold a "/"; it is escaped within the one segment.
  base::Result<std::string> profile = args::RequiredId(args, "workload_profile_id", true);
  if (!profile) return ToolFailure(profile.error());
  auto client = tarvex::NewTarvexClientWithCurrentToken(ctx);
  if (!client) return ToolFailure(client.error());
  auto [rsp, err] =
      CheckResponse(
          [&] { return (*client)->GetWorkloadProfileWithResponse(tarvex::CallContext(ctx), *org, *profile); })
          .AndStatusCodeEq(200)
          .RespAndError();
  if (err) return ToolFailure(*err);
  if (!rsp->JSON200) return ToolFailure(Unreadable("a workload profile"));
  // Only the schema of the spec is shown; the rest of the profile is left out.
  return Text(mcp::NewTextToolResponseContent(
      "The tarvex workload profile has the following JSON schema for the spec of a deployment set module: %s",
      JsonText(rsp->JSON200->SpecSchema)));
}

}  // namespace veldra::tools::api
