/*
 * Runs a Handler between two channels, on two threads that start at the first call of In or Out.
 * The dispatcher takes requests in order and sends on what Answer makes of them, while the
 * forwarder moves notifications from a queue, which handlers reach through the request's context,
 * to the same output. When the requests end, the dispatcher stops the forwarder, waits for it and
 * closes the output last.
 */
#include "internal/rpc/generic.hpp"

#include "internal/logging/json_text.hpp"
#include "internal/logging/log.hpp"

namespace veldra::rpc {
namespace {

constexpr std::string_view kNotificationsKey = "veldra.rpc.notifications";

}  // namespace

std::shared_ptr<NotificationQueue> NotificationsOf(const Ctx& ctx) {
  const std::any* v = ctx.Value(std::string(kNotificationsKey));
  if (!v) return nullptr;
  // This form of any_cast gives null on a mismatch instead of throwing. The type must be exactly
  // what Answer stored, a shared_ptr<NotificationQueue>.
  const auto* q = std::any_cast<std::shared_ptr<NotificationQueue>>(v);
  return q ? *q : nullptr;
}

Generic::~Generic() {
  // Without a call of In or Out there are no channels to close and no threads to join.
  if (!in_) return;
  in_->Close();
  // Frees a dispatcher or forwarder whose Send nobody receives; the joins below would otherwise
  // hang. Dispatch closes this channel too, so Close must bear a second call.
  out_->Close();
  if (dispatcher_.joinable()) dispatcher_.join();
  if (forwarder_.joinable()) forwarder_.join();
}

std::shared_ptr<Chan<JsonRpcRequest>> Generic::In() {
  std::call_once(once_, [this] { SetUp(); });
  return in_;
}

std::shared_ptr<Chan<JsonRpcResponse>> Generic::Out() {
  std::call_once(once_, [this] { SetUp(); });
  return out_;
}

void Generic::SetUp() {
  in_ = std::make_shared<Chan<JsonRpcRequest>>();
  out_ = std::make_shared<Chan<JsonRpcResponse>>();
  notifications_ = std::make_shared<NotificationQueue>();
  // Not derived from any command's context: only the dispatcher ends it.
  auto [ctx, cancel] = Ctx::Background().WithCancel();
  // Must be in place before the dispatcher starts, since Dispatch waits on it.
  forwarder_done_ = forwarder_promise_.get_future();
  forwarder_ = std::thread([this, ctx = ctx] {
    Forward(ctx);
    forwarder_promise_.set_value();
  });
  dispatcher_ = std::thread([this, cancel = cancel] { Dispatch(cancel); });
}

void Generic::Dispatch(std::function<void()> cancel_forwarder) {
  while (std::optional<JsonRpcRequest> req = in_->Receive()) {
    std::optional<JsonRpcResponse> out = Answer(*handler_, *req, notifications_);
    if (out && !out_->Send(std::move(*out))) break;
  }
  cancel_forwarder();
  // Closing the output before this wait could lose a notification that the forwarder already
  // holds.
  forwarder_done_.wait();
  out_->Close();
}

void Generic::Forward(Ctx ctx) {
  ForwardNotifications(*notifications_, ctx,
                       [this](JsonRpcResponse msg) { return out_->Send(std::move(msg)); });
}

std::optional<JsonRpcResponse> Answer(Handler& handler, const JsonRpcRequest& req,
                                      const std::shared_ptr<NotificationQueue>& notifications) {
  if (req.rejected) return ErrorResponse(RequestId(), *req.rejected);
  const Ctx ctx = req.Context().WithValue(std::string(kNotificationsKey), notifications);
  HandleResult res = handler.Handle(req.WithContext(ctx));
  // A notification gets no answer, whatever the handler made of it.
  if (!req.id) return std::nullopt;
  if (res) return std::move(*res);
  JsonRpcError err;
  if (const JsonRpcError* found = FindJsonRpcError(res.error())) {
    err = *found;
  } else {
    err = JsonRpcError{.code = kInternalError,
                       .message = "internal error",
                       .data = {{"message", jsontext::EncodeString(res.error().Message())}}};
  }
  return ErrorResponse(IdOrMinusOne(req), std::move(err));
}

void ForwardNotifications(NotificationQueue& queue, const Ctx& ctx,
                          const std::function<bool(JsonRpcResponse)>& deliver) {
  while (std::optional<std::shared_ptr<const JsonRpcNotification>> n = queue.Receive(ctx.StopToken())) {
    if (!*n) continue;
    JsonRpcResponse msg;
    msg.notification = (*n)->ToJsonRpcNotificationInner();
    // Taken before msg is moved away below.
    const std::string text = LogValue(msg);
    // Once taken, a notification is delivered even if the dispatcher is
    // ending meanwhile; only a closed output drops it.
    if (!deliver(std::move(msg))) break;
    logging::Default().Debug("forwarded notification", {logging::String("res", text)});
  }
}

}  // namespace veldra::rpc
