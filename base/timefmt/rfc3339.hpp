// The text forms of points in time.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/timefmt/time.hpp"

namespace base::timefmt {

// RFC 3339 with the fraction of a second only as far as it is not zero (up to
// nine digits), then "Z" for a zero offset or "+hh:mm" / "-hh:mm".
std::string FormatRFC3339(const Time& t);

// Reads RFC 3339 date-time text: date, "T", time to the second with an
// optional fraction ("." or ","; digits past the ninth are ignored), then "Z"
// or a numeric offset, which the result keeps.
Result<Time> ParseRFC3339(std::string_view text);

// "2006-01-02 15:04:05" at the time's own offset.
std::string FormatDateTime(const Time& t);

}  // namespace base::timefmt
