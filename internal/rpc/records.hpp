// JSON-RPC 2.0 messages as veldra exchanges them, one per line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/command/context.hpp"
#include "base/errors/errors.hpp"

namespace veldra::rpc {

using Ctx = base::command::Context;

// A request ID: an integer or a text, echoed back as it came; null only in
// the answer to a line that could not be read as a request.
using RequestId = std::variant<std::monostate, int64_t, std::string>;

// The ID as JSON text: 7, "abc" or null.
std::string IdJson(const RequestId& id);

using JsonRpcErrorCode = int64_t;

inline constexpr JsonRpcErrorCode kParseError = -32700;
inline constexpr JsonRpcErrorCode kInvalidRequest = -32600;
inline constexpr JsonRpcErrorCode kMethodNotFound = -32601;
inline constexpr JsonRpcErrorCode kInvalidParams = -32602;
inline constexpr JsonRpcErrorCode kInternalError = -32603;
inline constexpr JsonRpcErrorCode kResourceNotFound = -32002;

// An error that reaches the client as it is. Also an error kind: it travels
// inside base::Error, and the chain of causes is searched for it.
struct JsonRpcError {
  JsonRpcErrorCode code = kInternalError;
  std::string message;
  // Member name to compact JSON text of its value; left out when empty.
  std::map<std::string, std::string> data;

  // "json rpc error: %d: %s", with " (%#v)" of the data when there is any.
  std::string Text() const;
  // The JSON object {"code":..,"message":..[,"data":{..}]}.
  std::string Json() const;
  base::Error ToError() const;
};

// The JsonRpcError in the chain of `err`, or null.
const JsonRpcError* FindJsonRpcError(const base::Error& err);

// The JsonRpcError in the chain of `err`, else code -32603 with the error's
// text as message.
JsonRpcError NewJsonRpcErrorFromErr(const base::Error& err);

// How an error value is logged: a JsonRpcError as its JSON object, any other
// error as {} (it has no public fields).
std::string ErrorLogJson(const base::Error& err);

// One incoming message.
struct JsonRpcRequest {
  // Absent for a notification, which gets no answer.
  std::optional<RequestId> id;
  std::string method;
  // The raw JSON text of the parameters, empty when there were none.
  std::string params;
  // Set by the reader for a line that is not a request: the dispatcher
  // answers it with this error, in turn, without calling the handler.
  std::optional<JsonRpcError> rejected;

  // The request's context; one that never ends when none was set.
  const Ctx& Context() const { return ctx_; }
  JsonRpcRequest WithContext(Ctx ctx) const {
    JsonRpcRequest copy = *this;
    copy.ctx_ = std::move(ctx);
    return copy;
  }

 private:
  Ctx ctx_ = Ctx::Background();
};

// The ID of a request, or -1 for one that has none.
RequestId IdOrMinusOne(const JsonRpcRequest& req);

struct JsonRpcResponseInner {
  RequestId id;
  // Compact JSON text, written as it is; left out when empty.
  std::string result;
  std::optional<JsonRpcError> error;
};

struct JsonRpcNotificationInner {
  std::string method;
  // Compact JSON text, written as it is; left out when empty.
  std::string params;
};

// One outgoing message: a response (inner) or a notification, never both.
struct JsonRpcResponse {
  std::optional<JsonRpcResponseInner> inner;
  std::optional<JsonRpcNotificationInner> notification;

  const Ctx& Context() const { return ctx_; }
  JsonRpcResponse WithContext(Ctx ctx) const {
    JsonRpcResponse copy = *this;
    copy.ctx_ = std::move(ctx);
    return copy;
  }

 private:
  Ctx ctx_ = Ctx::Background();
};

JsonRpcResponse ResultResponse(RequestId id, std::string result);
JsonRpcResponse ErrorResponse(RequestId id, JsonRpcError error);

// A notification that the server raises; handlers hand it to the queue of
// their request's context.
class JsonRpcNotification {
 public:
  virtual ~JsonRpcNotification() = default;
  virtual JsonRpcNotificationInner ToJsonRpcNotificationInner() const = 0;
};

// The compact JSON text of a message: "jsonrpc" ("2.0"), then "id",
// "result", "error", "method", "params".
std::string Encode(const JsonRpcResponse& msg);
std::string Encode(const JsonRpcRequest& req);

// The JSON text of a message, for the log.
std::string LogValue(const JsonRpcRequest& req);
std::string LogValue(const JsonRpcResponse& msg);

}  // namespace veldra::rpc
