#include "internal/login/ticker.hpp"

#include <thread>

namespace tvx::login {

RealTicker::RealTicker(std::chrono::steady_clock::duration period)
    : period_(period), next_(std::chrono::steady_clock::now() + period) {}

void RealTicker::Wait() {
  auto now = std::chrono::steady_clock::now();
  if (now < next_) {
    std::this_thread::sleep_until(next_);
    next_ += period_;
    return;
  }
  // Late: this tick is taken now, the missed ones are dropped.
  auto missed = (now - next_) / period_;
  next_ += period_ * (missed + 1);
}

}  // namespace tvx::login
