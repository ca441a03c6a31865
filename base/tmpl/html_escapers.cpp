/*
 * Turns template values into text that fits the place where a page uses it: markup, attributes,
 * URLs, scripts or styles. Stringify first reduces the arguments to one string, which a
 * replacement loop or a filter then rewrites for its context; JsValEscaper writes JSON instead.
 * Replacement tables return null for a character that stays, while filters give up on a whole
 * value and return the kFailsafe marker. MakeEscapers binds these functions to the names that
 * pipelines call, and Escapers keeps the resulting map in one static instance. AttrType classifies
 * attribute names, and HtmlNameFilter depends on it.
 */
#include "base/tmpl/html_escapers.hpp"

#include <fmt/format.h>

#include <array>
#include <map>

#include "base/tmpl/fmt.hpp"
#include "base/tmpl/html.hpp"
#include "base/tmpl/unicode.hpp"
#include "templatefuncs/json.hpp"

namespace base::tmpl {

namespace {

// Script text marked as trusted. It reports the kind "string" and gives its text through Text and
// JsonValue, so it can act as a string; Stringify and JsValEscaper recognise it by a dynamic_cast
// to this class.
class TrustedScriptRecord : public Record {
 public:
  explicit TrustedScriptRecord(std::string text) : text_(std::move(text)) {}
  std::string TypeName() const override { return "template.JS"; }
  std::string KindName() const override { return "string"; }
  std::optional<std::string> Text() const override { return text_; }
  bool Equals(const Record& other) const override {
    // The cast gives null for a record of another class, so a trusted script never equals one,
    // even with the same text.
    auto* o = dynamic_cast<const TrustedScriptRecord*>(&other);
    return o != nullptr && o->text_ == text_;
  }
  base::Result<Value> JsonValue() const override { return Value::String(text_); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

// The text is wrapped unchecked and unchanged, so the caller vouches for it. As the sole argument
// of JsValEscaper it lands in the script exactly as given.
Value TrustedScript(std::string text) {
  return Value::Of(std::make_shared<TrustedScriptRecord>(std::move(text)));
}

namespace html {

namespace {

namespace u = base::tmpl::unicode;

// Stands in for a value that a filter refuses. It is made of ASCII letters only, so the
// replacement tables and the URL encoding here leave it unchanged.
constexpr const char* kFailsafe = "ZgotmplZ";

struct Stringified {
  std::string text;
  ContentType type = ContentType::kPlain;
};

// A lone string or trusted value as it is; otherwise the arguments printed,
// with null and missing values left out (a missing map entry prints nothing).
Stringified Stringify(std::span<const Value> args) {
  if (args.size() == 1) {
    if (args[0].kind() == Kind::kString) return {args[0].str()};
    // A record that is not trusted script falls through and is printed like other values.
    if (args[0].kind() == Kind::kRecord) {
      if (auto* js = dynamic_cast<const TrustedScriptRecord*>(&args[0].record())) {
        return {js->text(), ContentType::kJs};
      }
    }
  }
  // Nulls have to go before printing: the arguments 1, null, 2 reach Sprint as 1 and 2. With no
  // arguments, or only nulls, Sprint gets an empty list.
  std::vector<Value> kept;
  for (const auto& a : args) {
    if (!a.IsNil()) kept.push_back(a);
  }
  return {Sprint(kept)};
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsHtmlSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// --- HTML -----------------------------------------------------------------

const char* HtmlReplacement(char32_t r) {
  // Null means that the character stays. Both kinds of quote are covered, so the same table serves
  // element text and attribute values in either quotes.
  switch (r) {
    case 0:
      return "\uFFFD";
    case '"':
      return "&#34;";
    case '&':
      return "&amp;";
    case '\'':
      return "&#39;";
    case '+':
      return "&#43;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return nullptr;
  }
}

// Unquoted attribute values also end at white space, "=" and "`".
const char* NospaceReplacement(char32_t r) {
  switch (r) {
    case 0:
      return "&#xfffd;";
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    case '\v':
      return "&#11;";
    case '\f':
      return "&#12;";
    case '\r':
      return "&#13;";
    case ' ':
      return "&#32;";
    case '=':
      return "&#61;";
    case '`':
      return "&#96;";
    default:
      // Everything else follows the ordinary table. NUL never gets this far, because its case
      // above answers with a character reference instead of the raw U+FFFD.
      return HtmlReplacement(r);
  }
}

// Decodes one character at a time and asks the table first. With bad_runes false, characters in
// two ranges near the end of the 16-bit plane are written as numeric references, so U+FFFD becomes
// "&#xfffd;"; with true they are copied as their original bytes.
std::string HtmlReplace(std::string_view s, const char* (*table)(char32_t), bool bad_runes) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto [r, w] = u::DecodeRune(s.substr(i));
    if (const char* repl = table(r)) {
      out += repl;
    } else if (!bad_runes && ((r >= 0xfdd0 && r <= 0xfdef) || (r >= 0xfff0 && r <= 0xffff))) {
      out += fmt::format("&#x{:x};", static_cast<uint32_t>(r));
    } else {
      out.append(s.substr(i, w));
    }
    i += w;
  }
  return out;
}

// Trusted script gets no exemption here: it is escaped as ordinary text, so "a<b" comes out as
// "a&lt;b".
std::string HtmlEscaper(std::span<const Value> args) {
  return HtmlReplace(Stringify(args).text, HtmlReplacement, true);
}

// Passing false for bad_runes keeps raw noncharacters out of the unquoted value as well as the
// characters in the table.
std::string NospaceEscaper(std::span<const Value> args) {
  return HtmlReplace(Stringify(args).text, NospaceReplacement, false);
}

// Accepts a name only if it is non-empty, has no special meaning to AttrType and consists of ASCII
// letters and digits. "Title" gives "title", while "href", "onclick" and "data-x" give the marker,
// the last because of its hyphen.
std::string HtmlNameFilter(std::span<const Value> args) {
  std::string s = Stringify(args).text;
  if (s.empty()) return kFailsafe;
  // Lower-casing must come before AttrType, whose table and prefixes are lower case; otherwise
  // "ONCLICK" would count as a plain name.
  s = u::ToLower(s);
  if (AttrType(s) != ContentType::kPlain) return kFailsafe;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return kFailsafe;
  }
  return s;
}

// --- URLs -----------------------------------------------------------------

// Only these schemes may start a URL that a template fills in; anything else
// (javascript:, data:, vbscript:) becomes a harmless fragment.
bool IsSafeUrl(std::string_view s) {
  // Without a colon there is no scheme, so the URL is relative.
  size_t colon = s.find(':');
  if (colon == std::string_view::npos) return true;
  std::string_view scheme = s.substr(0, colon);
  // A slash before the first colon puts that colon in a path: "a/b:c" is relative and accepted.
  if (scheme.find('/') != std::string_view::npos) return true;
  std::string lower = u::ToLower(scheme);
  // The comparison is exact, so leading white space counts as part of the scheme and "
  // javascript:x" is refused too.
  return lower == "http" || lower == "https" || lower == "mailto";
}

// Percent-encodes what a URL part must not hold; `norm` keeps reserved
// characters and valid escapes, for a URL that is already whole.
bool ProcessUrlOnto(std::string_view s, bool norm, std::string& out) {
  // Everything before this offset is already in `out`. Characters that stay are only skipped, then
  // copied in one piece when the next one needs encoding or the input ends.
  size_t written = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') continue;
    // Reserved characters stay when the URL is whole.
    if (norm && std::string_view("!#$&*+,/:;=?@[]").find(c) != std::string_view::npos) continue;
    // Only the percent sign is judged here; the two digits after it pass as alphanumerics on the
    // next turns. When norm is set, "a%20b" stays as it is, but "100%" becomes "100%25" because no
    // two hex digits follow.
    if (norm && c == '%' && i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2])) continue;
    out.append(s.substr(written, i - written));
    // Encoding goes byte by byte, so a two-byte UTF-8 letter gives two escapes. With norm false,
    // "a b&c" becomes "a%20b%26c".
    out += fmt::format("%{:02x}", static_cast<unsigned char>(c));
    written = i + 1;
  }
  out.append(s.substr(written));
  // True if at least one byte was encoded, since `written` then lies past that byte.
  return written != 0;
}

// Checks the scheme only and encodes nothing; an accepted URL is returned unchanged.
std::string UrlFilter(std::span<const Value> args) {
  std::string s = Stringify(args).text;
  if (!IsSafeUrl(s)) return std::string("#") + kFailsafe;
  return s;
}

// With norm false the value is one part of a URL, so "/" and "?" are encoded; with true it is a
// whole URL and they keep their meaning.
std::string UrlProcess(bool norm, std::span<const Value> args) {
  std::string s = Stringify(args).text;
  std::string out;
  ProcessUrlOnto(s, norm, out);
  return out;
}

// Handles one srcset candidate, the range from left up to but not including right: optional space,
// a URL, then a size or density such as "2x". A bad URL or bad metadata replaces the whole
// candidate with "#" and the marker, so nothing of it is left half filtered.
void FilterSrcsetElement(std::string_view s, size_t left, size_t right, std::string& out) {
  size_t start = left;
  while (start < right && IsHtmlSpace(s[start])) ++start;
  // A candidate without metadata has its URL run to the right edge.
  size_t end = right;
  for (size_t i = start; i < right; ++i) {
    if (IsHtmlSpace(s[i])) {
      end = i;
      break;
    }
  }
  std::string_view url = s.substr(start, end - start);
  if (IsSafeUrl(url)) {
    bool metadata_ok = true;
    for (size_t i = end; i < right; ++i) {
      if (!IsHtmlSpace(s[i]) && !IsAsciiAlnum(s[i])) {
        metadata_ok = false;
        break;
      }
    }
    if (metadata_ok) {
      // The space around the URL and the metadata are copied as they were; only the URL itself is
      // normalized.
      out.append(s.substr(left, start - left));
      ProcessUrlOnto(url, true, out);
      out.append(s.substr(end, right - end));
      return;
    }
  }
  out += "#";
  out += kFailsafe;
}

// Splits at each comma and filters the pieces separately, so one bad candidate does not spoil the
// others: "a.png 1x,javascript:x 2x" becomes "a.png 1x,#ZgotmplZ". A comma inside a URL also
// splits.
std::string SrcsetEscaper(std::span<const Value> args) {
  std::string s = Stringify(args).text;
  std::string out;
  size_t written = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ',') {
      FilterSrcsetElement(s, written, i, out);
      out += ',';
      written = i + 1;
    }
  }
  // The last candidate has no comma after it. For an empty value this call sees an empty range and
  // writes nothing.
  FilterSrcsetElement(s, written, s.size(), out);
  return out;
}

// --- JavaScript -----------------------------------------------------------

bool IsJsIdentPart(char32_t r) {
  return r == '$' || r == '_' || (r >= '0' && r <= '9') || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z');
}

const char* JsStrReplacement(char32_t r) {
  switch (r) {
    case '"':
      return "\\u0022";
    case '`':
      return "\\u0060";
    case '&':
      return "\\u0026";
    case '\'':
      return "\\u0027";
    case '+':
      return "\\u002b";
    case '/':
      return "\\/";
    case '<':
      return "\\u003c";
    case '>':
      return "\\u003e";
    case '\\':
      return "\\\\";
    default:
      return nullptr;
  }
}

const char* JsRegexpReplacement(char32_t r) {
  switch (r) {
    case '$':
      return "\\$";
    case '(':
      return "\\(";
    case ')':
      return "\\)";
    case '*':
      return "\\*";
    case '-':
      return "\\-";
    case '.':
      return "\\.";
    case '?':
      return "\\?";
    case '[':
      return "\\[";
    case ']':
      return "\\]";
    case '^':
      return "\\^";
    case '{':
      return "\\{";
    case '|':
      return "\\|";
    case '}':
      return "\\}";
    // Returned early so that the string table does not escape the backquote; it stays as it is.
    case '`':
      return nullptr;
    default:
      return JsStrReplacement(r);
  }
}

std::string JsReplace(std::string_view s, const char* (*table)(char32_t)) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto [r, w] = u::DecodeRune(s.substr(i));
    if (r < 0x20) {
      switch (r) {
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          out += fmt::format("\\u{:04x}", static_cast<uint32_t>(r));
      }
    } else if (const char* repl = table(r)) {
      out += repl;
    } else if (r == 0x2028) {
      // U+2028 and U+2029 are line terminators in JavaScript and could break a literal if copied
      // raw.
      out += "\\u2028";
    } else if (r == 0x2029) {
      out += "\\u2029";
    } else {
      out.append(s.substr(i, w));
    }
    i += w;
  }
  return out;
}

std::string JsStrEscaper(std::span<const Value> args) {
  return JsReplace(Stringify(args).text, JsStrReplacement);
}

std::string JsRegexpEscaper(std::span<const Value> args) {
  std::string s = JsReplace(Stringify(args).text, JsRegexpReplacement);
  // An empty pattern would turn /{{.}}/ into a line comment.
  return s.empty() ? "(?:)" : s;
}

// A value in script becomes a JSON literal; trusted script goes in as it is.
std::string JsValEscaper(std::span<const Value> args) {
  Value v;
  if (args.size() == 1) {
    if (args[0].kind() == Kind::kRecord) {
      if (auto* js = dynamic_cast<const TrustedScriptRecord*>(&args[0].record())) return js->text();
    }
    // A missing value is written as the literal null, so the script still parses.
    v = args[0].IsNoValue() ? Value::Null() : args[0];
  } else {
    // Several arguments, or none, become one JSON string. Unlike Stringify, this passes nulls on
    // to Sprint.
    v = Value::String(Sprint(args));
  }
  auto json = templatefuncs::WriteJson(v, {.escape_html = true, .indent = false});
  if (!json) {
    std::string msg = json.error().Message();
    for (size_t p = 0; (p = msg.find("*/", p)) != std::string::npos;) msg.replace(p, 2, "* /");
    return " /* " + msg + " */null ";
  }
  const std::string& b = *json;
  if (b.empty()) return " null ";
  // Keep numbers and names from running into neighbouring keywords.
  if (IsJsIdentPart(u::DecodeRune(b).rune) || IsJsIdentPart(u::DecodeLastRune(b).rune)) return " " + b + " ";
  // Output that starts and ends with other characters needs no padding: "[1]" stays as it is,
  // while 42 and -1 each get a space on both sides.
  return b;
}

// --- CSS ------------------------------------------------------------------

const char* CssReplacement(char32_t r) {
  // The replacements are CSS hex escapes, except for the backslash, which is doubled. They carry
  // no terminator; CssEscaper adds one where it is needed.
  switch (r) {
    case 0:
      return "\\0";
    case '\t':
      return "\\9";
    case '\n':
      return "\\a";
    case '\f':
      return "\\c";
    case '\r':
      return "\\d";
    case '"':
      return "\\22";
    case '&':
      return "\\26";
    case '\'':
      return "\\27";
    case '(':
      return "\\28";
    case ')':
      return "\\29";
    case '+':
      return "\\2b";
    case '/':
      return "\\2f";
    case ':':
      return "\\3a";
    case ';':
      return "\\3b";
    case '<':
      return "\\3c";
    case '>':
      return "\\3e";
    case '\\':
      return "\\\\";
    case '{':
      return "\\7b";
    case '}':
      return "\\7d";
    default:
      return nullptr;
  }
}

bool IsCssSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Adds the closing space only where needed: "a<b" becomes "a\3c b" because b is a hex digit, while
// "<z" becomes "\3cz". An escape at the very end also gets one, since the text that follows in the
// template is not known here.
std::string CssEscaper(std::span<const Value> args) {
  std::string s = Stringify(args).text;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    auto [r, w] = u::DecodeRune(std::string_view(s).substr(i));
    const char* repl = CssReplacement(r);
    if (!repl) {
      out.append(s, i, w);
      i += w;
      continue;
    }
    out += repl;
    i += w;
    // A hex escape runs into a following hex digit or space unless ended.
    if (std::string_view(repl) != "\\\\" && (i == s.size() || IsHex(s[i]) || IsCssSpace(s[i]))) out += ' ';
  }
  return out;
}

bool IsCssNmchar(char32_t r) {
  return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') || r == '-' || r == '_' ||
         (r >= 0x80 && r <= 0xd7ff) || (r >= 0xe000 && r <= 0xfffd) || (r >= 0x10000 && r <= 0x10ffff);
}

// Resolves CSS escapes: a backslash with one to six hex digits (and one
// following space) or with any other character.
std::string DecodeCss(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    // A backslash that ends the input has nothing to escape and is copied.
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i++];
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && j < i + 7 && IsHex(s[j])) ++j;
    // No hex digits follow, so the next byte stands for itself. Later bytes of a multi-byte
    // character are copied on the following turns.
    if (j == i + 1) {
      out += s[j];
      i = j + 1;
      continue;
    }
    // At most six hex digits reach stoul, so it cannot overflow or find nothing to parse; values
    // past the Unicode limit become the replacement character.
    uint32_t r = std::stoul(std::string(s.substr(i + 1, j - i - 1)), nullptr, 16);
    if (r > u::kMaxRune) r = u::kReplacement;
    u::AppendRune(out, r);
    if (j < s.size() && IsCssSpace(s[j])) {
      // CR LF counts as the single white space that ends an escape, so both bytes go.
      if (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n') ++j;
      ++j;
    }
    i = j;
  }
  return out;
}

// Escapes are resolved before checking, so a character cannot hide behind one. Quotes, brackets,
// slashes, semicolons and the like refuse the whole value; "10px" passes. What is returned is the
// decoded text that was checked, not the input.
std::string CssValueFilter(std::span<const Value> args) {
  std::string b = DecodeCss(Stringify(args).text);
  // Collects the ASCII name characters without the white space between them, so "expre ssion" is
  // still recognised as "expression".
  std::string id;
  for (size_t i = 0; i < b.size(); ++i) {
    const char c = b[i];
    switch (c) {
      case 0:
      case '"':
      case '\'':
      case '(':
      case ')':
      case '/':
      case ';':
      case '@':
      case '[':
      case '\\':
      case ']':
      case '`':
      case '{':
      case '}':
      case '<':
      case '>':
        return kFailsafe;
      case '-':
        // Two hyphens in a row are refused, as they form part of the HTML comment delimiters.
        if (i != 0 && b[i - 1] == '-') return kFailsafe;
        id += c;
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x80 && IsCssNmchar(static_cast<unsigned char>(c))) id += c;
    }
  }
  id = u::ToLower(id);
  if (id.find("expression") != std::string::npos || id.find("mozbinding") != std::string::npos)
    return kFailsafe;
  return b;
}

FuncMap MakeEscapers() {
  FuncMap m;
  // The stored function captures only the pointer f. The reference to m is used just while adding,
  // so the map can be returned. Lambdas passed in must capture nothing, or they would not convert
  // to a function pointer.
  auto add = [&m](std::string name, std::string (*f)(std::span<const Value>)) {
    m.Add(std::move(name), {}, Param{ParamKind::kValue, {}},
          [f](std::span<const Value> a) -> base::Result<Value> { return Value::String(f(a)); });
  };
  add("_html_template_attrescaper", HtmlEscaper);
  // Drops its arguments, so nothing from a value gets into a comment.
  add("_html_template_commentescaper", [](std::span<const Value>) { return std::string(); });
  add("_html_template_cssescaper", CssEscaper);
  add("_html_template_cssvaluefilter", CssValueFilter);
  add("_html_template_htmlnamefilter", HtmlNameFilter);
  add("_html_template_htmlescaper", HtmlEscaper);
  add("_html_template_jsregexpescaper", JsRegexpEscaper);
  add("_html_template_jsstrescaper", JsStrEscaper);
  add("_html_template_jsvalescaper", JsValEscaper);
  add("_html_template_nospaceescaper", NospaceEscaper);
  add("_html_template_rcdataescaper", HtmlEscaper);
  add("_html_template_srcsetescaper", SrcsetEscaper);
  add("_html_template_urlescaper", [](std::span<const Value> a) { return UrlProcess(false, a); });
  add("_html_template_urlfilter", UrlFilter);
  add("_html_template_urlnormalizer", [](std::span<const Value> a) { return UrlProcess(true, a); });
  // Only joins the arguments into text and escapes nothing.
  add("_eval_args_", [](std::span<const Value> a) { return Stringify(a).text; });
  return m;
}

}  // namespace

ContentType AttrType(std::string_view name) {
  // The keys view string literals, which live as long as the program. "srclang" is listed as plain
  // because the "src" test further down would otherwise make it a URL.
  static const std::map<std::string_view, ContentType, std::less<>> kKnown = {
      {"action", ContentType::kUrl},        {"archive", ContentType::kUrl},
      {"background", ContentType::kUrl},    {"cite", ContentType::kUrl},
      {"classid", ContentType::kUrl},       {"codebase", ContentType::kUrl},
      {"data", ContentType::kUrl},          {"formaction", ContentType::kUrl},
      {"href", ContentType::kUrl},          {"icon", ContentType::kUrl},
      {"longdesc", ContentType::kUrl},      {"manifest", ContentType::kUrl},
      {"poster", ContentType::kUrl},        {"profile", ContentType::kUrl},
      {"src", ContentType::kUrl},           {"usemap", ContentType::kUrl},
      {"xmlns", ContentType::kUrl},         {"style", ContentType::kCss},
      {"srcset", ContentType::kSrcset},     {"srcdoc", ContentType::kHtml},
      {"content", ContentType::kUnsafe},    {"dirname", ContentType::kUnsafe},
      {"http-equiv", ContentType::kUnsafe}, {"language", ContentType::kUnsafe},
      {"pattern", ContentType::kUnsafe},    {"rel", ContentType::kUnsafe},
      {"sandbox", ContentType::kUnsafe},    {"type", ContentType::kUnsafe},
      {"srclang", ContentType::kPlain},
  };
  // A custom attribute is judged by what follows the prefix, so "data-href" is a URL. Otherwise a
  // namespace is removed, so "xlink:href" also counts as "href".
  if (name.starts_with("data-")) {
    name.remove_prefix(5);
  } else if (size_t colon = name.find(':'); colon != std::string_view::npos) {
    if (name.substr(0, colon) == "xmlns") return ContentType::kUrl;
    name.remove_prefix(colon + 1);
  }
  if (auto it = kKnown.find(name); it != kKnown.end()) return it->second;
  // Unlisted names are judged by their spelling: a leading "on" means an event handler, and "src",
  // "uri" or "url" anywhere means a URL, as in "data-img-src".
  if (name.starts_with("on")) return ContentType::kJs;
  if (name.find("src") != std::string_view::npos || name.find("uri") != std::string_view::npos ||
      name.find("url") != std::string_view::npos) {
    return ContentType::kUrl;
  }
  return ContentType::kPlain;
}

const FuncMap& Escapers() {
  // Built on the first call, with initialization that is thread-safe in C++; the reference stays
  // valid afterwards.
  static const FuncMap m = MakeEscapers();
  return m;
}

}  // namespace html
}  // namespace base::tmpl
