/*
 * Compiles a pattern into a cached RE2 program, runs it over the text and turns the byte offsets
 * found into the strings that templates receive. Functions that run a pattern get their program
 * from CompileFor, which turns a bad pattern into an error, and search through MatchAt. Find-all
 * and split share the list of matches built by AllMatches, while both replace functions share
 * Replace, which walks the text itself because it also copies what lies between matches. The cache
 * in Compile is the only state that changes between calls, and a mutex guards it.
 */
#include "templatefuncs/ext/regex.hpp"

#include <re2/re2.h>

#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/format/format.hpp"

namespace templatefuncs::ext {
namespace {

using re2::RE2;
using re2::StringPiece;

// The width of the UTF-8 sequence at s[i]; 1 for a byte that starts none.
size_t RuneWidth(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t n;
  // These bounds apply to the second byte only; later ones may be anything from 0x80 to 0xbf.
  unsigned char lo = 0x80;
  unsigned char hi = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    // After 0xe0 a second byte below 0xa0 would be an overlong form, and after 0xed one above 0x9f
    // would be a surrogate.
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    // Likewise 0xf0 0x8f would be overlong, and 0xf4 0x90 would lie beyond U+10FFFF.
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return 1;
  }
  // A sequence cut off by the end of the text counts as single bytes, which also keeps the loop
  // below in bounds.
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf)) return 1;
  }
  return n;
}

// The syntax error in the reference form: what is wrong, and the fragment.
std::string SyntaxError(const RE2& re, std::string_view pattern) {
  std::string_view what;
  std::string arg = re.error_arg();
  switch (re.error_code()) {
    case RE2::ErrorBadEscape:
      what = "invalid escape sequence";
      break;
    case RE2::ErrorBadCharClass:
      what = "invalid character class";
      break;
    case RE2::ErrorBadCharRange:
      what = "invalid character class range";
      break;
    case RE2::ErrorMissingBracket:
      what = "missing closing ]";
      break;
    case RE2::ErrorMissingParen:
      what = "missing closing )";
      break;
    case RE2::ErrorUnexpectedParen:
      what = "unexpected )";
      break;
    case RE2::ErrorTrailingBackslash:
      what = "trailing backslash at end of expression";
      arg.clear();
      break;
    case RE2::ErrorRepeatArgument:
      what = "missing argument to repetition operator";
      break;
    case RE2::ErrorRepeatSize:
      what = "invalid repeat count";
      break;
    case RE2::ErrorRepeatOp:
      what = "invalid nested repetition operator";
      break;
    case RE2::ErrorBadPerlOp:
      what = "invalid or unsupported Perl syntax";
      break;
    case RE2::ErrorBadUTF8:
      what = "invalid UTF-8";
      // The pattern from the first byte that starts no character on.
      for (size_t i = 0; i < pattern.size(); i += RuneWidth(pattern, i)) {
        // ASCII has width 1 as well, so only both tests together show a malformed sequence.
        if (static_cast<unsigned char>(pattern[i]) >= 0x80 && RuneWidth(pattern, i) == 1) {
          arg = std::string(pattern.substr(i));
          break;
        }
      }
      break;
    case RE2::ErrorBadNamedCapture:
      what = "invalid named capture";
      break;
    case RE2::ErrorPatternTooLarge:
      what = "expression too large";
      break;
    default:
      what = "internal error";
      break;
  }
  return "error parsing regexp: " + std::string(what) + ": `" + arg + "`";
}

// Whether the pattern can stand unescaped between backquotes in an error message. A backquote,
// DEL, control characters other than tab, malformed UTF-8 and the byte order mark (EF BB BF) rule
// it out.
bool CanBackquote(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const size_t w = RuneWidth(s, i);
      if (w == 1 || s.substr(i, w) == "\xef\xbb\xbf") return false;
      i += w;
      continue;
    }
    if (c == '`' || c == 0x7f || (c < ' ' && c != '\t')) return false;
    ++i;
  }
  return true;
}

// Returns the program for a pattern, valid or not; failed ones are cached too, so the caller must
// test ok(). Shared ownership keeps a program alive for callers still using it when the cache is
// cleared.
std::shared_ptr<const RE2> Compile(std::string_view pattern) {
  // Templates call these functions in loops with the same few patterns: the
  // compiled ones are kept, up to a bound, and the set starts afresh when
  // it is full.
  constexpr size_t kCacheSize = 256;
  static std::mutex mu;
  static auto* cache = new std::unordered_map<std::string, std::shared_ptr<const RE2>>();
  {
    std::lock_guard lock(mu);
    if (auto it = cache->find(std::string(pattern)); it != cache->end()) return it->second;
  }
  // The lock is not held while compiling, so a slow pattern does not hold up other threads. Two
  // threads may then compile the same pattern; emplace keeps the first entry, and each thread
  // returns its own program.
  RE2::Options options;
  options.set_log_errors(false);
  // Patterns come from templates: a bounded program, whatever they ask for.
  options.set_max_mem(8 << 20);
  auto re = std::make_shared<const RE2>(StringPiece(pattern.data(), pattern.size()), options);
  std::lock_guard lock(mu);
  if (cache->size() >= kCacheSize) cache->clear();
  cache->emplace(std::string(pattern), re);
  return re;
}

base::Result<std::shared_ptr<const RE2>> CompileFor(std::string_view pattern, RegexForm form) {
  std::shared_ptr<const RE2> re = Compile(pattern);
  std::string err;
  if (!re->ok()) {
    err = SyntaxError(*re, pattern);
  } else {
    // Group names are ASCII words, as everywhere else these patterns go.
    for (const auto& [name, index] : re->NamedCapturingGroups()) {
      if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
          std::string::npos) {
        err = "error parsing regexp: invalid named capture: `(?P<" + name + ">`";
        break;
      }
    }
    if (err.empty()) return re;
  }
  if (form == RegexForm::kPlain) {
    const std::string quoted =
        CanBackquote(pattern) ? "`" + std::string(pattern) + "`" : base::Quote(pattern);
    err = "regexp: Compile(" + quoted + "): " + err;
  }
  return base::Fail(base::NewError(std::move(err)));
}

// A match as byte offsets; groups that took no part are nullopt.
struct Match {
  // Index 0 is the whole match and must be set for begin() and end(), so a Match made with no
  // groups only tells that something matched.
  std::vector<std::optional<std::pair<size_t, size_t>>> groups;
  size_t begin() const { return groups[0]->first; }
  size_t end() const { return groups[0]->second; }
};

// Searches from pos but hands RE2 the whole text, so that ^ and \b judge pos by what stands before
// it; cutting the text at pos would let ^ match in the middle. ngroups counts the whole match, so
// 1 yields just its bounds.
std::optional<Match> MatchAt(const RE2& re, std::string_view text, size_t pos, int ngroups) {
  std::vector<StringPiece> sub(static_cast<size_t>(ngroups));
  if (!re.Match(StringPiece(text.data(), text.size()), pos, text.size(), RE2::UNANCHORED, sub.data(),
                ngroups)) {
    return std::nullopt;
  }
  Match m;
  m.groups.reserve(sub.size());
  for (const StringPiece& p : sub) {
    // RE2 gives a group that took no part a null pointer, which sets it apart from one that
    // matched the empty string.
    if (p.data() == nullptr) {
      m.groups.emplace_back();
    } else {
      const size_t at = static_cast<size_t>(p.data() - text.data());
      m.groups.emplace_back(std::pair{at, at + p.size()});
    }
  }
  return m;
}

// The successive matches that find-all and split see: an empty match right
// after the previous match is skipped.
std::vector<Match> AllMatches(const RE2& re, std::string_view text, int64_t n, int ngroups) {
  std::vector<Match> out;
  if (n < 0) n = std::numeric_limits<int64_t>::max();
  size_t pos = 0;
  std::optional<size_t> prev_end;
  while (static_cast<int64_t>(out.size()) < n && pos <= text.size()) {
    std::optional<Match> m = MatchAt(re, text, pos, ngroups);
    if (!m) break;
    bool accept = true;
    // An empty match at pos would be found again without end, so pos moves on by one character, or
    // past the end to stop the loop. With `a*` on "baaac" the results are "" at 0, "aaa" from 1 to
    // 4 and "" at 5; the empty match at 4 touches the end of "aaa" and is dropped.
    if (m->end() == pos) {
      if (prev_end && m->begin() == *prev_end) accept = false;
      pos = pos < text.size() ? pos + RuneWidth(text, pos) : text.size() + 1;
    } else {
      pos = m->end();
    }
    prev_end = m->end();
    if (accept) out.push_back(std::move(*m));
  }
  return out;
}

// On success width is the character's length in bytes, by which Expand moves on; otherwise it is
// left as it was.
bool IsNameChar(std::string_view s, size_t i, size_t& width) {
  static const RE2 kNameChar("^[\\pL\\p{Nd}_]");
  StringPiece rest(s.data() + i, s.size() - i);
  StringPiece match;
  if (!kNameChar.Match(rest, 0, rest.size(), RE2::ANCHOR_START, &match, 1)) return false;
  width = match.size();
  return true;
}

// Appends tmpl to out with its references filled in from one match. A bare name is as long as
// possible: "$1x" looks for a group called "1x", while "${1}x" is group 1 followed by x.
void Expand(std::string& out, std::string_view tmpl, const RE2& re, std::string_view text, const Match& m) {
  while (!tmpl.empty()) {
    const size_t dollar = tmpl.find('$');
    if (dollar == std::string_view::npos) break;
    out += tmpl.substr(0, dollar);
    tmpl.remove_prefix(dollar + 1);
    if (tmpl.starts_with('$')) {
      out += '$';
      tmpl.remove_prefix(1);
      continue;
    }
    // The group's name or number, bare or in braces.
    std::string_view s = tmpl;
    const bool brace = s.starts_with('{');
    if (brace) s.remove_prefix(1);
    size_t i = 0;
    size_t w = 0;
    while (i < s.size() && IsNameChar(s, i, w)) i += w;
    // tmpl still begins right after the dollar sign here, so what follows is handled as ordinary
    // text.
    if (i == 0 || (brace && (i >= s.size() || s[i] != '}'))) {
      out += '$';  // not a reference: the dollar sign stays
      continue;
    }
    const std::string_view name = s.substr(0, i);
    tmpl = s.substr(brace ? i + 1 : i);
    int64_t num = 0;
    for (char c : name) {
      // Testing before the multiplication keeps num below a billion, so it cannot overflow; longer
      // numbers are looked up as names.
      if (c < '0' || c > '9' || num >= 100'000'000) {
        num = -1;
        break;
      }
      num = num * 10 + (c - '0');
    }
    // "01" is treated as a name, while a lone "0" is the whole match.
    if (name.size() > 1 && name[0] == '0') num = -1;
    if (num < 0) {
      const auto& names = re.NamedCapturingGroups();
      auto it = names.find(std::string(name));
      num = it == names.end() ? -1 : it->second;
    }
    if (num >= 0 && static_cast<size_t>(num) < m.groups.size() && m.groups[static_cast<size_t>(num)]) {
      const auto [b, e] = *m.groups[static_cast<size_t>(num)];
      out += text.substr(b, e - b);
    }
  }
  out += tmpl;
}

// Copies the text between matches and puts the replacement in place of the matches. With `a*` and
// "x", "baaac" becomes "xbxcx": the empty match at 4 directly follows "aaa" and gets no "x".
base::Result<std::string> Replace(std::string_view pattern, std::string_view text,
                                  std::string_view replacement, RegexForm form, bool literal,
                                  size_t max_bytes) {
  ASSIGN_OR_RETURN(std::shared_ptr<const RE2> re, CompileFor(pattern, form));
  // A literal replacement needs only the bounds of the match, which spares RE2 from tracking
  // groups.
  const int ngroups = literal ? 1 : re->NumberOfCapturingGroups() + 1;
  std::string out;
  size_t last_end = 0;
  size_t search = 0;
  while (search <= text.size()) {
    std::optional<Match> m = MatchAt(*re, text, search, ngroups);
    if (!m) break;
    out += text.substr(last_end, m->begin() - last_end);
    // No replacement for an empty match right after the previous match.
    if (m->end() > last_end || m->begin() == 0) {
      if (literal) {
        out += replacement;
      } else {
        Expand(out, replacement, *re, text, *m);
      }
      // Every position of the text may match, so the result can outgrow
      // text and replacement by far.
      if (out.size() > max_bytes) {
        return base::Fail(
            base::NewError("output exceeds the limit of " + std::to_string(max_bytes) + " bytes"));
      }
    }
    last_end = m->end();
    // The next search starts at the end of the match, but at least one character past the current
    // start, or an empty match would come up again without end. At the end of the text width is 0,
    // and the second test steps past it.
    const size_t width = search < text.size() ? RuneWidth(text, search) : 0;
    if (search + width > m->end()) {
      search += width;
    } else if (search + 1 > m->end()) {
      ++search;
    } else {
      search = m->end();
    }
  }
  out += text.substr(last_end);
  return out;
}

}  // namespace

bool RegexMatch(std::string_view pattern, std::string_view text) {
  return MustRegexMatch(pattern, text).value_or(false);
}

base::Result<bool> MustRegexMatch(std::string_view pattern, std::string_view text) {
  ASSIGN_OR_RETURN(std::shared_ptr<const RE2> re, CompileFor(pattern, RegexForm::kMust));
  // Asking for no groups lets RE2 skip finding where the match lies.
  return MatchAt(*re, text, 0, 0).has_value();
}

base::Result<std::string> RegexFind(std::string_view pattern, std::string_view text, RegexForm form) {
  ASSIGN_OR_RETURN(std::shared_ptr<const RE2> re, CompileFor(pattern, form));
  std::optional<Match> m = MatchAt(*re, text, 0, 1);
  // The caller cannot tell this from a match that is itself empty.
  if (!m) return std::string();
  return std::string(text.substr(m->begin(), m->end() - m->begin()));
}

base::Result<std::vector<std::string>> RegexFindAll(std::string_view pattern, std::string_view text,
                                                    int64_t n, RegexForm form) {
  ASSIGN_OR_RETURN(std::shared_ptr<const RE2> re, CompileFor(pattern, form));
  std::vector<std::string> out;
  for (const Match& m : AllMatches(*re, text, n, 1))
    out.emplace_back(text.substr(m.begin(), m.end() - m.begin()));
  return out;
}

base::Result<std::string> RegexReplaceAll(std::string_view pattern, std::string_view text,
                                          std::string_view replacement, RegexForm form, size_t max_bytes) {
  return Replace(pattern, text, replacement, form, false, max_bytes);
}

base::Result<std::string> RegexReplaceAllLiteral(std::string_view pattern, std::string_view text,
                                                 std::string_view replacement, RegexForm form,
                                                 size_t max_bytes) {
  return Replace(pattern, text, replacement, form, true, max_bytes);
}

base::Result<std::vector<std::string>> RegexSplit(std::string_view pattern, std::string_view text, int64_t n,
                                                  RegexForm form) {
  ASSIGN_OR_RETURN(std::shared_ptr<const RE2> re, CompileFor(pattern, form));
  std::vector<std::string> out;
  if (n == 0) return out;
  if (!pattern.empty() && text.empty()) return std::vector<std::string>{""};
  size_t begin = 0;
  size_t end = 0;
  for (const Match& m : AllMatches(*re, text, n, 1)) {
    // Leaves the rest for the last piece: "," on "a,b,c" with n of 2 gives "a" and then "b,c".
    if (n > 0 && static_cast<int64_t>(out.size()) == n - 1) break;
    end = m.begin();
    // An empty match at the very start makes no piece, so the empty pattern splits "ab" into just
    // "a" and "b".
    if (m.end() != 0) out.emplace_back(text.substr(begin, end - begin));
    begin = m.end();
  }
  // If the last match used starts at the end of the text, it was empty and no further piece is
  // due. "a," split at "," still ends with an empty piece, because end is 1 there.
  if (end != text.size()) out.emplace_back(text.substr(begin));
  return out;
}

// The escaped characters are ASCII, so longer UTF-8 sequences pass through unchanged.
std::string RegexQuoteMeta(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (std::string_view("\\.+*?()|[]{}^$").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace templatefuncs::ext
