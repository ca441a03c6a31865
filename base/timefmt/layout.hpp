// Formatting and reading times by a layout written as the reference time:
// Monday, January 2, 15:04:05 in the year 2006, in a zone abbreviated MST at
// offset -0700, written the way the text should look ("2006-01-02T15:04:05Z07:00",
// "Jan _2 15:04:05.000", "Mon, 02 Jan 2006 15:04:05 MST").
//
// Elements: 2006 06 (year), January Jan 01 1 (month), Monday Mon (weekday),
// 02 _2 2 (day), 002 __2 (day of year), 15 03 3 (hour), 04 4 (minute),
// 05 5 (second), PM pm, MST (zone abbreviation), -0700 -07:00 -07 -070000
// -07:00:00 and the same with Z for UTC (numeric offset), .000 .999 and ,000
// ,999 of any length (fraction of a second, exact or with trailing zeros
// dropped). Everything else is copied.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/timefmt/zone.hpp"

namespace base::timefmt {

std::string FormatLayout(const ZonedTime& t, std::string_view layout);

// Reads `text` by `layout`. A time with a zone abbreviation or offset takes
// `zone` when that zone has them at that time, else a fixed zone with that
// offset; "Z" and "UTC" give UTC; a time with neither is read in `zone`.
// Missing fields are zero (year 0, January, day 1). Errors read "parsing time
// \"TEXT\" as \"LAYOUT\": cannot parse \"REST\" as \"ELEMENT\"" or name the
// field out of range.
Result<ZonedTime> ParseLayout(std::string_view layout, std::string_view text, const Zone& zone);

// "2006-01-02 15:04:05.999999999 -0700 MST": how a time prints.
std::string FormatDefault(const ZonedTime& t);

}  // namespace base::timefmt
