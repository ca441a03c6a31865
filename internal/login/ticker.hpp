// Waiting for the next tick of a fixed-rate ticker.
#pragma once

#include <chrono>

namespace tvx::login {

class Ticker {
 public:
  virtual ~Ticker() = default;
  // Blocks until the next tick.
  virtual void Wait() = 0;
};

// Ticks every `period` from its creation. A tick that passed while nobody
// waited is delivered at once (one at most); later ones keep the rate.
class RealTicker final : public Ticker {
 public:
  explicit RealTicker(std::chrono::steady_clock::duration period);
  void Wait() override;

 private:
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace tvx::login
