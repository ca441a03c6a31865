// Zone files of the system's time-zone database (the TZif format of RFC
// 8536, versions 1 to 4), read by the program itself: the transitions the
// file lists and, after the last of them, the rule of its footer, so that
// summer time goes on past the table's end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base::timefmt {

// One state of a zone: the offset east of UTC, the abbreviation, and the span
// of Unix seconds [begin, end) over which both hold (the lowest and highest
// int64 for "ever").
struct ZoneInfo {
  int32_t offset = 0;
  std::string abbreviation;
  int64_t begin = 0;
  int64_t end = 0;
};

// A rule of the footer ("CET-1CEST,M3.5.0,M10.5.0/3"): standard time and,
// when the zone has summer time, the summer offset and the two changes.
struct PosixRule {
  struct Change {
    enum Kind { kJulianNoLeap, kJulian, kMonthWeekDay } kind = kMonthWeekDay;
    int day = 0;          // Jn: 1-365; n: 0-365; Mm.w.d: weekday 0-6
    int week = 0;         // Mm.w.d: 1-5 (5 is the last)
    int month = 0;        // Mm.w.d: 1-12
    int32_t time = 7200;  // local seconds after midnight
  };
  std::string std_name;
  int32_t std_offset = 0;  // east of UTC
  bool has_dst = false;
  std::string dst_name;
  int32_t dst_offset = 0;
  Change start;  // into summer time, in standard time
  Change end;    // back, in summer time

  // nullopt when `text` is not a rule.
  static std::optional<PosixRule> Parse(std::string_view text);
  ZoneInfo Lookup(int64_t unix_seconds) const;
};

class ZoneData {
 public:
  // The file's content; nullopt when it is not a zone file.
  static std::optional<ZoneData> Parse(std::string_view data);

  ZoneInfo Lookup(int64_t unix_seconds) const;

 private:
  struct Type {
    int32_t offset;
    bool dst;
    std::string abbreviation;
  };
  std::vector<int64_t> transitions_;
  std::vector<uint8_t> kinds_;  // the type after each transition
  std::vector<Type> types_;
  std::optional<PosixRule> rule_;
  size_t first_ = 0;  // the type before the first transition

  ZoneInfo InfoOf(size_t type, int64_t begin, int64_t end) const;
};

// The zone of `name` in the system's database (/usr/share/zoneinfo), loaded
// once per process; null when the name is not a zone there. Names are
// relative ("Europe/Paris"): a name that could leave the database's folder
// is never opened.
std::shared_ptr<const ZoneData> LoadZoneData(std::string_view name);

// The zone of /etc/localtime; null when there is none.
std::shared_ptr<const ZoneData> LoadSystemZoneData();

}  // namespace base::timefmt
