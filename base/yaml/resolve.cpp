/*
 * Decides what a scalar's text stands for: null, a bool, a number, a timestamp kept as text, or a
 * string. ResolvePlainImpl does the main work by trying one form after another and falling back to
 * text, so the order of its steps settles what text that could fit several forms becomes.
 * ResolvePlain, PlainReadsAsString and ResolveScalar call it with different settings.
 * ResolveScalar also weighs the node's quoting style and tag, and it can fail where a tag and the
 * text disagree.
 */
#include "base/yaml/resolve.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace base::yaml {

namespace {

using Kind = Scalar::Kind;

Scalar Make(Kind kind, const char* tag) {
  Scalar r;
  r.kind = kind;
  r.tag = tag;
  return r;
}
Scalar Str(std::string_view s) {
  Scalar r = Make(Kind::kString, "!!str");
  r.text = std::string(s);
  return r;
}
Scalar Null() { return Make(Kind::kNull, "!!null"); }
Scalar Bool(bool b) {
  Scalar r = Make(Kind::kBool, "!!bool");
  r.boolean = b;
  return r;
}
Scalar Float(double f) {
  Scalar r = Make(Kind::kFloat, "!!float");
  r.floating = f;
  return r;
}
Scalar Int(int64_t v) {
  Scalar r = Make(Kind::kInt, "!!int");
  r.integer = v;
  return r;
}
// Shares the tag !!int with Int. ParseInt64 is tried first, so this is reached just for values
// from 2^63 to 2^64 - 1.
Scalar Uint(uint64_t v) {
  Scalar r = Make(Kind::kUint, "!!int");
  r.unsigned_integer = v;
  return r;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The words looked up before any number parsing.
bool LookupWord(std::string_view s, Rules rules, Scalar* out) {
  struct Word {
    std::string_view text;
    int kind;  // 0 false, 1 true, 2 null, 3 nan, 4 +inf, 5 -inf
    bool yaml11_only;
  };
  // Matching is exact: `True` is listed, but `tRUE` is not and stays text. The empty entry is what
  // makes a missing value null. A word with a new first character also needs a case in Unhinted,
  // or it would never be looked up.
  static constexpr Word kWords[] = {
      {"y", 1, true},      {"Y", 1, true},      {"yes", 1, true},    {"Yes", 1, true},    {"YES", 1, true},
      {"on", 1, true},     {"On", 1, true},     {"ON", 1, true},     {"true", 1, false},  {"True", 1, false},
      {"TRUE", 1, false},  {"n", 0, true},      {"N", 0, true},      {"no", 0, true},     {"No", 0, true},
      {"NO", 0, true},     {"off", 0, true},    {"Off", 0, true},    {"OFF", 0, true},    {"false", 0, false},
      {"False", 0, false}, {"FALSE", 0, false}, {"", 2, false},      {"~", 2, false},     {"null", 2, false},
      {"Null", 2, false},  {"NULL", 2, false},  {".nan", 3, false},  {".NaN", 3, false},  {".NAN", 3, false},
      {".inf", 4, false},  {".Inf", 4, false},  {".INF", 4, false},  {"+.inf", 4, false}, {"+.Inf", 4, false},
      {"+.INF", 4, false}, {"-.inf", 5, false}, {"-.Inf", 5, false}, {"-.INF", 5, false},
  };
  for (const Word& w : kWords) {
    // Under core rules `yes`, `on` and `n` are passed over here and end up as strings.
    if (w.text != s || (w.yaml11_only && rules != Rules::kYaml11)) continue;
    switch (w.kind) {
      case 0:
        *out = Bool(false);
        break;
      case 1:
        *out = Bool(true);
        break;
      case 2:
        *out = Null();
        break;
      case 3:
        *out = Float(std::numeric_limits<double>::quiet_NaN());
        break;
      case 4:
        *out = Float(std::numeric_limits<double>::infinity());
        break;
      default:
        *out = Float(-std::numeric_limits<double>::infinity());
        break;
    }
    return true;
  }
  return false;
}

// Integer text with an optional sign and a base prefix: 0x, 0o, 0b, or a
// leading 0 for octal. Sets `negative` and the magnitude; false when the text
// is not such a number or the magnitude does not fit 64 bits.
bool ParseMagnitude(std::string_view s, bool allow_sign, bool* negative, uint64_t* magnitude) {
  *negative = false;
  // At most one sign is taken off. A second one, as in `--5`, makes from_chars fail, since it
  // accepts no sign for an unsigned type.
  if (allow_sign && !s.empty() && (s[0] == '+' || s[0] == '-')) {
    *negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  int base = 10;
  if (s[0] == '0' && s.size() > 1) {
    // Setting this bit lowers an ASCII letter, so 0X10 reads like 0x10.
    char p = static_cast<char>(s[1] | 0x20);
    // Three characters are needed so that a digit can follow the prefix. A bare `0x` goes to the
    // last branch, where the remaining `x` is refused as an octal digit.
    if (s.size() >= 3 && p == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && p == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && p == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else {
      // So 010 is 8. In 08 the 8 is no octal digit, so integer parsing fails and ResolvePlainImpl
      // goes on to read it as the float 8.
      base = 8;
      s.remove_prefix(1);
    }
  }
  uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // Stopping early is a failure too: `12ab` parses as far as the a and is refused.
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  *magnitude = v;
  return true;
}

bool ParseInt64(std::string_view s, int64_t* out) {
  bool neg = false;
  uint64_t m = 0;
  if (!ParseMagnitude(s, true, &neg, &m)) return false;
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  if (neg) {
    // The negative range reaches one further than the positive. A magnitude of exactly 2^63 is
    // mapped straight to the minimum, because it does not fit an int64_t before negation.
    if (m > kLimit) return false;
    *out = m == kLimit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(m);
    return true;
  }
  if (m >= kLimit) return false;
  *out = static_cast<int64_t>(m);
  return true;
}

// Takes no sign, so +9223372036854775808, too large for ParseInt64, is not an integer here either
// and becomes a float.
bool ParseUint64(std::string_view s, uint64_t* out) {
  bool neg = false;
  return ParseMagnitude(s, false, &neg, out);
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool LooksLikeFloat(std::string_view s) {
  // Must pass before from_chars sees the text, because that would also accept spellings such as
  // `-inf`, which are to stay strings.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i - start;
  };
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      // Digits after the point are optional once there were some before it, so `1.` passes while
      // `.` alone does not.
      digits();
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// Copies `s` without its "_" into `out`; false when an "_" does not stand
// between two digits.
bool SeparatorsBetweenDigits(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '_') {
      *out += s[i];
      continue;
    }
    // The bounds are tested before the neighbours are read. `.1_5` becomes .15, while `._5` and
    // `.5_` are refused.
    if (i == 0 || !IsDigit(s[i - 1]) || i + 1 == s.size() || !IsDigit(s[i + 1])) return false;
  }
  return true;
}

// Parses text already known to be float-shaped; false on overflow (such a
// value stays text). Underflow gives the nearest value, zero included.
bool ParseFloatText(std::string_view s, double* out) {
  // Needs non-empty text. from_chars accepts a leading minus but no plus, so the plus is dropped.
  std::string buf(s[0] == '+' ? s.substr(1) : s);
  double v = 0;
  auto [ptr, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v);
  // from_chars reports overflow and underflow alike and leaves `v` unset, so strtod tells them
  // apart: 1e999 gives infinity and is refused, 1e-999 gives 0 and is kept.
  if (ec == std::errc::result_out_of_range) {
    v = std::strtod(buf.c_str(), nullptr);
    if (std::isinf(v)) return false;
  } else if (ec != std::errc() || ptr != buf.data() + buf.size()) {
    return false;
  }
  *out = v;
  return true;
}

int DaysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 has a 29 February and 1900 has none. `month` must be 1 to 12, since it indexes the table
  // below.
  if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
  return kDays[month - 1];
}

// One or two digits.
bool Num12(std::string_view s, size_t* i, int* v) {
  if (*i >= s.size() || !IsDigit(s[*i])) return false;
  *v = s[(*i)++] - '0';
  // A third digit is left unread, so the separator check that follows fails on it, as in
  // 2001-123-1.
  if (*i < s.size() && IsDigit(s[*i])) *v = *v * 10 + (s[(*i)++] - '0');
  return true;
}

bool Lit(std::string_view s, size_t* i, char c) {
  if (*i >= s.size() || s[*i] != c) return false;
  ++*i;
  return true;
}

// The timestamp forms that plain text is tried against: a date
// (YYYY-M-D), optionally followed by T or t and H:M:S with an optional
// fraction and a zone (Z or +hh:mm), or by a blank and H:M:S with an optional
// fraction and no zone.
bool IsTimestamp(std::string_view s) {
  // Covers the reads of s[0] to s[4] below.
  if (s.size() < 5) return false;
  for (size_t k = 0; k < 4; ++k) {
    if (!IsDigit(s[k])) return false;
  }
  if (s[4] != '-') return false;
  int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  size_t i = 5;
  int month = 0, day = 0;
  if (!Num12(s, &i, &month) || month < 1 || month > 12) return false;
  // The month was checked on the line before, which keeps the lookup in DaysIn within its table.
  if (!Lit(s, &i, '-') || !Num12(s, &i, &day) || day < 1 || day > DaysIn(month, year)) return false;
  if (i == s.size()) return true;
  char sep = s[i++];
  if (sep != 'T' && sep != 't' && sep != ' ') return false;
  int h = 0, m = 0, sec = 0;
  if (!Num12(s, &i, &h) || h > 23 || !Lit(s, &i, ':') || !Num12(s, &i, &m) || m > 59 || !Lit(s, &i, ':') ||
      !Num12(s, &i, &sec) || sec > 59) {
    return false;
  }
  // A point with no digit after it is not consumed, and the checks below then refuse it as
  // trailing text.
  if (i + 1 < s.size() && (s[i] == '.' || s[i] == ',') && IsDigit(s[i + 1])) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (sep == ' ') return i == s.size();
  if (i < s.size() && s[i] == 'Z') return i + 1 == s.size();
  // Six characters are exactly +hh:mm, and checking the count first keeps the indexing in range.
  // 2001-12-14T21:59:43 has none left and is refused, although the same text with a blank for the
  // T was accepted above.
  if (s.size() - i != 6 || (s[i] != '+' && s[i] != '-') || s[i + 3] != ':') return false;
  for (size_t k : {i + 1, i + 2, i + 4, i + 5}) {
    if (!IsDigit(s[k])) return false;
  }
  int zh = (s[i + 1] - '0') * 10 + (s[i + 2] - '0');
  int zm = (s[i + 4] - '0') * 10 + (s[i + 5] - '0');
  return zh <= 24 && zm <= 60;
}

// [-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+(?:\.[0-9_]*)?
bool IsBase60Float(std::string_view s) {
  if (s.empty() || !(s[0] == '+' || s[0] == '-' || IsDigit(s[0])) || s.find(':') == std::string_view::npos) {
    return false;
  }
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  if (i >= s.size() || !IsDigit(s[i])) return false;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == '_')) ++i;
  int groups = 0;
  while (i < s.size() && s[i] == ':') {
    ++i;
    size_t start = i;
    while (i < s.size() && IsDigit(s[i]) && i - start < 2) ++i;
    size_t n = i - start;
    // In `1:30` the group is 30 and passes. In `1:75` the position goes back to the 5, which is
    // neither ":" nor ".", so the final check refuses the text.
    if (n == 0 || (n == 2 && s[start] > '5')) {
      // "[0-5]?[0-9]": two digits need a first digit up to 5; try one digit.
      if (n == 2) {
        i = start + 1;
      } else {
        return false;
      }
    }
    ++groups;
  }
  // The colon found at the start may stand elsewhere, as in `1a:2`, where no group follows the
  // leading digits.
  if (groups == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && (IsDigit(s[i]) || s[i] == '_')) ++i;
  }
  return i == s.size();
}

// Plain text whose first character starts no word, number or timestamp.
bool Unhinted(std::string_view in) {
  // Empty text has to go on to the word lookup, where it becomes null.
  if (in.empty()) return false;
  switch (in[0]) {
    case '+':
    case '-':
    case '.':
    case '~':
    case 'y':
    case 'Y':
    case 'n':
    case 'N':
    case 't':
    case 'T':
    case 'f':
    case 'F':
    case 'o':
    case 'O':
      return false;
    default:
      return !IsDigit(in[0]);
  }
}

// Tries words, then timestamps if asked, then signed integers, unsigned integers and floats. Sets
// `timestamp` when the text is one, in which case the kind is still kString and just the tag
// differs.
Scalar ResolvePlainImpl(std::string_view in, Rules rules, bool try_timestamp, bool* timestamp) {
  *timestamp = false;
  if (Unhinted(in)) return Str(in);
  // Any character that is no sign, digit or point would do for empty text, which the word lookup
  // settles before `c` matters.
  char c = in.empty() ? 'N' : in[0];
  bool signed_or_digit = c == '+' || c == '-' || IsDigit(c);
  Scalar out;
  // Has to come before the branch for ".", or `.inf` and `.nan` would be tried as digits and end
  // as text.
  if (LookupWord(in, rules, &out)) return out;
  if (c == '.') {
    // Text that starts with "." is a float when it is one with its digit
    // separators taken out, each "_" standing between two digits.
    std::string digits;
    double f = 0;
    if (SeparatorsBetweenDigits(in, &digits) && LooksLikeFloat(digits) && ParseFloatText(digits, &f))
      return Float(f);
    return Str(in);
  }
  if (!signed_or_digit) return Str(in);
  if (try_timestamp && IsTimestamp(in)) {
    *timestamp = true;
    Scalar t = Str(in);
    t.tag = "!!timestamp";
    return t;
  }
  std::string plain;
  plain.reserve(in.size());
  // Here "_" is dropped wherever it stands, unlike after a leading ".": `1_000` is 1000 and `1_`
  // is 1. If no number results, the text is returned with its "_" intact.
  for (char ch : in) {
    if (ch != '_') plain += ch;
  }
  int64_t i = 0;
  if (ParseInt64(plain, &i)) return Int(i);
  uint64_t u = 0;
  if (ParseUint64(plain, &u)) return Uint(u);
  double f = 0;
  // Integers beyond 64 bits land here: 18446744073709551616, which is 2^64, becomes a float.
  if (LooksLikeFloat(plain) && ParseFloatText(plain, &f)) return Float(f);
  return Str(in);
}

bool DecodeBase64(std::string_view in, std::string* out) {
  auto value = [](char ch) -> int {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
  };
  std::string s;
  for (char ch : in) {
    // Line breaks are dropped so that wrapped data can be read. Blanks are kept and then refused
    // as invalid digits.
    if (ch != '\r' && ch != '\n') s += ch;
  }
  if (s.size() % 4 != 0) return false;
  out->clear();
  for (size_t i = 0; i < s.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char ch = s[i + k];
      // Padding counts in the last two places of the final group alone, and the check after this
      // block refuses a digit that follows it, as in `QQ=A`.
      if (ch == '=' && i + 4 == s.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return false;
      v[k] = value(ch);
      if (v[k] < 0) return false;
    }
    // Four 6-bit values make three bytes. `QUI=` gives 16, 20, 8 and 0, so n is 0x414200; one pad
    // drops the last byte and leaves "AB".
    uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out->push_back(static_cast<char>(n >> 16));
    if (pad < 2) out->push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out->push_back(static_cast<char>(n & 0xFF));
  }
  return true;
}

bool Resolvable(std::string_view tag) {
  return tag.empty() || tag == "!!str" || tag == "!!bool" || tag == "!!int" || tag == "!!float" ||
         tag == "!!null" || tag == "!!timestamp";
}

}  // namespace

// Timestamps are not tried, so a date comes back as an ordinary !!str.
Scalar ResolvePlain(std::string_view text, Rules rules) {
  bool ts = false;
  return ResolvePlainImpl(text, rules, false, &ts);
}

// True means text under either rule set. False leaves the matter open: `nice` gives false because
// of its n, yet resolves to a string.
bool PlainIsText(std::string_view text) { return Unhinted(text); }

// Asks under the 1.1 rules, whose words include all those of core. Timestamps and base-60 forms
// such as `1:30` resolve to strings in this code but still count as not reading as one.
bool PlainReadsAsString(std::string_view text) {
  bool ts = false;
  Scalar s = ResolvePlainImpl(text, Rules::kYaml11, true, &ts);
  return s.kind == Kind::kString && !ts && !IsBase60Float(text);
}

Result<Scalar> ResolveScalar(const Node& node, Rules rules) {
  std::string tag = node.ShortTag();
  // Quoted and block scalars are text unless a tag says otherwise; the core
  // reader also resolves plain text under the non-specific tag "!".
  if (tag.empty() && node.style != ScalarStyle::kPlain) tag = "!!str";
  // Under the 1.1 rules "!" is left alone, and the Resolvable check below then returns the text
  // with "!" as its tag.
  if (tag == "!" && rules == Rules::kCore) tag = node.style == ScalarStyle::kPlain ? "" : "!!str";
  if (tag == "!!binary") {
    Scalar r = Str("");
    if (!DecodeBase64(node.value, &r.text))
      return Fail(Error("yaml: !!binary value contains invalid base64 data"));
    r.tag = "!!binary";
    return r;
  }
  // An unknown tag is no error: the text is kept unresolved and the tag is passed on with it.
  if (!Resolvable(tag)) {
    Scalar r = Str(node.value);
    r.tag = tag;
    return r;
  }
  if (tag == "!!str") return Str(node.value);
  bool ts = false;
  // A tag such as !!int also applies to quoted text, so `!!int "5"` gives 5. With that tag
  // timestamps are not tried: `!!int 2001-12-14` resolves to !!str and is refused below.
  Scalar r = ResolvePlainImpl(node.value, rules, tag.empty() || tag == "!!timestamp", &ts);
  if (tag.empty() || tag == r.tag) return r;
  // The one conversion made for a tag: `!!float 3` gives 3.0, whereas `!!int 3.5` is an error.
  if (tag == "!!float" && r.kind == Kind::kInt) return Float(static_cast<double>(r.integer));
  return Fail(Error("yaml: cannot decode " + r.tag + " `" + std::string(node.value) + "` as a " + tag));
}

}  // namespace base::yaml
