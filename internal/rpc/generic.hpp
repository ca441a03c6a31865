// The dispatcher: takes requests one at a time from its request queue, has
// the handler answer them, and puts the answers, with any notification that a
// handler raises, on its outgoing queue.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "internal/rpc/chan.hpp"
#include "internal/rpc/handler.hpp"
#include "internal/rpc/records.hpp"

namespace veldra::rpc {

using NotificationQueue = Chan<std::shared_ptr<const JsonRpcNotification>>;

// The queue for notifications of the request whose context this is, or null
// outside a dispatcher.
std::shared_ptr<NotificationQueue> NotificationsOf(const Ctx& ctx);

// The answer to one request, on the caller's thread: what the handler
// returns (its handling context reaching `notifications`), a failure as an
// error response with the request's ID (a JsonRpcError in the chain as it
// is, anything else as -32603 "internal error"), a rejected line as its
// error. Nothing for a notification, or when the handler answers nothing.
std::optional<JsonRpcResponse> Answer(Handler& handler, const JsonRpcRequest& req,
                                      const std::shared_ptr<NotificationQueue>& notifications);

// Takes what handlers raise on `queue` until `ctx` ends and hands each, as an
// outgoing message, to `deliver`; stops when `deliver` refuses one.
void ForwardNotifications(NotificationQueue& queue, const Ctx& ctx,
                          const std::function<bool(JsonRpcResponse)>& deliver);

class Generic {
 public:
  explicit Generic(std::shared_ptr<Handler> handler) : handler_(std::move(handler)) {}
  // Closes both queues and waits for the dispatcher's tasks.
  ~Generic();
  Generic(const Generic&) = delete;
  Generic& operator=(const Generic&) = delete;

  // Closing the request queue stops the dispatcher once it has answered what
  // it took; it then closes the outgoing queue.
  std::shared_ptr<Chan<JsonRpcRequest>> In();
  std::shared_ptr<Chan<JsonRpcResponse>> Out();

 private:
  void SetUp();
  void Dispatch(std::function<void()> cancel_forwarder);
  void Forward(Ctx ctx);

  std::shared_ptr<Handler> handler_;
  std::once_flag once_;
  std::shared_ptr<Chan<JsonRpcRequest>> in_;
  std::shared_ptr<Chan<JsonRpcResponse>> out_;
  std::shared_ptr<NotificationQueue> notifications_;
  std::promise<void> forwarder_promise_;
  std::future<void> forwarder_done_;
  std::thread dispatcher_;
  std::thread forwarder_;
};

}  // namespace veldra::rpc
