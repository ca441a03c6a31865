/*
 * Pins down the text forms and the arithmetic of times and durations, mostly through tables of an
 * input and its exact result. The RFC 3339 and duration tests cover formatting, parsing and the
 * full error messages, and formatted values are also read back. The local time tests change the TZ
 * variable of the process through ScopedTz, which puts the old value back at the end of its scope.
 * The last test drives a FakeClock through the Clock interface and takes a brief look at the
 * system clock.
 */
#include "base/timefmt/timefmt.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>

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

TEST(Rfc3339, Format) {
  struct Case {
    Time t;
    std::string want;
  };
  // The cases before the epoch show that the fraction counts forward from the floored second: -1 s
  // plus 500'000'000 ns is half a second before 1970, written 23:59:59.5.
  const Case cases[] = {
      {Time(), "0001-01-01T00:00:00Z"},
      {Date(2024, 1, 2, 10, 20, 3, 500'000'000, 0), "2024-01-02T10:20:03.5Z"},
      {Date(2024, 1, 2, 10, 20, 3, 0, 0), "2024-01-02T10:20:03Z"},
      {Date(2024, 1, 2, 10, 20, 3, 123'456'789, 0), "2024-01-02T10:20:03.123456789Z"},
      {Date(2024, 1, 2, 10, 20, 3, 1, 0), "2024-01-02T10:20:03.000000001Z"},
      {Date(2024, 5, 1, 13, 2, 3, 120'000'000, 7200), "2024-05-01T13:02:03.12+02:00"},
      {Date(2024, 2, 29, 23, 59, 59, 0, -(5 * 3600 + 30 * 60)), "2024-02-29T23:59:59-05:30"},
      // The offset moves the calendar day, not the instant.
      {Time::FromUnix(0, 0, -3600), "1969-12-31T23:00:00-01:00"},
      {Time::FromUnix(-1, 500'000'000), "1969-12-31T23:59:59.5Z"},
      {Time::FromUnix(0, -1), "1969-12-31T23:59:59.999999999Z"},
      // A zero offset is UTC however it was written.
      {Date(2024, 1, 2, 10, 20, 3, 0, 0).WithOffset(0), "2024-01-02T10:20:03Z"},
      {Date(10000, 1, 1, 0, 0, 0, 0, 0), "10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatRFC3339(c.t), c.want);
}

TEST(Rfc3339, ZeroTime) {
  EXPECT_TRUE(Time().IsZero());
  // Equality covers the offset as well, so this also shows that the default time has offset 0.
  EXPECT_EQ(Date(1, 1, 1, 0, 0, 0, 0, 0), Time());
  EXPECT_FALSE(Time().Add(nanoseconds(1)).IsZero());
  // The zero instant shown elsewhere is still the zero time.
  EXPECT_TRUE(Time().WithOffset(3600).IsZero());
}

TEST(Rfc3339, ParseKeepsFractionAndOffset) {
  struct Case {
    std::string_view text;
    Time want;
    std::string_view formatted;  // empty: the text itself
  };
  // An empty last column means that formatting must give back the input. The rows that fill it in
  // are those whose spelling is not the one FormatRFC3339 writes, such as a comma, trailing zeros
  // or "+00:00".
  const Case cases[] = {
      {"2024-01-02T10:20:03.5Z", Date(2024, 1, 2, 10, 20, 3, 500'000'000, 0), ""},
      {"2024-01-02T10:20:03Z", Date(2024, 1, 2, 10, 20, 3, 0, 0), ""},
      {"2024-01-02T10:20:03+02:00", Date(2024, 1, 2, 10, 20, 3, 0, 7200), ""},
      {"2024-01-02T10:20:03.000000001-01:30", Date(2024, 1, 2, 10, 20, 3, 1, -5400), ""},
      {"0001-01-01T00:00:00Z", Time(), ""},
      {"2024-02-29T00:00:00Z", Date(2024, 2, 29, 0, 0, 0, 0, 0), ""},
      // Digits past the ninth are dropped, not rounded.
      {"2024-01-02T10:20:03.1234567899Z", Date(2024, 1, 2, 10, 20, 3, 123'456'789, 0),
       "2024-01-02T10:20:03.123456789Z"},
      {"2024-01-02T10:20:03,25Z", Date(2024, 1, 2, 10, 20, 3, 250'000'000, 0), "2024-01-02T10:20:03.25Z"},
      {"2024-01-02T10:20:03.500Z", Date(2024, 1, 2, 10, 20, 3, 500'000'000, 0), "2024-01-02T10:20:03.5Z"},
      {"2024-01-02T10:20:03+00:00", Date(2024, 1, 2, 10, 20, 3, 0, 0), "2024-01-02T10:20:03Z"},
      // The source's reader takes a one-digit hour.
      {"2024-01-02T1:20:03Z", Date(2024, 1, 2, 1, 20, 3, 0, 0), "2024-01-02T01:20:03Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Time> got = ParseRFC3339(c.text);
    // A failed assertion leaves the test here, before the result is dereferenced below.
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
    // The comparison above includes the offset already; checking it alone makes a failure show
    // which part differs.
    EXPECT_EQ(got->Offset(), c.want.Offset());
    EXPECT_EQ(FormatRFC3339(*got), c.formatted.empty() ? c.text : c.formatted);
  }
  // 12:20:03 at +02:00 is 10:20:03 UTC, so the instants match although the offsets do not.
  Result<Time> shifted = ParseRFC3339("2024-01-02T12:20:03+02:00");
  ASSERT_TRUE(shifted.has_value());
  EXPECT_TRUE(shifted->Equal(Date(2024, 1, 2, 10, 20, 3, 0, 0)));
}

TEST(Rfc3339, ParseErrors) {
  // The middle of the messages about text that does not fit the layout. What follows it is the
  // unread rest of the input and the layout element expected there.
  const std::string as = " as \"2006-01-02T15:04:05Z07:00\": cannot parse ";
  struct Case {
    std::string_view text;
    std::string want;
  };
  // The first rows fail on the shape of the text and quote the rest from the failing element on:
  // "2024-1-02..." stops at "1-02..." because the month needs two digits. The range rows have the
  // right shape but an impossible value, such as February 29th in 2023, and their messages name
  // the field instead.
  const Case cases[] = {
      {"x", "parsing time \"x\"" + as + "\"x\" as \"2006\""},
      {"", "parsing time \"\"" + as + "\"\" as \"2006\""},
      {"24-01-02T10:20:03Z",
       "parsing time \"24-01-02T10:20:03Z\"" + as + "\"24-01-02T10:20:03Z\" as \"2006\""},
      {"2024-01-02", "parsing time \"2024-01-02\"" + as + "\"\" as \"T\""},
      {"2024-01-02 10:20:03Z", "parsing time \"2024-01-02 10:20:03Z\"" + as + "\" 10:20:03Z\" as \"T\""},
      {"2024/01/02T10:20:03Z",
       "parsing time \"2024/01/02T10:20:03Z\"" + as + "\"/01/02T10:20:03Z\" as \"-\""},
      {"2024-1-02T10:20:03Z", "parsing time \"2024-1-02T10:20:03Z\"" + as + "\"1-02T10:20:03Z\" as \"01\""},
      {"2024-01-02T10:20:03", "parsing time \"2024-01-02T10:20:03\"" + as + "\"\" as \"Z07:00\""},
      {"2024-01-02T10:20:03+0200",
       "parsing time \"2024-01-02T10:20:03+0200\"" + as + "\"+0200\" as \"Z07:00\""},
      {"2024-01-02T10:20:03z", "parsing time \"2024-01-02T10:20:03z\"" + as + "\"z\" as \"Z07:00\""},
      {"2024-01-02T10:20:03 02:00",
       "parsing time \"2024-01-02T10:20:03 02:00\"" + as + "\" 02:00\" as \"Z07:00\""},
      {"2024-13-02T10:20:03Z", "parsing time \"2024-13-02T10:20:03Z\": month out of range"},
      {"2024-00-02T10:20:03Z", "parsing time \"2024-00-02T10:20:03Z\": month out of range"},
      {"2023-02-29T10:20:03Z", "parsing time \"2023-02-29T10:20:03Z\": day out of range"},
      {"2024-04-31T10:20:03Z", "parsing time \"2024-04-31T10:20:03Z\": day out of range"},
      {"2024-01-00T10:20:03Z", "parsing time \"2024-01-00T10:20:03Z\": day out of range"},
      {"2024-01-02T24:20:03Z", "parsing time \"2024-01-02T24:20:03Z\": hour out of range"},
      {"2024-01-02T10:60:03Z", "parsing time \"2024-01-02T10:60:03Z\": minute out of range"},
      {"2024-01-02T10:20:60Z", "parsing time \"2024-01-02T10:20:60Z\": second out of range"},
      {"2024-01-02T10:20:03+25:00",
       "parsing time \"2024-01-02T10:20:03+25:00\": time zone offset hour out of range"},
      {"2024-01-02T10:20:03Zjunk", "parsing time \"2024-01-02T10:20:03Zjunk\": extra text: \"junk\""},
      // Control and non-ASCII bytes are quoted byte by byte.
      {"2024-01-02T10:20:03\xc2\xb5\n",
       "parsing time \"2024-01-02T10:20:03\\xc2\\xb5\\x0a\"" + as + "\"\\xc2\\xb5\\x0a\" as \"Z07:00\""},
  };
  for (const Case& c : cases) {
    Result<Time> got = ParseRFC3339(c.text);
    // The error may be read only when there is no value, so this has to stop the test first.
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().Message(), c.want);
  }
}

TEST(Time, DateCarriesFieldsOver) {
  EXPECT_EQ(Date(2023, 13, 1, 0, 0, 0, 0, 0), Date(2024, 1, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(Date(2024, 3, 0, 0, 0, 0, 0, 0), Date(2024, 2, 29, 0, 0, 0, 0, 0));
  EXPECT_EQ(Date(2024, 1, 1, 0, 0, -1, 0, 0), Date(2023, 12, 31, 23, 59, 59, 0, 0));
  EXPECT_EQ(Date(2024, 1, 1, 0, 0, 0, 1'500'000'000, 0), Date(2024, 1, 1, 0, 0, 1, 500'000'000, 0));
  // The fields come back as given, with hour 13, because Date takes the two hours of offset off
  // and Fields puts them on again.
  const Civil c = Date(2024, 5, 1, 13, 2, 3, 7, 7200).Fields();
  EXPECT_EQ((std::tuple{c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanosecond}),
            (std::tuple{int64_t{2024}, 5, 1, 13, 2, 3, 7}));
}

TEST(Time, AddSubAndOrder) {
  const Time t = Date(2024, 1, 2, 10, 20, 3, 500'000'000, 3600);
  // 3.5 s plus 1.7 s is 5.2 s, so the fractions add up past a full second and one has to be
  // carried.
  const Time later = t.Add(milliseconds(1'700));
  EXPECT_EQ(FormatRFC3339(later), "2024-01-02T10:20:05.2+01:00");
  EXPECT_EQ(later.Sub(t), milliseconds(1'700));
  EXPECT_EQ(t.Sub(later), milliseconds(-1'700));
  // Going back one nanosecond more than the fraction holds borrows a second, which leaves
  // 999'999'999 and not -1.
  EXPECT_EQ(t.Add(-nanoseconds(500'000'001)).Nanosecond(), 999'999'999);
  EXPECT_TRUE(t.Before(later));
  EXPECT_TRUE(later.After(t));
  EXPECT_TRUE(t.Equal(t.UTC()));
  EXPECT_NE(t, t.UTC());
  // Far-apart times saturate instead of wrapping.
  const Time far = Time::FromUnix(kMaxI64 / 2);
  // The difference in seconds still fits in an int64, but turning it into nanoseconds does not.
  EXPECT_EQ(far.Sub(Time()).count(), kMaxI64);
  EXPECT_EQ(Time().Sub(far).count(), kMinI64);
  EXPECT_EQ(Time::FromUnix(kMaxI64).Add(hours(1)).Unix(), kMaxI64);
}

// Sets TZ for the length of a scope, or unsets it for null, and restores the earlier state in the
// destructor. The environment belongs to the whole process, so nested objects must end in reverse
// order of creation, as locals do.
class ScopedTz {
 public:
  explicit ScopedTz(const char* value) {
    // The value is copied into a string because the pointer from getenv may stop being valid once
    // setenv or unsetenv changes the variable.
    if (const char* old = std::getenv("TZ")) old_ = old;
    if (value) {
      // The last argument asks for an existing value to be replaced; with 0 an inherited TZ would
      // stay in force.
      setenv("TZ", value, 1);
    } else {
      unsetenv("TZ");
    }
  }
  ~ScopedTz() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      // TZ was not set before, which is not the same as being empty, so it is removed again.
      unsetenv("TZ");
    }
  }

 private:
  // Empty when TZ was not set at construction; a TZ set to an empty string is kept as an empty
  // string.
  std::optional<std::string> old_;
};

TEST(LocalTime, FollowsTz) {
  struct Case {
    const char* tz;
    std::string_view at;
    std::string want;
  };
  // Berlin is one hour ahead of UTC in January and two in July, and 14:00 at +04:00 is 10:00 UTC,
  // hence 12:00 there. The named zones need the system's zone files: a zone that cannot be loaded
  // counts as UTC, so without them these rows fail with UTC hours.
  const Case cases[] = {
      {"Europe/Berlin", "2024-01-02T10:20:03.75Z", "2024-01-02 11:20:03"},
      {"Europe/Berlin", "2024-07-01T10:00:00Z", "2024-07-01 12:00:00"},
      {"Europe/Berlin", "2024-07-01T14:00:00+04:00", "2024-07-01 12:00:00"},
      {":Asia/Tokyo", "2024-01-02T10:20:03Z", "2024-01-02 19:20:03"},
      {"/usr/share/zoneinfo/America/New_York", "2024-01-02T03:20:03Z", "2024-01-01 22:20:03"},
      {"", "2024-01-02T12:20:03+02:00", "2024-01-02 10:20:03"},
      {"UTC", "2024-01-02T10:20:03Z", "2024-01-02 10:20:03"},
      {"No/Such_Zone", "2024-01-02T10:20:03Z", "2024-01-02 10:20:03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + std::string(c.at));
    // Lives for one round of the loop, so the old TZ is back before the next case sets its own.
    ScopedTz tz(c.tz);
    Result<Time> t = ParseRFC3339(c.at);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(FormatLocal(*t), c.want);
    // Converting may change the offset but not the instant, and Equal looks at the instant alone.
    EXPECT_TRUE(InLocal(*t).Equal(*t));
  }
  ScopedTz berlin("Europe/Berlin");
  EXPECT_EQ(InLocal(Date(2024, 7, 1, 10, 0, 0, 0, 0)).Offset(), 7200);
  // Prints at the time's own offset of -3600, so the hour stays 10 although TZ names Berlin here.
  EXPECT_EQ(FormatDateTime(Date(2024, 7, 1, 10, 0, 0, 0, -3600)), "2024-07-01 10:00:00");
}

TEST(Duration, Format) {
  struct Case {
    nanoseconds d;
    std::string_view want;
  };
  // Below one second a single unit with a fraction is used, so 1'500 microseconds read 1.5ms. From
  // a minute up the smaller units are written even when they are zero, as in 1h0m0s. The last two
  // rows are the ends of int64, where the negative one has a magnitude that int64 itself cannot
  // hold.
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
  // Units may repeat and are summed: 1m30s1m is 2m30s. Both Unicode characters for micro are
  // accepted. The long fraction has more digits than an int64 can hold and still reads as one
  // second, and the smallest int64 is accepted only with its minus sign.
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
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(Duration, ParseErrors) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // A unit runs up to the next digit or point, which is why 1h-2m complains about "h-". The number
  // 9223372036854775808 is one more than int64 can hold, and 2562048h is the first whole hour past
  // the limit.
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
  // Covers different shapes of output, for example 3'723'000'000'001 ns as 1h2m3.000000001s, and
  // both ends of int64.
  for (int64_t n : {int64_t{1}, int64_t{1'234}, int64_t{1'234'567}, int64_t{3'723'000'000'001}, kMaxI64,
                    kMinI64, -int64_t{59'250'000'000}}) {
    Result<Duration> back = ParseDuration(FormatDuration(nanoseconds(n)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->count(), n);
  }
}

TEST(Clock, FakeClockIsSetAndAdvanced) {
  FakeClock clock(Date(2024, 1, 2, 10, 20, 3, 0, 0));
  // A reference to the same object through the interface, so what Advance and Set do to the clock
  // must show up in its Now.
  const Clock& seam = clock;
  // 10:20:03 plus 1.5 s is 10:20:04.5.
  clock.Advance(milliseconds(1'500));
  EXPECT_EQ(FormatRFC3339(seam.Now()), "2024-01-02T10:20:04.5Z");
  clock.Set(Time());
  EXPECT_TRUE(seam.Now().IsZero());
  const Time real = SystemClock().Now();
  EXPECT_EQ(real.Offset(), 0);
  // Just a plausibility bound, since the real time cannot be known; it fails on a machine whose
  // clock is set before 2020.
  EXPECT_TRUE(real.After(Date(2020, 1, 1, 0, 0, 0, 0, 0)));
}

}  // namespace
}  // namespace base::timefmt
