/*
 * Pins down the text of durations in both directions, including the exact wording of the errors.
 * Tables of cases drive the formatter and the parser separately, and a last test feeds the output
 * of one into the other. Many cases sit at the ends of int64, where the magnitude of the negative
 * end is one larger than that of the positive end.
 */
#include "base/timefmt/duration.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace base::timefmt {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr int64_t kMaxI64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinI64 = std::numeric_limits<int64_t>::min();

TEST(Duration, Format) {
  struct Case {
    nanoseconds d;
    std::string_view want;
  };
  // The cases step through the unit choice: below 1000 ns, below a millisecond, below a second,
  // then hours, minutes and seconds. 999'999'999 ns is the last value written in ms.
  const Case cases[] = {
      {nanoseconds(0), "0s"},
      {nanoseconds(1), "1ns"},
      {nanoseconds(1'100), "1.1\u00b5s"},
      {microseconds(2), "2\u00b5s"},
      {microseconds(1'500), "1.5ms"},
      {nanoseconds(999'999'999), "999.999999ms"},
      {seconds(1), "1s"},
      {milliseconds(59'250), "59.25s"},
      {seconds(123), "2m3s"},
      {seconds(3605), "1h0m5s"},
      {hours(1), "1h0m0s"},
      {hours(26) + minutes(4) + seconds(5) + nanoseconds(123'456'789), "26h4m5.123456789s"},
      {seconds(-90), "-1m30s"},
      {milliseconds(-1), "-1ms"},
      {nanoseconds(kMaxI64), "2562047h47m16.854775807s"},
      {nanoseconds(kMinI64), "-2562047h47m16.854775808s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.d), c.want) << c.d.count();
}

TEST(Duration, Parse) {
  struct Case {
    std::string_view text;
    nanoseconds want;
  };
  // Some inputs are forms that the formatter does not produce: a plus sign, "us", a number without
  // digits on one side of the point, and a unit that repeats, as in "1m30s1m", whose terms simply
  // add up.
  const Case cases[] = {
      {"0", nanoseconds(0)},
      {"-0", nanoseconds(0)},
      {"+0", nanoseconds(0)},
      {"0s", nanoseconds(0)},
      {"1h0m5s", seconds(3605)},
      {"2h45m", hours(2) + minutes(45)},
      {"-1.5h", -minutes(90)},
      {"+300ms", milliseconds(300)},
      {"1.5ms", microseconds(1'500)},
      {"2us", microseconds(2)},
      {"2\u00b5s", microseconds(2)},
      {"2\u03bcs", microseconds(2)},
      {".5s", milliseconds(500)},
      {"1.s", seconds(1)},
      {"59.25s", milliseconds(59'250)},
      {"1m30s1m", minutes(2) + seconds(30)},
      {"0.000000001s", nanoseconds(1)},
      {"1.00000000000000000000000001s", seconds(1)},
      {"9223372036854775807ns", nanoseconds(kMaxI64)},
      {"-9223372036854775808ns", nanoseconds(kMinI64)},
      {"-2562047h47m16.854775808s", nanoseconds(kMinI64)},
  };
  for (const Case& c : cases) {
    Result<Duration> got = ParseDuration(c.text);
    // ASSERT stops the test here, because the value may not be read when the parse failed.
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(Duration, ParseErrors) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // "1" and "00" have digits but no unit; only a lone "0" is excused. The positive
  // 9223372036854775808ns is one past the largest int64, though the same digits with a minus sign
  // parse.
  const Case cases[] = {
      {"", "time: invalid duration \"\""},
      {"-", "time: invalid duration \"-\""},
      {"abc", "time: invalid duration \"abc\""},
      {".s", "time: invalid duration \".s\""},
      {"1h.", "time: invalid duration \"1h.\""},
      {"1", "time: missing unit in duration \"1\""},
      {"00", "time: missing unit in duration \"00\""},
      {"1x", "time: unknown unit \"x\" in duration \"1x\""},
      {"1h-2m", "time: unknown unit \"h-\" in duration \"1h-2m\""},
      {"1\u00b5x", "time: unknown unit \"\\xc2\\xb5x\" in duration \"1\\xc2\\xb5x\""},
      {"9223372036854775808ns", "time: invalid duration \"9223372036854775808ns\""},
      {"99999999999999999999s", "time: invalid duration \"99999999999999999999s\""},
      {"2562048h", "time: invalid duration \"2562048h\""},
      // Two halves that each fit must not wrap around to a small sum.
      {"9223372036854775808ns9223372036854775808ns",
       "time: invalid duration \"9223372036854775808ns9223372036854775808ns\""},
  };
  for (const Case& c : cases) {
    Result<Duration> got = ParseDuration(c.text);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().Message(), c.want);
  }
}

TEST(Duration, RoundTrip) {
  // The values cover the ns, µs and ms forms, a fraction after whole hours, both ends of int64 and
  // a negative value. They must come back exactly, to the nanosecond.
  for (int64_t n : {int64_t{1}, int64_t{1'234}, int64_t{1'234'567}, int64_t{3'723'000'000'001}, kMaxI64,
                    kMinI64, -int64_t{59'250'000'000}}) {
    Result<Duration> back = ParseDuration(FormatDuration(nanoseconds(n)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->count(), n);
  }
}

}  // namespace
}  // namespace base::timefmt
