// The text form of durations.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/timefmt/time.hpp"

namespace base::timefmt {

// The compact form: "1h0m5s", "2m3s", "59.25s", "1.5ms", "2µs", "7ns", "0s",
// "-1m30s". Hours are not folded into days.
std::string FormatDuration(Duration d);

// Reads an optionally signed sequence of decimal numbers, each with an
// optional fraction and a unit (ns, us, µs, ms, s, m, h), such as "-1.5h" or
// "2h45m"; a lone "0" needs no unit.
Result<Duration> ParseDuration(std::string_view text);

}  // namespace base::timefmt
