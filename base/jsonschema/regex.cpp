/*
 * Rewrites ECMA-262 pattern text into RE2 syntax in one left-to-right pass, then compiles it and
 * pairs the RE2 object with quicker matchers where those can be built. RE2 gets the translated
 * text, while the other matchers are built from the untranslated pattern, so the two readings must
 * agree. At match time a quicker matcher may decline a text by returning nullopt, and RE2 then
 * gives the final answer.
 */
#include "base/jsonschema/regex.hpp"

#include <re2/re2.h>

#include <cctype>

namespace base::jsonschema::internal {
namespace {

// ECMA-262 white space and line terminators; RE2's \s is ASCII only.
constexpr std::string_view kSpaceSet =
    "\\t\\n\\v\\f\\r "
    "\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
// What ECMA-262's '.' refuses to match.
constexpr std::string_view kLineTerminators = "\\n\\r\\x{2028}\\x{2029}";

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// ECMA-262 accepts the long names of the general categories and the
// Script= form; RE2 knows the short names and bare script names.
std::string PropertyName(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kLong[] = {
      {"Letter", "L"},
      {"Cased_Letter", "L"},
      {"Uppercase_Letter", "Lu"},
      {"Lowercase_Letter", "Ll"},
      {"Titlecase_Letter", "Lt"},
      {"Modifier_Letter", "Lm"},
      {"Other_Letter", "Lo"},
      {"Mark", "M"},
      {"Nonspacing_Mark", "Mn"},
      {"Spacing_Mark", "Mc"},
      {"Enclosing_Mark", "Me"},
      {"Number", "N"},
      {"Decimal_Number", "Nd"},
      {"digit", "Nd"},
      {"Letter_Number", "Nl"},
      {"Other_Number", "No"},
      {"Punctuation", "P"},
      {"punct", "P"},
      {"Connector_Punctuation", "Pc"},
      {"Dash_Punctuation", "Pd"},
      {"Open_Punctuation", "Ps"},
      {"Close_Punctuation", "Pe"},
      {"Initial_Punctuation", "Pi"},
      {"Final_Punctuation", "Pf"},
      {"Other_Punctuation", "Po"},
      {"Symbol", "S"},
      {"Math_Symbol", "Sm"},
      {"Currency_Symbol", "Sc"},
      {"Modifier_Symbol", "Sk"},
      {"Other_Symbol", "So"},
      {"Separator", "Z"},
      {"Space_Separator", "Zs"},
      {"Line_Separator", "Zl"},
      {"Paragraph_Separator", "Zp"},
      {"Other", "C"},
      {"Control", "Cc"},
      {"cntrl", "Cc"},
      {"Format", "Cf"},
      {"Private_Use", "Co"},
      {"Surrogate", "Cs"},
  };
  // At most one prefix is cut: "gc=Letter" becomes "Letter" and then "L", while "Script=Greek"
  // becomes "Greek".
  for (std::string_view prefix :
       {"General_Category=", "gc=", "Script=", "sc=", "Script_Extensions=", "scx="}) {
    if (name.starts_with(prefix)) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  for (const auto& [long_name, short_name] : kLong) {
    if (name == long_name) return std::string(short_name);
  }
  // Names outside the table, such as "Lu" or "Greek", go through unchanged; RE2 refuses those it
  // does not know when the pattern is compiled.
  return std::string(name);
}

}  // namespace

std::string TranslatePattern(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 8);
  bool in_class = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    // Escapes come before the class checks so that "\]" does not end a class and "\[" does not
    // open one. A lone backslash at the end fails this test and is copied as it is, which RE2
    // refuses.
    if (c == '\\' && i + 1 < p.size()) {
      char e = p[i + 1];
      if (e == 'u' && i + 2 < p.size() && p[i + 2] == '{') {
        size_t close = p.find('}', i + 3);
        if (close != std::string_view::npos) {
          out.append("\\x{").append(p.substr(i + 3, close - i - 3)).append("}");
          i = close;
          continue;
        }
      }
      if (e == 'u' && i + 5 < p.size() && IsHex(p[i + 2]) && IsHex(p[i + 3]) && IsHex(p[i + 4]) &&
          IsHex(p[i + 5])) {
        out.append("\\x{").append(p.substr(i + 2, 4)).append("}");
        i += 5;
        continue;
      }
      // For "\cJ", 'J' is 74 and 74 % 32 = 10, which gives "\x{a}"; a lower-case 'j' (106) gives
      // the same.
      if (e == 'c' && i + 2 < p.size() && std::isalpha(static_cast<unsigned char>(p[i + 2]))) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\x{%x}", static_cast<unsigned>(p[i + 2]) % 32);
        out.append(buf);
        i += 2;
        continue;
      }
      // The two-digit hex form ends after its second digit, so an 'A' that follows "\0" stays a
      // character of its own.
      if (e == '0' && (i + 2 >= p.size() || !std::isdigit(static_cast<unsigned char>(p[i + 2])))) {
        out.append("\\x00");
        ++i;
        continue;
      }
      // Inside a class the bare ranges join those around them; brackets of their own would break
      // up the class.
      if (e == 's') {
        if (in_class) {
          out.append(kSpaceSet);
        } else {
          out.append("[").append(kSpaceSet).append("]");
        }
        ++i;
        continue;
      }
      if (e == 'S' && !in_class) {
        out.append("[^").append(kSpaceSet).append("]");
        ++i;
        continue;
      }
      if ((e == 'p' || e == 'P') && i + 2 < p.size() && p[i + 2] == '{') {
        size_t close = p.find('}', i + 3);
        if (close != std::string_view::npos) {
          out.push_back('\\');
          out.push_back(e);
          out.push_back('{');
          out.append(PropertyName(p.substr(i + 3, close - i - 3)));
          out.push_back('}');
          i = close;
          continue;
        }
      }
      if (e == '/') {
        out.push_back('/');
        ++i;
        continue;
      }
      // Both characters are copied together so that the second is not read as syntax. A
      // back-reference such as "\1" passes through here too, and RE2 refuses it.
      out.push_back(c);
      out.push_back(e);
      ++i;
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      out.push_back(c);
      continue;
    }
    if (c == '[') {
      // "[^]" matches any character, line ends included, so it becomes the full code point range;
      // "[]" matches nothing and becomes the complement of that range.
      if (p.substr(i).starts_with("[^]")) {
        out.append("[\\x{0}-\\x{10ffff}]");
        i += 2;
        continue;
      }
      if (p.substr(i).starts_with("[]")) {
        out.append("[^\\x{0}-\\x{10ffff}]");
        i += 1;
        continue;
      }
      in_class = true;
      out.push_back(c);
      // A ']' right after '[' or '[^' is a literal in RE2 but closes an empty class in ECMA-262;
      // the empty forms were handled above, so pass the caret through.
      if (i + 1 < p.size() && p[i + 1] == '^') {
        out.push_back('^');
        ++i;
      }
      continue;
    }
    // RE2's own '.' leaves out just "\n" by default, so the wider set is spelled out.
    if (c == '.') {
      out.append("[^").append(kLineTerminators).append("]");
      continue;
    }
    // "(?<word>" becomes "(?P<word>", and i += 2 stops on the '<' that is already written.
    // Look-behind is kept out of this branch, so it reaches RE2 unchanged and is refused.
    if (c == '(' && p.substr(i).starts_with("(?<") && i + 3 < p.size() && p[i + 3] != '=' &&
        p[i + 3] != '!') {
      out.append("(?P<");
      i += 2;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

Pattern::Pattern(std::unique_ptr<const re2::RE2> re, std::optional<PatternDfa> dfa,
                 std::optional<LazyPatternDfa> lazy, std::optional<SimplePattern> simple)
    : re_(std::move(re)), dfa_(std::move(dfa)), lazy_(std::move(lazy)), simple_(std::move(simple)) {}

// Defined here because the header only forward-declares re2::RE2, and the unique_ptr needs the
// complete type to delete it.
Pattern::~Pattern() = default;

// Reached when there is no full table or it declined the text. The order matters for speed, not
// for the answer, as long as the matchers agree.
bool Pattern::MatchesWithoutTable(std::string_view text) const {
  if (lazy_) {
    if (auto m = lazy_->Matches(text)) return *m;
  }
  if (simple_) {
    if (auto m = simple_->Matches(text)) return *m;
  }
  // Asking for no submatches spares RE2 the work of locating the match.
  return re_->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

Result<std::shared_ptr<const Pattern>> CompilePattern(std::string_view pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_encoding(RE2::Options::EncodingUTF8);
  // RE2 always compiles the pattern, so that what it refuses is refused whatever matcher runs.
  auto re = std::make_unique<const RE2>(TranslatePattern(pattern), options);
  if (!re->ok()) {
    return Fail(Errorf("invalid pattern %q: %s", std::string(pattern), re->error()));
  }
  // With a full table the other two matchers are not built, so a text the table declines goes
  // straight to RE2.
  auto dfa = PatternDfa::Build(pattern);
  if (dfa) return std::make_shared<const Pattern>(std::move(re), std::move(dfa), std::nullopt, std::nullopt);
  return std::make_shared<const Pattern>(std::move(re), std::nullopt, LazyPatternDfa::Build(pattern),
                                         SimplePattern::Parse(pattern));
}

}  // namespace base::jsonschema::internal
