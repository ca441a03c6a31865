#include "base/timefmt/zone.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace base::timefmt {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Null stands for UTC.
std::shared_ptr<const ZoneData> LocalTimeZone() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) return LoadSystemZoneData();
  std::string_view name = tz;
  if (name.starts_with(':')) name.remove_prefix(1);
  if (name.empty() || name == "UTC") return nullptr;
  if (name.starts_with('/')) {
    if (name == "/etc/localtime") return LoadSystemZoneData();
    const size_t at = name.find("/zoneinfo/");
    if (at == std::string_view::npos) return nullptr;
    name.remove_prefix(at + 10);
  }
  return LoadZoneData(name);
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
  z.tz_ = LoadZoneData(name);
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
  return tz_->Lookup(unix_seconds);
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
