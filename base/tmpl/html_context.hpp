// Where in an HTML page the output stands, and how a piece of template text
// moves it: a small model of the HTML, script and style grammars that is
// just fine enough to pick the right escaper for each action.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace base::tmpl {
struct Node;
}

namespace base::tmpl::html {

enum class State {
  kText,
  kTag,
  kAttrName,
  kAfterName,
  kBeforeValue,
  kHtmlCmt,
  kRcdata,
  kAttr,
  kUrl,
  kSrcset,
  kJs,
  kJsDqStr,
  kJsSqStr,
  kJsBqStr,
  kJsRegexp,
  kJsBlockCmt,
  kJsLineCmt,
  kCss,
  kCssDqStr,
  kCssSqStr,
  kCssDqUrl,
  kCssSqUrl,
  kCssUrl,
  kCssBlockCmt,
  kCssLineCmt,
  kError,
};

enum class Delim { kNone, kDoubleQuote, kSingleQuote, kSpaceOrTagEnd };
enum class UrlPart { kNone, kPreQuery, kQueryOrFrag, kUnknown };
// Whether a slash in script starts a regular expression or divides.
enum class JsCtx { kRegexp, kDivOp, kUnknown };
enum class Attr { kNone, kScript, kScriptType, kStyle, kUrl, kSrcset };
enum class Element { kNone, kScript, kStyle, kTextarea, kTitle };

// Why escaping failed, and at which node (none for faults found in text).
struct EscapeError {
  std::string description;
  const Node* node = nullptr;
  int line = 0;
};

struct Context {
  State state = State::kText;
  Delim delim = Delim::kNone;
  UrlPart url_part = UrlPart::kNone;
  JsCtx js_ctx = JsCtx::kRegexp;
  Attr attr = Attr::kNone;
  Element element = Element::kNone;
  std::shared_ptr<EscapeError> err;

  bool operator==(const Context& o) const {
    return state == o.state && delim == o.delim && url_part == o.url_part && js_ctx == o.js_ctx &&
           attr == o.attr && element == o.element && err == o.err;
  }
  // The form that messages show, "{stateText delimNone ... <nil>}".
  std::string String() const;
  // The name of a copy of template `name` escaped to start in this context.
  std::string Mangle(const std::string& name) const;
};

Context ErrorContext(std::string description, const Node* node = nullptr, int line = 0);

bool IsComment(State s);

// The context after a prefix of `s` and the length of that prefix.
std::pair<Context, size_t> ContextAfterText(const Context& c, std::string_view s);

// A tag, attribute or unquoted-value start is made definite before an action.
Context Nudge(Context c);

}  // namespace base::tmpl::html
