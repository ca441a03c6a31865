/*
 * Keeps an instant as whole seconds plus a nanosecond part in [0, 1e9), and converts it to
 * calendar fields and back. Add and Date both end in FromUnix, which restores that range by
 * carrying into the seconds. The offset shifts what Fields shows but leaves the stored instant
 * alone.
 */
#include "base/timefmt/time.hpp"

#include <limits>

#include "base/timefmt/civil.hpp"

namespace base::timefmt {
namespace {

using detail::FloorDiv;
using detail::FloorMod;
using detail::kNanosPerSecond;
using detail::kSecondsPerDay;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t r;
  // Only operands of the same sign can overflow, so the sign of b tells which end was passed.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
  return r;
}

}  // namespace

Time Time::FromUnix(int64_t seconds, int64_t nanoseconds, int32_t offset_seconds) {
  Time t;
  t.sec_ = SaturatingAdd(seconds, FloorDiv(nanoseconds, kNanosPerSecond));
  t.nsec_ = static_cast<int32_t>(FloorMod(nanoseconds, kNanosPerSecond));
  t.offset_ = offset_seconds;
  return t;
}

Time Time::WithOffset(int32_t offset_seconds) const {
  Time t = *this;
  t.offset_ = offset_seconds;
  return t;
}

Civil Time::Fields() const {
  // Split before adding the offset so that no sum can overflow.
  int64_t days = FloorDiv(sec_, kSecondsPerDay);
  int64_t secs = FloorMod(sec_, kSecondsPerDay) + offset_;
  days += FloorDiv(secs, kSecondsPerDay);
  secs = FloorMod(secs, kSecondsPerDay);
  const detail::YearMonthDay ymd = detail::CivilFromDays(days);
  Civil c;
  c.year = ymd.year;
  c.month = ymd.month;
  c.day = ymd.day;
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>(secs / 60 % 60);
  c.second = static_cast<int>(secs % 60);
  c.nanosecond = nsec_;
  return c;
}

Time Time::Add(Duration d) const {
  const int64_t n = d.count();
  // Division truncates toward zero, so a negative d leaves a negative remainder: 500'000'000 with
  // -500'000'001 gives -1, and FromUnix borrows a second to make it 999'999'999.
  return FromUnix(SaturatingAdd(sec_, n / kNanosPerSecond), nsec_ + n % kNanosPerSecond, offset_);
}

Duration Time::Sub(const Time& earlier) const {
  int64_t secs;
  int64_t nanos;
  if (!__builtin_sub_overflow(sec_, earlier.sec_, &secs) &&
      !__builtin_mul_overflow(secs, kNanosPerSecond, &nanos) &&
      !__builtin_add_overflow(nanos, int64_t{nsec_} - earlier.nsec_, &nanos)) {
    return Duration(nanos);
  }
  return Duration(Before(earlier) ? kMin : kMax);
}

Time Date(int64_t year, int month, int day, int hour, int minute, int second, int64_t nanosecond,
          int32_t offset_seconds) {
  const int64_t m = int64_t{month} - 1;
  // Month 0 gives m = -1, which floors to the previous year and month 12.
  year += FloorDiv(m, 12);
  // The day is added as a plain count from the first, so day 0 is the last day of the month
  // before.
  const int64_t days = detail::DaysFromCivil(year, static_cast<int>(FloorMod(m, 12)) + 1, 1) + day - 1;
  const int64_t local = days * kSecondsPerDay + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
  return Time::FromUnix(local - offset_seconds, nanosecond, offset_seconds);
}

}  // namespace base::timefmt
