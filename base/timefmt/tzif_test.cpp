/*
 * Checks zone lookups against known offsets and abbreviations, using the machine's own time-zone
 * database as well as footer rules given as text. Times are built as Unix seconds from UTC dates,
 * passed to Lookup, and the returned state is compared with the expected one. The ZoneData tests
 * need the system's zone files, while the PosixRule test runs on its strings alone.
 */
#include "base/timefmt/tzif.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/timefmt/civil.hpp"

namespace base::timefmt {
namespace {

// Reads the fields as UTC, so a local change has to be converted first: 02:00 in New York's winter
// (UTC-5) is written as hour 7.
int64_t Unix(int64_t y, int m, int d, int hh = 0, int mm = 0) {
  return detail::DaysFromCivil(y, m, d) * 86400 + hh * 3600 + mm * 60;
}

TEST(ZoneData, TransitionsFooterAndTheTimeBeforeTheTable) {
  struct Case {
    const char* zone;
    int64_t at;
    int32_t offset;
    const char* abbreviation;
  } cases[] = {
      {"Europe/Paris", Unix(2024, 3, 31, 0, 59), 3600, "CET"},
      {"Europe/Paris", Unix(2024, 3, 31, 1, 0), 7200, "CEST"},
      {"Europe/Paris", Unix(1880, 1, 1), 561, "LMT"},
      {"Europe/Paris", Unix(1900, 1, 1), 561, "PMT"},
      {"America/New_York", Unix(1800, 1, 1), -17762, "LMT"},
      {"America/New_York", Unix(2024, 7, 1), -14400, "EDT"},
      // Past the end of the listed transitions the footer's rule goes on.
      {"America/New_York", Unix(2050, 7, 1), -14400, "EDT"},
      {"America/New_York", Unix(2050, 12, 1), -18000, "EST"},
      {"America/New_York", Unix(2050, 3, 13, 6, 59), -18000, "EST"},
      {"America/New_York", Unix(2050, 3, 13, 7, 0), -14400, "EDT"},
      {"Australia/Sydney", Unix(2050, 1, 15), 39600, "AEDT"},
      {"Australia/Sydney", Unix(2050, 7, 1), 36000, "AEST"},
      {"Asia/Kolkata", Unix(2050, 7, 1), 19800, "IST"},
      {"Asia/Tokyo", Unix(3000, 1, 1), 32400, "JST"},
      {"UTC", Unix(2050, 1, 1), 0, "UTC"},
  };
  for (const Case& c : cases) {
    std::shared_ptr<const ZoneData> z = LoadZoneData(c.zone);
    // An assertion, not an expectation, because z is dereferenced next; one zone that fails to
    // load ends the whole test.
    ASSERT_NE(z, nullptr) << c.zone;
    ZoneInfo info = z->Lookup(c.at);
    EXPECT_EQ(info.offset, c.offset) << c.zone << " at " << c.at;
    EXPECT_EQ(info.abbreviation, c.abbreviation) << c.zone << " at " << c.at;
    // The span is half-open: begin may equal the time asked for, end must lie after it.
    EXPECT_LE(info.begin, c.at) << c.zone;
    EXPECT_GT(info.end, c.at) << c.zone;
  }
  // A state's span ends where the next one begins.
  std::shared_ptr<const ZoneData> ny = LoadZoneData("America/New_York");
  // Summer's end is already the first second of winter, and the second before its begin is the
  // last of the winter before, so both neighbours must be EST.
  ZoneInfo summer = ny->Lookup(Unix(2050, 7, 1));
  EXPECT_EQ(summer.begin, Unix(2050, 3, 13, 7, 0));
  EXPECT_EQ(ny->Lookup(summer.end).abbreviation, "EST");
  EXPECT_EQ(ny->Lookup(summer.begin - 1).abbreviation, "EST");
  EXPECT_EQ(ny->Lookup(INT64_MIN).abbreviation, "LMT");
  EXPECT_EQ(ny->Lookup(INT64_MAX).offset, -18000);
}

// Several of these paths would reach a real zone file if simply joined to the folder, such as
// "Europe/../Europe/Paris", so null must come from the form of the name.
TEST(ZoneData, NamesThatCouldLeaveTheDatabaseAreNeverOpened) {
  for (const char* name :
       {"", "/etc/localtime", "../../etc/passwd", "Europe/../Europe/Paris", "Europe//Paris", "./UTC",
        "Europe/Paris/", "Europe/Paris\n", "zone.tab", "No/Such_Zone"}) {
    EXPECT_EQ(LoadZoneData(name), nullptr) << name;
  }
}

TEST(ZoneData, DamagedFilesAreRefused) {
  std::ifstream in("/usr/share/zoneinfo/Europe/Paris", std::ios::binary);
  std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(ZoneData::Parse(good));
  // A TZif header is 44 bytes long: the cuts leave nothing, the magic alone, a header one byte
  // short, a header without its data, and half the file.
  for (size_t cut : {size_t{0}, size_t{4}, size_t{43}, size_t{44}, good.size() / 2}) {
    EXPECT_FALSE(ZoneData::Parse(good.substr(0, cut))) << cut;
  }
  std::string bad_magic = good;
  bad_magic[0] = 'X';
  EXPECT_FALSE(ZoneData::Parse(bad_magic));
}

// POSIX offsets count west of UTC as positive, so "CET-1" gives +3600. Without its own offset
// summer time is one hour ahead: EST5EDT gives -18000 + 3600 = -14400.
TEST(PosixRule, Parse) {
  struct Case {
    const char* text;
    bool ok;
    int32_t std_offset;
    bool has_dst;
    int32_t dst_offset;
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", true, 3600, true, 7200},
      {"<+03>-3", true, 10800, false, 0},
      {"<-0330>3:30", true, -12600, false, 0},
      {"EST5EDT", true, -18000, true, -14400},
      {"IST-2IDT,M3.4.4/26,M10.5.0", true, 7200, true, 10800},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", true, 43200, true, 46800},
      {"AAA3BBB,J60/-1,300/167:59:59", true, -10800, true, -7200},
      {"CE", false, 0, false, 0},
      {"CET", false, 0, false, 0},
      {"CET-1CEST,M3.5", false, 0, false, 0},
      {"CET-1CEST,M13.1.0,M10.5.0", false, 0, false, 0},
      {"CET-1CEST,M3.5.0,M10.5.0/168", false, 0, false, 0},
      {"CET-1CEST,M3.5.0,M10.5.0,", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    std::optional<PosixRule> r = PosixRule::Parse(c.text);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    // Refused texts have no rule to compare; the zeros in their rows are fillers.
    if (!r) continue;
    EXPECT_EQ(r->std_offset, c.std_offset) << c.text;
    EXPECT_EQ(r->has_dst, c.has_dst) << c.text;
    if (c.has_dst) {
      EXPECT_EQ(r->dst_offset, c.dst_offset) << c.text;
    }
  }
  // The last Sunday of March and of October, changing at 01:00 UTC.
  PosixRule eu = *PosixRule::Parse("CET-1CEST,M3.5.0,M10.5.0/3");
  // Spring's default 02:00 is standard time, 02:00 - 1h = 01:00 UTC; autumn's "/3" is summer time,
  // 03:00 - 2h = 01:00 UTC.
  EXPECT_EQ(eu.Lookup(Unix(2061, 3, 27, 0, 59)).abbreviation, "CET");
  EXPECT_EQ(eu.Lookup(Unix(2061, 3, 27, 1, 0)).abbreviation, "CEST");
  EXPECT_EQ(eu.Lookup(Unix(2061, 10, 30, 0, 59)).abbreviation, "CEST");
  EXPECT_EQ(eu.Lookup(Unix(2061, 10, 30, 1, 0)).abbreviation, "CET");
}

}  // namespace
}  // namespace base::timefmt
