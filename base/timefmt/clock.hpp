// The source of the current time, replaceable in tests.
#pragma once

#include <mutex>

#include "base/timefmt/time.hpp"

namespace base::timefmt {

// Where code that needs the current time gets it, so that tests can fix it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Time Now() const = 0;
};

// The system's real-time clock; its times are in UTC.
const Clock& SystemClock();

// A clock that stands still until it is set or advanced.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(Time start = Time()) : now_(start) {}
  Time Now() const override;
  void Set(Time t);
  void Advance(Duration d);

 private:
  mutable std::mutex mu_;
  Time now_;
};

}  // namespace base::timefmt
