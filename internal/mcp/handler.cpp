/*
 * Routes JSON-RPC requests to the operations of an McpIo by method name. MethodTable matches the
 * name, and Wrap decodes the parameters, runs the operation and encodes its answer. A failure in
 * any of these three steps is logged and returned as a JSON-RPC error, while notifications get no
 * response at all.
 */
#include <string_view>
#include <unordered_map>

#include "base/json/json.hpp"
#include "internal/logging/json_text.hpp"
#include "internal/logging/log.hpp"
#include "internal/mcp/decode.hpp"
#include "internal/mcp/server.hpp"

namespace veldra::mcp {
namespace {

using rpc::HandleResult;
using rpc::JsonRpcRequest;

// Decodes the request's parameters into a `Req`, runs `op` and encodes what
// it answers as the result.
template <class Req, class Resp>
HandleResult Wrap(const JsonRpcRequest& request, base::Result<Resp> (McpIo::*op)(const Ctx&, const Req&),
                  McpIo& io) {
  const logging::Logger log = logging::Default();
  // Value-initialised, so members the client did not send have defined values when the operation
  // reads them.
  Req record{};
  // No parameters and an empty object alike leave the record as it is.
  if (!request.params.empty() && request.params != "{}") {
    // Parameters that do not decode end the request here, so the operation never runs on a
    // half-filled record.
    const base::Status decoded = base::json::Unmarshal(request.params, record);
    if (!decoded) {
      log.Error("failed to unmarshal request",
                {logging::Err("err"), logging::String("request", request.params)});
      // The client gets its parameters back as a JSON string, not as a nested value: the text [1]
      // is returned as "[1]".
      return base::Fail(rpc::JsonRpcError{.code = rpc::kInvalidParams,
                                          .message = decoded.error().Message(),
                                          .data = {{"raw", jsontext::EncodeString(request.params)}}}
                            .ToError());
    }
  }
  // Both record types are deduced from the member pointer, so a line in the method table needs to
  // name only the operation.
  base::Result<Resp> resp = (io.*op)(request.Context(), record);
  if (!resp) {
    log.Error("returning json rpc error", {logging::Err("err", rpc::ErrorLogJson(resp.error()))});
    return base::Fail(rpc::NewJsonRpcErrorFromErr(resp.error()).ToError());
  }
  base::Result<std::string> result = ToJson(*resp);
  if (!result) {
    log.Error("failed to marshal response", {logging::Err("err")});
    return base::Fail(rpc::NewJsonRpcErrorFromErr(result.error()).ToError());
  }
  return rpc::ResultResponse(rpc::IdOrMinusOne(request), std::move(*result));
}

class MethodTable final : public rpc::Handler {
 public:
  explicit MethodTable(std::shared_ptr<McpIo> io) : io_(std::move(io)) {}

  HandleResult Handle(const JsonRpcRequest& req) override {
    McpIo& io = *io_;
    const std::string& m = req.method;
    // Names are compared whole and with regard to letter case, so "Tools/List" would fall through
    // to the unknown methods.
    if (m == "initialize") return Wrap(req, &McpIo::Initialize, io);
    if (m == "tools/list") return Wrap(req, &McpIo::ListTools, io);
    if (m == "tools/call") return Wrap(req, &McpIo::CallTool, io);
    if (m == "prompts/list") return Wrap(req, &McpIo::ListPrompts, io);
    if (m == "prompts/get") return Wrap(req, &McpIo::GetPrompt, io);
    if (m == "resources/list") return Wrap(req, &McpIo::ListResources, io);
    if (m == "resources/templates/list") return Wrap(req, &McpIo::ListResourcesTemplates, io);
    if (m == "resources/read") return Wrap(req, &McpIo::ReadResource, io);
    if (m == "logging/setLevel") return Wrap(req, &McpIo::SetLevel, io);
    // Answered here with an empty object; the McpIo is not involved and parameters are not looked
    // at.
    if (m == "ping") return rpc::ResultResponse(rpc::IdOrMinusOne(req), "{}");
    if (m.starts_with("notifications/")) {
      logging::Default().Debug("dropping unsupported notification", {logging::String("method", m)});
      // An empty optional is a success without a response, because JSON-RPC does not allow a
      // notification to be answered. This has to come before the unknown-method error below, which
      // would answer it.
      return std::optional<rpc::JsonRpcResponse>();
    }
    logging::Default().Warn("ignoring unknown method", {logging::String("method", m)});
    return base::Fail(rpc::JsonRpcError{
        .code = rpc::kMethodNotFound,
        .message = "method not found: " + m,
        .data = {}}.ToError());
  }

 private:
  // Shared ownership keeps the operations alive for as long as the handler exists.
  std::shared_ptr<McpIo> io_;
};

}  // namespace

// Callers see only the rpc::Handler interface, so methods can be added to the table without
// touching them.
std::shared_ptr<rpc::Handler> AsHandler(std::shared_ptr<McpIo> io) {
  return std::make_shared<MethodTable>(std::move(io));
}

}  // namespace veldra::mcp
