// Reading one input line as a JSON-RPC request.
#pragma once

#include <expected>
#include <string_view>

#include "internal/rpc/records.hpp"

namespace veldra::rpc {

// Reads the first JSON value of `line` (text after it is ignored) as a
// request. Only "jsonrpc", "id", "method" and "params" may appear (matched
// without regard to ASCII letter case, the last of a key winning); "id" must
// be an integer, a text or null, and "method" a text. The parameters are kept
// as the line wrote them. Text that is not JSON (or nests deeper than the
// JSON layer allows) fails with -32700, JSON that is not such a request with
// -32600.
std::expected<JsonRpcRequest, JsonRpcError> DecodeRequestLine(std::string_view line);

}  // namespace veldra::rpc
