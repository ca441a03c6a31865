#include "base/timefmt/local.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/timefmt/rfc3339.hpp"

namespace base::timefmt {
namespace {

// Read on every call, so that a changed TZ is seen; the zone data itself is
// loaded once by the date library. Null stands for UTC.
const date::time_zone* LocalZone() {
  try {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr) return date::current_zone();
    std::string_view name = tz;
    if (name.starts_with(':')) name.remove_prefix(1);
    if (name.empty() || name == "UTC") return nullptr;
    if (name.starts_with('/')) {
      if (name == "/etc/localtime") return date::current_zone();
      const size_t at = name.find("/zoneinfo/");
      if (at == std::string_view::npos) return nullptr;
      name.remove_prefix(at + 10);
    }
    return date::locate_zone(std::string(name));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

Time InLocal(const Time& t) {
  const date::time_zone* zone = LocalZone();
  if (zone == nullptr) return t.UTC();
  // Beyond the years the library can count, the offset at the edge holds.
  // (Summer time after 2037 is not known either: the library reads the zone
  // files' transitions, not the rule that extends them.)
  constexpr int64_t kEdge = 30000LL * 365 * 86400;
  const int64_t at = std::clamp<int64_t>(t.Unix(), -kEdge, kEdge);
  try {
    const date::sys_info info = zone->get_info(date::sys_seconds(std::chrono::seconds(at)));
    return t.WithOffset(static_cast<int32_t>(info.offset.count()));
  } catch (const std::exception&) {
    return t.UTC();
  }
}

std::string FormatLocal(const Time& t) { return FormatDateTime(InLocal(t)); }

}  // namespace base::timefmt
