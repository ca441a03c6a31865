/*
 * Contexts form a chain of heap states, each holding a shared pointer to its parent, so a derived
 * context keeps its ancestors alive. Cancellation is pushed down the chain by a stop callback that
 * links a child's source to the parent's token, while value lookups climb up it.
 */
#include "base/command/context.hpp"

#include <condition_variable>
#include <mutex>

namespace base::command {

struct Context::State {
  std::shared_ptr<State> parent;
  std::stop_source source;
  // Present on cancellable contexts: forwards the parent's end to this one.
  std::optional<std::stop_callback<std::function<void()>>> link;
  std::string key;
  std::any value;
  bool has_value = false;
};

const Error& ErrCanceled() {
  static const Error err = NewError("context canceled");
  return err;
}

Context Context::Background() {
  static const std::shared_ptr<State> background = [] {
    auto s = std::make_shared<State>();
    // With no stop state, stop_possible() is false, so a child made by WithCancel registers no
    // callback here.
    s->source = std::stop_source(std::nostopstate);
    return s;
  }();
  return Context(background);
}

std::pair<Context, std::function<void()>> Context::WithCancel() const {
  auto s = std::make_shared<State>();
  s->parent = state_;
  std::stop_token parent_token = StopToken();
  if (parent_token.stop_possible()) {
    std::stop_source child = s->source;
    // Captures the child's source, not its State: the State owns this callback, and capturing it
    // would form a cycle that is not freed. If the parent has already ended, the callback runs
    // during emplace and the child starts out cancelled.
    s->link.emplace(parent_token, std::function<void()>([child]() mutable { child.request_stop(); }));
  }
  std::stop_source source = s->source;
  return {Context(s), [source]() mutable { source.request_stop(); }};
}

Context Context::WithValue(std::string key, std::any value) const {
  auto s = std::make_shared<State>();
  s->parent = state_;
  s->key = std::move(key);
  s->value = std::move(value);
  s->has_value = true;
  // Shares the parent's cancellation: a value does not make a new scope.
  s->source = state_->source;
  return Context(s);
}

const std::any* Context::Value(std::string_view key) const {
  for (const State* s = state_.get(); s; s = s->parent.get()) {
    // The has_value test stops a cancel-only state, whose key is empty, from matching a lookup of
    // "". The pointer stays valid while some context still holds this state.
    if (s->has_value && s->key == key) return &s->value;
  }
  return nullptr;
}

std::stop_token Context::StopToken() const { return state_->source.get_token(); }

bool Context::Done() const { return state_->source.stop_requested(); }

std::optional<Error> Context::Err() const {
  if (Done()) return ErrCanceled();
  return std::nullopt;
}

bool Context::WaitFor(std::chrono::milliseconds timeout) const {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  return cv.wait_for(lock, StopToken(), timeout, [] { return false; });
}

void Context::Wait() const {
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock lock(mu);
  // Nothing notifies `cv`: only the end of the context wakes this for good.
  cv.wait(lock, StopToken(), [] { return false; });
}

}  // namespace base::command
