#include "base/timefmt/layout.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/oracles/golden.hpp"

namespace base::timefmt {
namespace {

Zone MustLoad(const std::string& name) {
  std::optional<Zone> z = Zone::Load(name);
  EXPECT_TRUE(z.has_value()) << name;
  return z.value_or(Zone::UTC());
}

// Every line of tools/oracles/timelayout/golden.txt: formatting and reading
// under several zones, against the reference library.
TEST(Layout, MatchesReferenceLibrary) {
  const auto lines = tvx_golden::ReadGolden("timelayout");
  ASSERT_GT(lines.size(), 100u);
  // Deliberately different: an abbreviation that names its offset ("GMT+3",
  // "+03") keeps the wall-clock reading at that offset, where the reference
  // shows the reading as UTC moved by the offset; and offsets beyond 24
  // hours or 60 minutes are refused, as later versions of the reference do.
  const std::set<std::string> departures = {"GMT+3", "+03", "+25:00", "+05:61"};
  for (const auto& f : lines) {
    SCOPED_TRACE(f[0] + " " + f[1] + " " + f[2] + " | " + f[3]);
    const Zone zone = MustLoad(f[1]);
    if (f[0] == "F") {
      ASSERT_EQ(f.size(), 7u);
      const ZonedTime t(Time::FromUnix(std::stoll(f[2]), std::stoll(f[3])), zone);
      EXPECT_EQ(FormatLayout(t, f[4]), f[6]);
      continue;
    }
    ASSERT_EQ(f[0], "P");
    if (departures.contains(f[3]) && f[1] == "UTC") continue;
    Result<ZonedTime> got = ParseLayout(f[2], f[3], zone);
    if (f[5] == "err") {
      ASSERT_FALSE(got.has_value()) << FormatDefault(*got);
      EXPECT_EQ(got.error().Message(), f[6]);
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error().Message();
    EXPECT_EQ(got->time().Unix(), std::stoll(f[6]));
    EXPECT_EQ(got->time().Nanosecond(), std::stoi(f[7]));
    EXPECT_EQ(FormatDefault(*got), f[8]);
  }
}

TEST(Layout, Departures) {
  Result<ZonedTime> t = ParseLayout("Z07:00", "+25:00", Zone::UTC());
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error().Message(), "parsing time \"+25:00\": time zone offset hour out of range");
  t = ParseLayout("Z07:00", "+05:61", Zone::UTC());
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error().Message(), "parsing time \"+05:61\": time zone offset minute out of range");
  for (const auto& [text, want] : {std::pair{"10:00 GMT+3", "0000-01-01 10:00:00 +0300 GMT+3"},
                                   std::pair{"10:00 -05", "0000-01-01 10:00:00 -0500 -05"},
                                   std::pair{"10:00 GMT", "0000-01-01 10:00:00 +0000 GMT"}}) {
    t = ParseLayout("15:04 MST", text, Zone::UTC());
    ASSERT_TRUE(t.has_value()) << t.error().Message();
    EXPECT_EQ(FormatDefault(*t), want);
  }
}

TEST(Layout, ZoneArithmeticFollowsTransitions) {
  // A day added across the change to summer time keeps the zone, not the
  // offset.
  const Zone berlin = MustLoad("Europe/Berlin");
  const ZonedTime before = DateIn(2024, 3, 30, 12, 0, 0, 0, berlin);
  EXPECT_EQ(FormatDefault(before), "2024-03-30 12:00:00 +0100 CET");
  EXPECT_EQ(FormatDefault(before.Add(std::chrono::hours(24))), "2024-03-31 13:00:00 +0200 CEST");
  EXPECT_EQ(FormatDefault(before.In(Zone::UTC())), "2024-03-30 11:00:00 +0000 UTC");
  EXPECT_EQ(FormatDefault(ZonedTime()), "0001-01-01 00:00:00 +0000 UTC");
  EXPECT_FALSE(Zone::Load("No/Such_Zone").has_value());
  EXPECT_FALSE(Zone::Load("../../etc/passwd").has_value());
}

}  // namespace
}  // namespace base::timefmt
