/*
 * Supplies the current time either from the system clock or from a settable clock, whose one
 * stored time is read and changed only under its mutex.
 */
#include "base/timefmt/clock.hpp"

#include <chrono>

namespace base::timefmt {
namespace {

class RealClock final : public Clock {
 public:
  Time Now() const override {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return Time::FromUnix(0, std::chrono::duration_cast<Duration>(since_epoch).count());
  }
};

}  // namespace

const Clock& SystemClock() {
  // Built on the first call, which the language makes thread-safe.
  static const RealClock clock;
  return clock;
}

Time FakeClock::Now() const {
  std::lock_guard lock(mu_);
  return now_;
}

void FakeClock::Set(Time t) {
  std::lock_guard lock(mu_);
  now_ = t;
}

void FakeClock::Advance(Duration d) {
  std::lock_guard lock(mu_);
  now_ = now_.Add(d);
}

}  // namespace base::timefmt
