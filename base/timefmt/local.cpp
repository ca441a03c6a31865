/*
 * Both functions turn on Zone::Local(), and FormatLocal goes through InLocal, so the printed
 * fields match its offset.
 */
#include "base/timefmt/local.hpp"

#include "base/timefmt/rfc3339.hpp"
#include "base/timefmt/zone.hpp"

namespace base::timefmt {

Time InLocal(const Time& t) { return ZonedTime(t, Zone::Local()).time(); }

std::string FormatLocal(const Time& t) { return FormatDateTime(InLocal(t)); }

}  // namespace base::timefmt
