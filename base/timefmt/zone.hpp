// Time zones (the system's IANA database, UTC, fixed offsets) and points in time as a zone shows them, with
// the zone's abbreviation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/timefmt/time.hpp"
#include "base/timefmt/tzif.hpp"

namespace base::timefmt {

class Zone {
 public:
  // UTC.
  Zone() = default;
  static Zone UTC() { return Zone(); }
  // The local zone as TZ names it (unset: the system's; empty or "UTC": UTC;
  // a zone name or a path into the zone database, with or without a leading
  // ":"). A zone that cannot be loaded counts as UTC. TZ is read on every
  // call, so that a changed TZ is seen.
  static Zone Local();
  // "" and "UTC" give UTC, "Local" the local zone, any other text the zone of
  // that name in the database; nullopt when there is none.
  static std::optional<Zone> Load(std::string_view name);
  // One offset and abbreviation for all times. An empty abbreviation is shown
  // as the numeric offset where a layout asks for the abbreviation.
  static Zone Fixed(std::string abbreviation, int32_t offset);

  ZoneInfo Lookup(int64_t unix_seconds) const;

  // The offset of a zone named by `abbreviation` around `unix_seconds` (a
  // local wall-clock reading taken as UTC): preferably one in effect then,
  // else any that the zone used in the surrounding years.
  std::optional<int32_t> OffsetOfAbbreviation(std::string_view abbreviation, int64_t unix_seconds) const;

  bool IsUTC() const { return tz_ == nullptr && !fixed_; }

 private:
  std::shared_ptr<const ZoneData> tz_;
  bool fixed_ = false;
  std::string abbreviation_ = "UTC";
  int32_t offset_ = 0;
};

// A point in time together with the zone that shows it. The offset of
// `time()` is always the zone's offset at that instant.
class ZonedTime {
 public:
  // The zero time, 0001-01-01 00:00:00 UTC.
  ZonedTime() = default;
  ZonedTime(const Time& instant, Zone zone);

  const Time& time() const { return time_; }
  const Zone& zone() const { return zone_; }
  const std::string& abbreviation() const { return abbreviation_; }

  ZonedTime In(Zone zone) const { return ZonedTime(time_, std::move(zone)); }
  ZonedTime Add(Duration d) const { return ZonedTime(time_.Add(d), zone_); }

 private:
  Time time_;
  Zone zone_;
  std::string abbreviation_ = "UTC";
};

// The instant that these wall-clock fields denote in `zone` (fields out of
// range carry over). A reading that the zone skips or repeats at a
// transition takes the offset of one side of it.
ZonedTime DateIn(int64_t year, int month, int day, int hour, int minute, int second, int64_t nanosecond,
                 const Zone& zone);

}  // namespace base::timefmt
