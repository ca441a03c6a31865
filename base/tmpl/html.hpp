// The HTML mode of the template language: a template is parsed as in text
// mode, then a pass over its trees works out where in an HTML page each
// action lands (text, attribute value, URL, script, style, RCDATA, comment)
// and appends the escaper of that place to the action's pipeline. The
// executor runs the rewritten trees unchanged.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/tmpl/funcs.hpp"
#include "base/tmpl/limits.hpp"
#include "base/tmpl/template.hpp"
#include "base/tmpl/value.hpp"

namespace base::tmpl {

// Script text that the page author vouches for: inside a script it is
// written unchanged; everywhere else it is escaped like any text.
Value TrustedScript(std::string text);

class HtmlTemplate {
 public:
  // Parses `text` and escapes the trees that its main template reaches.
  // Parse errors read as in text mode; escaping errors read
  // "html/template:NAME:LINE:COL: MESSAGE".
  static base::Result<HtmlTemplate> Parse(std::string name, std::string_view text, const FuncMap& funcs);

  base::Result<std::string> Execute(const Value& data, const Limits& limits = Limits{}) const {
    return t_.Execute(data, limits);
  }

 private:
  explicit HtmlTemplate(Template t) : t_(std::move(t)) {}
  Template t_;
};

}  // namespace base::tmpl
