/*
 * Prints template calls back as source text and judges whether a tree is blank, descending through
 * lists until some child counts as content.
 */
#include "base/tmpl/node.hpp"

#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"

namespace base::tmpl {

TemplateNode::TemplateNode(size_t p, int l, std::string n, std::unique_ptr<PipeNode> pp)
    : Node(NodeType::kTemplate, p), line(l), name(std::move(n)), pipe(std::move(pp)) {}

void TemplateNode::WriteTo(std::string& out) const {
  out += "{{template " + QuoteString(name);
  if (pipe) {
    out += ' ';
    pipe->WriteTo(out);
  }
  out += "}}";
}

bool IsEmptyTree(const Node* n) {
  if (!n) return true;
  switch (n->type) {
    case NodeType::kComment:
      return true;
    case NodeType::kList:
      for (const auto& c : static_cast<const ListNode*>(n)->nodes) {
        if (!IsEmptyTree(c.get())) return false;
      }
      return true;
    case NodeType::kText:
      return unicode::TrimSpace(static_cast<const TextNode*>(n)->text).empty();
    // Actions count as content without being evaluated, so a body holding just {{break}} or an
    // empty string constant is not blank.
    default:
      return false;
  }
}

}  // namespace base::tmpl
