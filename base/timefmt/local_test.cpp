/*
 * Puts TZ through one setting after another with ScopedTz and checks that a parsed instant prints
 * as that zone's wall clock yet remains the same instant.
 */
#include "base/timefmt/local.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/timefmt/rfc3339.hpp"
#include "base/timefmt/scoped_tz.hpp"

namespace base::timefmt {
namespace {

TEST(LocalTime, FollowsTz) {
  struct Case {
    const char* tz;
    std::string_view at;
    std::string want;
  };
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
    // Has to stand before the calls below, which ask for the local zone when they run.
    ScopedTz tz(c.tz);
    Result<Time> t = ParseRFC3339(c.at);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(FormatLocal(*t), c.want);
    // Equal compares instants, so it holds although the two offsets may differ.
    EXPECT_TRUE(InLocal(*t).Equal(*t));
  }
  ScopedTz berlin("Europe/Berlin");
  // Berlin is at +02:00 in July, hence 7200 seconds.
  EXPECT_EQ(InLocal(Date(2024, 7, 1, 10, 0, 0, 0, 0)).Offset(), 7200);
  // FormatDateTime does not consult TZ: 10:00 at offset -3600 stays 10:00 with Berlin set.
  EXPECT_EQ(FormatDateTime(Date(2024, 7, 1, 10, 0, 0, 0, -3600)), "2024-07-01 10:00:00");
}

}  // namespace
}  // namespace base::timefmt
