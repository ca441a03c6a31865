// The context of one command run: a cancellation signal and request-scoped
// values, handed from the entry point down to every action and the work it
// starts. Copies share state; deriving makes a child that ends with its parent.
#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "base/errors/errors.hpp"

namespace base::command {

class Context {
 public:
  // A context that is never cancelled and holds no values.
  static Context Background();

  // A child that ends when `cancel` is called or when this context ends.
  std::pair<Context, std::function<void()>> WithCancel() const;
  // A child that also holds `value` under `key`.
  Context WithValue(std::string key, std::any value) const;

  // The value under `key` here or in an ancestor, or null.
  const std::any* Value(std::string_view key) const;

  bool Done() const;
  // nullopt while running; the error "context canceled" once ended.
  std::optional<Error> Err() const;
  // Blocks until the context ends (forever for Background).
  void Wait() const;
  // Waits at most `timeout`; true when the context ended.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  // For std::stop_callback and std::condition_variable_any waits.
  std::stop_token StopToken() const;

 private:
  struct State;
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// The error of a cancelled context, for `Is` tests.
const Error& ErrCanceled();

}  // namespace base::command
