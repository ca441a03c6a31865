// Day counting and digit reading and writing shared by the time units of this folder.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace base::timefmt::detail {

// A day here has no leap seconds, so day numbers come from dividing Unix seconds by this.
inline constexpr int64_t kSecondsPerDay = 86400;
inline constexpr int64_t kNanosPerSecond = 1'000'000'000;

// Rounds down where C++ division truncates toward zero: FloorDiv(-1, 86400) is -1, so a moment
// before 1970 falls on the day before.
constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// For positive b the result is in 0..b-1, also for negative a: FloorMod(-1, 7) is 6.
constexpr int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

constexpr bool IsLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

constexpr int DaysIn(int month, int64_t year) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table unchecked, so it must be 1..12.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1..12).
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 gives era 4 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

struct YearMonthDay {
  int64_t year;
  int month;
  int day;
};

// Inverse of DaysFromCivil: day 0 gives yoe 369, doy 306 and mp 10, hence 1970-01-01.
constexpr YearMonthDay CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// `v` in decimal, zero-padded to `width` digits after the sign.
inline void AppendInt(std::string& out, int64_t v, int width) {
  uint64_t u = static_cast<uint64_t>(v);
  if (v < 0) {
    out += '-';
    // Negating as unsigned also works for the smallest int64, whose magnitude int64 cannot hold.
    u = 0 - u;
  }
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, u);
  (void)ec;
  for (int n = static_cast<int>(end - buf); n < width; ++n) out += '0';
  out.append(buf, end);
}

inline bool IsDigitAt(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// One or two digits (exactly two when `fixed`), consumed from `s`.
inline bool GetNum(std::string_view& s, bool fixed, int& out) {
  // A failed read leaves both `s` and `out` untouched.
  if (!IsDigitAt(s, 0)) return false;
  if (!IsDigitAt(s, 1)) {
    if (fixed) return false;
    out = s[0] - '0';
    s.remove_prefix(1);
    return true;
  }
  out = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return true;
}

}  // namespace base::timefmt::detail
