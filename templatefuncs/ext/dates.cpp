#include "templatefuncs/ext/dates.hpp"

#include <charconv>
#include <chrono>
#include <limits>

#include "base/timefmt/clock.hpp"
#include "base/timefmt/duration.hpp"
#include "base/timefmt/layout.hpp"

namespace templatefuncs::ext {
namespace {

using base::timefmt::Duration;
using base::timefmt::Zone;
using base::timefmt::ZonedTime;

// Monotonic readings count from here; static initialisation runs at start.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

Zone ZoneOrUtc(std::string_view name) { return Zone::Load(name).value_or(Zone::UTC()); }

void AppendUnsigned(std::string& out, uint64_t v, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  for (int i = static_cast<int>(end - buf); i < width; ++i) out += '0';
  out.append(buf, end);
}

// Go's Duration.Round(time.Second): halves away from zero.
Duration RoundToSeconds(Duration d) {
  constexpr int64_t kSecond = 1'000'000'000;
  int64_t n = d.count();
  int64_t r = n % kSecond;
  if (n < 0) {
    r = -r;
    if (r + r < kSecond) return Duration(n + r);
    if (n - kSecond + r < n) return Duration(n - kSecond + r);
    return Duration(kMin);
  }
  if (r + r < kSecond) return Duration(n - r);
  if (n + kSecond - r > n) return Duration(n + kSecond - r);
  return Duration(kMax);
}

}  // namespace

std::string TimeValue::String() const {
  std::string out = base::timefmt::FormatDefault(time);
  if (monotonic) {
    out += " m=";
    uint64_t m = static_cast<uint64_t>(*monotonic);
    if (*monotonic < 0) {
      out += '-';
      m = 0 - m;
    } else {
      out += '+';
    }
    const uint64_t nanos = m % 1'000'000'000;
    const uint64_t secs = m / 1'000'000'000;
    if (secs >= 1'000'000'000) {
      AppendUnsigned(out, secs / 1'000'000'000, 0);
      AppendUnsigned(out, secs % 1'000'000'000, 9);
    } else {
      AppendUnsigned(out, secs, 0);
    }
    out += '.';
    AppendUnsigned(out, nanos, 9);
  }
  return out;
}

base::Result<std::string> TimeValue::JsonText() const {
  const int64_t year = time.time().Fields().year;
  if (year < 0 || year > 9999) {
    return base::Fail(base::NewError("Time.MarshalJSON: year outside of range [0,9999]"));
  }
  return base::timefmt::FormatLayout(time, "2006-01-02T15:04:05.999999999Z07:00");
}

TimeValue TimeValue::Add(Duration d) const {
  TimeValue t{time.Add(d), monotonic};
  if (monotonic) {
    int64_t m;
    t.monotonic =
        __builtin_add_overflow(*monotonic, d.count(), &m) ? std::nullopt : std::optional<int64_t>(m);
  }
  return t;
}

Duration TimeValue::Sub(const TimeValue& earlier) const {
  if (monotonic && earlier.monotonic) {
    int64_t d;
    if (!__builtin_sub_overflow(*monotonic, *earlier.monotonic, &d)) return Duration(d);
  }
  return time.time().Sub(earlier.time.time());
}

TimeValue Now() {
  const base::timefmt::Time now = base::timefmt::SystemClock().Now();
  const auto mono = std::chrono::steady_clock::now() - kProcessStart;
  return TimeValue{ZonedTime(now, Zone::Local()), std::chrono::duration_cast<Duration>(mono).count()};
}

TimeValue FromUnixSeconds(int64_t seconds) {
  return TimeValue{ZonedTime(base::timefmt::Time::FromUnix(seconds), Zone::Local()), std::nullopt};
}

std::string DateInZone(std::string_view layout, const TimeValue& t, std::string_view zone) {
  return base::timefmt::FormatLayout(t.time.In(ZoneOrUtc(zone)), layout);
}

std::string Date(std::string_view layout, const TimeValue& t) { return DateInZone(layout, t, "Local"); }

std::string HtmlDateInZone(const TimeValue& t, std::string_view zone) {
  return DateInZone("2006-01-02", t, zone);
}

std::string HtmlDate(const TimeValue& t) { return HtmlDateInZone(t, "Local"); }

TimeValue DateModify(std::string_view duration, const TimeValue& t) {
  base::Result<TimeValue> moved = MustDateModify(duration, t);
  return moved ? *moved : t;
}

base::Result<TimeValue> MustDateModify(std::string_view duration, const TimeValue& t) {
  ASSIGN_OR_RETURN(Duration d, base::timefmt::ParseDuration(duration));
  return t.Add(d);
}

TimeValue ToDate(std::string_view layout, std::string_view text) {
  base::Result<TimeValue> t = MustToDate(layout, text);
  return t ? *t : TimeValue{};
}

base::Result<TimeValue> MustToDate(std::string_view layout, std::string_view text) {
  ASSIGN_OR_RETURN(ZonedTime t, base::timefmt::ParseLayout(layout, text, Zone::Local()));
  return TimeValue{t, std::nullopt};
}

std::string UnixEpoch(const TimeValue& t) { return std::to_string(t.time.time().Unix()); }

std::string Ago(const TimeValue& t, const TimeValue& now) {
  return base::timefmt::FormatDuration(RoundToSeconds(now.Sub(t)));
}

std::string DurationOfSeconds(int64_t seconds) {
  int64_t nanos;
  if (__builtin_mul_overflow(seconds, int64_t{1'000'000'000}, &nanos)) nanos = seconds < 0 ? kMin : kMax;
  return base::timefmt::FormatDuration(Duration(nanos));
}

std::string DurationOfText(std::string_view seconds) {
  std::string_view digits = seconds;
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return DurationOfSeconds(0);
  }
  int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (end != digits.data() + digits.size() || digits.empty()) return DurationOfSeconds(0);
  if (ec == std::errc::result_out_of_range) n = digits.starts_with('-') ? kMin : kMax;
  return DurationOfSeconds(n);
}

std::string DurationRound(Duration d) {
  const int64_t n = d.count();
  const uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  constexpr uint64_t kSecond = 1'000'000'000;
  constexpr uint64_t kMinute = 60 * kSecond;
  constexpr uint64_t kHour = 60 * kMinute;
  constexpr uint64_t kDay = 24 * kHour;
  constexpr uint64_t kMonth = 30 * kDay;
  constexpr uint64_t kYear = 365 * kDay;
  struct Unit {
    uint64_t size;
    const char* suffix;
  };
  for (const Unit& unit : {Unit{kYear, "y"}, Unit{kMonth, "mo"}, Unit{kDay, "d"}, Unit{kHour, "h"},
                           Unit{kMinute, "m"}, Unit{kSecond, "s"}}) {
    if (u > unit.size) return std::to_string(u / unit.size) + unit.suffix;
  }
  return "0s";
}

std::string DurationRoundText(std::string_view duration) {
  return DurationRound(base::timefmt::ParseDuration(duration).value_or(Duration(0)));
}

}  // namespace templatefuncs::ext
