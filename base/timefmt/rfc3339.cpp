/*
 * Writes times field by field from their civil form, and reads them in two stages. ParseRFC3339
 * first tries a fixed-position reading of the 20-byte UTC form, which either gives a finished time
 * or gives up without a reason. Anything else goes through a loop over kChunks that eats the text
 * from the front, and all error texts come from that second stage. The day is checked last,
 * because its limit needs both year and month.
 */
#include "base/timefmt/rfc3339.hpp"

#include <charconv>

#include "base/timefmt/civil.hpp"
#include "base/timefmt/quote.hpp"

namespace base::timefmt {
namespace {

constexpr std::string_view kLayout = "2006-01-02T15:04:05Z07:00";

using detail::AppendInt;

// The widths are minimums: year 1 is padded to "0001", while year 10000 takes five digits.
void AppendDateTime(std::string& out, const Civil& c, char separator) {
  AppendInt(out, c.year, 4);
  out += '-';
  AppendInt(out, c.month, 2);
  out += '-';
  AppendInt(out, c.day, 2);
  out += separator;
  AppendInt(out, c.hour, 2);
  out += ':';
  AppendInt(out, c.minute, 2);
  out += ':';
  AppendInt(out, c.second, 2);
}

// The elements of kLayout, in order, each after its literal prefix.
enum class Elem { kYear, kMonth, kDay, kHour, kMinute, kSecond, kZone };
// The prefix must match before the element is read; layout is the piece an error quotes when the
// element cannot be read.
struct Chunk {
  std::string_view prefix;
  Elem elem;
  std::string_view layout;
};
// The optional fraction has no entry of its own: the seconds element reads it, so the zone element
// starts right after it.
constexpr Chunk kChunks[] = {
    {"", Elem::kYear, "2006"},   {"-", Elem::kMonth, "01"},  {"-", Elem::kDay, "02"},
    {"T", Elem::kHour, "15"},    {":", Elem::kMinute, "04"}, {":", Elem::kSecond, "05"},
    {"", Elem::kZone, "Z07:00"},
};

using detail::GetNum;
using detail::IsDigitAt;

// The source's messages: the value, the layout, and the parts where they part.
Error CannotParse(std::string_view value, std::string_view value_elem, std::string_view layout_elem) {
  using detail::QuoteTimeText;
  // value_elem is the whole unread rest, not just the bad element: "2024-1-02T10:20:03Z" is
  // reported with "1-02T10:20:03Z" as "01".
  return NewError("parsing time " + QuoteTimeText(value) + " as " + QuoteTimeText(kLayout) +
                  ": cannot parse " + QuoteTimeText(value_elem) + " as " + QuoteTimeText(layout_elem));
}

Error OutOfRange(std::string_view value, std::string_view what) {
  return NewError("parsing time " + detail::QuoteTimeText(value) + ": " + std::string(what) +
                  " out of range");
}

}  // namespace

std::string FormatRFC3339(const Time& t) {
  const Civil c = t.Fields();
  std::string out;
  // The longest form with a four-digit year: 19 for date and time, 10 for the point and nine
  // digits, 6 for the offset.
  out.reserve(35);
  AppendDateTime(out, c, 'T');
  if (c.nanosecond != 0) {
    char digits[10];
    int v = c.nanosecond;
    // Filled from the right so that leading zeros survive: 120'000'000 gives "120000000", which
    // the trimming below cuts to "12", and 1 gives "000000001".
    for (int i = 8; i >= 0; --i, v /= 10) digits[i] = static_cast<char>('0' + v % 10);
    // The trimming needs no lower bound, since a nonzero nanosecond has at least one digit that is
    // not '0'.
    int n = 9;
    while (digits[n - 1] == '0') --n;
    out += '.';
    out.append(digits, n);
  }
  const int32_t offset = t.Offset();
  if (offset == 0) {
    out += 'Z';
    return out;
  }
  // Whole minutes only, cut toward zero: an offset with seconds loses them.
  int zone = offset / 60;
  // The sign is taken off before / and %, which would otherwise give negative parts: -19800
  // seconds is -330 minutes, written as "-", 330 / 60 = 05 and 330 % 60 = 30.
  if (zone < 0) {
    out += '-';
    zone = -zone;
  } else {
    out += '+';
  }
  AppendInt(out, zone / 60, 2);
  out += ':';
  AppendInt(out, zone % 60, 2);
  return out;
}

std::string FormatDateTime(const Time& t) {
  std::string out;
  out.reserve(19);
  AppendDateTime(out, t.Fields(), ' ');
  return out;
}

namespace {

// The form the service writes, "2024-05-17T09:30:00Z", read at once: true and
// `out` set when `text` is of exactly that form and every field in range.
// Anything else, an error too, is left to the full reading below.
bool ParseWholeSecondsUtc(std::string_view text, Time& out) {
  // Must come first: the fixed positions below are read without further bounds checks.
  if (text.size() != 20) return false;
  const char* p = text.data();
  if (p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':' || p[19] != 'Z')
    return false;
  bool digits = true;
  // The number of `n` digits at `at`; `digits` turns false at a byte that is none.
  auto num = [p, &digits](size_t at, size_t n) {
    unsigned v = 0;
    for (size_t i = at; i < at + n; ++i) {
      // A byte below '0' wraps around to a huge unsigned value, so the one comparison with 9
      // catches bytes on both sides of the digits.
      const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
      digits &= d <= 9;
      v = v * 10 + d;
    }
    // Leaves real digits alone, as four of them reach 9999 at most, and keeps the value small
    // enough for int when other bytes were mixed in.
    return static_cast<int>(v % 10000);
  };
  const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
  // digits is settled only after all six fields are read. The month is checked here so that DaysIn
  // below gets one from 1 to 12.
  if (!digits || month < 1 || month > 12 || hour >= 24 || minute >= 60 || second >= 60) return false;
  if (day < 1 || day > detail::DaysIn(month, year)) return false;
  out = Date(year, month, day, hour, minute, second, 0, 0);
  return true;
}

}  // namespace

Result<Time> ParseRFC3339(std::string_view text) {
  if (Time t; ParseWholeSecondsUtc(text, t)) return t;
  std::string_view value = text;
  int64_t year = 0;
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t nanos = 0;
  int32_t offset = 0;
  for (const Chunk& chunk : kChunks) {
    // value still begins at the missing prefix here, so "2024-01-02" reports "" as "T".
    if (!value.starts_with(chunk.prefix)) return Fail(CannotParse(text, value, chunk.prefix));
    value.remove_prefix(chunk.prefix.size());
    // Kept because an element may be partly consumed before it fails, and the error quotes the
    // text from where the element began.
    const std::string_view hold = value;
    bool ok = true;
    std::string_view range;
    switch (chunk.elem) {
      case Elem::kYear:
        // Exactly four digits are taken, so a fifth one fails at the "-" that follows.
        // FormatRFC3339's "10000-01-01T00:00:00Z" therefore cannot be read back.
        ok = value.size() >= 4 && IsDigitAt(value, 0) && IsDigitAt(value, 1) && IsDigitAt(value, 2) &&
             IsDigitAt(value, 3);
        if (ok) {
          for (int i = 0; i < 4; ++i) year = year * 10 + (value[i] - '0');
          value.remove_prefix(4);
        }
        break;
      case Elem::kMonth:
        // The true asks for two digits, so "1-" fails; the hour passes false and takes "1:20:03"
        // too.
        ok = GetNum(value, true, month);
        if (ok && (month < 1 || month > 12)) range = "month";
        break;
      case Elem::kDay:
        // Checked against the month once everything is read.
        ok = GetNum(value, true, day);
        break;
      case Elem::kHour:
        ok = GetNum(value, false, hour);
        if (hour >= 24) range = "hour";
        break;
      case Elem::kMinute:
        ok = GetNum(value, true, minute);
        if (minute >= 60) range = "minute";
        break;
      case Elem::kSecond:
        ok = GetNum(value, true, second);
        if (!ok) break;
        if (second >= 60) {
          range = "second";
          break;
        }
        // A point or comma with no digit after it is left in place, and the zone element then
        // fails on it.
        if (value.size() >= 2 && (value[0] == '.' || value[0] == ',') && IsDigitAt(value, 1)) {
          size_t n = 2;
          while (IsDigitAt(value, n)) ++n;
          int64_t frac = 0;
          // Always nine places, with zeros for missing digits: ".25" becomes 250'000'000. Later
          // digits are not added up but are still removed with the rest.
          for (size_t i = 1; i < 10; ++i) frac = frac * 10 + (i < n ? value[i] - '0' : 0);
          nanos = frac;
          value.remove_prefix(n);
        }
        break;
      case Elem::kZone: {
        if (!value.empty() && value[0] == 'Z') {
          value.remove_prefix(1);
          break;
        }
        // Six bytes are needed for "+hh:mm", so "+0200" stops here. Bytes beyond the sixth stay in
        // value and end up as extra text.
        if (value.size() < 6 || value[3] != ':') {
          ok = false;
          break;
        }
        const char sign = value[0];
        std::string_view hh = value.substr(1, 2), mm = value.substr(4, 2);
        value.remove_prefix(6);
        int hr = 0, mn = 0;
        ok = GetNum(hh, true, hr) && GetNum(mm, true, mn);
        // Offsets of 24 hours or 60 minutes are written by some; let them in.
        if (hr > 24) range = "time zone offset hour";
        if (mn > 60) range = "time zone offset minute";
        offset = (hr * 60 + mn) * 60;
        // The size is worked out first and the sign applied after: "-01:30" gives 5400, then
        // -5400.
        if (sign == '-') {
          offset = -offset;
        } else if (sign != '+') {
          ok = false;
        }
        break;
      }
    }
    // Range goes before form: " 25:00" has both a bad sign and a bad hour, and is reported as an
    // hour out of range.
    if (!range.empty()) return Fail(OutOfRange(text, range));
    if (!ok) return Fail(CannotParse(text, hold, chunk.layout));
  }
  if (!value.empty()) {
    return Fail(NewError("parsing time " + detail::QuoteTimeText(text) +
                         ": extra text: " + detail::QuoteTimeText(value)));
  }
  // The loop has already refused months outside 1 to 12, so DaysIn gets a valid one. Trailing text
  // is reported ahead of a bad day.
  if (day < 1 || day > detail::DaysIn(month, year)) return Fail(OutOfRange(text, "day"));
  return Date(year, month, day, hour, minute, second, nanos, offset);
}

}  // namespace base::timefmt
