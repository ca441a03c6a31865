// Points in time as the local time zone shows them.
#pragma once

#include <string>

#include "base/timefmt/time.hpp"

namespace base::timefmt {

// The same instant at the offset that the local time zone has then. The zone
// is taken from TZ when it is set (empty or "UTC" for UTC; a zone name or a
// path into the zone database, with or without a leading ":"), else from the
// system's configuration; a zone that cannot be loaded counts as UTC.
Time InLocal(const Time& t);

// "2006-01-02 15:04:05" in the local time zone.
std::string FormatLocal(const Time& t);

}  // namespace base::timefmt
