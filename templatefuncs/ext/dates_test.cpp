#include "templatefuncs/ext/dates.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/timefmt/scoped_tz.hpp"

namespace templatefuncs::ext {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

using base::timefmt::ScopedTz;

// 2024-05-01T11:02:03Z
constexpr int64_t kMay1 = 1714561323;

TEST(Dates, FormatInZones) {
  struct Case {
    const char* tz;
    const char* layout;
    const char* zone;  // null: the local zone through `date`
    std::string want;
  };
  const Case cases[] = {
      {"UTC", "2006-01-02 15:04:05 MST", "Europe/Berlin", "2024-05-01 13:02:03 CEST"},
      {"UTC", "2006-01-02 15:04:05 MST", "No/Such_Zone", "2024-05-01 11:02:03 UTC"},
      {"UTC", "Mon Jan _2 3:04PM -07:00", "America/New_York", "Wed May  1 7:02AM -04:00"},
      {"Asia/Tokyo", "2006-01-02 15:04:05 MST", "Local", "2024-05-01 20:02:03 JST"},
      {"Asia/Tokyo", "2006-01-02 15:04:05 MST", nullptr, "2024-05-01 20:02:03 JST"},
      {"Asia/Kolkata", "15:04 Z07:00", nullptr, "16:32 +05:30"},
      {"Asia/Kolkata", "15:04 Z07:00", "UTC", "11:02 Z"},
      {"Australia/Lord_Howe", "15:04 MST", nullptr, "21:32 +1030"},
      {"No/Such_Zone", "15:04 MST", nullptr, "11:02 UTC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.layout);
    ScopedTz tz(c.tz);
    const TimeValue t = FromUnixSeconds(kMay1);
    EXPECT_EQ(c.zone ? DateInZone(c.layout, t, c.zone) : Date(c.layout, t), c.want);
  }
  ScopedTz tz("America/New_York");
  EXPECT_EQ(HtmlDateInZone(FromUnixSeconds(0), "UTC"), "1970-01-01");
  EXPECT_EQ(HtmlDate(FromUnixSeconds(0)), "1969-12-31");
  EXPECT_EQ(UnixEpoch(FromUnixSeconds(-5)), "-5");
}

TEST(Dates, Printing) {
  ScopedTz tz("Europe/Berlin");
  TimeValue t = FromUnixSeconds(kMay1).Add(milliseconds(500));
  EXPECT_EQ(t.String(), "2024-05-01 13:02:03.5 +0200 CEST");
  EXPECT_EQ(t.JsonText().value(), "2024-05-01T13:02:03.5+02:00");
  t.monotonic = 12345;
  EXPECT_EQ(t.String(), "2024-05-01 13:02:03.5 +0200 CEST m=+0.000012345");
  t.monotonic = -3'000'000'001;
  EXPECT_EQ(t.String(), "2024-05-01 13:02:03.5 +0200 CEST m=-3.000000001");
  t.monotonic = 1'234'567'890'123'456'789;
  EXPECT_EQ(t.String(), "2024-05-01 13:02:03.5 +0200 CEST m=+1234567890.123456789");
  // Moving a clock reading moves its monotonic reading too.
  EXPECT_EQ(t.Add(hours(1)).monotonic, 1'234'571'490'123'456'789);

  const TimeValue zero;
  EXPECT_EQ(zero.String(), "0001-01-01 00:00:00 +0000 UTC");
  EXPECT_EQ(zero.JsonText().value(), "0001-01-01T00:00:00Z");
  const TimeValue far{base::timefmt::ZonedTime(base::timefmt::Time::FromUnix(253402300800), {}), {}};
  ASSERT_FALSE(far.JsonText().has_value());
  EXPECT_EQ(far.JsonText().error().Message(), "Time.MarshalJSON: year outside of range [0,9999]");

  const TimeValue now = Now();
  ASSERT_TRUE(now.monotonic.has_value());
  EXPECT_NE(now.String().find(" m=+"), std::string::npos);
  EXPECT_TRUE(now.time.abbreviation() == "CET" || now.time.abbreviation() == "CEST") << now.String();
}

TEST(Dates, ModifyAndRead) {
  ScopedTz tz("Europe/Berlin");
  const TimeValue t = FromUnixSeconds(kMay1);
  EXPECT_EQ(DateModify("-1.5h", t).String(), "2024-05-01 11:32:03 +0200 CEST");
  EXPECT_EQ(DateModify("2h45m", t).String(), "2024-05-01 15:47:03 +0200 CEST");
  EXPECT_EQ(DateModify("bad", t).String(), t.String());
  base::Result<TimeValue> bad = MustDateModify("bad", t);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "time: invalid duration \"bad\"");

  EXPECT_EQ(ToDate("2006-01-02", "2024-05-01").String(), "2024-05-01 00:00:00 +0200 CEST");
  EXPECT_EQ(ToDate("2006-01-02", "2024-01-01").String(), "2024-01-01 00:00:00 +0100 CET");
  EXPECT_EQ(ToDate("2006-01-02", "not a date").String(), "0001-01-01 00:00:00 +0000 UTC");
  base::Result<TimeValue> unread = MustToDate("2006-01-02", "2024-5-01");
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error().Message(),
            "parsing time \"2024-5-01\" as \"2006-01-02\": cannot parse \"5-01\" as \"01\"");
  {
    ScopedTz tokyo("Asia/Tokyo");
    EXPECT_EQ(ToDate("2006-01-02 15:04", "2024-05-01 09:30").String(), "2024-05-01 09:30:00 +0900 JST");
    EXPECT_EQ(UnixEpoch(ToDate("2006-01-02 15:04", "2024-05-01 09:30")), "1714523400");
  }
}

TEST(Dates, Durations) {
  const TimeValue now = FromUnixSeconds(kMay1);
  EXPECT_EQ(Ago(now.Add(-seconds(3723)).Add(-milliseconds(400)), now), "1h2m3s");
  EXPECT_EQ(Ago(now.Add(-milliseconds(1500)), now), "2s");
  EXPECT_EQ(Ago(now, now), "0s");
  EXPECT_EQ(Ago(now.Add(seconds(5)), now), "-5s");

  EXPECT_EQ(DurationOfSeconds(90), "1m30s");
  EXPECT_EQ(DurationOfSeconds(0), "0s");
  EXPECT_EQ(DurationOfSeconds(-3600), "-1h0m0s");
  for (const auto& [text, want] : {std::pair{"90", "1m30s"}, std::pair{"+90", "1m30s"},
                                   std::pair{"-90", "-1m30s"}, std::pair{"9x", "0s"}, std::pair{"", "0s"},
                                   std::pair{"+-9", "0s"}, std::pair{"1.5", "0s"}, std::pair{" 9", "0s"}}) {
    EXPECT_EQ(DurationOfText(text), want) << text;
  }

  for (const auto& [text, want] :
       {std::pair{"2h0m1s", "2h"}, std::pair{"25h", "1d"}, std::pair{"1s", "0s"}, std::pair{"1.5s", "1s"},
        std::pair{"-61m", "1h"}, std::pair{"745h", "1mo"}, std::pair{"8785h", "1y"}, std::pair{"720h", "30d"},
        std::pair{"bad", "0s"}}) {
    EXPECT_EQ(DurationRoundText(text), want) << text;
  }
  EXPECT_EQ(DurationRound(std::chrono::nanoseconds(61'000'000'001)), "1m");
  EXPECT_EQ(DurationRound(now.Sub(now.Add(-hours(49)))), "2d");
}

}  // namespace
}  // namespace templatefuncs::ext
