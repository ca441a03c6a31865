/*
 * Writes and reads times by a layout that spells out a sample moment, such as "2006-01-02 15:04".
 * Both directions walk the layout with the same scanner, which splits off one element at a time
 * with the literal text before it, so they agree on what is an element. Formatting appends the
 * literal and then the field. Parsing matches the literal and reads the element into local
 * variables; only when the layout is used up does it settle AM and PM, the day of the year, the
 * day's range and the zone. Nothing is kept between calls.
 */
#include "base/timefmt/layout.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "base/timefmt/civil.hpp"
#include "base/timefmt/quote.hpp"

namespace base::timefmt {
namespace {

// NextChunk picks these from the layout text. The offset forms have no cases of their own in the
// formatting and parsing switches but fall to `default`, so a new element without a case would be
// treated as an offset.
enum class Elem {
  kNone,
  kLongMonth,
  kMonth,
  kNumMonth,
  kZeroMonth,
  kLongWeekDay,
  kWeekDay,
  kDay,
  kUnderDay,
  kZeroDay,
  kUnderYearDay,
  kZeroYearDay,
  kHour,
  kHour12,
  kZeroHour12,
  kMinute,
  kZeroMinute,
  kSecond,
  kZeroSecond,
  kLongYear,
  kYear,
  kPM,
  kpm,
  kTZ,
  // Numeric offsets; the Z forms write "Z" for UTC.
  kNumTZ,         // -0700
  kNumSecondsTZ,  // -070000
  kNumShortTZ,    // -07
  kNumColonTZ,    // -07:00
  kNumColonSecondsTZ,
  kIsoTZ,  // Z0700
  kIsoSecondsTZ,
  kIsoShortTZ,
  kIsoColonTZ,
  kIsoColonSecondsTZ,
  kFrac0,  // .000: exactly that many digits
  kFrac9,  // .999: at most that many, trailing zeros dropped
};

// One element of a layout with the literal text before it.
struct Chunk {
  // The views point into the layout passed to NextChunk and are valid only as long as that text
  // is.
  std::string_view prefix;
  Elem elem = Elem::kNone;
  std::string_view text;  // the element as the layout writes it
  // What follows the element; the callers go on from here.
  std::string_view rest;
  int digits = 0;  // of a fraction
  // A point or a comma, as the layout has it; the formatter writes the same one.
  char separator = '.';
};

// Indexed by month - 1, like the short names below.
constexpr std::array<std::string_view, 12> kLongMonths = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday is 0, to match what WeekDay returns.
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

using detail::GetNum;
using detail::IsDigitAt;

// Tells a short name from the start of a longer word: "Jan" in "Janet" is literal text.
bool StartsLower(std::string_view s) { return !s.empty() && s[0] >= 'a' && s[0] <= 'z'; }

// Prefix, text and rest together make up the whole layout in order, so nothing is lost between
// elements.
Chunk Cut(std::string_view layout, size_t at, size_t len, Elem elem) {
  Chunk c;
  c.prefix = layout.substr(0, at);
  c.elem = elem;
  c.text = layout.substr(at, len);
  c.rest = layout.substr(at + len);
  return c;
}

// The first element of `layout`; kNone with everything as prefix when there
// is none.
Chunk NextChunk(std::string_view layout) {
  const size_t n = layout.size();
  // substr stops at the end of the layout, so a candidate that would run past it just compares
  // unequal.
  auto at = [&](size_t i, std::string_view s) { return layout.substr(i, s.size()) == s; };
  for (size_t i = 0; i < n; ++i) {
    switch (layout[i]) {
      case 'J':
        if (at(i, "Jan")) {
          // The long name goes first, since it begins with the short one.
          if (at(i, "January")) return Cut(layout, i, 7, Elem::kLongMonth);
          if (!StartsLower(layout.substr(i + 3))) return Cut(layout, i, 3, Elem::kMonth);
        }
        break;
      case 'M':
        if (at(i, "Mon")) {
          if (at(i, "Monday")) return Cut(layout, i, 6, Elem::kLongWeekDay);
          if (!StartsLower(layout.substr(i + 3))) return Cut(layout, i, 3, Elem::kWeekDay);
        }
        if (at(i, "MST")) return Cut(layout, i, 3, Elem::kTZ);
        break;
      case '0':
        if (i + 1 < n && layout[i + 1] >= '1' && layout[i + 1] <= '6') {
          // Indexed by the second digit: "05" gives 4, kZeroSecond, and "06" is the two-digit
          // year.
          constexpr Elem kZeroElems[] = {Elem::kZeroMonth,  Elem::kZeroDay,    Elem::kZeroHour12,
                                         Elem::kZeroMinute, Elem::kZeroSecond, Elem::kYear};
          return Cut(layout, i, 2, kZeroElems[layout[i + 1] - '1']);
        }
        // Cannot clash with the two-digit forms above, as its second digit is 0.
        if (at(i, "002")) return Cut(layout, i, 3, Elem::kZeroYearDay);
        break;
      case '1':
        // "15" must be tried before the lone "1", which would otherwise take it as a month and
        // leave a "5" for the seconds.
        if (i + 1 < n && layout[i + 1] == '5') return Cut(layout, i, 2, Elem::kHour);
        return Cut(layout, i, 1, Elem::kNumMonth);
      case '2':
        // The full year goes before the lone "2", which is the day.
        if (at(i, "2006")) return Cut(layout, i, 4, Elem::kLongYear);
        return Cut(layout, i, 1, Elem::kDay);
      case '_':
        if (i + 1 < n && layout[i + 1] == '2') {
          // "_2006" is a literal underscore and the year.
          if (at(i + 1, "2006")) return Cut(layout, i + 1, 4, Elem::kLongYear);
          return Cut(layout, i, 2, Elem::kUnderDay);
        }
        if (at(i, "__2")) return Cut(layout, i, 3, Elem::kUnderYearDay);
        break;
      case '3':
        return Cut(layout, i, 1, Elem::kHour12);
      case '4':
        return Cut(layout, i, 1, Elem::kMinute);
      case '5':
        return Cut(layout, i, 1, Elem::kSecond);
      case 'P':
        if (at(i, "PM")) return Cut(layout, i, 2, Elem::kPM);
        break;
      case 'p':
        if (at(i, "pm")) return Cut(layout, i, 2, Elem::kpm);
        break;
      case '-':
        // Longer forms come before those they begin with: "-070000" starts with "-0700", and both
        // start with "-07". In another order the tail would be left over as literal text or as
        // other elements.
        if (at(i, "-070000")) return Cut(layout, i, 7, Elem::kNumSecondsTZ);
        if (at(i, "-07:00:00")) return Cut(layout, i, 9, Elem::kNumColonSecondsTZ);
        if (at(i, "-0700")) return Cut(layout, i, 5, Elem::kNumTZ);
        if (at(i, "-07:00")) return Cut(layout, i, 6, Elem::kNumColonTZ);
        if (at(i, "-07")) return Cut(layout, i, 3, Elem::kNumShortTZ);
        break;
      case 'Z':
        // The same order as for the minus forms, for the same reason.
        if (at(i, "Z070000")) return Cut(layout, i, 7, Elem::kIsoSecondsTZ);
        if (at(i, "Z07:00:00")) return Cut(layout, i, 9, Elem::kIsoColonSecondsTZ);
        if (at(i, "Z0700")) return Cut(layout, i, 5, Elem::kIsoTZ);
        if (at(i, "Z07:00")) return Cut(layout, i, 6, Elem::kIsoColonTZ);
        if (at(i, "Z07")) return Cut(layout, i, 3, Elem::kIsoShortTZ);
        break;
      case '.':
      case ',':
        if (i + 1 < n && (layout[i + 1] == '0' || layout[i + 1] == '9')) {
          const char ch = layout[i + 1];
          size_t j = i + 1;
          while (j < n && layout[j] == ch) ++j;
          // Only a run of digits that ends there is a fraction.
          if (!IsDigitAt(layout, j)) {
            Chunk c = Cut(layout, i, j - i, ch == '0' ? Elem::kFrac0 : Elem::kFrac9);
            // The separator is not counted: ".000" has 3 digits.
            c.digits = static_cast<int>(j - i - 1);
            c.separator = layout[i];
            return c;
          }
        }
        break;
      default:
        break;
    }
  }
  Chunk c;
  c.prefix = layout;
  return c;
}

using detail::AppendInt;

void AppendFraction(std::string& out, int nanos, const Chunk& c) {
  const bool trim = c.elem == Elem::kFrac9;
  if (trim && (c.digits == 0 || nanos == 0)) return;
  std::string digits;
  // Padding to nine digits first gives the zeros after the point their place: 5000000 becomes
  // "005000000", and three digits of it are "005".
  AppendInt(digits, nanos, 9);
  // Cuts and does not round, so 999999999 ns in three digits is "999" and never carries into the
  // seconds.
  if (c.digits < 9) digits.resize(static_cast<size_t>(c.digits));
  if (trim) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // The kept digits can all be zero although `nanos` is not: 1 ns under ".999" writes nothing,
    // not even the point.
    if (digits.empty()) return;
  }
  out += c.separator;
  out += digits;
}

bool IsIsoZone(Elem e) {
  return e == Elem::kIsoTZ || e == Elem::kIsoSecondsTZ || e == Elem::kIsoShortTZ || e == Elem::kIsoColonTZ ||
         e == Elem::kIsoColonSecondsTZ;
}

void AppendOffset(std::string& out, int32_t offset, Elem e) {
  if (offset == 0 && IsIsoZone(e)) {
    out += 'Z';
    return;
  }
  // An offset of 19800 seconds is 330 minutes, written as "+0530" or "+05:30".
  int32_t minutes = offset / 60;
  int32_t abs_offset = offset;
  if (minutes < 0) {
    out += '-';
    minutes = -minutes;
    abs_offset = -abs_offset;
  } else {
    out += '+';
  }
  AppendInt(out, minutes / 60, 2);
  const bool colon = e == Elem::kNumColonTZ || e == Elem::kIsoColonTZ || e == Elem::kNumColonSecondsTZ ||
                     e == Elem::kIsoColonSecondsTZ;
  if (colon) out += ':';
  // The short forms show hours alone, so 19800 is "+05" there.
  if (e != Elem::kNumShortTZ && e != Elem::kIsoShortTZ) AppendInt(out, minutes % 60, 2);
  if (e == Elem::kNumSecondsTZ || e == Elem::kIsoSecondsTZ || e == Elem::kNumColonSecondsTZ ||
      e == Elem::kIsoColonSecondsTZ) {
    if (colon) out += ':';
    AppendInt(out, abs_offset % 60, 2);
  }
}

int64_t DayOfYear(int64_t year, int month, int day) {
  // Subtracting day counts takes care of leap years; the 1 makes January 1 day 1. For 2024-03-01
  // it gives 31 + 29 + 1 = 61.
  return detail::DaysFromCivil(year, month, day) - detail::DaysFromCivil(year, 1, 1) + 1;
}

int WeekDay(const Time& t) {
  // The weekday is that of the local date, so the offset is added before dividing into days.
  const int64_t local = t.Unix() + t.Offset();
  // Day 0, 1970-01-01, was a Thursday, hence the 4. Floor arithmetic keeps earlier times right:
  // one second before it is day -1, and -1 + 4 = 3 is Wednesday.
  return static_cast<int>(detail::FloorMod(detail::FloorDiv(local, detail::kSecondsPerDay) + 4, 7));
}

// ---- reading ----

bool GetNum3(std::string_view& s, bool fixed, int& out) {
  int v = 0;
  size_t i = 0;
  for (; i < 3 && IsDigitAt(s, i); ++i) v = v * 10 + (s[i] - '0');
  // Without `fixed` one to three digits will do. On failure `s` and `out` stay as they were.
  if (i == 0 || (fixed && i != 3)) return false;
  out = v;
  s.remove_prefix(i);
  return true;
}

// A decimal integer with an optional sign; no digits read as 0.
bool Atoi(std::string_view s, int64_t& out) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  uint64_t v = 0;
  for (char c : s) {
    // A failed read leaves `out` alone.
    if (c < '0' || c > '9') return false;
    if (v > (uint64_t{1} << 62)) return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  out = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

// Ignores case for ASCII letters only; other bytes must be the same.
bool LowerEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Returns the index of the name that `s` begins with and removes it, or -1 with `s` unchanged.
// What follows is not looked at: with short names "January" matches "Jan" and leaves "uary".
template <size_t N>
int LookupName(const std::array<std::string_view, N>& names, std::string_view& s) {
  for (size_t i = 0; i < N; ++i) {
    if (s.size() >= names[i].size() && LowerEqual(s.substr(0, names[i].size()), names[i])) {
      s.remove_prefix(names[i].size());
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Literal layout text; a space in the layout matches any run of spaces, but
// at least one where the text has something else.
bool Skip(std::string_view& value, std::string_view prefix) {
  while (!prefix.empty()) {
    if (prefix[0] == ' ') {
      // At the end of the text a layout space matches nothing and passes.
      if (!value.empty() && value[0] != ' ') return false;
      while (!prefix.empty() && prefix[0] == ' ') prefix.remove_prefix(1);
      while (!value.empty() && value[0] == ' ') value.remove_prefix(1);
      continue;
    }
    // The text before the mismatch is already consumed, so the caller's error message shows the
    // value from the point where it differs.
    if (value.empty() || value[0] != prefix[0]) return false;
    prefix.remove_prefix(1);
    value.remove_prefix(1);
  }
  return true;
}

// The fraction at the start of `value` (separator and `nbytes - 1` digits).
bool ParseNanos(std::string_view value, size_t nbytes, int& nanos, std::string& range_err) {
  if (value.empty() || (value[0] != '.' && value[0] != ',')) return false;
  // Ten bytes are the separator and nine digits; finer digits are dropped, which also keeps the
  // number within an int.
  if (nbytes > 10) nbytes = 10;
  int64_t ns = 0;
  if (!Atoi(value.substr(1, nbytes - 1), ns)) return false;
  // Atoi takes a sign, so text such as ".-5" can get this far with a negative number.
  if (ns < 0) {
    range_err = "fractional second";
    return true;
  }
  // Scales to nanoseconds by the digits that are absent: ".5" has nbytes 2, so 5 is multiplied by
  // ten 8 times to 500000000.
  for (size_t i = nbytes; i < 10; ++i) ns *= 10;
  nanos = static_cast<int>(ns);
  return true;
}

// The length of a zone abbreviation at the start of `value`, or 0.
size_t SignedOffsetLength(std::string_view value) {
  if (value.empty() || (value[0] != '-' && value[0] != '+')) return 0;
  size_t i = 1;
  int64_t x = 0;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
    x = x * 10 + (value[i] - '0');
    // Hours beyond 12 make the whole thing no offset: "+3" has length 2, "+13" has length 0.
    // Returning here also keeps `x` small however many digits follow.
    if (x > 12) return 0;
    ++i;
  }
  // A sign with no digit after it does not count.
  return i == 1 ? 0 : i;
}

size_t ZoneNameLength(std::string_view value) {
  if (value.size() < 3) return 0;
  // These two have lower case letters, so the count of capitals below would miss them.
  if (value.starts_with("ChST") || value.starts_with("MeST")) return 4;
  // Must come before the count of capitals, which would stop after "GMT": "GMT+3" has length 5. If
  // no usable offset follows, the length is 3.
  if (value.starts_with("GMT")) return 3 + SignedOffsetLength(value.substr(3));
  if (value[0] == '+' || value[0] == '-') return SignedOffsetLength(value);
  // Counting stops at six, which is enough to tell that a run is too long for a name.
  size_t upper = 0;
  while (upper < 6 && upper < value.size() && value[upper] >= 'A' && value[upper] <= 'Z') ++upper;
  switch (upper) {
    case 3:
      return 3;
    case 4:
      // Four and five letters must end in T, as "CEST" does; "WITA" is the exception. This keeps
      // most ordinary words in capitals from passing as zones.
      return value[3] == 'T' || value.starts_with("WITA") ? 4 : 0;
    case 5:
      return value[4] == 'T' ? 5 : 0;
    default:
      return 0;
  }
}

// Days before each month of a common year: entry m - 1 is for month m. The thirteenth entry lets
// ParseLayout look one past December.
constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

}  // namespace

std::string FormatLayout(const ZonedTime& zt, std::string_view layout) {
  const Time& t = zt.time();
  const Civil c = t.Fields();
  std::string out;
  // Only a guess to save reallocation, as names and offsets can be longer than their layout form.
  out.reserve(layout.size() + 10);
  while (!layout.empty()) {
    const Chunk ch = NextChunk(layout);
    out += ch.prefix;
    // The prefix is already written at this point, so literal text at the end of the layout is
    // kept.
    if (ch.elem == Elem::kNone) break;
    // An element is at least one character long, so the layout shrinks each time and the loop
    // ends.
    layout = ch.rest;
    switch (ch.elem) {
      case Elem::kNone:
        break;
      case Elem::kYear:
        // The sign is dropped first, so year -44 is written as "44".
        AppendInt(out, (c.year < 0 ? -c.year : c.year) % 100, 2);
        break;
      case Elem::kLongYear:
        AppendInt(out, c.year, 4);
        break;
      case Elem::kMonth:
        out += kShortMonths[static_cast<size_t>(c.month - 1)];
        break;
      case Elem::kLongMonth:
        out += kLongMonths[static_cast<size_t>(c.month - 1)];
        break;
      case Elem::kNumMonth:
        AppendInt(out, c.month, 0);
        break;
      case Elem::kZeroMonth:
        AppendInt(out, c.month, 2);
        break;
      case Elem::kWeekDay:
        out += kShortDays[static_cast<size_t>(WeekDay(t))];
        break;
      case Elem::kLongWeekDay:
        out += kLongDays[static_cast<size_t>(WeekDay(t))];
        break;
      case Elem::kDay:
        AppendInt(out, c.day, 0);
        break;
      case Elem::kUnderDay:
        if (c.day < 10) out += ' ';
        AppendInt(out, c.day, 0);
        break;
      case Elem::kZeroDay:
        AppendInt(out, c.day, 2);
        break;
      case Elem::kUnderYearDay: {
        const int64_t yday = DayOfYear(c.year, c.month, c.day);
        // Pads with spaces to three places: day 5 gets two, day 42 gets one.
        if (yday < 100) out += yday < 10 ? "  " : " ";
        AppendInt(out, yday, 0);
        break;
      }
      case Elem::kZeroYearDay:
        AppendInt(out, DayOfYear(c.year, c.month, c.day), 3);
        break;
      case Elem::kHour:
        AppendInt(out, c.hour, 2);
        break;
      case Elem::kHour12:
      case Elem::kZeroHour12: {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int h = c.hour % 12 == 0 ? 12 : c.hour % 12;
        AppendInt(out, h, ch.elem == Elem::kZeroHour12 ? 2 : 0);
        break;
      }
      case Elem::kMinute:
        AppendInt(out, c.minute, 0);
        break;
      case Elem::kZeroMinute:
        AppendInt(out, c.minute, 2);
        break;
      case Elem::kSecond:
        AppendInt(out, c.second, 0);
        break;
      case Elem::kZeroSecond:
        AppendInt(out, c.second, 2);
        break;
      case Elem::kPM:
        // Noon, hour 12, is already PM.
        out += c.hour >= 12 ? "PM" : "AM";
        break;
      case Elem::kpm:
        out += c.hour >= 12 ? "pm" : "am";
        break;
      case Elem::kTZ:
        if (!zt.abbreviation().empty()) {
          out += zt.abbreviation();
        } else {
          // A zone without a name still shows where it is.
          AppendOffset(out, t.Offset() / 60 * 60, Elem::kNumTZ);
        }
        break;
      case Elem::kFrac0:
      case Elem::kFrac9:
        AppendFraction(out, c.nanosecond, ch);
        break;
      default:
        // The numeric offset elements come here; AppendOffset tells them apart.
        AppendOffset(out, t.Offset(), ch.elem);
        break;
    }
  }
  return out;
}

std::string FormatDefault(const ZonedTime& t) {
  // With nines the fraction disappears for whole seconds and otherwise takes only the digits it
  // needs.
  return FormatLayout(t, "2006-01-02 15:04:05.999999999 -0700 MST");
}

Result<ZonedTime> ParseLayout(std::string_view layout_text, std::string_view text, const Zone& zone) {
  // The loop below eats up `layout` and `value`, while the error messages quote the full texts.
  const std::string_view whole_layout = layout_text;
  std::string_view layout = layout_text;
  std::string_view value = text;
  auto cannot = [&](std::string_view value_elem, std::string_view layout_elem) {
    return Fail(NewError("parsing time " + detail::QuoteTimeText(text) + " as " +
                         detail::QuoteTimeText(whole_layout) + ": cannot parse " +
                         detail::QuoteTimeText(value_elem) + " as " + detail::QuoteTimeText(layout_elem)));
  };
  auto message = [&](std::string_view msg) {
    return Fail(NewError("parsing time " + detail::QuoteTimeText(text) + std::string(msg)));
  };

  // Set by an element that was readable but outside its range, and turned into an error after the
  // switch, where it goes before a plain "cannot parse".
  std::string range_err;
  bool am = false;
  bool pm = false;
  int64_t year = 0;
  // For the three date fields -1 means "not in the text", so they can be defaulted or checked
  // against each other at the end. Clock fields simply start at 0.
  int month = -1;
  int day = -1;
  int yday = -1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanos = 0;
  bool utc = false;
  bool have_offset = false;
  int32_t zone_offset = 0;
  std::string zone_name;

  for (;;) {
    const Chunk ch = NextChunk(layout);
    if (!Skip(value, ch.prefix)) return cannot(value, ch.prefix);
    if (ch.elem == Elem::kNone) {
      // The layout is used up, so whatever remains of the text was not asked for.
      if (!value.empty()) return message(": extra text: " + detail::QuoteTimeText(value));
      break;
    }
    layout = ch.rest;
    bool ok = true;
    switch (ch.elem) {
      case Elem::kNone:
        break;
      case Elem::kYear: {
        if (value.size() < 2) {
          ok = false;
          break;
        }
        int64_t y = 0;
        ok = Atoi(value.substr(0, 2), y);
        value.remove_prefix(2);
        // Two digits cover 1969 to 2068: 69 gives 1969 and 68 gives 2068.
        year = y >= 69 ? y + 1900 : y + 2000;
        break;
      }
      case Elem::kLongYear:
        // Atoi would accept a sign, so the first character is checked here and "-123" is no year.
        if (value.size() < 4 || !IsDigitAt(value, 0)) {
          ok = false;
          break;
        }
        ok = Atoi(value.substr(0, 4), year);
        value.remove_prefix(4);
        break;
      case Elem::kMonth:
        // LookupName returns -1 when nothing matches, which becomes 0 and fails the next line.
        month = LookupName(kShortMonths, value) + 1;
        ok = month > 0;
        break;
      case Elem::kLongMonth:
        month = LookupName(kLongMonths, value) + 1;
        ok = month > 0;
        break;
      case Elem::kNumMonth:
      case Elem::kZeroMonth:
        ok = GetNum(value, ch.elem == Elem::kZeroMonth, month);
        // Checked only after a successful read; otherwise the initial -1 would be reported as out
        // of range instead of unreadable.
        if (ok && (month <= 0 || month > 12)) range_err = "month";
        break;
      case Elem::kWeekDay:
        // The name must be a real weekday and is then forgotten; it is not compared with the date.
        ok = LookupName(kShortDays, value) >= 0;
        break;
      case Elem::kLongWeekDay:
        ok = LookupName(kLongDays, value) >= 0;
        break;
      case Elem::kDay:
      case Elem::kUnderDay:
      case Elem::kZeroDay:
        if (ch.elem == Elem::kUnderDay && !value.empty() && value[0] == ' ') value.remove_prefix(1);
        // The range waits until the end, since the month and year that decide it may come later in
        // the layout.
        ok = GetNum(value, ch.elem == Elem::kZeroDay, day);
        break;
      case Elem::kUnderYearDay:
      case Elem::kZeroYearDay:
        // Takes up to two padding spaces, as the formatter writes for days below 10.
        for (int i = 0; i < 2; ++i) {
          if (ch.elem == Elem::kUnderYearDay && !value.empty() && value[0] == ' ') value.remove_prefix(1);
        }
        ok = GetNum3(value, ch.elem == Elem::kZeroYearDay, yday);
        break;
      case Elem::kHour:
        ok = GetNum(value, false, hour);
        if (hour < 0 || hour >= 24) range_err = "hour";
        break;
      case Elem::kHour12:
      case Elem::kZeroHour12:
        ok = GetNum(value, ch.elem == Elem::kZeroHour12, hour);
        if (hour < 0 || hour > 12) range_err = "hour";
        break;
      case Elem::kMinute:
      case Elem::kZeroMinute:
        ok = GetNum(value, ch.elem == Elem::kZeroMinute, minute);
        if (minute < 0 || minute >= 60) range_err = "minute";
        break;
      case Elem::kSecond:
      case Elem::kZeroSecond: {
        ok = GetNum(value, ch.elem == Elem::kZeroSecond, second);
        // Without digits for the seconds, a fraction must not be looked for.
        if (!ok) break;
        if (second < 0 || second >= 60) {
          range_err = "second";
          break;
        }
        // A fraction in the text that the layout does not ask for is read
        // with the seconds.
        if (value.size() >= 2 && (value[0] == '.' || value[0] == ',') && IsDigitAt(value, 1)) {
          // Looks ahead in the layout: if it has its own fraction next, the digits are left for
          // that element. Otherwise "05" also reads "05.25".
          const Elem next = NextChunk(layout).elem;
          if (next == Elem::kFrac0 || next == Elem::kFrac9) break;
          size_t n = 2;
          while (IsDigitAt(value, n)) ++n;
          ok = ParseNanos(value, n, nanos, range_err);
          // Removes all the digits, including those past the ninth that ParseNanos ignores.
          value.remove_prefix(n);
        }
        break;
      }
      case Elem::kPM:
      case Elem::kpm: {
        if (value.size() < 2) {
          ok = false;
          break;
        }
        const std::string_view p = value.substr(0, 2);
        value.remove_prefix(2);
        const bool upper = ch.elem == Elem::kPM;
        // Unlike month names, the case must match the layout: "pm" does not satisfy "PM".
        if (p == (upper ? "PM" : "pm")) {
          // Only noted, because the hour may come later in the layout.
          pm = true;
        } else if (p == (upper ? "AM" : "am")) {
          am = true;
        } else {
          ok = false;
        }
        break;
      }
      case Elem::kTZ: {
        // Goes before the general names, which would take "UTC" as three capitals and then look it
        // up in the caller's zone.
        if (value.starts_with("UTC")) {
          utc = true;
          value.remove_prefix(3);
          break;
        }
        const size_t n = ZoneNameLength(value);
        if (n == 0) {
          ok = false;
          break;
        }
        zone_name = std::string(value.substr(0, n));
        value.remove_prefix(n);
        break;
      }
      case Elem::kFrac0: {
        // The separator counts too: ".000" needs four characters.
        const size_t ndigit = 1 + static_cast<size_t>(ch.digits);
        if (value.size() < ndigit) {
          ok = false;
          break;
        }
        ok = ParseNanos(value, ndigit, nanos, range_err);
        value.remove_prefix(ndigit);
        break;
      }
      case Elem::kFrac9: {
        // This fraction is optional: without one nothing is consumed, no error is set and `nanos`
        // keeps its value.
        if (value.size() < 2 || (value[0] != '.' && value[0] != ',') || !IsDigitAt(value, 1)) break;
        // Up to nine digits, however many the layout shows.
        size_t i = 1;
        while (i < 10 && IsDigitAt(value, i)) ++i;
        ok = ParseNanos(value, i, nanos, range_err);
        value.remove_prefix(i);
        break;
      }
      default: {
        // Numeric offsets.
        const Elem e = ch.elem;
        if (IsIsoZone(e) && !value.empty() && value[0] == 'Z') {
          value.remove_prefix(1);
          utc = true;
          break;
        }
        std::string_view sign;
        std::string_view hh;
        // Forms without minutes or seconds keep these zeros, so one check below serves the whole
        // group.
        std::string_view mm = "00";
        std::string_view ss = "00";
        if (e == Elem::kNumColonTZ || e == Elem::kIsoColonTZ) {
          // Length and colons are checked before cutting at fixed positions, here sign, two
          // digits, colon, two digits.
          if (value.size() < 6 || value[3] != ':') {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(4, 2);
          value.remove_prefix(6);
        } else if (e == Elem::kNumShortTZ || e == Elem::kIsoShortTZ) {
          if (value.size() < 3) {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2);
          value.remove_prefix(3);
        } else if (e == Elem::kNumColonSecondsTZ || e == Elem::kIsoColonSecondsTZ) {
          if (value.size() < 9 || value[3] != ':' || value[6] != ':') {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(4, 2),
          ss = value.substr(7, 2);
          value.remove_prefix(9);
        } else if (e == Elem::kNumSecondsTZ || e == Elem::kIsoSecondsTZ) {
          if (value.size() < 7) {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(3, 2),
          ss = value.substr(5, 2);
          value.remove_prefix(7);
        } else {
          if (value.size() < 5) {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(3, 2);
          value.remove_prefix(5);
        }
        int h = 0;
        int m = 0;
        int s = 0;
        // `fixed` demands two digits in each part, so "+5:30" does not pass as "+05:30".
        ok = GetNum(hh, true, h) && GetNum(mm, true, m) && GetNum(ss, true, s);
        if (h > 24) range_err = "time zone offset hour";
        if (m > 60) range_err = "time zone offset minute";
        if (s > 60) range_err = "time zone offset second";
        // "+05:30" gives (5 * 60 + 30) * 60 = 19800 seconds; the sign is applied afterwards.
        zone_offset = (h * 60 + m) * 60 + s;
        have_offset = true;
        if (sign == "-") {
          zone_offset = -zone_offset;
        } else if (sign != "+") {
          ok = false;
        }
        break;
      }
    }
    if (!range_err.empty()) return message(": " + range_err + " out of range");
    // The text is shown from where the element stopped reading.
    if (!ok) return cannot(value, ch.text);
  }

  // Done after the loop, when both hour and mark are known. 12 PM stays 12, 12 AM becomes 0, and
  // an hour of 13 or more is left as it is.
  if (pm && hour < 12) {
    hour += 12;
  } else if (am && hour == 12) {
    hour = 0;
  }

  if (yday >= 0) {
    int m = 0;
    int d = 0;
    if (detail::IsLeap(year)) {
      // The table of days is for common years, so in a leap year day 60, February 29, is set
      // directly and later days move down by one.
      if (yday == 31 + 29) {
        m = 2;
        d = 29;
      } else if (yday > 31 + 29) {
        --yday;
      }
    }
    // Tested after the shift: day 366 of a leap year is 365 by now and passes, while in a common
    // year it is refused.
    if (yday < 1 || yday > 365) return message(": day-of-year out of range");
    if (m == 0) {
      // No month is longer than 31 days, so this guess is never too high and at most one too low,
      // which the next line corrects. Day 60 of a common year gives 59 / 31 + 1 = 2; 59 days come
      // before March, so it moves to 3 and the day is 1.
      m = (yday - 1) / 31 + 1;
      if (kDaysBefore[m] < yday) ++m;
      d = yday - kDaysBefore[m - 1];
    }
    // A month or day that was also in the text must agree with the day of the year.
    if (month >= 0 && month != m) return message(": day-of-year does not match month");
    month = m;
    if (day >= 0 && day != d) return message(": day-of-year does not match day");
    day = d;
  } else {
    // A layout without a date part gives January 1, with the year still 0 unless it was read.
    if (month < 0) month = 1;
    if (day < 0) day = 1;
  }
  // The month is in 1..12 by now, as DaysIn needs, and the year is final, so February 29 is judged
  // correctly.
  if (day < 1 || day > detail::DaysIn(month, year)) return message(": day out of range");

  // A "Z" or "UTC" in the text outweighs both the caller's zone and a numeric offset.
  if (utc) return DateIn(year, month, day, hour, minute, second, nanos, Zone::UTC());
  if (have_offset || !zone_name.empty()) {
    // Takes the clock reading as if it were UTC; subtracting the offset then gives the instant.
    // 10:20 at +05:30 is 04:50 UTC.
    const Time wall = Date(year, month, day, hour, minute, second, nanos, 0);
    if (!have_offset) {
      // The instant is not known before the offset is, so the zone is asked with the wall time.
      if (std::optional<int32_t> off = zone.OffsetOfAbbreviation(zone_name, wall.Unix())) {
        return ZonedTime(wall.Add(-std::chrono::seconds(*off)), zone);
      }
      // An abbreviation that the zone does not know counts as UTC, except
      // that "GMT+3" and "+03" say their offset.
      std::string_view hours_text = zone_name;
      if (hours_text.starts_with("GMT")) hours_text.remove_prefix(3);
      int64_t hours = 0;
      // "GMT+3" leaves "+3", hence 10800 seconds. A bare name such as "XYZ" keeps 0.
      if (hours_text.starts_with('+') || hours_text.starts_with('-')) Atoi(hours_text, hours);
      zone_offset = static_cast<int32_t>(hours * 3600);
    }
    const Time instant = wall.Add(-std::chrono::seconds(zone_offset));
    const ZoneInfo local = zone.Lookup(instant.Unix());
    // If the caller's zone has this very offset at that instant, and the same name where the text
    // gives one, the result stays in that zone and keeps its rules for other dates.
    if (have_offset && local.offset == zone_offset &&
        (zone_name.empty() || local.abbreviation == zone_name)) {
      return ZonedTime(instant, zone);
    }
    // Otherwise the time carries the offset and name from the text in a fixed zone.
    return ZonedTime(instant, Zone::Fixed(zone_name, zone_offset));
  }
  // The text says nothing about a zone, so its fields are taken as local time in the caller's.
  return DateIn(year, month, day, hour, minute, second, nanos, zone);
}

}  // namespace base::timefmt
