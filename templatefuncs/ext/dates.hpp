// The date and time functions of templates, over plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/timefmt/zone.hpp"

namespace templatefuncs::ext {

// A time value of templates: a point in time in a zone and, for a time read
// from the clock, the monotonic reading (nanoseconds since the process
// started), which moving the time carries along.
struct TimeValue {
  base::timefmt::ZonedTime time;
  std::optional<int64_t> monotonic;

  // "2024-05-01 13:02:03.5 +0200 CEST", and " m=+0.000012345" for a clock
  // reading.
  std::string String() const;
  // RFC 3339 with the fraction to the nanosecond (trailing zeros dropped);
  // refused for years outside 0 to 9999.
  base::Result<std::string> JsonText() const;
  TimeValue Add(base::timefmt::Duration d) const;
  // The time elapsed from `earlier` to this one, by the monotonic readings
  // when both have one.
  base::timefmt::Duration Sub(const TimeValue& earlier) const;
};

// `now`: the current time in the local zone.
TimeValue Now();
// Seconds since 1970-01-01 UTC, in the local zone.
TimeValue FromUnixSeconds(int64_t seconds);

// `dateInZone` and `date_in_zone`: the time formatted by the layout in the
// named zone (an IANA name, "Local" or "UTC"); an unknown name gives UTC.
std::string DateInZone(std::string_view layout, const TimeValue& t, std::string_view zone);
// `date`: the same in the local zone.
std::string Date(std::string_view layout, const TimeValue& t);
// `htmlDateInZone` and `htmlDate`: year-month-day.
std::string HtmlDateInZone(const TimeValue& t, std::string_view zone);
std::string HtmlDate(const TimeValue& t);

// `dateModify` and `date_modify`: the time moved by the duration; a
// duration that cannot be read leaves it unchanged.
TimeValue DateModify(std::string_view duration, const TimeValue& t);
// `mustDateModify` and `must_date_modify`: fails with the reading error.
base::Result<TimeValue> MustDateModify(std::string_view duration, const TimeValue& t);

// `toDate`: the text read by the layout in the local zone, or the zero time.
TimeValue ToDate(std::string_view layout, std::string_view text);
// `mustToDate`: fails with the reading error.
base::Result<TimeValue> MustToDate(std::string_view layout, std::string_view text);

// `unixEpoch`: the seconds since 1970-01-01 UTC as decimal text.
std::string UnixEpoch(const TimeValue& t);

// `ago`: the time from `t` to `now`, rounded to whole seconds ("1h2m3s").
std::string Ago(const TimeValue& t, const TimeValue& now);

// `duration`: that many seconds in the compact form ("1m30s").
std::string DurationOfSeconds(int64_t seconds);
// `duration` of a string: decimal digits with an optional sign; anything
// else counts as 0.
std::string DurationOfText(std::string_view seconds);

// `durationRound`: the count of the largest unit that the magnitude exceeds
// ("2y", "3mo", "1d", "5h", "2m", "7s"); one second or less gives "0s".
std::string DurationRound(base::timefmt::Duration d);
// `durationRound` of a duration text; one that cannot be read counts as 0.
std::string DurationRoundText(std::string_view duration);

}  // namespace templatefuncs::ext
