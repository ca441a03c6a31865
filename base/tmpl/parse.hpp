// Turns template text into parse trees: the text's own tree and one per
// template it defines.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/tmpl/funcs.hpp"
#include "base/tmpl/node.hpp"

namespace base::tmpl {

struct Tree {
  std::string name;
  std::unique_ptr<ListNode> root;
};

// The trees of one parsed text. They share the text, for error positions.
struct TreeSet {
  std::string parse_name;  // the name the text was parsed under
  std::string text;
  std::map<std::string, std::unique_ptr<Tree>, std::less<>> trees;
};

// Parses `text` as the template `name`. Every function name must be in
// `funcs` or among the builtins. Errors read "template: NAME:LINE: MESSAGE".
base::Result<std::unique_ptr<TreeSet>> ParseTrees(std::string name, std::string_view text,
                                                  const FuncMap& funcs);

}  // namespace base::tmpl
