/*
 * Turns a count of nanoseconds into compact text and back. Both directions work on an unsigned
 * magnitude and keep the sign apart, because the smallest int64 has the magnitude 2^63, which
 * int64 cannot hold. The reader adds up terms of number and unit in one pass, checking the limit
 * as it goes, and its errors quote the whole input.
 */
#include "base/timefmt/duration.hpp"

#include <charconv>
#include <cstdint>

#include "base/timefmt/quote.hpp"

namespace base::timefmt {
namespace {

void AppendUint(std::string& out, uint64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  out.append(buf, end);
}

// ".5" for v = 5 and prec = 1; trailing zeros and a bare point are left out.
void AppendFraction(std::string& out, uint64_t v, int prec) {
  // Callers pass a `prec` of at most 9. Filling from the right keeps leading zeros: 5000000 at 9
  // digits is "005000000", then ".005".
  char digits[9];
  for (int i = prec - 1; i >= 0; --i, v /= 10) digits[i] = static_cast<char>('0' + v % 10);
  int n = prec;
  while (n > 0 && digits[n - 1] == '0') --n;
  if (n == 0) return;
  out += '.';
  out.append(digits, n);
}

// 2^63, one more than the largest int64, so that the smallest value can be read.
constexpr uint64_t kLimit = uint64_t{1} << 63;

Error Invalid(std::string_view orig) {
  return NewError("time: invalid duration " + detail::QuoteTimeText(orig));
}

uint64_t UnitNanos(std::string_view unit) {
  if (unit == "ns") return 1;
  // Both the micro sign and the Greek letter mu are accepted.
  if (unit == "us" || unit == "\u00b5s" || unit == "\u03bcs") return 1000;
  if (unit == "ms") return 1000'000;
  if (unit == "s") return 1000'000'000;
  if (unit == "m") return 60'000'000'000;
  if (unit == "h") return 3600'000'000'000;
  // Zero can mean "unknown", since no unit is worth 0.
  return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatDuration(Duration d) {
  const int64_t n = d.count();
  const uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string out;
  if (n < 0) out += '-';
  if (u == 0) return "0s";
  if (u < 1000'000'000) {
    // Under a second the unit shrinks so that the digits stay few: 1.5ms.
    int prec = 6;
    std::string_view unit = "ms";
    uint64_t scale = 1000'000;
    if (u < 1000) {
      prec = 0, unit = "ns", scale = 1;
    } else if (u < 1000'000) {
      prec = 3, unit = "\u00b5s", scale = 1000;
    }
    // 1500000 ns gives 1 and the remainder 500000, written as "1.5ms".
    AppendUint(out, u / scale);
    AppendFraction(out, u % scale, prec);
    out += unit;
    return out;
  }
  // Hours are the largest unit: days differ in length.
  const uint64_t secs = u / 1000'000'000;
  if (secs >= 3600) {
    AppendUint(out, secs / 3600);
    out += 'h';
  }
  if (secs >= 60) {
    // Minutes appear even when zero once there are hours: 3605 seconds is "1h0m5s".
    AppendUint(out, secs / 60 % 60);
    out += 'm';
  }
  AppendUint(out, secs % 60);
  AppendFraction(out, u % 1000'000'000, 9);
  out += 's';
  return out;
}

Result<Duration> ParseDuration(std::string_view text) {
  const std::string_view orig = text;
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return Duration(0);
  if (s.empty()) return Fail(Invalid(orig));
  uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || IsDigit(s[0]))) return Fail(Invalid(orig));
    uint64_t v = 0;
    size_t i = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      // Checked before multiplying, so that v * 10 + 9 still fits in 64 bits.
      if (v > kLimit / 10) return Fail(Invalid(orig));
      v = v * 10 + static_cast<uint64_t>(s[i] - '0');
      if (v > kLimit) return Fail(Invalid(orig));
    }
    const bool pre = i > 0;
    s.remove_prefix(i);
    // The fraction keeps as many digits as fit; the rest only need to be digits.
    uint64_t f = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool overflow = false;
      size_t j = 0;
      for (; j < s.size() && IsDigit(s[j]); ++j) {
        if (overflow) continue;
        if (f > (kLimit - 1) / 10) {
          overflow = true;
          continue;
        }
        const uint64_t y = f * 10 + static_cast<uint64_t>(s[j] - '0');
        if (y > kLimit) {
          overflow = true;
          continue;
        }
        f = y;
        // Grows only with digits that were kept, so f / scale stays the value of the fraction.
        scale *= 10;
      }
      post = j > 0;
      s.remove_prefix(j);
    }
    if (!pre && !post) return Fail(Invalid(orig));
    // The unit runs up to the next digit or point, so "1h-2m" has the unit "h-" and fails.
    size_t k = 0;
    while (k < s.size() && s[k] != '.' && !IsDigit(s[k])) ++k;
    if (k == 0) return Fail(NewError("time: missing unit in duration " + detail::QuoteTimeText(orig)));
    const std::string_view unit = s.substr(0, k);
    s.remove_prefix(k);
    const uint64_t unit_nanos = UnitNanos(unit);
    if (unit_nanos == 0) {
      return Fail(NewError("time: unknown unit " + detail::QuoteTimeText(unit) + " in duration " +
                           detail::QuoteTimeText(orig)));
    }
    // Dividing the limit avoids overflow: 2562048h is refused because only 2562047 whole hours
    // fit.
    if (v > kLimit / unit_nanos) return Fail(Invalid(orig));
    v *= unit_nanos;
    if (f > 0) {
      // A double keeps a fraction of an hour exact to the nanosecond.
      v += static_cast<uint64_t>(static_cast<double>(f) * (static_cast<double>(unit_nanos) / scale));
      if (v > kLimit) return Fail(Invalid(orig));
    }
    // `total` never exceeds the limit, so the subtraction cannot wrap, while adding first could.
    if (v > kLimit - total) return Fail(Invalid(orig));
    total += v;
  }
  // A total of 2^63 is allowed here and becomes the smallest int64; the next line refuses it for
  // positive input.
  if (neg) return Duration(static_cast<int64_t>(0 - total));
  if (total > kLimit - 1) return Fail(Invalid(orig));
  return Duration(static_cast<int64_t>(total));
}

}  // namespace base::timefmt
