/*
 * Checks the text forms in both directions, with Date and FromUnix supplying the expected times.
 * Accepted texts are parsed, compared and formatted again, so a mistake in either direction shows.
 * A sweep over calendar days holds the short reading path against the full one, and the refused
 * texts are compared by their complete messages.
 */
#include "base/timefmt/rfc3339.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/format/format.hpp"

namespace base::timefmt {
namespace {

TEST(Rfc3339, Format) {
  struct Case {
    Time t;
    std::string want;
  };
  // Offsets are seconds east of UTC, so -(5 * 3600 + 30 * 60) = -19800 prints as "-05:30".
  // Nanoseconds outside a second carry over: FromUnix(0, -1) is second -1 with 999'999'999
  // nanoseconds, the last one of 1969.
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

TEST(Rfc3339, ParseKeepsFractionAndOffset) {
  struct Case {
    std::string_view text;
    Time want;
    std::string_view formatted;  // empty: the text itself
  };
  // The third value is filled in where the text is accepted but is not what FormatRFC3339 writes:
  // a comma, trailing zeros, "+00:00" for "Z", a tenth digit or a one-digit hour.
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
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
    // Checked by itself because the same instant can carry different offsets, and the one written
    // in the text has to survive.
    EXPECT_EQ(got->Offset(), c.want.Offset());
    // Formatting the result again covers the fraction and the offset together, so "-01:30" has to
    // come back with its sign and minutes.
    EXPECT_EQ(FormatRFC3339(*got), c.formatted.empty() ? c.text : c.formatted);
  }
  Result<Time> shifted = ParseRFC3339("2024-01-02T12:20:03+02:00");
  ASSERT_TRUE(shifted.has_value());
  // 12:20:03 at +02:00 is 10:20:03 UTC: the clock readings differ, the instant does not.
  EXPECT_TRUE(shifted->Equal(Date(2024, 1, 2, 10, 20, 3, 0, 0)));
}

// The common whole-second UTC form is read on a short path: every day of a
// leap and a common year, and the ends of each field, read as the dates they name.
TEST(Rfc3339, ParseWholeSecondsUtcAsDates) {
  // Only 2024 is a leap year here, so February 29 must be accepted in it and refused in the other
  // four.
  for (int year : {1, 1970, 2023, 2024, 9999}) {
    for (int month = 1; month <= 12; ++month) {
      // Runs to 31 in every month on purpose: days such as April 31 test the refusals as well.
      for (int day = 1; day <= 31; ++day) {
        // The padding keeps the text at 20 bytes even for year 1, as the short path requires.
        const std::string text = Sprintf("%04d-%02d-%02dT23:59:59Z", year, month, day);
        Result<Time> got = ParseRFC3339(text);
        // The added ".0" makes the text 22 bytes long, which the short path turns down. The same
        // date thus goes through the full reading and serves as the yardstick.
        Result<Time> padded = ParseRFC3339(Sprintf("%04d-%02d-%02dT23:59:59.0Z", year, month, day));
        ASSERT_EQ(got.has_value(), padded.has_value()) << text;
        if (!got) {
          // The short path only declines a bad day; the message comes from the full reading, which
          // must quote the text unchanged.
          EXPECT_EQ(got.error().Message(), "parsing time \"" + text + "\": day out of range");
          continue;
        }
        EXPECT_EQ(*got, Date(year, month, day, 23, 59, 59, 0, 0)) << text;
        EXPECT_EQ(*got, *padded) << text;
        EXPECT_EQ(got->Offset(), 0) << text;
        // Shows that the short path's times print in the very form it reads, with year 1 as
        // "0001".
        EXPECT_EQ(FormatRFC3339(*got), text);
      }
    }
  }
}

TEST(Rfc3339, ParseErrors) {
  // The middle of every "cannot parse" message. Range and extra-text messages do not quote the
  // layout, so those cases spell out their text in full.
  const std::string as = " as \"2006-01-02T15:04:05Z07:00\": cannot parse ";
  struct Case {
    std::string_view text;
    std::string want;
  };
  // The cases follow the reading order, and the quoted rest shows where it stopped: at the
  // separator for "2024/01/02T10:20:03Z", which leaves "/01/02T10:20:03Z", but at the element for
  // a one-digit month. Range cases sit just past a limit, such as hour 24, minute 60 and February
  // 29 in 2023.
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
    ASSERT_FALSE(got.has_value()) << c.text;
    // The whole message is compared, so any change to the wording, the quoting or the order of
    // checks shows up here.
    EXPECT_EQ(got.error().Message(), c.want);
  }
}

}  // namespace
}  // namespace base::timefmt
