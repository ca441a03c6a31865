// Points in time with the UTC offset they were read or made with, and
// durations.
#pragma once

#include <chrono>
#include <cstdint>

namespace base::timefmt {

// Signed nanoseconds.
using Duration = std::chrono::nanoseconds;

// Calendar fields of a time in its own offset.
struct Civil {
  int64_t year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;
};

// An instant (seconds and nanoseconds since the Unix epoch) together with the
// offset east of UTC at which it is shown. The default value is the zero
// time, 0001-01-01T00:00:00Z, which stands for "no time" in the service's
// models.
class Time {
 public:
  constexpr Time() = default;

  // `nanoseconds` may lie outside [0, 1e9); it is carried into the seconds.
  static Time FromUnix(int64_t seconds, int64_t nanoseconds = 0, int32_t offset_seconds = 0);

  int64_t Unix() const { return sec_; }
  int32_t Nanosecond() const { return nsec_; }
  // Seconds east of UTC.
  int32_t Offset() const { return offset_; }

  bool IsZero() const { return sec_ == kZeroUnix && nsec_ == 0; }

  // The same instant shown at another offset.
  Time WithOffset(int32_t offset_seconds) const;
  Time UTC() const { return WithOffset(0); }

  // Calendar fields at this time's offset.
  Civil Fields() const;

  // Both saturate instead of overflowing.
  Time Add(Duration d) const;
  Duration Sub(const Time& earlier) const;

  // Same instant, whatever the offsets.
  bool Equal(const Time& o) const { return sec_ == o.sec_ && nsec_ == o.nsec_; }
  bool Before(const Time& o) const { return sec_ < o.sec_ || (sec_ == o.sec_ && nsec_ < o.nsec_); }
  bool After(const Time& o) const { return o.Before(*this); }

  // Same instant and same offset.
  friend bool operator==(const Time&, const Time&) = default;

 private:
  static constexpr int64_t kZeroUnix = -62135596800;  // 0001-01-01T00:00:00Z

  int64_t sec_ = kZeroUnix;
  int32_t nsec_ = 0;
  int32_t offset_ = 0;
};

// The time with these calendar fields at the given offset. Fields out of their
// usual range are carried over (month 13 is January of the next year, second
// -1 the last second of the previous minute).
Time Date(int64_t year, int month, int day, int hour, int minute, int second, int64_t nanosecond,
          int32_t offset_seconds);

}  // namespace base::timefmt
