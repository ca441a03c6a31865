// The parse tree. Every node keeps the byte offset of its first token, so
// that execution errors can name line and column. The tree stays open to
// later passes (an escaping pass may append commands to pipelines) that run
// before execution.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/tmpl/value.hpp"

namespace base::tmpl {

struct Func;

enum class NodeType {
  kText,
  kAction,
  kBool,
  kChain,
  kCommand,
  kDot,
  kElse,  // only while parsing
  kEnd,   // only while parsing
  kField,
  kIdentifier,
  kIf,
  kList,
  kNil,
  kNumber,
  kPipe,
  kRange,
  kString,
  kTemplate,
  kVariable,
  kWith,
  kComment,
  kBreak,
  kContinue,
};

// Base of the tree, owned through unique_ptr<Node>, which is why the destructor is virtual.
struct Node {
  Node(NodeType t, size_t p) : type(t), pos(p) {}
  virtual ~Node() = default;
  // Source-like text of the node, as error messages show it.
  virtual void WriteTo(std::string& out) const = 0;
  std::string String() const {
    std::string s;
    WriteTo(s);
    return s;
  }
  // Code picks a static_cast by this tag instead of using RTTI, so a constructor must pass the tag
  // that matches its own struct.
  NodeType type;
  size_t pos;
};

using NodePtr = std::unique_ptr<Node>;

struct TextNode : Node {
  TextNode(size_t p, std::string t) : Node(NodeType::kText, p), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += text; }
  std::string text;
};

struct CommentNode : Node {
  CommentNode(size_t p, std::string t) : Node(NodeType::kComment, p), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += "{{" + text + "}}"; }
  std::string text;
};

struct ListNode : Node {
  explicit ListNode(size_t p) : Node(NodeType::kList, p) {}
  void WriteTo(std::string& out) const override {
    for (const auto& n : nodes) n->WriteTo(out);
  }
  std::vector<NodePtr> nodes;
};

struct IdentifierNode : Node {
  IdentifierNode(size_t p, std::string i) : Node(NodeType::kIdentifier, p), ident(std::move(i)) {}
  void WriteTo(std::string& out) const override { out += ident; }
  std::string ident;
  // Resolved when parsed: the function set's entry, or else the builtin.
  std::shared_ptr<const Func> func;
  // Set when the function set had no entry for the name and the builtins were searched instead.
  bool builtin = false;
};

// The first element keeps its "$" and the rest are bare field names, so {"$x", "A", "B"} prints as
// "$x.A.B".
struct VariableNode : Node {
  VariableNode(size_t p, std::vector<std::string> i) : Node(NodeType::kVariable, p), ident(std::move(i)) {}
  void WriteTo(std::string& out) const override {
    for (size_t i = 0; i < ident.size(); ++i) {
      if (i) out += '.';
      out += ident[i];
    }
  }
  std::vector<std::string> ident;  // "$x", then field names
};

struct DotNode : Node {
  explicit DotNode(size_t p) : Node(NodeType::kDot, p) {}
  void WriteTo(std::string& out) const override { out += '.'; }
};

struct NilNode : Node {
  explicit NilNode(size_t p) : Node(NodeType::kNil, p) {}
  void WriteTo(std::string& out) const override { out += "nil"; }
};

// Names are stored without their dots, and printing puts one before each: {"A", "B"} gives ".A.B".
struct FieldNode : Node {
  FieldNode(size_t p, std::vector<std::string> i) : Node(NodeType::kField, p), ident(std::move(i)) {}
  void WriteTo(std::string& out) const override {
    for (const auto& i : ident) out += "." + i;
  }
  std::vector<std::string> ident;
};

struct BoolNode : Node {
  BoolNode(size_t p, bool v) : Node(NodeType::kBool, p), value(v) {}
  void WriteTo(std::string& out) const override { out += value ? "true" : "false"; }
  bool value;
};

struct NumberNode : Node {
  NumberNode(size_t p, std::string t) : Node(NodeType::kNumber, p), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += text; }
  // The flags are not exclusive: they tell which of the values below are valid. "7" sets int, uint
  // and float, "1.5" sets float alone, and "2i" sets complex alone. Check the flag before reading
  // its value.
  bool is_int = false, is_uint = false, is_float = false, is_complex = false;
  int64_t int_value = 0;
  uint64_t uint_value = 0;
  double float_value = 0;
  std::complex<double> complex_value;
  // The spelling from the source, so that printing gives back "1e3" and not 1000.
  std::string text;
};

// Keeps the literal twice: quoted as written, for printing, and value with quotes and escapes
// resolved.
struct StringNode : Node {
  StringNode(size_t p, std::string q, std::string t)
      : Node(NodeType::kString, p), quoted(std::move(q)), value(Value::String(std::move(t))) {}
  void WriteTo(std::string& out) const override { out += quoted; }
  const std::string& text() const { return value.str(); }
  std::string quoted;
  Value value;
};

struct PipeNode;

// Field access on an operand that cannot absorb the names itself, such as "(f .X).A.B". Fields of
// a plain field or variable are merged into that node by the parser.
struct ChainNode : Node {
  ChainNode(size_t p, NodePtr n) : Node(NodeType::kChain, p), node(std::move(n)) {}
  void WriteTo(std::string& out) const override;
  NodePtr node;
  std::vector<std::string> field;
};

struct CommandNode : Node {
  explicit CommandNode(size_t p) : Node(NodeType::kCommand, p) {}
  void WriteTo(std::string& out) const override;
  // The parser refuses an empty command, so args[0] exists in a parsed tree. An escaping or other
  // later pass that adds commands has to keep that true, because CheckPipeline-style code indexes
  // it directly.
  std::vector<NodePtr> args;
};

struct PipeNode : Node {
  PipeNode(size_t p, int l) : Node(NodeType::kPipe, p), line(l) {}
  void WriteTo(std::string& out) const override {
    if (!decl.empty()) {
      for (size_t i = 0; i < decl.size(); ++i) {
        if (i) out += ", ";
        decl[i]->WriteTo(out);
      }
      out += " := ";
    }
    for (size_t i = 0; i < cmds.size(); ++i) {
      if (i) out += " | ";
      cmds[i]->WriteTo(out);
    }
  }
  int line;
  // True when the parser met kAssign after the variables, false for kDeclare or when nothing is
  // declared.
  bool is_assign = false;
  // At most one variable, or two in a range such as "range $i, $v := .L".
  std::vector<std::unique_ptr<VariableNode>> decl;
  std::vector<std::unique_ptr<CommandNode>> cmds;
};

// A nested pipeline does not record its parentheses, so they are put back here. Without them "(a |
// b).X" would print as "a | b.X", which groups differently.
inline void ChainNode::WriteTo(std::string& out) const {
  if (node->type == NodeType::kPipe) {
    out += '(';
    node->WriteTo(out);
    out += ')';
  } else {
    node->WriteTo(out);
  }
  for (const auto& f : field) out += "." + f;
}

inline void CommandNode::WriteTo(std::string& out) const {
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    // A pipeline as an argument needs its parentheses for the same reason: "f (g | h)" is not "f g
    // | h".
    if (args[i]->type == NodeType::kPipe) {
      out += '(';
      args[i]->WriteTo(out);
      out += ')';
    } else {
      args[i]->WriteTo(out);
    }
  }
}

struct ActionNode : Node {
  ActionNode(size_t p, int l, std::unique_ptr<PipeNode> pp)
      : Node(NodeType::kAction, p), line(l), pipe(std::move(pp)) {}
  void WriteTo(std::string& out) const override {
    out += "{{";
    pipe->WriteTo(out);
    out += "}}";
  }
  int line;
  std::unique_ptr<PipeNode> pipe;
};

// if, range and with.
struct BranchNode : Node {
  // Starts without pipe and lists, which the parser fills in afterwards. WriteTo dereferences pipe
  // and list, so the node can be printed only once both are set.
  BranchNode(NodeType t, size_t p, int l) : Node(t, p), line(l) {}
  void WriteTo(std::string& out) const override {
    out += type == NodeType::kIf ? "{{if " : type == NodeType::kRange ? "{{range " : "{{with ";
    pipe->WriteTo(out);
    out += "}}";
    list->WriteTo(out);
    if (else_list) {
      out += "{{else}}";
      else_list->WriteTo(out);
    }
    out += "{{end}}";
  }
  int line;
  std::unique_ptr<PipeNode> pipe;
  std::unique_ptr<ListNode> list;
  // Null without an else part. An "else if" is stored as a list holding one nested BranchNode, so
  // it prints as {{else}}{{if ...}} with two {{end}} markers.
  std::unique_ptr<ListNode> else_list;
};

struct TemplateNode : Node {
  TemplateNode(size_t p, int l, std::string n, std::unique_ptr<PipeNode> pp);
  void WriteTo(std::string& out) const override;
  int line;
  std::string name;
  // Null when the call passes no argument, which WriteTo checks before printing.
  std::unique_ptr<PipeNode> pipe;
};

// break, continue, and the end and else markers while parsing.
struct MarkerNode : Node {
  MarkerNode(NodeType t, size_t p, int l) : Node(t, p), line(l) {}
  void WriteTo(std::string& out) const override {
    switch (type) {
      case NodeType::kBreak:
        out += "{{break}}";
        break;
      case NodeType::kContinue:
        out += "{{continue}}";
        break;
      case NodeType::kElse:
        out += "{{else}}";
        break;
      // Stands for kEnd, the one remaining type that the parser gives a marker.
      default:
        out += "{{end}}";
    }
  }
  int line;
};

// Whether the tree prints nothing: only comments and white-space text.
bool IsEmptyTree(const Node* n);

}  // namespace base::tmpl
