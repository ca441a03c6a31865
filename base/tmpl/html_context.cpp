/*
 * Tracks where in an HTML page a piece of template text ends, as a state machine over a small
 * Context value. ContextAfterText is the entry: it finds the end of the current element or
 * attribute value, then lets Step pick the transition for the current state. A transition returns
 * the new context and the number of bytes it consumed, so a caller has to pass the remaining text
 * again until none is left. A call may consume nothing and just change state. Errors travel as
 * contexts in State::kError, which swallow all further text. Nudge and Mangle work on finished
 * contexts and read no text.
 */
#include "base/tmpl/html_context.hpp"

#include <array>

#include "base/tmpl/html_escapers.hpp"
#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"

namespace base::tmpl::html {

namespace {

namespace u = base::tmpl::unicode;

// The name tables are indexed by enum value, so their order must follow the enums. The state,
// delimiter and other names also end up in the template names that Mangle builds.
constexpr std::array<const char*, 26> kStateNames = {
    "stateText",       "stateTag",       "stateAttrName", "stateAfterName",   "stateBeforeValue",
    "stateHTMLCmt",    "stateRCDATA",    "stateAttr",     "stateURL",         "stateSrcset",
    "stateJS",         "stateJSDqStr",   "stateJSSqStr",  "stateJSBqStr",     "stateJSRegexp",
    "stateJSBlockCmt", "stateJSLineCmt", "stateCSS",      "stateCSSDqStr",    "stateCSSSqStr",
    "stateCSSDqURL",   "stateCSSSqURL",  "stateCSSURL",   "stateCSSBlockCmt", "stateCSSLineCmt",
    "stateError"};
constexpr std::array<const char*, 4> kDelimNames = {"delimNone", "delimDoubleQuote", "delimSingleQuote",
                                                    "delimSpaceOrTagEnd"};
constexpr std::array<const char*, 4> kUrlPartNames = {"urlPartNone", "urlPartPreQuery", "urlPartQueryOrFrag",
                                                      "urlPartUnknown"};
constexpr std::array<const char*, 3> kJsCtxNames = {"jsCtxRegexp", "jsCtxDivOp", "jsCtxUnknown"};
constexpr std::array<const char*, 6> kAttrNames = {"attrNone",  "attrScript", "attrScriptType",
                                                   "attrStyle", "attrURL",    "attrSrcset"};
constexpr std::array<const char*, 5> kElementNames = {"elementNone", "elementScript", "elementStyle",
                                                      "elementTextarea", "elementTitle"};

// There is no fallback name: an enumerator added without a table entry would index past the end of
// the array.
template <typename E, size_t N>
const char* NameOf(const std::array<const char*, N>& names, E e) {
  return names[static_cast<size_t>(e)];
}

// Go-style %q of at most the first 32 characters.
std::string Quote32(std::string_view s) {
  // Counting decoded characters rather than bytes keeps a multi-byte character from being cut: 32
  // times "é" gives n = 64.
  size_t n = 0, runes = 0;
  while (n < s.size() && runes < 32) {
    n += u::DecodeRune(s.substr(n)).width;
    ++runes;
  }
  return QuoteString(s.substr(0, n));
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || (c >= '0' && c <= '9'); }
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsJsIdentPart(char c) { return c == '$' || c == '_' || IsAsciiAlnum(c); }

// Returns the size instead of npos when nothing is found, so the result serves directly as a
// length, and "not found" is tested as i == s.size().
size_t IndexAny(std::string_view s, std::string_view chars) {
  size_t i = s.find_first_of(chars);
  return i == std::string_view::npos ? s.size() : i;
}

size_t EatWhiteSpace(std::string_view s, size_t i) {
  while (i < s.size() && IsHtmlSpace(s[i])) ++i;
  return i;
}

// Returns the index after the name and the element it opens. An unchanged index means that no tag
// name starts at `i`; TText relies on that to tell "<b" from "a < b".
std::pair<size_t, Element> EatTagName(std::string_view s, size_t i) {
  if (i == s.size() || !IsAsciiAlpha(s[i])) return {i, Element::kNone};
  size_t j = i + 1;
  while (j < s.size()) {
    char x = s[j];
    if (IsAsciiAlnum(x)) {
      ++j;
      continue;
    }
    // "x-y" and "x:y" but not "x-", "-y" or "x--y".
    if ((x == ':' || x == '-') && j + 1 < s.size() && IsAsciiAlnum(s[j + 1])) {
      j += 2;
      continue;
    }
    break;
  }
  // Tag names ignore case in HTML, so "<SCRIPT" has to select the script element too.
  std::string name = u::ToLower(s.substr(i, j - i));
  Element e = name == "script"     ? Element::kScript
              : name == "style"    ? Element::kStyle
              : name == "textarea" ? Element::kTextarea
              : name == "title"    ? Element::kTitle
                                   : Element::kNone;
  return {j, e};
}

// Index of the end of the attribute name at `i`, or an error for quotes and
// "<", which browsers disagree about inside names.
std::pair<size_t, std::shared_ptr<EscapeError>> EatAttrName(std::string_view s, size_t i) {
  // A separator at `i` itself gives back `i`, an empty name that TTag reports. Running off the end
  // gives s.size(), which tells callers that the name may go on in the next piece of text.
  for (size_t j = i; j < s.size(); ++j) {
    switch (s[j]) {
      case ' ':
      case '\t':
      case '\n':
      case '\f':
      case '\r':
      case '=':
      case '>':
        return {j, nullptr};
      case '\'':
      case '"':
      case '<':
        // ErrorContext is used here just to build the error object. The index 0 carries no
        // meaning, so callers test the error first.
        return {0, ErrorContext(QuoteString(s.substr(j, 1)) + " in attribute name: " + Quote32(s)).err};
      default:
        break;
    }
  }
  return {s.size(), nullptr};
}

// The state that follows the ">" of an opening tag. Elements without special content, and closing
// tags, lead back to plain text.
State ElementContentState(Element e) {
  switch (e) {
    case Element::kScript:
      return State::kJs;
    case Element::kStyle:
      return State::kCss;
    case Element::kTextarea:
    case Element::kTitle:
      return State::kRcdata;
    default:
      return State::kText;
  }
}

// The state in which a value starts. Attr::kScriptType has no state of its own and falls to kAttr,
// the combination that ContextAfterText checks when the value ends.
State AttrStartState(Attr a) {
  switch (a) {
    case Attr::kScript:
      return State::kJs;
    case Attr::kStyle:
      return State::kCss;
    case Attr::kUrl:
      return State::kUrl;
    case Attr::kSrcset:
      return State::kSrcset;
    default:
      return State::kAttr;
  }
}

using Transition = std::pair<Context, size_t>;

Context ErrorOf(std::shared_ptr<EscapeError> err) {
  Context c;
  c.state = State::kError;
  c.err = std::move(err);
  return c;
}

// Delimiter, URL part and script context are left at their defaults, so building a context this
// way also drops what was known about the previous attribute value.
Context Ctx(State s, Element e = Element::kNone, Attr a = Attr::kNone) {
  Context c;
  c.state = s;
  c.element = e;
  c.attr = a;
  return c;
}

// Looks for the next tag or comment. For "a < b" the "<" is found at 1, no name starts at 2, and
// the search resumes there; for "<b>" the tag state is returned with 2 bytes consumed. A "<" or
// "</" that ends the text counts as text.
Transition TText(Context c, std::string_view s) {
  size_t k = 0;
  for (;;) {
    size_t i = s.find('<', k);
    if (i == std::string_view::npos || i + 1 == s.size()) return {c, s.size()};
    if (s.substr(i).starts_with("<!--")) return {Ctx(State::kHtmlCmt), i + 4};
    ++i;
    bool end = false;
    if (s[i] == '/') {
      if (i + 1 == s.size()) return {c, s.size()};
      end = true;
      ++i;
    }
    auto [j, e] = EatTagName(s, i);
    if (j != i) {
      // A closing tag must not carry its element, or the ">" of "</script>" would lead into script
      // again.
      if (end) e = Element::kNone;
      return {Ctx(State::kTag, e), j};
    }
    k = j;
  }
}

bool IsJsType(std::string_view mime) {
  // Parameters are cut off first: "text/JavaScript; charset=utf-8" is compared as
  // "text/javascript". Without a ";" find gives npos and the whole string stays. JSON types are in
  // the list, so their content is escaped as script.
  mime = mime.substr(0, mime.find(';'));
  std::string m(u::TrimSpace(u::ToLower(mime)));
  static constexpr std::array<std::string_view, 19> kTypes = {"application/ecmascript",
                                                              "application/javascript",
                                                              "application/json",
                                                              "application/ld+json",
                                                              "application/x-ecmascript",
                                                              "application/x-javascript",
                                                              "module",
                                                              "text/ecmascript",
                                                              "text/javascript",
                                                              "text/javascript1.0",
                                                              "text/javascript1.1",
                                                              "text/javascript1.2",
                                                              "text/javascript1.3",
                                                              "text/javascript1.4",
                                                              "text/javascript1.5",
                                                              "text/jscript",
                                                              "text/livescript",
                                                              "text/x-ecmascript",
                                                              "text/x-javascript"};
  for (auto t : kTypes) {
    if (t == m) return true;
  }
  return false;
}

// Reads one attribute name or the end of the tag. A "/" is an ordinary name character here, so
// "<br/>" passes through an attribute named "/" before TAfterName hands the ">" back to this
// function.
Transition TTag(Context c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  if (s[i] == '>') return {Ctx(ElementContentState(c.element), c.element), i + 1};
  auto [j, err] = EatAttrName(s, i);
  if (err) return {ErrorOf(err), s.size()};
  // White space and ">" are already handled, so an empty name means that the text continues with
  // "=".
  if (i == j) {
    return {ErrorContext("expected space, attr name, or end of tag, but got " + QuoteString(s.substr(i))),
            s.size()};
  }
  std::string name = u::ToLower(s.substr(i, j - i));
  Attr attr = Attr::kNone;
  // The type of a script decides whether its content is script at all, so it gets its own mark,
  // which ContextAfterText reads when the value ends.
  if (c.element == Element::kScript && name == "type") {
    attr = Attr::kScriptType;
  } else {
    switch (AttrType(name)) {
      case ContentType::kUrl:
        attr = Attr::kUrl;
        break;
      case ContentType::kCss:
        attr = Attr::kStyle;
        break;
      case ContentType::kJs:
        attr = Attr::kScript;
        break;
      case ContentType::kSrcset:
        attr = Attr::kSrcset;
        break;
      default:
        break;
    }
  }
  // A name that touches the end of the text may be continued by what follows, so the state stays
  // inside the name; otherwise the name is complete.
  return {Ctx(j == s.size() ? State::kAttrName : State::kAfterName, c.element, attr), j};
}

// Continues a name begun in an earlier piece. The attribute kind is kept as it was, and if the
// text starts with a separator this consumes 0 bytes and just moves to kAfterName.
Transition TAttrName(Context c, std::string_view s) {
  auto [i, err] = EatAttrName(s, 0);
  if (err) return {ErrorOf(err), s.size()};
  if (i != s.size()) c.state = State::kAfterName;
  return {c, i};
}

// White space may stand between the name and "=". For "checked>" the ">" is not consumed, because
// TTag has to see it to leave the tag.
Transition TAfterName(Context c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  if (s[i] != '=') {
    // The tag ends or the attribute has no value.
    c.state = State::kTag;
    return {c, i};
  }
  c.state = State::kBeforeValue;
  return {c, i + 1};
}

// An opening quote is consumed, while the first character of an unquoted value is left for the
// value's own state. From here on the context has a delimiter, which makes ContextAfterText search
// for the end of the value before anything else.
Transition TBeforeValue(Context c, std::string_view s) {
  size_t i = EatWhiteSpace(s, 0);
  if (i == s.size()) return {c, s.size()};
  Delim delim = Delim::kSpaceOrTagEnd;
  if (s[i] == '\'') {
    delim = Delim::kSingleQuote;
    ++i;
  } else if (s[i] == '"') {
    delim = Delim::kDoubleQuote;
    ++i;
  }
  c.state = AttrStartState(c.attr);
  c.delim = delim;
  return {c, i};
}

Transition THtmlCmt(Context c, std::string_view s) {
  size_t i = s.find("-->");
  if (i != std::string_view::npos) return {Context{}, i + 3};
  return {c, s.size()};
}

// Index of "</tag" followed by a separator, ignoring case, or npos.
size_t IndexTagEnd(std::string_view s, std::string_view tag) {
  // `s` shrinks from the front while `res` counts the removed bytes, so the result is an index
  // into the original text. With tag "style" and "a</b></style>", the first "</" is no match and
  // leaves res = 3; the next is found at 2, giving 5.
  size_t res = 0;
  while (!s.empty()) {
    size_t i = s.find("</");
    if (i == std::string_view::npos) return i;
    s.remove_prefix(i + 2);
    if (tag.size() <= s.size() && u::ToLower(s.substr(0, tag.size())) == tag) {
      s.remove_prefix(tag.size());
      // The separator keeps "</styles>" from ending a style element. A name at the very end of the
      // text is no match either, since more letters could follow.
      if (!s.empty() && std::string_view("> \t\n\f/").find(s[0]) != std::string_view::npos) return res + i;
      res += tag.size();
    }
    res += i + 2;
  }
  return std::string_view::npos;
}

bool IsInScriptLiteral(State s) {
  return s == State::kJsDqStr || s == State::kJsSqStr || s == State::kJsBqStr || s == State::kJsRegexp;
}

// Finds where the content of a special element stops. The index is that of the closing tag itself,
// not the position after it, so the tag is still there for TText to read.
Transition TSpecialTagEnd(Context c, std::string_view s) {
  if (c.element != Element::kNone) {
    // A closing script tag inside a script literal is the literal's text,
    // and gets escaped there.
    if (c.element == Element::kScript && (IsInScriptLiteral(c.state) || IsComment(c.state))) {
      return {c, s.size()};
    }
    // Indexed by Element, so the order has to match the enum.
    static constexpr std::array<std::string_view, 5> kTags = {"", "script", "style", "textarea", "title"};
    size_t i = IndexTagEnd(s, kTags[static_cast<size_t>(c.element)]);
    if (i != std::string_view::npos) return {Context{}, i};
  }
  return {c, s.size()};
}

// A plain value has no inner structure; its end is found by ContextAfterText.
Transition TAttr(Context c, std::string_view s) { return {c, s.size()}; }

// The URL part moves forward and does not go back: blanks leave kNone, "/a" gives kPreQuery, and
// "/a?q=" gives kQueryOrFrag, which later text keeps. Srcset values and CSS strings and URLs use
// the same tracking.
Transition TUrl(Context c, std::string_view s) {
  if (s.find_first_of("#?") != std::string_view::npos) {
    c.url_part = UrlPart::kQueryOrFrag;
  } else if (s.size() != EatWhiteSpace(s, 0) && c.url_part == UrlPart::kNone) {
    c.url_part = UrlPart::kPreQuery;
  }
  return {c, s.size()};
}

// The script context after `s`: does a following slash divide or start a
// regular expression?
JsCtx NextJsCtx(std::string_view s, JsCtx preceding) {
  // Trim white space, including the line and paragraph separators.
  for (;;) {
    if (!s.empty() && IsHtmlSpace(s.back())) {
      s.remove_suffix(1);
    } else if (s.ends_with("\u2028") || s.ends_with("\u2029")) {
      // Both separators take three bytes in UTF-8.
      s.remove_suffix(3);
    } else {
      break;
    }
  }
  // Blank text says nothing new, so the context before it still holds.
  if (s.empty()) return preceding;
  const char c = s.back();
  const size_t n = s.size();
  switch (c) {
    case '+':
    case '-': {
      // The whole run of equal signs is counted: "x++" has two and ends an operand, so a slash
      // divides; "x+" has one and still needs an operand, so a slash starts a regular expression.
      size_t start = n - 1;
      while (start > 0 && s[start - 1] == c) --start;
      // "---" is "-- -": an odd count ends in an operator.
      return ((n - start) & 1) == 1 ? JsCtx::kRegexp : JsCtx::kDivOp;
    }
    case '.':
      // The dot in "42." belongs to a number, after which a slash divides.
      if (n != 1 && s[n - 2] >= '0' && s[n - 2] <= '9') return JsCtx::kDivOp;
      return JsCtx::kRegexp;
    case ',':
    case '<':
    case '>':
    case '=':
    case '*':
    case '%':
    case '&':
    case '|':
    case '^':
    case '?':
    case '!':
    case '~':
    case '(':
    case '[':
    case ':':
    case ';':
    case '{':
    case '}':
      return JsCtx::kRegexp;
    default: {
      // Takes the trailing identifier or keyword. After ")" or "]" the word is empty, matches no
      // keyword and yields division. "return" yields a regular expression, as an expression can
      // start after it, while "x1" yields division.
      size_t j = n;
      while (j > 0 && IsJsIdentPart(s[j - 1])) --j;
      static constexpr std::array<std::string_view, 14> kKeywords = {
          "break", "case",       "continue", "delete", "do",  "else",   "finally",
          "in",    "instanceof", "return",   "throw",  "try", "typeof", "void"};
      std::string_view word = s.substr(j);
      for (auto k : kKeywords) {
        if (k == word) return JsCtx::kRegexp;
      }
      return JsCtx::kDivOp;
    }
  }
}

// Advances to the next quote or slash and updates the slash context from the text before it. In "a
// = b / c" the slash is at 6 and follows the operand b, so it divides; 7 bytes are consumed and
// the context becomes kRegexp, because an operand must come next.
Transition TJs(Context c, std::string_view s) {
  size_t i = s.find_first_of("\"'`/");
  if (i == std::string_view::npos) {
    c.js_ctx = NextJsCtx(s, c.js_ctx);
    return {c, s.size()};
  }
  c.js_ctx = NextJsCtx(s.substr(0, i), c.js_ctx);
  switch (s[i]) {
    case '"':
      c.state = State::kJsDqStr;
      // Inside a literal the slash context has no meaning. Setting it to the value that Mangle
      // omits keeps equal string states from differing by what stood before them.
      c.js_ctx = JsCtx::kRegexp;
      break;
    case '\'':
      c.state = State::kJsSqStr;
      c.js_ctx = JsCtx::kRegexp;
      break;
    case '`':
      c.state = State::kJsBqStr;
      c.js_ctx = JsCtx::kRegexp;
      break;
    // Comments are tested first, since "//" starts a comment whatever precedes it.
    default:  // '/'
      if (i + 1 < s.size() && s[i + 1] == '/') {
        c.state = State::kJsLineCmt;
        ++i;
      } else if (i + 1 < s.size() && s[i + 1] == '*') {
        c.state = State::kJsBlockCmt;
        ++i;
      } else if (c.js_ctx == JsCtx::kRegexp) {
        c.state = State::kJsRegexp;
      } else if (c.js_ctx == JsCtx::kDivOp) {
        c.js_ctx = JsCtx::kRegexp;
      } else {
        return {ErrorContext("'/' could start a division or regexp: " + Quote32(s.substr(i))), s.size()};
      }
  }
  return {c, i + 1};
}

// Reads to the end of a string, template literal or regular expression. Only the regular
// expression's set contains brackets, so `in_charset` stays false for the others. After the
// closing character a slash divides, because a literal is an operand.
Transition TJsDelimited(Context c, std::string_view s) {
  std::string_view specials = "\\\"";
  if (c.state == State::kJsSqStr) specials = "\\'";
  if (c.state == State::kJsBqStr) specials = "`\\";
  if (c.state == State::kJsRegexp) specials = "\\/[]";
  size_t k = 0;
  bool in_charset = false;
  for (;;) {
    size_t i = s.find_first_of(specials, k);
    if (i == std::string_view::npos) break;
    switch (s[i]) {
      case '\\':
        // Steps onto the escaped character, and k = i + 1 then passes it, so an escaped quote does
        // not end the literal. A backslash at the end of the text is an error, as the escape would
        // swallow whatever is inserted next.
        ++i;
        if (i == s.size()) {
          return {ErrorContext("unfinished escape sequence in JS string: " + QuoteString(s)), s.size()};
        }
        break;
      case '[':
        in_charset = true;
        break;
      case ']':
        in_charset = false;
        break;
      default:
        // A "/" in brackets is plain: in "[/]x/" the slash at 1 is passed over and the one at 4
        // ends the expression, with 5 bytes consumed.
        if (!in_charset) {
          c.state = State::kJs;
          c.js_ctx = JsCtx::kDivOp;
          return {c, i + 1};
        }
    }
    k = i + 1;
  }
  // Context has no place for an open bracket, so the next piece could not be read correctly; that
  // is why this is an error.
  if (in_charset) return {ErrorContext("unfinished JS regexp charset: " + QuoteString(s)), s.size()};
  return {c, s.size()};
}

Transition TBlockCmt(Context c, std::string_view s) {
  size_t i = s.find("*/");
  if (i == std::string_view::npos) return {c, s.size()};
  c.state = c.state == State::kJsBlockCmt ? State::kJs : State::kCss;
  return {c, i + 2};
}

Transition TLineCmt(Context c, std::string_view s) {
  size_t i;
  State end;
  if (c.state == State::kJsLineCmt) {
    // npos is the largest size_t, so the minimum is the first terminator found, or npos when there
    // is none.
    i = std::min({s.find('\n'), s.find('\r'), s.find("\u2028"), s.find("\u2029")});
    end = State::kJs;
  } else {
    i = s.find_first_of("\n\f\r");
    end = State::kCss;
  }
  if (i == std::string_view::npos) return {c, s.size()};
  // The line end is not part of the comment.
  c.state = end;
  return {c, i};
}

// The keyword must not be the tail of a longer identifier: "curl" does not end with the keyword
// "url", whereas ":url" does. Characters from 0x80 up count as identifier characters, as in CSS.
bool EndsWithCssKeyword(std::string_view b, std::string_view kw) {
  if (b.size() < kw.size()) return false;
  size_t i = b.size() - kw.size();
  if (i != 0) {
    char32_t r = u::DecodeLastRune(b.substr(0, i)).rune;
    if ((r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') || r == '-' || r == '_' ||
        r >= 0x80) {
      return false;
    }
  }
  return u::ToLower(b.substr(i)) == kw;
}

std::string_view TrimCssSpace(std::string_view s, bool left) {
  constexpr std::string_view kSpace = "\t\n\f\r ";
  if (left) {
    size_t i = s.find_first_not_of(kSpace);
    return i == std::string_view::npos ? std::string_view() : s.substr(i);
  }
  size_t i = s.find_last_not_of(kSpace);
  return i == std::string_view::npos ? std::string_view() : s.substr(0, i + 1);
}

// Scans for the start of a string, a comment or url(...). Other parentheses, as in "rgb(", and
// single slashes are passed over by moving `k` behind them.
Transition TCss(Context c, std::string_view s) {
  size_t k = 0;
  for (;;) {
    size_t i = s.find_first_of("(\"'/", k);
    if (i == std::string_view::npos) return {c, s.size()};
    switch (s[i]) {
      case '(':
        if (EndsWithCssKeyword(TrimCssSpace(s.substr(0, i), false), "url")) {
          // Computes the index of the first non-blank after "(" from the length that remains. For
          // "url( 'a" that is 7 - 2 = 5, the quote, and the content starts at 6.
          size_t j = s.size() - TrimCssSpace(s.substr(i + 1), true).size();
          if (j != s.size() && s[j] == '"') {
            c.state = State::kCssDqUrl;
            ++j;
          } else if (j != s.size() && s[j] == '\'') {
            c.state = State::kCssSqUrl;
            ++j;
          } else {
            c.state = State::kCssUrl;
          }
          return {c, j};
        }
        break;
      case '/':
        if (i + 1 < s.size()) {
          if (s[i + 1] == '/') {
            c.state = State::kCssLineCmt;
            return {c, i + 2};
          }
          if (s[i + 1] == '*') {
            c.state = State::kCssBlockCmt;
            return {c, i + 2};
          }
        }
        break;
      case '"':
        c.state = State::kCssDqStr;
        return {c, i + 1};
      default:  // '\''
        c.state = State::kCssSqStr;
        return {c, i + 1};
    }
    k = i + 1;
  }
}

// Quoted strings go through the same URL tracking as url(...), because CSS accepts a plain string
// as a URL in @import.
Transition TCssStr(Context c, std::string_view s) {
  std::string_view end_and_esc;
  switch (c.state) {
    case State::kCssDqStr:
    case State::kCssDqUrl:
      end_and_esc = "\\\"";
      break;
    case State::kCssSqStr:
    case State::kCssSqUrl:
      end_and_esc = "\\'";
      break;
    default:  // unquoted url(...) ends at a blank or ")"
      end_and_esc = "\\\t\n\f\r )";
  }
  size_t k = 0;
  for (;;) {
    size_t i = s.find_first_of(end_and_esc, k);
    if (i == std::string_view::npos) {
      // Nothing ends the string in this piece, so the rest updates the URL part and all of `s` is
      // consumed.
      auto [c1, n] = TUrl(c, s.substr(k));
      return {c1, k + n};
    }
    if (s[i] == '\\') {
      ++i;
      if (i == s.size()) {
        return {ErrorContext("unfinished escape sequence in CSS string: " + QuoteString(s)), s.size()};
      }
    } else {
      c.state = State::kCss;
      return {c, i + 1};
    }
    // An escape was passed. Feeding the text from its start again does no harm, since TUrl does
    // not move the URL part back.
    c = TUrl(c, s.substr(0, i + 1)).first;
    k = i + 1;
  }
}

// Consumes everything and keeps the error, so a loop over the remaining text ends and still
// reports the first cause.
Transition TError(Context c, std::string_view s) { return {c, s.size()}; }

// Picks the transition by state alone. Ends of attribute values and closing tags of special
// elements must have been cut off before, as ContextAfterText does.
Transition Step(const Context& c, std::string_view s) {
  switch (c.state) {
    case State::kText:
      return TText(c, s);
    case State::kTag:
      return TTag(c, s);
    case State::kAttrName:
      return TAttrName(c, s);
    case State::kAfterName:
      return TAfterName(c, s);
    case State::kBeforeValue:
      return TBeforeValue(c, s);
    case State::kHtmlCmt:
      return THtmlCmt(c, s);
    case State::kRcdata:
      return TSpecialTagEnd(c, s);
    case State::kAttr:
      return TAttr(c, s);
    case State::kUrl:
    case State::kSrcset:
      return TUrl(c, s);
    case State::kJs:
      return TJs(c, s);
    case State::kJsDqStr:
    case State::kJsSqStr:
    case State::kJsBqStr:
    case State::kJsRegexp:
      return TJsDelimited(c, s);
    case State::kJsBlockCmt:
    case State::kCssBlockCmt:
      return TBlockCmt(c, s);
    case State::kJsLineCmt:
    case State::kCssLineCmt:
      return TLineCmt(c, s);
    case State::kCss:
      return TCss(c, s);
    case State::kCssDqStr:
    case State::kCssSqStr:
    case State::kCssDqUrl:
    case State::kCssSqUrl:
    case State::kCssUrl:
      return TCssStr(c, s);
    case State::kError:
      return TError(c, s);
  }
  return TError(c, s);
}

// Decodes the character references that matter for finding token
// boundaries inside attribute values: the named ones of HTML's syntax
// characters and numeric references.
std::string UnescapeHtml(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  // The first matching prefix wins, so the forms with a semicolon have to precede those without;
  // otherwise "&quot;" would leave a ";" behind.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNamed = {
      {{"quot;", "\""},
       {"amp;", "&"},
       {"lt;", "<"},
       {"gt;", ">"},
       {"apos;", "'"},
       {"nbsp;", "\u00a0"},
       {"quot", "\""},
       {"amp", "&"},
       {"lt", "<"}}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    std::string_view rest = s.substr(i + 1);
    if (rest.starts_with("#")) {
      // For "&#39;x", start is 1 and j stops at 3; the value 39 appends an apostrophe, the
      // semicolon moves j to 4, and i becomes 5, the index of "x".
      size_t j = 1;
      bool hex = j < rest.size() && (rest[j] == 'x' || rest[j] == 'X');
      if (hex) ++j;
      size_t start = j;
      while (j < rest.size() && (hex ? std::isxdigit(static_cast<unsigned char>(rest[j]))
                                     : std::isdigit(static_cast<unsigned char>(rest[j])))) {
        ++j;
      }
      // At most seven digits are accepted, so the largest value, 0xfffffff, fits in 32 bits and
      // std::stoul cannot throw. With no digits or more than seven, the "&" is copied as text.
      if (j > start && j - start < 8) {
        uint32_t r = std::stoul(std::string(rest.substr(start, j - start)), nullptr, hex ? 16 : 10);
        // Zero, surrogates and values beyond Unicode have no valid character and become the
        // replacement character.
        if (r == 0 || r > u::kMaxRune || (r >= 0xd800 && r <= 0xdfff)) r = u::kReplacement;
        u::AppendRune(out, r);
        if (j < rest.size() && rest[j] == ';') ++j;
        i += 1 + j;
        continue;
      }
    } else {
      bool matched = false;
      for (auto [name, text] : kNamed) {
        if (rest.starts_with(name)) {
          out += text;
          i += 1 + name.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += s[i++];
  }
  return out;
}

}  // namespace

std::string Context::String() const {
  std::string e = err ? "html/template: " + err->description : "<nil>";
  return std::string("{") + NameOf(kStateNames, state) + " " + NameOf(kDelimNames, delim) + " " +
         NameOf(kUrlPartNames, url_part) + " " + NameOf(kJsCtxNames, js_ctx) + " " +
         NameOf(kAttrNames, attr) + " " + NameOf(kElementNames, element) + " " + e + "}";
}

// Names a template for the context it is called in. Fields at their defaults are left out and
// plain text keeps the name: "t" called in a script element becomes
// "t$htmltemplate_stateJS_elementScript".
std::string Context::Mangle(const std::string& name) const {
  if (state == State::kText) return name;
  std::string s = name + "$htmltemplate_" + NameOf(kStateNames, state);
  if (delim != Delim::kNone) s += std::string("_") + NameOf(kDelimNames, delim);
  if (url_part != UrlPart::kNone) s += std::string("_") + NameOf(kUrlPartNames, url_part);
  if (js_ctx != JsCtx::kRegexp) s += std::string("_") + NameOf(kJsCtxNames, js_ctx);
  if (attr != Attr::kNone) s += std::string("_") + NameOf(kAttrNames, attr);
  if (element != Element::kNone) s += std::string("_") + NameOf(kElementNames, element);
  return s;
}

// The error object is shared, so copies of the context passed between transitions refer to the
// same one.
Context ErrorContext(std::string description, const Node* node, int line) {
  Context c;
  c.state = State::kError;
  c.err = std::make_shared<EscapeError>(EscapeError{std::move(description), node, line});
  return c;
}

bool IsComment(State s) {
  return s == State::kHtmlCmt || s == State::kJsBlockCmt || s == State::kJsLineCmt ||
         s == State::kCssBlockCmt || s == State::kCssLineCmt;
}

std::pair<Context, size_t> ContextAfterText(const Context& c, std::string_view s) {
  if (c.delim == Delim::kNone) {
    auto [c1, i] = TSpecialTagEnd(c, s);
    // A closing tag of the element, and all before it, is consumed.
    if (i == 0) return {c1, 0};
    // The text is cut before the closing tag, so a transition cannot read into it. For
    // "x</script>" in script, this call consumes "x"; the next finds the tag at 0 and switches to
    // plain text without consuming it.
    return Step(c, s.substr(0, i));
  }
  // Inside an attribute value.
  std::string_view ends = c.delim == Delim::kDoubleQuote   ? "\""
                          : c.delim == Delim::kSingleQuote ? "'"
                                                           : " \t\n\f\r>";
  // The search runs over the undecoded text, so &quot; inside a double-quoted value does not end
  // it.
  size_t i = IndexAny(s, ends);
  if (c.delim == Delim::kSpaceOrTagEnd) {
    // Browsers disagree about where unquoted values with these end.
    size_t j = s.substr(0, i).find_first_of("\"'<=`");
    if (j != std::string_view::npos) {
      return {ErrorContext(QuoteString(s.substr(j, 1)) + " in unquoted attr: " + QuoteString(s.substr(0, i))),
              s.size()};
    }
  }
  if (i == s.size()) {
    // The value goes on: read it decoded, so that &quot; and the like are
    // seen as the characters they stand for.
    Context cur = c;
    std::string decoded = UnescapeHtml(s);
    // Decoding changes the length, so the counts from Step apply to `decoded` alone and the return
    // below reports s.size(). `rest` is a view into `decoded`, which has to outlive the loop.
    for (std::string_view rest = decoded; !rest.empty();) {
      auto [c1, n] = Step(cur, rest);
      cur = c1;
      rest.remove_prefix(n);
    }
    return {cur, s.size()};
  }
  Element element = c.element;
  // A script whose type is not script holds no script.
  if (c.state == State::kAttr && c.element == Element::kScript && c.attr == Attr::kScriptType &&
      !IsJsType(s.substr(0, i))) {
    // The ">" of the tag then leads to plain text instead of script.
    element = Element::kNone;
  }
  // An unquoted value ends at a blank or ">", which stays unread because TTag needs the ">" to
  // close the tag.
  if (c.delim != Delim::kSpaceOrTagEnd) ++i;  // the closing quote
  // The last piece of a value is not run through Step: the new context drops everything that was
  // known about the value.
  return {Ctx(State::kTag, element), i};
}

// Moves a context on as if output, not text, came next. After "<a href=" the state is
// kBeforeValue; output there starts an unquoted value, so the result is the URL state ending at a
// blank or ">". Inside a tag, output starts an attribute name.
Context Nudge(Context c) {
  switch (c.state) {
    case State::kTag:
      c.state = State::kAttrName;
      break;
    case State::kBeforeValue:
      // The start state depends on the attribute, so it has to be taken before `attr` is cleared.
      c.state = AttrStartState(c.attr);
      c.delim = Delim::kSpaceOrTagEnd;
      c.attr = Attr::kNone;
      break;
    case State::kAfterName:
      c.state = State::kAttrName;
      c.attr = Attr::kNone;
      break;
    default:
      break;
  }
  return c;
}

}  // namespace base::tmpl::html
