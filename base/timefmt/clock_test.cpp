/*
 * Checks through the base interface that a fake clock follows Advance and Set, and that the system
 * clock gives a plausible time at offset 0.
 */
#include "base/timefmt/clock.hpp"

#include <gtest/gtest.h>

#include "base/timefmt/rfc3339.hpp"

namespace base::timefmt {
namespace {

using std::chrono::milliseconds;

TEST(Clock, FakeClockIsSetAndAdvanced) {
  FakeClock clock(Date(2024, 1, 2, 10, 20, 3, 0, 0));
  const Clock& seam = clock;
  // 1,500 ms after second 3 is 4.5.
  clock.Advance(milliseconds(1'500));
  EXPECT_EQ(FormatRFC3339(seam.Now()), "2024-01-02T10:20:04.5Z");
  clock.Set(Time());
  EXPECT_TRUE(seam.Now().IsZero());
  const Time real = SystemClock().Now();
  EXPECT_EQ(real.Offset(), 0);
  EXPECT_TRUE(real.After(Date(2020, 1, 1, 0, 0, 0, 0, 0)));
}

}  // namespace
}  // namespace base::timefmt
