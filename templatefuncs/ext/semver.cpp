/*
 * Parses, orders and changes versions, and decides whether a version meets a constraint such as
 * ">=1.2, <2 || ~3.1". For a constraint, ParseConstraint rewrites hyphen ranges, splits the text
 * at "||" and turns each comparison into an operator and a Version, which Satisfies then tests
 * against the parsed version. One alternative is enough, but all comparisons inside it must hold.
 * Both sides go through ParseVersion, so a change there affects constraints as well. The changing
 * methods return a new Version and leave the old one alone.
 */
#include "templatefuncs/ext/semver.hpp"

#include <re2/re2.h>

#include <charconv>
#include <vector>

namespace templatefuncs::ext {
namespace {

using re2::RE2;
using re2::StringPiece;

const base::Error& ErrInvalidSemVer() {
  static const base::Error e = base::NewError("Invalid Semantic Version");
  return e;
}

// Also true for an empty string, as is IsIdentChars, so a caller that must refuse empty
// identifiers tests for them itself, as IsIdentList does.
bool IsDigits(std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; }

bool IsIdentChars(std::string_view s) {
  return s.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") ==
         std::string_view::npos;
}

// Yields at least one part: "" gives one empty part, and "a." gives "a" and an empty one. The
// parts are views into s, which must outlive them.
std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Numeric identifiers may not have leading zeros, so "01" is refused, while "0" and "01a" pass.
base::Status ValidatePrerelease(std::string_view p) {
  for (std::string_view part : SplitDots(p)) {
    if (IsDigits(part)) {
      if (part.size() > 1 && part[0] == '0')
        return base::Fail(base::NewError("Version segment starts with 0"));
    } else if (!IsIdentChars(part)) {
      return base::Fail(base::NewError("Invalid Prerelease string"));
    }
  }
  return base::Ok();
}

base::Status ValidateMetadata(std::string_view m) {
  for (std::string_view part : SplitDots(m)) {
    if (!IsIdentChars(part)) return base::Fail(base::NewError("Invalid Metadata string"));
  }
  return base::Ok();
}

// Expects decimal digits only, which leaves a value beyond 64 bits as the one way to fail and
// explains the fixed error text. Leading zeros are accepted: "01" gives 1.
base::Result<uint64_t> ParseSegment(std::string_view digits) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return base::Fail(base::NewError("Error parsing version segment: strconv.ParseUint: parsing \"" +
                                     std::string(digits) + "\": value out of range"));
  }
  return v;
}

// Dot-separated identifiers of letters, digits and hyphens, none empty.
bool IsIdentList(std::string_view s) {
  for (std::string_view part : SplitDots(s)) {
    if (part.empty() || !IsIdentChars(part)) return false;
  }
  return true;
}

// A numeric prerelease identifier, for comparing by value.
std::optional<uint64_t> Numeric(std::string_view s) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // An all-digit identifier too large for 64 bits has no value here either, so it is compared as
  // text.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// An absent identifier is lowest, numbers come before text, numbers compare by value and text by
// its bytes. So 2 is below 10, although "2" is above "10" as text.
int ComparePart(std::string_view s, std::string_view o) {
  if (s == o) return 0;
  if (s.empty()) return -1;
  if (o.empty()) return 1;
  const std::optional<uint64_t> sn = Numeric(s);
  const std::optional<uint64_t> on = Numeric(o);
  if (!sn && !on) return s > o ? 1 : -1;
  if (!on) return -1;
  if (!sn) return 1;
  return *sn > *on ? 1 : -1;
}

// The shorter list is filled up with empty identifiers, so alpha is below alpha.1, and alpha.1 is
// below alpha.beta.
int ComparePrerelease(std::string_view a, std::string_view b) {
  const std::vector<std::string_view> as = SplitDots(a);
  const std::vector<std::string_view> bs = SplitDots(b);
  for (size_t i = 0; i < std::max(as.size(), bs.size()); ++i) {
    const int d = ComparePart(i < as.size() ? as[i] : "", i < bs.size() ? bs[i] : "");
    if (d != 0) return d;
  }
  return 0;
}

// Compares instead of subtracting, because a difference of unsigned values would wrap around.
int Cmp(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

std::string VPrefix(const Version& v) { return v.original.starts_with('v') ? "v" : ""; }

// ---- constraints ----

// A version in a comparison: the minor and patch numbers may be missing or
// wildcards (x, X, *).
constexpr char kConstraintVersion[] =
    "v?([0-9xX*|]+)(\\.[0-9xX*|]+)?(\\.[0-9xX*|]+)?"
    "(-([0-9A-Za-z\\-]+(\\.[0-9A-Za-z\\-]+)*))?"
    "(\\+([0-9A-Za-z\\-]+(\\.[0-9A-Za-z\\-]+)*))?";
// Leftmost-first: the empty operator is tried early, the longer ones when
// the version cannot follow a shorter one.
constexpr char kOperators[] = "=||!=|>|<|>=|=>|<=|=<|~|~>|\\^";

// Matches exactly one comparison. Group 1 is the operator, 2 the whole version, 3 to 5 its numbers
// and 6 the prerelease with its hyphen. ParseComparison reads them by index, so a new group in
// either pattern shifts them.
const RE2& ComparisonRe() {
  static const RE2 re(std::string("^\\s*(") + kOperators + ")\\s*(" + kConstraintVersion + ")\\s*$");
  return re;
}
// Has no anchors, for stepping from one comparison to the next.
const RE2& FindComparisonRe() {
  static const RE2 re(std::string("(") + kOperators + ")\\s*(" + kConstraintVersion + ")");
  return re;
}
// Checks a whole alternative: at least one comparison, and white space or a comma before each
// further one. ">1 <2" passes, ">1<2" does not.
const RE2& AlternativeRe() {
  static const RE2 re(std::string("^(\\s*(") + kOperators + ")\\s*(" + kConstraintVersion +
                      ")\\s*)((?:\\s+|,\\s*)(" + kOperators + ")\\s*(" + kConstraintVersion + ")\\s*)*$");
  return re;
}
// White space around the hyphen tells the range "1.2 - 1.4" from the prerelease in "1.2-1". A
// version brings nine inner groups, so the second one is group 11.
const RE2& RangeRe() {
  static const RE2 re(std::string("\\s*(") + kConstraintVersion + ")\\s+-\\s+(" + kConstraintVersion +
                      ")\\s*");
  return re;
}

bool IsWildcard(std::string_view s) { return s == "x" || s == "X" || s == "*"; }

// One parsed comparison. con has 0 for numbers that were missing or wildcards; the flags remember
// that, so that "1.2" can be treated differently from "1.2.0".
struct Comparison {
  std::string op;
  Version con;
  bool dirty = false;        // some part missing or a wildcard
  bool minor_dirty = false;  // from the minor on
  bool patch_dirty = false;  // only the patch
};

std::string_view Piece(const StringPiece& p) { return p.data() ? std::string_view(p.data(), p.size()) : ""; }

base::Result<Comparison> ParseComparison(std::string_view text) {
  constexpr int kGroups = 12;
  StringPiece m[kGroups];
  if (!ComparisonRe().Match(StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, m,
                            kGroups)) {
    return base::Fail(base::NewError("improper constraint: " + std::string(text)));
  }
  Comparison c;
  c.op = std::string(Piece(m[1]));
  std::string ver(Piece(m[2]));
  const std::string_view major = Piece(m[3]);
  std::string_view minor = Piece(m[4]);
  std::string_view patch = Piece(m[5]);
  const std::string_view pre = Piece(m[6]);
  // The minor and patch groups include their leading dot.
  if (!minor.empty()) minor.remove_prefix(1);
  if (!patch.empty()) patch.remove_prefix(1);
  // Numbers after the first wildcard are ignored: "1.x.5" is read as 1.0.0 with minor_dirty, and
  // "1.2" as 1.2.0 with patch_dirty. The prerelease is kept, but build metadata is dropped in
  // these cases.
  if (IsWildcard(major)) {
    ver = "0.0.0" + std::string(pre);
    c.dirty = true;
  } else if (IsWildcard(minor) || minor.empty()) {
    ver = std::string(major) + ".0.0" + std::string(pre);
    c.dirty = c.minor_dirty = true;
  } else if (IsWildcard(patch) || patch.empty()) {
    ver = std::string(major) + "." + std::string(minor) + ".0" + std::string(pre);
    c.dirty = c.patch_dirty = true;
  }
  base::Result<Version> con = ParseVersion(ver);
  // The pattern lets mixed parts such as "1x" through, and ParseVersion refuses them.
  if (!con) return base::Fail(base::NewError("constraint Parser Error"));
  c.con = std::move(*con);
  return c;
}

// con is the lower bound, and the numbers written set the upper one: ~1.2.3 and ~1.2 stay within
// 1.2, ~1 within 1.
bool Tilde(const Version& v, const Comparison& c) {
  if (v.LessThan(c.con)) return false;
  // ~0.0.0 (and ~*) allows everything.
  if (c.con.major == 0 && c.con.minor == 0 && c.con.patch == 0 && !c.minor_dirty && !c.patch_dirty)
    return true;
  if (v.major != c.con.major) return false;
  return v.minor == c.con.minor || c.minor_dirty;
}

// The leftmost non-zero number must not change: ^1.2.3 allows 1.9.0, ^0.2.3 allows 0.2.9 but not
// 0.3.0, and ^0.0.3 allows only 0.0.3. A missing patch widens this, so ^0.0 allows 0.0.9.
bool Caret(const Version& v, const Comparison& c) {
  if (v.LessThan(c.con)) return false;
  if (c.con.major > 0 || c.minor_dirty) return v.major == c.con.major;
  if (v.major > 0) return false;
  if (c.con.minor > 0 || c.patch_dirty) return v.minor == c.con.minor;
  if (v.minor > 0) return false;
  return v.patch == c.con.patch;
}

// With numbers left out a whole series is refused: !=1 rules out 1.9.9, and !=1.2 rules out 1.2.9.
bool NotEqual(const Version& v, const Comparison& c) {
  if (c.dirty) {
    if (c.con.major != v.major) return true;
    if (c.con.minor != v.minor && !c.minor_dirty) return true;
    if (c.minor_dirty) return false;
    if (c.con.patch != v.patch && !c.patch_dirty) return true;
    if (c.patch_dirty) {
      // Within the same major and minor a named prerelease decides: !=1.2-beta refuses 1.2.5-beta
      // but accepts 1.2.5.
      if (!v.prerelease.empty() || !c.con.prerelease.empty()) {
        return ComparePrerelease(v.prerelease, c.con.prerelease) != 0;
      }
      return false;
    }
  }
  return !v.Equal(c.con);
}

bool GreaterThan(const Version& v, const Comparison& c) {
  if (!c.dirty) return v.Compare(c.con) > 0;
  if (v.major != c.con.major) return v.major > c.con.major;
  // > 1 needs 2.0.0 or more; > 1.2 needs 1.3.0 or more.
  if (c.minor_dirty) return false;
  if (c.patch_dirty) return v.minor > c.con.minor;
  return v.Compare(c.con) > 0;
}

// Includes the whole series named: <=1.2 allows 1.2.9 but not 1.3.0, and <=1 allows 1.9.9.
bool LessThanOrEqual(const Version& v, const Comparison& c) {
  if (!c.dirty) return v.Compare(c.con) <= 0;
  if (v.major > c.con.major) return false;
  return !(v.major == c.con.major && v.minor > c.con.minor && !c.minor_dirty);
}

bool Satisfies(const Version& v, const Comparison& c) {
  // A prerelease only satisfies comparisons that name a prerelease.
  if (!v.prerelease.empty() && c.con.prerelease.empty()) return false;
  const std::string& op = c.op;
  // A bare version with numbers left out means its series, so "1.2" accepts 1.2.9 while "1.2.0"
  // does not.
  if (op.empty() || op == "=") return c.dirty ? Tilde(v, c) : v.Equal(c.con);
  if (op == "!=") return NotEqual(v, c);
  if (op == ">") return GreaterThan(v, c);
  // The zeros filled in for missing numbers suit < and >= as they are: <1.2 ends below 1.2.0, and
  // >=1.2 starts there.
  if (op == "<") return v.Compare(c.con) < 0;
  if (op == ">=" || op == "=>") return v.Compare(c.con) >= 0;
  if (op == "<=" || op == "=<") return LessThanOrEqual(v, c);
  if (op == "~" || op == "~>") return Tilde(v, c);
  return Caret(v, c);  // ^
}

// "A - B" becomes ">= A, <= B".
std::string RewriteRanges(std::string_view text) {
  std::string out(text);
  constexpr int kGroups = 21;
  StringPiece m[kGroups];
  const StringPiece input(text.data(), text.size());
  size_t pos = 0;
  while (pos <= text.size() && RangeRe().Match(input, pos, text.size(), RE2::UNANCHORED, m, kGroups)) {
    const std::string whole(Piece(m[0]));
    const std::string repl = ">= " + std::string(Piece(m[1])) + ", <= " + std::string(Piece(m[11]));
    // Earlier replacements have shifted the offsets in out, so the range is looked up by its text.
    if (const size_t at = out.find(whole); at != std::string::npos) out.replace(at, whole.size(), repl);
    pos = static_cast<size_t>(m[0].data() - text.data()) + std::max<size_t>(m[0].size(), 1);
  }
  return out;
}

using Alternatives = std::vector<std::vector<Comparison>>;

base::Result<Alternatives> ParseConstraint(std::string_view text) {
  const std::string rewritten = RewriteRanges(text);
  Alternatives alternatives;
  // The views below point into rewritten, which must stay unchanged while the loop runs.
  std::string_view rest = rewritten;
  for (;;) {
    const size_t bar = rest.find("||");
    std::string_view alt = rest.substr(0, bar);
    const std::string_view as_written = alt;
    const size_t first = alt.find_first_not_of(" \t\n\v\f\r");
    alt = first == std::string_view::npos ? std::string_view() : alt.substr(first);
    // For white space only, npos + 1 wraps to 0 and alt stays empty, which the pattern below
    // refuses.
    alt = alt.substr(0, alt.find_last_not_of(" \t\n\v\f\r") + 1);
    const StringPiece input(alt.data(), alt.size());
    // The whole alternative is checked first because the search further down skips over whatever
    // it does not recognise.
    if (!RE2::FullMatch(input, AlternativeRe())) {
      return base::Fail(base::NewError("improper constraint: " + std::string(as_written)));
    }
    std::vector<Comparison> all;
    StringPiece m;
    for (size_t pos = 0;
         pos < alt.size() && FindComparisonRe().Match(input, pos, alt.size(), RE2::UNANCHORED, &m, 1);) {
      ASSIGN_OR_RETURN(Comparison c, ParseComparison(Piece(m)));
      all.push_back(std::move(c));
      pos = static_cast<size_t>(m.data() - alt.data()) + m.size();
    }
    alternatives.push_back(std::move(all));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 2);
  }
  return alternatives;
}

}  // namespace

// Built from the fields and not from original, so a leading "v" is not repeated.
std::string Version::String() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!prerelease.empty()) out += "-" + prerelease;
  if (!metadata.empty()) out += "+" + metadata;
  return out;
}

// Build metadata takes no part, so 1.0.0+a and 1.0.0+b compare as 0. A release ranks above its
// prereleases: 1.0.0-rc.1 is below 1.0.0.
int Version::Compare(const Version& o) const {
  if (int d = Cmp(major, o.major)) return d;
  if (int d = Cmp(minor, o.minor)) return d;
  if (int d = Cmp(patch, o.patch)) return d;
  if (prerelease.empty() && o.prerelease.empty()) return 0;
  if (prerelease.empty()) return 1;
  if (o.prerelease.empty()) return -1;
  return ComparePrerelease(prerelease, o.prerelease);
}

Version Version::IncMajor() const {
  Version v = *this;
  v.major = major + 1;
  v.minor = v.patch = 0;
  v.prerelease.clear();
  v.metadata.clear();
  // Must come after the changes above, since String reads the fields.
  v.original = VPrefix(*this) + v.String();
  return v;
}

Version Version::IncMinor() const {
  Version v = *this;
  v.minor = minor + 1;
  v.patch = 0;
  v.prerelease.clear();
  v.metadata.clear();
  v.original = VPrefix(*this) + v.String();
  return v;
}

Version Version::IncPatch() const {
  Version v = *this;
  if (prerelease.empty()) v.patch = patch + 1;
  v.prerelease.clear();
  v.metadata.clear();
  v.original = VPrefix(*this) + v.String();
  return v;
}

// An empty text removes the prerelease; the metadata stays either way.
base::Result<Version> Version::SetPrerelease(std::string_view prerelease_text) const {
  if (!prerelease_text.empty()) TRY(ValidatePrerelease(prerelease_text));
  Version v = *this;
  v.prerelease = std::string(prerelease_text);
  v.original = VPrefix(*this) + v.String();
  return v;
}

base::Result<Version> Version::SetMetadata(std::string_view metadata_text) const {
  if (!metadata_text.empty()) TRY(ValidateMetadata(metadata_text));
  Version v = *this;
  v.metadata = std::string(metadata_text);
  v.original = VPrefix(*this) + v.String();
  return v;
}

// Minor and patch may be left out, as in "v1". The form is checked to the end before a number is
// converted, so malformed text gives the general error even if a number is also too large.
base::Result<Version> ParseVersion(std::string_view text) {
  std::string_view s = text;
  if (s.starts_with('v')) s.remove_prefix(1);
  auto digits = [&s]() {
    size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    std::string_view d = s.substr(0, n);
    s.remove_prefix(n);
    return d;
  };
  const std::string_view major = digits();
  if (major.empty()) return base::Fail(ErrInvalidSemVer());
  std::string_view minor;
  std::string_view patch;
  if (s.starts_with('.')) {
    s.remove_prefix(1);
    minor = digits();
    if (minor.empty()) return base::Fail(ErrInvalidSemVer());
    if (s.starts_with('.')) {
      s.remove_prefix(1);
      patch = digits();
      if (patch.empty()) return base::Fail(ErrInvalidSemVer());
    }
  }
  std::string_view pre;
  std::string_view meta;
  if (s.starts_with('-')) {
    s.remove_prefix(1);
    // The prerelease runs to the first plus sign, and further hyphens belong to it, as in
    // "1.0.0-a-b".
    pre = s.substr(0, s.find('+'));
    s.remove_prefix(pre.size());
    if (!IsIdentList(pre)) return base::Fail(ErrInvalidSemVer());
  }
  if (s.starts_with('+')) {
    meta = s.substr(1);
    s = {};
    if (!IsIdentList(meta)) return base::Fail(ErrInvalidSemVer());
  }
  if (!s.empty()) return base::Fail(ErrInvalidSemVer());

  Version v;
  v.original = std::string(text);
  ASSIGN_OR_RETURN(v.major, ParseSegment(major));
  if (!minor.empty()) {
    ASSIGN_OR_RETURN(v.minor, ParseSegment(minor));
  }
  if (!patch.empty()) {
    ASSIGN_OR_RETURN(v.patch, ParseSegment(patch));
  }
  v.prerelease = std::string(pre);
  v.metadata = std::string(meta);
  // IsIdentList has already settled characters and empty parts, so only a leading zero can fail
  // here.
  if (!v.prerelease.empty()) TRY(ValidatePrerelease(v.prerelease));
  if (!v.metadata.empty()) TRY(ValidateMetadata(v.metadata));
  return v;
}

base::Result<bool> SemverCompare(std::string_view constraint, std::string_view version) {
  // The constraint is parsed first, so its error is the one returned if both texts are bad.
  ASSIGN_OR_RETURN(Alternatives alternatives, ParseConstraint(constraint));
  ASSIGN_OR_RETURN(Version v, ParseVersion(version));
  for (const std::vector<Comparison>& all : alternatives) {
    bool ok = true;
    for (const Comparison& c : all) {
      if (!Satisfies(v, c)) {
        ok = false;
        break;
      }
    }
    if (ok) return true;
  }
  return false;
}

}  // namespace templatefuncs::ext
