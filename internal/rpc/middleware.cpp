/*
 * Wraps a Handler in another one that logs what passes through, or that turns an exception into an
 * error result. Each wrapper calls the next handler once, on the caller's thread, and hands back a
 * HandleResult, so they can be stacked.
 */
#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <typeinfo>
#include <variant>

#include "base/format/format.hpp"
#include "internal/logging/log.hpp"
#include "internal/rpc/handler.hpp"

namespace veldra::rpc {
namespace {

// A null ID and the text ID "null" look the same in the log.
logging::Attr IdAttr(const RequestId& id) {
  if (const std::string* s = std::get_if<std::string>(&id)) return logging::String("id", *s);
  if (const int64_t* n = std::get_if<int64_t>(&id)) return logging::Int("id", *n);
  return logging::String("id", "null");
}

class Logging final : public Handler {
 public:
  explicit Logging(std::shared_ptr<Handler> next) : next_(std::move(next)) {}

  HandleResult Handle(const JsonRpcRequest& req) override {
    const logging::Logger root = logging::Default();
    // The ID is bound only once a line is due: most requests log nothing.
    std::optional<logging::Logger> bound;
    auto log = [&]() -> const logging::Logger& {
      if (!bound) bound = root.With({IdAttr(IdOrMinusOne(req))});
      return *bound;
    };
    // Asked once per request, so the "received" line and the "sending" line of a successful answer
    // are written together or not at all.
    const bool debug = root.Enabled(logging::Level::kDebug);
    // LogValue encodes the whole message, a cost worth paying only when the line will be written.
    if (debug) log().Debug("received", {logging::String("req", LogValue(req))});
    HandleResult res = next_->Handle(req);
    if (!res) {
      const JsonRpcError* rpc = FindJsonRpcError(res.error());
      // -32601 is the client's doing and stays at debug level, while -32603 or an error without a
      // JsonRpcError is logged as an error, even when no "received" line came before it.
      const logging::Level level =
          !rpc || rpc->code == kInternalError ? logging::Level::kError : logging::Level::kDebug;
      if (root.Enabled(level)) log().Log(level, "sending", {logging::String("err", res.error().Message())});
    } else if (*res && debug) {
      log().Debug("sending", {logging::String("res", LogValue(**res))});
    }
    return res;
  }

 private:
  std::shared_ptr<Handler> next_;
};

// Where the failure was caught; the frames of the handler chain and the
// dispatcher that called it.
std::string StackTrace() {
  void* frames[64];
  // Frames beyond the 64th are cut off.
  const int n = backtrace(frames, 64);
  // Returns null when it cannot allocate, and each frame then prints as "?".
  char** names = backtrace_symbols(frames, n);
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += names ? names[i] : "?";
    out += '\n';
  }
  // The names lie in one block with the array, so a single free releases them all.
  std::free(names);
  return out;
}

class Recovery final : public Handler {
 public:
  explicit Recovery(std::shared_ptr<Handler> next) : next_(std::move(next)) {}

  HandleResult Handle(const JsonRpcRequest& req) override {
    try {
      return next_->Handle(req);
    } catch (const std::exception& e) {
      return base::Fail(base::Errorf("caught panic: %v at:\n%s", std::string(e.what()), StackTrace()));
    } catch (...) {
      // Something thrown that is not a std::exception, such as an int, has no text to report.
      return base::Fail(
          base::Errorf("caught panic: %v at:\n%s", std::string("unknown exception"), StackTrace()));
    }
  }

 private:
  std::shared_ptr<Handler> next_;
};

}  // namespace

std::shared_ptr<Handler> LoggingMiddleware(std::shared_ptr<Handler> next) {
  return std::make_shared<Logging>(std::move(next));
}

std::shared_ptr<Handler> RecoveryMiddleware(std::shared_ptr<Handler> next) {
  return std::make_shared<Recovery>(std::move(next));
}

}  // namespace veldra::rpc
