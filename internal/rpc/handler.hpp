// What serves requests: the handler contract, and the two middlewares that
// every session puts in front of the method table.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/errors/errors.hpp"
#include "internal/rpc/records.hpp"

namespace veldra::rpc {

// No response and no error: nothing is sent for the request.
using HandleResult = base::Result<std::optional<JsonRpcResponse>>;

class Handler {
 public:
  virtual ~Handler() = default;
  virtual HandleResult Handle(const JsonRpcRequest& req) = 0;
};

class HandlerFunc final : public Handler {
 public:
  using Func = std::function<HandleResult(const JsonRpcRequest&)>;
  explicit HandlerFunc(Func f) : f_(std::move(f)) {}
  HandleResult Handle(const JsonRpcRequest& req) override { return f_(req); }

 private:
  Func f_;
};

// Logs each request at debug level ("received") and what comes back
// ("sending"); errors other than a client's JsonRpcError, and internal
// errors, at error level.
std::shared_ptr<Handler> LoggingMiddleware(std::shared_ptr<Handler> next);

// Turns an exception that escapes `next` into the error
// "caught panic: %v at:\n%s" (what it said, and where it was caught).
std::shared_ptr<Handler> RecoveryMiddleware(std::shared_ptr<Handler> next);

}  // namespace veldra::rpc
