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
    std::unique_lock lock(mu_);
    if (!cv_.wait(lock, stop, [&] { return !slot_ || closed_; }) || closed_) return false;
    slot_.emplace(std::move(value));
    const uint64_t ticket = ++put_;
    cv_.notify_all();
    cv_.wait(lock, stop, [&] { return taken_ >= ticket || closed_; });
    if (taken_ >= ticket) return true;
    slot_.reset();  // still ours: nobody took it
    cv_.notify_all();
    return false;
  }

  // Waits for a value; nullopt once the queue is closed, or when `stop` is
  // requested.
  std::optional<T> Receive(std::stop_token stop = {}) {
    std::unique_lock lock(mu_);
    if (!cv_.wait(lock, stop, [&] { return slot_.has_value() || closed_; }) || !slot_) return std::nullopt;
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

  bool Closed() const {
    std::lock_guard lock(mu_);
    return closed_;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  std::optional<T> slot_;
  uint64_t put_ = 0;
  uint64_t taken_ = 0;
  bool closed_ = false;
};

}  // namespace veldra::rpc
