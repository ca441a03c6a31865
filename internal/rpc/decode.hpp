// Reading one input line as a JSON-RPC request.
#pragma once

#include <expected>
#include <string_view>

#include "base/json/parse.hpp"
#include "internal/rpc/records.hpp"

namespace veldra::rpc {

// Nesting deeper than this is refused, so that no input can exhaust the stack
// of whatever later walks the value.
inline constexpr size_t kMaxJsonDepth = base::json::kMaxDepth;

// Reads the first JSON value of `line` (text after it is ignored) as a
// request. Only "jsonrpc", "id", "method" and "params" may appear (matched
// without regard to ASCII letter case); "id" must be an integer, a text or
// null, and "method" a text. Text that is not JSON fails with -32700, JSON
// that is not such a request with -32600.
std::expected<JsonRpcRequest, JsonRpcError> DecodeRequestLine(std::string_view line);

// True when `text` is exactly one JSON value no deeper than kMaxJsonDepth,
// with nothing but blanks around it; else the reason.
base::Status ValidateJson(std::string_view text);

}  // namespace veldra::rpc
