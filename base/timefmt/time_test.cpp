/*
 * Checks the arithmetic of Time: the zero time, the carrying of out-of-range fields in Date, and
 * Add, Sub and the comparisons. Expected times are mostly built with Date itself, so the carry
 * cases compare an unusual spelling of a time with its plain one.
 */
#include "base/timefmt/time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>

#include "base/timefmt/rfc3339.hpp"

namespace base::timefmt {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr int64_t kMaxI64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinI64 = std::numeric_limits<int64_t>::min();

TEST(Time, ZeroTime) {
  EXPECT_TRUE(Time().IsZero());
  EXPECT_EQ(Date(1, 1, 1, 0, 0, 0, 0, 0), Time());
  EXPECT_FALSE(Time().Add(nanoseconds(1)).IsZero());
  // The zero instant shown elsewhere is still the zero time.
  EXPECT_TRUE(Time().WithOffset(3600).IsZero());
}

TEST(Time, DateCarriesFieldsOver) {
  EXPECT_EQ(Date(2023, 13, 1, 0, 0, 0, 0, 0), Date(2024, 1, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(Date(2024, 3, 0, 0, 0, 0, 0, 0), Date(2024, 2, 29, 0, 0, 0, 0, 0));
  EXPECT_EQ(Date(2024, 1, 1, 0, 0, -1, 0, 0), Date(2023, 12, 31, 23, 59, 59, 0, 0));
  EXPECT_EQ(Date(2024, 1, 1, 0, 0, 0, 1'500'000'000, 0), Date(2024, 1, 1, 0, 0, 1, 500'000'000, 0));
  // Date subtracts the 7200 seconds to reach the instant and Fields adds them back, so the hour
  // must come out as 13, not 11.
  const Civil c = Date(2024, 5, 1, 13, 2, 3, 7, 7200).Fields();
  EXPECT_EQ((std::tuple{c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanosecond}),
            (std::tuple{int64_t{2024}, 5, 1, 13, 2, 3, 7}));
}

TEST(Time, AddSubAndOrder) {
  const Time t = Date(2024, 1, 2, 10, 20, 3, 500'000'000, 3600);
  const Time later = t.Add(milliseconds(1'700));
  EXPECT_EQ(FormatRFC3339(later), "2024-01-02T10:20:05.2+01:00");
  EXPECT_EQ(later.Sub(t), milliseconds(1'700));
  EXPECT_EQ(t.Sub(later), milliseconds(-1'700));
  // 500'000'000 - 500'000'001 is -1, so a second is borrowed and the nanoseconds stay
  // non-negative.
  EXPECT_EQ(t.Add(-nanoseconds(500'000'001)).Nanosecond(), 999'999'999);
  EXPECT_TRUE(t.Before(later));
  EXPECT_TRUE(later.After(t));
  EXPECT_TRUE(t.Equal(t.UTC()));
  // Equal ignores the offset, while operator== compares it too.
  EXPECT_NE(t, t.UTC());
  // Far-apart times saturate instead of wrapping.
  const Time far = Time::FromUnix(kMaxI64 / 2);
  EXPECT_EQ(far.Sub(Time()).count(), kMaxI64);
  EXPECT_EQ(Time().Sub(far).count(), kMinI64);
  EXPECT_EQ(Time::FromUnix(kMaxI64).Add(hours(1)).Unix(), kMaxI64);
}

}  // namespace
}  // namespace base::timefmt
