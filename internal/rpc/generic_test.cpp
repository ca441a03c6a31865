/*
 * Drives Generic from end to end: a handler table behind both middlewares gets requests from a
 * second thread, and the answers are collected as JSON text until the output closes. Further tests
 * cover the text, JSON and log forms of JsonRpcError, bare and wrapped in another error, and the
 * Chan underneath, whose Send waits for a receiver until a close or a stop ends the wait.
 */
#include "internal/rpc/generic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace veldra::rpc {
namespace {

JsonRpcRequest Req(std::optional<RequestId> id, std::string method) {
  JsonRpcRequest r;
  r.id = std::move(id);
  r.method = std::move(method);
  return r;
}

class Raised final : public JsonRpcNotification {
 public:
  JsonRpcNotificationInner ToJsonRpcNotificationInner() const override {
    return {.method = "notifications/progress", .params = R"({"p":1})"};
  }
};

// Answers by method: "ok" a result, "rpc" a client error, "fail" a plain
// error, "throw" an exception, "quiet" nothing, "notify" a notification
// before its result.
std::shared_ptr<Handler> Table() {
  auto inner = std::make_shared<HandlerFunc>([](const JsonRpcRequest& req) -> HandleResult {
    if (req.method == "ok") return ResultResponse(IdOrMinusOne(req), R"({"done":true})");
    if (req.method == "rpc") {
      // Wrapped on purpose: Answer has to find the JsonRpcError inside the chain, and the client
      // then sees its message without the "wrapped: " in front.
      return base::Fail(base::Errorf(
          "wrapped: %w",
          JsonRpcError{.code = kMethodNotFound, .message = "method not found: rpc", .data = {}}.ToError()));
    }
    if (req.method == "fail") return base::Fail(base::NewError("disk <full>"));
    if (req.method == "throw") throw std::runtime_error("boom");
    if (req.method == "notify") {
      auto q = NotificationsOf(req.Context());
      // Send returns once the forwarder has taken the notification, so by then it is out of the
      // queue but not necessarily on the output.
      if (!q || !q->Send(std::make_shared<Raised>())) return base::Fail(base::NewError("no queue"));
      return ResultResponse(IdOrMinusOne(req), "{}");
    }
    // An empty optional is a success without an answer, which is how "quiet" and unknown methods
    // end.
    return std::optional<JsonRpcResponse>();
  });
  // Recovery goes inside Logging, so that an exception reaches the logger as a failed result. The
  // other way round it would leave Logging::Handle before the "sending" line is written.
  return LoggingMiddleware(RecoveryMiddleware(inner));
}

std::vector<std::string> RunAll(std::vector<JsonRpcRequest> reqs) {
  Generic g(Table());
  auto in = g.In();
  // Sending needs its own thread. The dispatcher blocks on its first answer until someone reads
  // it, so sending a second request from the reading thread would leave both waiting for each
  // other.
  std::thread sender([&] {
    for (JsonRpcRequest& r : reqs) in->Send(std::move(r));
    // Ends the loop below: the dispatcher answers what it took, then closes the output, and
    // Receive returns nothing.
    in->Close();
  });
  std::vector<std::string> out;
  while (auto msg = g.Out()->Receive()) out.push_back(Encode(*msg));
  sender.join();
  return out;
}

TEST(Generic, AnswersInOrderAndClosesItsOutputWhenDone) {
  JsonRpcRequest rejected;
  rejected.rejected = JsonRpcError{.code = kParseError, .message = "parse error: x", .data = {}};
  const std::vector<std::string> out = RunAll({
      Req(RequestId(int64_t{1}), "ok"),
      Req(RequestId(std::string("two")), "rpc"),
      Req(std::nullopt, "ok"),  // a notification: no answer
      Req(RequestId(int64_t{3}), "fail"),
      Req(RequestId(int64_t{4}), "quiet"),
      rejected,
  });
  // Six requests give four answers, as the notification and "quiet" produce none. The rejected
  // line is answered last, in its turn, with a null ID.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], R"({"jsonrpc":"2.0","id":1,"result":{"done":true}})");
  EXPECT_EQ(out[1],
            R"({"jsonrpc":"2.0","id":"two","error":{"code":-32601,"message":"method not found: rpc"}})");
  EXPECT_EQ(
      out[2],
      R"({"jsonrpc":"2.0","id":3,"error":{"code":-32603,"message":"internal error","data":{"message":"disk \u003cfull\u003e"}}})");
  EXPECT_EQ(out[3], R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error: x"}})");
}

TEST(Generic, ForwardsWhatHandlersRaise) {
  std::vector<std::string> out = RunAll({Req(RequestId(int64_t{5}), "notify")});
  // The notification and the answer travel on separate tasks.
  std::sort(out.begin(), out.end());
  // Sorted, the answer comes first: the two texts first differ at the i of "id" and the m of
  // "method".
  EXPECT_EQ(out, (std::vector<std::string>{
                     R"({"jsonrpc":"2.0","id":5,"result":{}})",
                     R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"p":1}})"}));
}

TEST(Generic, AnExceptionBecomesAnInternalError) {
  const std::vector<std::string> out =
      RunAll({Req(RequestId(int64_t{9}), "throw"), Req(RequestId(int64_t{10}), "ok")});
  // The second answer shows that the dispatcher thread outlives the exception.
  ASSERT_EQ(out.size(), 2u);
  // Compares just the start, because the stack trace after it varies. The \n in this raw string is
  // a backslash and an n, the newline as JSON escapes it.
  EXPECT_TRUE(out[0].starts_with(
      R"({"jsonrpc":"2.0","id":9,"error":{"code":-32603,"message":"internal error","data":{"message":"caught panic: boom at:\n)"))
      << out[0];
  EXPECT_EQ(out[1], R"({"jsonrpc":"2.0","id":10,"result":{"done":true}})");
}

TEST(Generic, StopsWhenDroppedWithWorkPending) {
  // Nobody reads the answer: the destructor must still return.
  Generic g(Table());
  ASSERT_TRUE(g.In()->Send(Req(RequestId(int64_t{1}), "ok")));
}

TEST(JsonRpcError, TextAndJsonForms) {
  const JsonRpcError plain{.code = -32600, .message = "tool not found", .data = {}};
  EXPECT_EQ(plain.Text(), "json rpc error: -32600: tool not found");
  EXPECT_EQ(plain.Json(), R"({"code":-32600,"message":"tool not found"})");
  // Data values are JSON text, so this one is a JSON string whose content is {"a":1}. Text()
  // decodes it and quotes it again.
  const JsonRpcError with_data{.code = -32602, .message = "bad", .data = {{"raw", R"("{\"a\":1}")"}}};
  EXPECT_EQ(with_data.Text(), R"(json rpc error: -32602: bad (map[string]interface {}{"raw":"{\"a\":1}"}))");
  const base::Error err = base::Errorf("ctx: %w", plain.ToError());
  EXPECT_EQ(NewJsonRpcErrorFromErr(err).code, -32600);
  EXPECT_EQ(NewJsonRpcErrorFromErr(base::NewError("x")).message, "x");
  EXPECT_EQ(ErrorLogJson(plain.ToError()), R"({"code":-32600,"message":"tool not found"})");
  // The log form looks at the outermost error alone, whereas NewJsonRpcErrorFromErr above finds
  // the same record through the chain.
  EXPECT_EQ(ErrorLogJson(err), "{}");
}

TEST(Chan, SendWaitsForTheReceiver) {
  Chan<int> c;
  // Atomic because both threads touch it.
  std::atomic<bool> sent{false};
  std::thread t([&] {
    EXPECT_TRUE(c.Send(1));
    sent = true;
  });
  // Gives the thread time to reach Send. A slow thread cannot fail the test, since sent stays
  // false until the value is received.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(sent);
  EXPECT_EQ(c.Receive(), 1);
  t.join();
  EXPECT_TRUE(sent);
  c.Close();
  EXPECT_FALSE(c.Send(2));
  EXPECT_EQ(c.Receive(), std::nullopt);
}

TEST(Chan, AStopEndsTheWait) {
  Chan<int> c;
  std::stop_source stop;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.request_stop();
  });
  EXPECT_EQ(c.Receive(stop.get_token()), std::nullopt);
  t.join();
  // Nobody receives here, so the stopped token is what keeps this Send from waiting forever.
  EXPECT_FALSE(c.Send(1, stop.get_token()));  // already stopped
}

}  // namespace
}  // namespace veldra::rpc
