// A hand-off queue without a buffer: a send waits until a receiver has taken
// the value, so the producer is never more than one value ahead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace veldra::rpc {

template <class T>
class Chan {
 public:
  Chan() = default;
  Chan(const Chan&) = delete;
  Chan& operator=(const Chan&) = delete;

  // Waits until a receiver takes `value`. False when the queue is closed, or
  // `stop` is requested, before that.
  bool Send(T value, std::stop_token stop = {}) {
    Waker waker(*this, stop);  // before the lock: it may run at once
    std::unique_lock lock(mu_);
    Wait(lock, stop, [&] { return !slot_ || closed_; });
    if (closed_ || stop.stop_requested()) return false;
    slot_.emplace(std::move(value));
    const uint64_t ticket = ++put_;
    cv_.notify_all();
    Wait(lock, stop, [&] { return taken_ >= ticket || closed_; });
    if (taken_ >= ticket) return true;
    slot_.reset();  // still ours: nobody took it
    cv_.notify_all();
    return false;
  }

  // Waits for a value; nullopt once the queue is closed, or when `stop` is
  // requested.
  std::optional<T> Receive(std::stop_token stop = {}) {
    Waker waker(*this, stop);  // before the lock: it may run at once
    std::unique_lock lock(mu_);
    Wait(lock, stop, [&] { return slot_.has_value() || closed_; });
    if (!slot_ || stop.stop_requested()) return std::nullopt;
    std::optional<T> value = std::move(slot_);
    slot_.reset();
    ++taken_;
    cv_.notify_all();
    return value;
  }

  // Wakes every waiting sender and receiver; later calls fail at once.
  void Close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }

 private:
  // Wakes the waiters when `stop` is requested. Most waits cannot be
  // stopped, and they pay for nothing: a callback on a token without a stop
  // state registers nowhere. (Held directly rather than in an optional, whose
  // engaged flag the optimiser cannot follow through the callback's
  // registration and warns about.)
  class Waker {
   public:
    Waker(Chan& c, const std::stop_token& stop) : cb_(stop, Wake{&c}) {}

   private:
    struct Wake {
      Chan* c;
      void operator()() const {
        std::lock_guard lock(c->mu_);
        c->cv_.notify_all();
      }
    };
    std::stop_callback<Wake> cb_;
  };

  template <class Pred>
  void Wait(std::unique_lock<std::mutex>& lock, const std::stop_token& stop, Pred pred) {
    cv_.wait(lock, [&] { return pred() || stop.stop_requested(); });
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::optional<T> slot_;
  uint64_t put_ = 0;
  uint64_t taken_ = 0;
  bool closed_ = false;
};

}  // namespace veldra::rpc
