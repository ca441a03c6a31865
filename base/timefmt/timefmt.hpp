// Points in time with the UTC offset they were read or made with, durations,
// and the text forms the service and the printers use for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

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

// RFC 3339 with the fraction of a second only as far as it is not zero (up to
// nine digits), then "Z" for a zero offset or "+hh:mm" / "-hh:mm".
std::string FormatRFC3339(const Time& t);

// Reads RFC 3339 date-time text: date, "T", time to the second with an
// optional fraction ("." or ","; digits past the ninth are ignored), then "Z"
// or a numeric offset, which the result keeps.
Result<Time> ParseRFC3339(std::string_view text);

// "2006-01-02 15:04:05" at the time's own offset.
std::string FormatDateTime(const Time& t);

// The same instant at the offset that the local time zone has then. The zone
// is taken from TZ when it is set (empty or "UTC" for UTC, a zone name, with
// or without a leading ":"), else from the system's configuration; a zone
// that cannot be loaded counts as UTC.
Time InLocal(const Time& t);

// "2006-01-02 15:04:05" in the local time zone.
std::string FormatLocal(const Time& t);

// The compact form: "1h0m5s", "2m3s", "59.25s", "1.5ms", "2µs", "7ns", "0s",
// "-1m30s". Hours are not folded into days.
std::string FormatDuration(Duration d);

// Reads an optionally signed sequence of decimal numbers, each with an
// optional fraction and a unit (ns, us, µs, ms, s, m, h), such as "-1.5h" or
// "2h45m"; a lone "0" needs no unit.
Result<Duration> ParseDuration(std::string_view text);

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
