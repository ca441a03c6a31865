/*
 * Finds the UTC offset and zone name in force at an instant, from binary TZif zone files and the
 * POSIX rule text in their footers. The two load functions go through a shared, mutex-guarded
 * cache to ReadZoneFile, and ZoneData::Parse turns the bytes into sorted transitions, types and an
 * optional rule. ZoneData::Lookup searches the transitions and, past the last one, hands over to
 * PosixRule::Lookup. An answer carries the span, begin included and end excluded, for which it
 * holds.
 */
#include "base/timefmt/tzif.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>

#include "base/timefmt/civil.hpp"

namespace base::timefmt {
namespace {

using detail::DaysFromCivil;
using detail::DaysIn;
using detail::FloorDiv;
using detail::kSecondsPerDay;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Years this far out are computed as at the edge: day counts in seconds
// would overflow long before the end of int64.
constexpr int64_t kEdge = 30000LL * 365 * kSecondsPerDay;

constexpr const char* kZoneDir = "/usr/share/zoneinfo/";
constexpr const char* kSystemZone = "/etc/localtime";
// Real zone files are a few kilobytes.
constexpr std::streamsize kMaxZoneFile = 256 * 1024;
constexpr size_t kMaxCachedZones = 1024;

// Big-endian reading over the file's bytes; every read is checked.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  // The subtraction cannot wrap as long as pos_ stays within the data, which holds if callers ask
  // here before they read.
  bool Has(size_t n) const { return data_.size() - pos_ >= n; }
  // Does no check of its own: Has must have covered the n bytes. The cast to uint8_t keeps a byte
  // of 0x80 or more from being sign-extended into the higher bits.
  uint64_t Big(size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(data_[pos_ + i]);
    pos_ += n;
    return v;
  }
  // Needs Has first as well, because substr would shorten the piece while pos_ still moves by the
  // full n.
  std::string_view Take(size_t n) {
    std::string_view s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::string_view Rest() const { return data_.substr(pos_); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// The counts are 32 bits wide in the file but held in 64, so the products in BodySize cannot
// overflow.
struct Header {
  char version = 0;
  uint64_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
};

std::optional<Header> ReadHeader(Reader& r) {
  // 44 bytes are 4 of magic, 1 of version, 15 reserved and six counts of 4.
  if (!r.Has(44)) return std::nullopt;
  if (r.Take(4) != "TZif") return std::nullopt;
  Header h;
  h.version = r.Take(1)[0];
  r.Take(15);
  h.isutcnt = r.Big(4);
  h.isstdcnt = r.Big(4);
  h.leapcnt = r.Big(4);
  h.timecnt = r.Big(4);
  h.typecnt = r.Big(4);
  h.charcnt = r.Big(4);
  return h;
}

// Bytes between a header and what follows its body. With 2 transitions, 2 types, 8 name characters
// and 8-byte times, and the other counts zero, that is 16 + 2 + 12 + 8 = 38.
uint64_t BodySize(const Header& h, size_t time_size) {
  return h.timecnt * time_size + h.timecnt + h.typecnt * 6 + h.charcnt + h.leapcnt * (time_size + 4) +
         h.isstdcnt + h.isutcnt;
}

// A decimal number in [lo, hi] of at most four digits.
std::optional<int> ParseNumber(std::string_view& s, int lo, int hi) {
  int v = 0;
  int digits = 0;
  // The limit of four digits keeps v below 10000, so it cannot overflow. Text is used up even when
  // the range check fails; callers give up in that case.
  while (!s.empty() && s[0] >= '0' && s[0] <= '9' && digits < 4) {
    v = v * 10 + (s[0] - '0');
    s.remove_prefix(1);
    ++digits;
  }
  if (digits == 0 || v < lo || v > hi) return std::nullopt;
  return v;
}

// "[+-]hh[:mm[:ss]]" with hours up to 167, as the rules' times allow.
std::optional<int32_t> ParseClock(std::string_view& s) {
  int sign = 1;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    if (s[0] == '-') sign = -1;
    s.remove_prefix(1);
  }
  int32_t total = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (s.empty() || s[0] != ':') break;
      s.remove_prefix(1);
    }
    std::optional<int> v = ParseNumber(s, 0, part == 0 ? 167 : 59);
    if (!v) return std::nullopt;
    total += *v * (part == 0 ? 3600 : part == 1 ? 60 : 1);
  }
  // The sign covers the whole value and not just the hours: "-1:30" is -(3600 + 1800) = -5400.
  return sign * total;
}

// A zone name: "<...>" with any characters but '>', or three or more letters.
std::optional<std::string> ParseName(std::string_view& s) {
  if (!s.empty() && s[0] == '<') {
    size_t close = s.find('>');
    // A position below 2 means "<>", an empty name.
    if (close == std::string_view::npos || close < 2) return std::nullopt;
    std::string name(s.substr(1, close - 1));
    s.remove_prefix(close + 1);
    return name;
  }
  size_t n = 0;
  while (n < s.size() && ((s[n] >= 'A' && s[n] <= 'Z') || (s[n] >= 'a' && s[n] <= 'z'))) ++n;
  if (n < 3) return std::nullopt;
  std::string name(s.substr(0, n));
  s.remove_prefix(n);
  return name;
}

// Reads one of three forms: "Jn" for day 1 to 365 without counting February 29th, "Mm.w.d" for a
// weekday in a month, or a bare day from 0 to 365 that does count it. Without a "/time" part the
// default time of Change stays. The caller checks what comes after.
std::optional<PosixRule::Change> ParseChange(std::string_view& s) {
  PosixRule::Change c;
  if (s.starts_with('J')) {
    s.remove_prefix(1);
    c.kind = PosixRule::Change::kJulianNoLeap;
    std::optional<int> d = ParseNumber(s, 1, 365);
    if (!d) return std::nullopt;
    c.day = *d;
  } else if (s.starts_with('M')) {
    s.remove_prefix(1);
    c.kind = PosixRule::Change::kMonthWeekDay;
    std::optional<int> m = ParseNumber(s, 1, 12);
    if (!m || !s.starts_with('.')) return std::nullopt;
    s.remove_prefix(1);
    std::optional<int> w = ParseNumber(s, 1, 5);
    if (!w || !s.starts_with('.')) return std::nullopt;
    s.remove_prefix(1);
    std::optional<int> d = ParseNumber(s, 0, 6);
    if (!d) return std::nullopt;
    c.month = *m;
    c.week = *w;
    c.day = *d;
  } else {
    c.kind = PosixRule::Change::kJulian;
    std::optional<int> d = ParseNumber(s, 0, 365);
    if (!d) return std::nullopt;
    c.day = *d;
  }
  if (s.starts_with('/')) {
    s.remove_prefix(1);
    std::optional<int32_t> t = ParseClock(s);
    if (!t) return std::nullopt;
    c.time = *t;
  }
  return c;
}

// Seconds from the start of `year` (UTC) to the change, for a zone that is
// `offset` east of UTC before it.
int64_t ChangeTime(const PosixRule::Change& c, int64_t year, int32_t offset) {
  int64_t day = 0;  // days after January 1st
  switch (c.kind) {
    case PosixRule::Change::kJulianNoLeap:
      day = c.day - 1;
      // Day 60 is March 1st in this form. In a leap year February 29th comes before it, so its
      // distance from January 1st is 60 days and not 59.
      if (detail::IsLeap(year) && c.day >= 60) ++day;
      break;
    case PosixRule::Change::kJulian:
      day = c.day;
      break;
    case PosixRule::Change::kMonthWeekDay: {
      const int64_t first = DaysFromCivil(year, c.month, 1);
      const int64_t weekday = detail::FloorMod(first + 4, 7);  // 1970-01-01 was a Thursday
      // Days from the 1st to the first wanted weekday. For M3.2.0 in 2024, March 1st is a Friday
      // (5), so d is 2, March 3rd, and the second week makes it 9, March 10th.
      int64_t d = detail::FloorMod(c.day - weekday, 7);
      for (int i = 1; i < c.week; ++i) {
        // Week 5 means the last such weekday, so the steps stop at the end of the month. As d
        // counts from zero, a d + 7 equal to the month's length is already outside.
        if (d + 7 >= DaysIn(c.month, year)) break;
        d += 7;
      }
      day = first - DaysFromCivil(year, 1, 1) + d;
      break;
    }
  }
  // The rule gives a local clock time; subtracting the offset east of UTC makes it UTC.
  return day * kSecondsPerDay + c.time - offset;
}

// Opens a span that reaches the edge to the end of int64. Lookup clamps its time to the edge, and
// without this the span could leave out the time that was asked for.
ZoneInfo Info(int32_t offset, const std::string& name, int64_t begin, int64_t end) {
  return ZoneInfo{offset, name, begin <= -kEdge ? kMin : begin, end >= kEdge ? kMax : end};
}

}  // namespace

std::optional<PosixRule> PosixRule::Parse(std::string_view s) {
  PosixRule r;
  std::optional<std::string> std_name = ParseName(s);
  if (!std_name) return std::nullopt;
  std::optional<int32_t> std_west = ParseClock(s);
  if (!std_west) return std::nullopt;
  r.std_name = std::move(*std_name);
  // POSIX counts offsets as positive to the west, hence the sign: "EST5EDT" gives -18000 here and,
  // by the default of one hour ahead, -14400 for summer time.
  r.std_offset = -*std_west;
  if (s.empty()) return r;
  std::optional<std::string> dst_name = ParseName(s);
  if (!dst_name) return std::nullopt;
  r.has_dst = true;
  r.dst_name = std::move(*dst_name);
  r.dst_offset = r.std_offset + 3600;
  if (!s.empty() && s[0] != ',') {
    std::optional<int32_t> dst_west = ParseClock(s);
    if (!dst_west) return std::nullopt;
    r.dst_offset = -*dst_west;
  }
  if (s.empty()) {
    // Without changes named, the rule of the United States since 2007.
    s = ",M3.2.0,M11.1.0";
  }
  if (!s.starts_with(',')) return std::nullopt;
  s.remove_prefix(1);
  std::optional<Change> start = ParseChange(s);
  if (!start || !s.starts_with(',')) return std::nullopt;
  s.remove_prefix(1);
  std::optional<Change> end = ParseChange(s);
  // The whole text has to be used up; anything after the second change makes the rule invalid.
  if (!end || !s.empty()) return std::nullopt;
  r.start = *start;
  r.end = *end;
  return r;
}

ZoneInfo PosixRule::Lookup(int64_t unix_seconds) const {
  if (!has_dst) return ZoneInfo{std_offset, std_name, kMin, kMax};
  const int64_t at = std::clamp(unix_seconds, -kEdge, kEdge);
  const int64_t days = FloorDiv(at, kSecondsPerDay);
  // The year is taken in UTC, and the changes and the span below are measured from its start.
  const int64_t year = detail::CivilFromDays(days).year;
  const int64_t year_start = DaysFromCivil(year, 1, 1) * kSecondsPerDay;
  const int64_t year_end = DaysFromCivil(year + 1, 1, 1) * kSecondsPerDay;
  const int64_t in_year = at - year_start;
  // Each change is read on the clock that runs until then. With "/2" on both, -18000 for standard
  // and -14400 for summer time, the start falls at 07:00 UTC and the end at 06:00 UTC.
  const int64_t start = ChangeTime(this->start, year, std_offset);
  const int64_t end = ChangeTime(this->end, year, dst_offset);
  // In the southern hemisphere summer time spans the turn of the year.
  const bool southern = end < start;
  // Both hemispheres are brought to one pattern: outer time, inner time from first to second, then
  // outer time again.
  const int64_t first = southern ? end : start;
  const int64_t second = southern ? start : end;
  const int32_t outer_offset = southern ? dst_offset : std_offset;
  const std::string& outer_name = southern ? dst_name : std_name;
  const int32_t inner_offset = southern ? std_offset : dst_offset;
  const std::string& inner_name = southern ? std_name : dst_name;
  // The span is cut at the turn of the year even though the same offset may go on beyond it.
  if (in_year < first) return Info(outer_offset, outer_name, year_start, year_start + first);
  if (in_year >= second) return Info(outer_offset, outer_name, year_start + second, year_end);
  return Info(inner_offset, inner_name, year_start + first, year_start + second);
}

std::optional<ZoneData> ZoneData::Parse(std::string_view data) {
  Reader r(data);
  std::optional<Header> h = ReadHeader(r);
  if (!h) return std::nullopt;
  size_t time_size = 4;
  if (h->version >= '2') {
    // The second header and body carry 64-bit times; the first is skipped.
    const uint64_t skip = BodySize(*h, 4);
    if (!r.Has(skip)) return std::nullopt;
    r.Take(skip);
    h = ReadHeader(r);
    if (!h) return std::nullopt;
    time_size = 8;
  }
  // This one check covers the reads of the body below and also bounds the reserve by the size of
  // the file. Type indices are single bytes, so more than 256 types could not be addressed.
  if (h->typecnt == 0 || h->typecnt > 256 || h->charcnt == 0 || !r.Has(BodySize(*h, time_size))) {
    return std::nullopt;
  }
  ZoneData z;
  z.transitions_.reserve(h->timecnt);
  for (uint64_t i = 0; i < h->timecnt; ++i) {
    const uint64_t v = r.Big(time_size);
    // Four-byte times go through int32_t so that those before 1970 stay negative: 0xFFFFFFFF
    // becomes -1.
    z.transitions_.push_back(time_size == 8 ? static_cast<int64_t>(v)
                                            : static_cast<int64_t>(static_cast<int32_t>(v)));
  }
  for (uint64_t i = 0; i < h->timecnt; ++i) {
    const uint8_t k = static_cast<uint8_t>(r.Big(1));
    // Lookup uses these indices on types_ without a further check.
    if (k >= h->typecnt) return std::nullopt;
    z.kinds_.push_back(k);
  }
  // Holds a type until its name can be resolved, since the name characters come after the type
  // records.
  struct RawType {
    int32_t offset;
    bool dst;
    uint8_t index;
  };
  std::vector<RawType> raw;
  for (uint64_t i = 0; i < h->typecnt; ++i) {
    const int32_t offset = static_cast<int32_t>(r.Big(4));
    const bool dst = r.Big(1) != 0;
    const uint8_t index = static_cast<uint8_t>(r.Big(1));
    if (index >= h->charcnt) return std::nullopt;
    raw.push_back({offset, dst, index});
  }
  const std::string_view chars = r.Take(h->charcnt);
  for (const RawType& t : raw) {
    std::string_view name = chars.substr(t.index);
    // Names end at a zero byte: index 4 in "LMT\0CET\0" gives "CET".
    name = name.substr(0, name.find('\0'));
    z.types_.push_back({t.offset, t.dst, std::string(name)});
  }
  // Skips the leap second and indicator tables so that the reader stands at the footer.
  r.Take(h->leapcnt * (time_size + 4) + h->isstdcnt + h->isutcnt);
  // Lookup does a binary search and depends on this order.
  if (!std::is_sorted(z.transitions_.begin(), z.transitions_.end())) return std::nullopt;
  if (time_size == 8) {
    // The footer: a rule for the times after the last transition.
    std::string_view rest = r.Rest();
    if (rest.starts_with('\n')) {
      rest.remove_prefix(1);
      const size_t nl = rest.find('\n');
      // An empty or unreadable rule leaves rule_ unset, and the last transition's type then holds
      // without end.
      if (nl != std::string_view::npos && nl > 0) z.rule_ = PosixRule::Parse(rest.substr(0, nl));
    }
  }
  // Before the first transition: the first type, unless transitions use it;
  // then the standard time nearest before the first summer time, or the
  // first standard time at all.
  const bool first_used = std::find(z.kinds_.begin(), z.kinds_.end(), 0) != z.kinds_.end();
  z.first_ = 0;
  if (first_used) {
    bool found = false;
    if (!z.kinds_.empty() && z.types_[z.kinds_[0]].dst) {
      // Walks down from the type before the first summer one; the test comes before the decrement,
      // so the unsigned index does not wrap in the loop body.
      for (size_t i = z.kinds_[0]; i-- > 0;) {
        if (!z.types_[i].dst) {
          z.first_ = i;
          found = true;
          break;
        }
      }
    }
    // If there is no standard time at all, first_ stays 0.
    for (size_t i = 0; !found && i < z.types_.size(); ++i) {
      if (!z.types_[i].dst) {
        z.first_ = i;
        found = true;
      }
    }
  }
  return z;
}

ZoneInfo ZoneData::InfoOf(size_t type, int64_t begin, int64_t end) const {
  return ZoneInfo{types_[type].offset, types_[type].abbreviation, begin, end};
}

ZoneInfo ZoneData::Lookup(int64_t unix_seconds) const {
  if (transitions_.empty() || unix_seconds < transitions_.front()) {
    return InfoOf(first_, kMin, transitions_.empty() ? kMax : transitions_.front());
  }
  // Finds the last transition at or before the time, so a time exactly on a transition gets the
  // new type. With transitions 100 and 200, the time 100 gives i = 0. The check above rules out a
  // negative result.
  const size_t i =
      std::upper_bound(transitions_.begin(), transitions_.end(), unix_seconds) - transitions_.begin() - 1;
  if (i + 1 < transitions_.size()) return InfoOf(kinds_[i], transitions_[i], transitions_[i + 1]);
  if (!rule_) return InfoOf(kinds_[i], transitions_[i], kMax);
  ZoneInfo info = rule_->Lookup(unix_seconds);
  // The rule knows nothing of the table, so its span may reach back before the last transition and
  // is cut there.
  info.begin = std::max(info.begin, transitions_[i]);
  return info;
}

namespace {

// Relative, made of plain path components: never "..", never absolute.
bool SafeZoneName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
  size_t start = 0;
  // After the last part start is size + 1, which ends the loop: "Europe/Berlin" has 13 characters
  // and stops at 14. An empty part, as in "a//b", is refused inside.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '+' || c == '.';
      if (!ok) return false;
    }
    start = slash + 1;
  }
  return true;
}

std::shared_ptr<const ZoneData> ReadZoneFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // Room for one byte over the limit, so that a file that is too large can be told from one of
  // exactly the limit.
  std::string data(static_cast<size_t>(kMaxZoneFile) + 1, '\0');
  in.read(data.data(), kMaxZoneFile + 1);
  const std::streamsize n = in.gcount();
  if (n > kMaxZoneFile) return nullptr;
  data.resize(static_cast<size_t>(n));
  std::optional<ZoneData> z = ZoneData::Parse(data);
  if (!z) return nullptr;
  return std::make_shared<const ZoneData>(std::move(*z));
}

std::shared_ptr<const ZoneData> Cached(const std::string& key, const std::string& path) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const ZoneData>, std::less<>> cache;
  {
    std::lock_guard lock(mu);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  // The file is read without the lock, so other lookups need not wait for it. Two threads may read
  // the same zone at once; emplace keeps the first result and both callers get a usable one.
  std::shared_ptr<const ZoneData> z = ReadZoneFile(path);
  // Failures are not stored, so the next call tries the file again. Stored zones stay until the
  // process ends, and once the cache is full new ones are returned without being kept.
  if (z != nullptr) {
    std::lock_guard lock(mu);
    if (cache.size() < kMaxCachedZones) cache.emplace(key, z);
  }
  return z;
}

}  // namespace

std::shared_ptr<const ZoneData> LoadZoneData(std::string_view name) {
  // Has to come before the path is built, since it keeps the name below kZoneDir.
  if (!SafeZoneName(name)) return nullptr;
  return Cached(std::string(name), kZoneDir + std::string(name));
}

std::shared_ptr<const ZoneData> LoadSystemZoneData() {
  // The key cannot be a zone name: names are relative.
  return Cached(kSystemZone, kSystemZone);
}

}  // namespace base::timefmt
