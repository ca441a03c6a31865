// The template language: parse a text once under a name with a function
// set, then execute it against data. Execution either returns the whole
// output or an error; nothing partial escapes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/tmpl/funcs.hpp"
#include "base/tmpl/limits.hpp"
#include "base/tmpl/parse.hpp"
#include "base/tmpl/value.hpp"

namespace base::tmpl {

class Template {
 public:
  // Parses `text`; errors read "template: NAME:LINE: MESSAGE".
  static base::Result<Template> Parse(std::string name, std::string_view text, const FuncMap& funcs);

  // Runs the template with `data` as dot and root variable. Errors read
  // "template: NAME:LINE:COL: executing "TEMPLATE" at <SOURCE>: MESSAGE".
  base::Result<std::string> Execute(const Value& data, const Limits& limits = Limits{}) const;
  // Runs the named template of the same text.
  base::Result<std::string> ExecuteTemplate(std::string_view name, const Value& data,
                                            const Limits& limits = Limits{}) const;

  const std::string& Name() const { return trees_->parse_name; }
  // The parsed trees, for passes that rewrite them before execution.
  TreeSet& Trees() { return *trees_; }
  const TreeSet& Trees() const { return *trees_; }

 private:
  explicit Template(std::shared_ptr<TreeSet> trees) : trees_(std::move(trees)) {}
  std::shared_ptr<TreeSet> trees_;
};

}  // namespace base::tmpl
