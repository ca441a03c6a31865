#include "base/timefmt/zone.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>

namespace base::timefmt {
namespace {

// The zone data is loaded once by the date library; null stands for UTC.
const date::time_zone* FindZone(std::string_view name) {
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

const date::time_zone* LocalTimeZone() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) {
    try {
      return date::current_zone();
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  std::string_view name = tz;
  if (name.starts_with(':')) name.remove_prefix(1);
  if (name.empty() || name == "UTC") return nullptr;
  if (name.starts_with('/')) {
    if (name == "/etc/localtime") {
      try {
        return date::current_zone();
      } catch (const std::exception&) {
        return nullptr;
      }
    }
    const size_t at = name.find("/zoneinfo/");
    if (at == std::string_view::npos) return nullptr;
    name.remove_prefix(at + 10);
  }
  return FindZone(name);
}

// Beyond the years the library can count, the zone's state at the edge
// holds. (Summer time after 2037 is not known either: the library reads the
// zone files' transitions, not the rule that extends them.)
constexpr int64_t kEdge = 30000LL * 365 * 86400;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

ZoneInfo InfoOf(const date::sys_info& info) {
  ZoneInfo z;
  z.offset = static_cast<int32_t>(info.offset.count());
  z.abbreviation = info.abbrev;
  z.begin = info.begin.time_since_epoch().count();
  z.end = info.end.time_since_epoch().count();
  if (z.begin <= -kEdge) z.begin = kMin;
  if (z.end >= kEdge) z.end = kMax;
  return z;
}

}  // namespace

Zone Zone::Local() {
  Zone z;
  z.tz_ = LocalTimeZone();
  return z;
}

std::optional<Zone> Zone::Load(std::string_view name) {
  if (name.empty() || name == "UTC") return UTC();
  if (name == "Local") return Local();
  Zone z;
  z.tz_ = FindZone(name);
  if (z.tz_ == nullptr) return std::nullopt;
  return z;
}

Zone Zone::Fixed(std::string abbreviation, int32_t offset) {
  Zone z;
  z.fixed_ = true;
  z.abbreviation_ = std::move(abbreviation);
  z.offset_ = offset;
  return z;
}

ZoneInfo Zone::Lookup(int64_t unix_seconds) const {
  if (tz_ == nullptr) return ZoneInfo{offset_, abbreviation_, kMin, kMax};
  const int64_t at = std::clamp<int64_t>(unix_seconds, -kEdge, kEdge);
  try {
    return InfoOf(tz_->get_info(date::sys_seconds(std::chrono::seconds(at))));
  } catch (const std::exception&) {
    return ZoneInfo{0, "UTC", kMin, kMax};
  }
}

std::optional<int32_t> Zone::OffsetOfAbbreviation(std::string_view abbreviation, int64_t unix_seconds) const {
  if (tz_ == nullptr) {
    if (fixed_ && abbreviation == abbreviation_) return offset_;
    return std::nullopt;
  }
  // The zone's states around the time: a few transitions either way cover
  // the summer and winter names of the surrounding years.
  std::vector<ZoneInfo> near;
  ZoneInfo info = Lookup(unix_seconds);
  near.push_back(info);
  for (int i = 0; i < 6 && info.begin != kMin; ++i) {
    info = Lookup(info.begin - 1);
    near.push_back(info);
  }
  info = near.front();
  for (int i = 0; i < 6 && info.end != kMax; ++i) {
    info = Lookup(info.end);
    near.push_back(info);
  }
  // Preferably a state of that name in effect at the time it would denote
  // (in Sydney both standard and summer time were once "EST").
  for (const ZoneInfo& z : near) {
    if (z.abbreviation != abbreviation) continue;
    const ZoneInfo then = Lookup(unix_seconds - z.offset);
    if (then.abbreviation == z.abbreviation) return then.offset;
  }
  for (const ZoneInfo& z : near) {
    if (z.abbreviation == abbreviation) return z.offset;
  }
  return std::nullopt;
}

ZonedTime::ZonedTime(const Time& instant, Zone zone) : zone_(std::move(zone)) {
  ZoneInfo info = zone_.Lookup(instant.Unix());
  time_ = instant.WithOffset(info.offset);
  abbreviation_ = std::move(info.abbreviation);
}

ZonedTime DateIn(int64_t year, int month, int day, int hour, int minute, int second, int64_t nanosecond,
                 const Zone& zone) {
  // The wall-clock reading taken as UTC, then moved by the offset in effect;
  // near a transition that offset may belong to the other side, so it is
  // looked up again at the corrected instant.
  const Time wall = Date(year, month, day, hour, minute, second, nanosecond, 0);
  const int64_t unix = wall.Unix();
  const ZoneInfo info = zone.Lookup(unix);
  int32_t offset = info.offset;
  if (offset != 0) {
    const int64_t utc = unix - offset;
    if (utc < info.begin || utc >= info.end) offset = zone.Lookup(utc).offset;
  }
  return ZonedTime(wall.Add(-std::chrono::seconds(offset)), zone);
}

}  // namespace base::timefmt
