/*
 * Turns template text into a set of named trees by recursive descent over one shared lexer.
 * ParseTop gathers the main tree and hands definitions to ParseDefinition, while ItemList and
 * Action handle nested bodies, and Pipeline, Command, Operand and Term build expressions from the
 * outside in. Each tree has its own TreeCtx, selected through ctx_, so ctx_ must be switched
 * together with the body being read. Errors unwind as ParseError and become a failed Result in
 * ParseTrees, which then drops the whole set.
 */
#include "base/tmpl/parse.hpp"

#include <cmath>
#include <stdexcept>

#include "base/tmpl/lex.hpp"
#include "base/tmpl/limits.hpp"
#include "base/tmpl/strconv.hpp"

namespace base::tmpl {

namespace {

// Nesting of parentheses and control structures allowed in one text.
constexpr int kMaxDepth = 10000;

struct ParseError {
  std::string message;
};

// Per-tree parsing state: a define or block body is parsed as a tree of its
// own, with its own look-ahead and variables, from the shared lexer.
struct TreeCtx {
  // A push-back stack: token[0] is the latest token from the lexer and higher slots hold earlier
  // ones. The next token to hand out is token[peek_count - 1].
  Item token[3];
  int peek_count = 0;
  // Names visible at this point of the tree. A fresh context knows only "$", so a define or block
  // body cannot use variables declared around it.
  std::vector<std::string> vars{"$"};
  // Starts at zero for a new tree, so {{break}} inside a block is refused even when the block
  // itself stands in a range.
  int range_depth = 0;
  // Zero means that no action start is on record.
  int action_line = 0;
  std::string name;
};

class Parser {
 public:
  Parser(TreeSet& set, std::string_view text, const FuncMap& funcs) : set_(set), lex_(text), funcs_(funcs) {}

  void ParseTop(const std::string& name) {
    TreeCtx ctx;
    ctx.name = name;
    ctx_ = &ctx;
    auto root = std::make_unique<ListNode>(Peek().pos);
    while (Peek().type != ItemType::kEof) {
      if (Peek().type == ItemType::kLeftDelim) {
        Item delim = Next();
        // Definitions are recognised only at top level, which takes a look past the delimiter. If
        // something else follows, Backup2 returns the delimiter ahead of the token just read.
        if (NextNonSpace().type == ItemType::kDefine) {
          ParseDefinition();
          // ParseDefinition leaves ctx_ at its own local context, so it must point back here
          // before another token is read.
          ctx_ = &ctx;
          continue;
        }
        Backup2(delim);
      }
      NodePtr n = TextOrAction();
      if (n->type == NodeType::kEnd || n->type == NodeType::kElse) Errorf("unexpected " + n->String());
      root->nodes.push_back(std::move(n));
    }
    Add(name, std::move(root));
  }

 private:
  // The line comes from the last token lexed in the current context, which can lie past the token
  // being handled after a look-ahead.
  [[noreturn]] void Errorf(const std::string& message) {
    throw ParseError{"template: " + set_.parse_name + ":" + std::to_string(ctx_->token[0].line) + ": " +
                     message};
  }

  Item Next() {
    // With two tokens pending, the count drops to 1 and token[1] is returned, leaving token[0] for
    // the next call. With none pending, a new token lands in slot 0 and is returned from there.
    if (ctx_->peek_count > 0) {
      --ctx_->peek_count;
    } else {
      ctx_->token[0] = lex_.Next();
    }
    return ctx_->token[ctx_->peek_count];
  }
  // Works only while the token's slot is untouched, that is, right after Next or NextNonSpace.
  void Backup() { ++ctx_->peek_count; }
  // Puts t1 ahead of the token already in slot 0.
  void Backup2(Item t1) {
    ctx_->token[1] = std::move(t1);
    ctx_->peek_count = 2;
  }
  // The tokens come back in the order t2, t1, then slot 0.
  void Backup3(Item t2, Item t1) {
    ctx_->token[1] = std::move(t1);
    ctx_->token[2] = std::move(t2);
    ctx_->peek_count = 3;
  }
  // The reference points into ctx_->token and is overwritten when the lexer is read again, so copy
  // the token to keep it.
  const Item& Peek() {
    if (ctx_->peek_count > 0) return ctx_->token[ctx_->peek_count - 1];
    ctx_->peek_count = 1;
    ctx_->token[0] = lex_.Next();
    return ctx_->token[0];
  }
  Item NextNonSpace() {
    Item t;
    do {
      t = Next();
    } while (t.type == ItemType::kSpace);
    return t;
  }
  // Skipped spaces are gone for good. Where a space matters, as between operands, Peek or Next
  // must be used.
  Item PeekNonSpace() {
    Item t = NextNonSpace();
    Backup();
    return t;
  }

  [[noreturn]] void Unexpected(const Item& token, const std::string& context) {
    // The lexer reports failure as a token whose text is the message. If the action began on
    // another line, that line is added.
    if (token.type == ItemType::kError) {
      std::string extra;
      if (ctx_->action_line != 0 && ctx_->action_line != token.line) {
        extra = " in action started at " + set_.parse_name + ":" + std::to_string(ctx_->action_line);
        // Avoids saying "action" twice: a message ending in " action" gets " started at t:3"
        // instead of " in action started at t:3".
        if (token.val.ends_with(" action")) extra = extra.substr(std::string(" in action").size());
      }
      Errorf(token.val + extra);
    }
    Errorf("unexpected " + ItemText(token) + " in " + context);
  }

  Item Expect(ItemType expected, const std::string& context) {
    Item t = NextNonSpace();
    if (t.type != expected) Unexpected(t, context);
    return t;
  }

  Item ExpectOneOf(ItemType e1, ItemType e2, const std::string& context) {
    Item t = NextNonSpace();
    if (t.type != e1 && t.type != e2) Unexpected(t, context);
    return t;
  }

  // Counts one nesting level; the 10000th fails. Callers lower depth_ themselves on success, and
  // an error abandons the parser, so the count need not be balanced then.
  void Deeper() {
    if (++depth_ >= kMaxDepth) Errorf("max expression depth exceeded");
    try {
      CheckStack();
    } catch (const LimitError&) {
      Errorf("max expression depth exceeded");
    }
  }

  // Adds a finished tree; an empty tree never replaces a non-empty one.
  void Add(const std::string& name, std::unique_ptr<ListNode> root) {
    auto it = set_.trees.find(name);
    if (it == set_.trees.end() || IsEmptyTree(it->second->root.get())) {
      auto tree = std::make_unique<Tree>();
      tree->name = name;
      tree->root = std::move(root);
      set_.trees[name] = std::move(tree);
      return;
    }
    // Reached when the stored tree has content. A blank newcomer is dropped silently, while a
    // second body with content is an error. A blank stored tree was already replaced above,
    // whatever the new one holds.
    if (!IsEmptyTree(root.get())) Errorf("template: multiple definition of template " + QuoteString(name));
  }

  void ParseDefinition() {
    TreeCtx ctx;
    ctx.name = "definition";
    ctx_ = &ctx;
    const std::string context = "define clause";
    Item name = ExpectOneOf(ItemType::kString, ItemType::kRawString, context);
    auto unquoted = Unquote(name.val);
    if (!unquoted) Errorf("invalid syntax");
    ctx.name = *unquoted;
    Expect(ItemType::kRightDelim, context);
    auto [root, end] = ItemList();
    // ItemList stops at an else as well as an end, and a definition has no use for an else.
    if (end->type != NodeType::kEnd) Errorf("unexpected " + end->String() + " in " + context);
    Add(ctx.name, std::move(root));
  }

  // Reads nodes up to an end or else marker and returns that marker beside the list. The caller
  // decides which of the two it accepts; running out of text is an error here.
  std::pair<std::unique_ptr<ListNode>, NodePtr> ItemList() {
    auto list = std::make_unique<ListNode>(PeekNonSpace().pos);
    while (PeekNonSpace().type != ItemType::kEof) {
      NodePtr n = TextOrAction();
      if (n->type == NodeType::kEnd || n->type == NodeType::kElse) return {std::move(list), std::move(n)};
      list->nodes.push_back(std::move(n));
    }
    Errorf("unexpected EOF");
  }

  NodePtr TextOrAction() {
    Item token = NextNonSpace();
    switch (token.type) {
      case ItemType::kText:
        return std::make_unique<TextNode>(token.pos, std::move(token.val));
      case ItemType::kLeftDelim: {
        // Lets Unexpected name the line where the action began when the lexer fails on a later
        // one.
        ctx_->action_line = token.line;
        NodePtr n = Action();
        ctx_->action_line = 0;
        return n;
      }
      case ItemType::kComment:
        return std::make_unique<CommentNode>(token.pos, std::move(token.val));
      default:
        Unexpected(token, "input");
    }
  }

  NodePtr Action() {
    Item token = NextNonSpace();
    switch (token.type) {
      case ItemType::kBlock:
        return BlockControl();
      case ItemType::kBreak:
        return LoopControl(token, NodeType::kBreak, "{{break}}");
      case ItemType::kContinue:
        return LoopControl(token, NodeType::kContinue, "{{continue}}");
      case ItemType::kElse:
        return ElseControl();
      case ItemType::kEnd: {
        Item t = Expect(ItemType::kRightDelim, "end");
        return std::make_unique<MarkerNode>(NodeType::kEnd, t.pos, t.line);
      }
      case ItemType::kIf:
        return Control(NodeType::kIf, "if");
      case ItemType::kRange:
        return Control(NodeType::kRange, "range");
      case ItemType::kTemplate:
        return TemplateControl();
      case ItemType::kWith:
        return Control(NodeType::kWith, "with");
      default:
        break;
    }
    // The token is the first one of an ordinary pipeline, so it goes back for Pipeline to read.
    Backup();
    Item t = Peek();
    auto pipe = Pipeline("command", ItemType::kRightDelim);
    return std::make_unique<ActionNode>(t.pos, t.line, std::move(pipe));
  }

  NodePtr LoopControl(const Item& token, NodeType type, const std::string& text) {
    Item t = NextNonSpace();
    if (t.type != ItemType::kRightDelim) Unexpected(t, text);
    if (ctx_->range_depth == 0) Errorf(text + " outside {{range}}");
    return std::make_unique<MarkerNode>(type, token.pos, token.line);
  }

  NodePtr ElseControl() {
    Item peek = PeekNonSpace();
    if (peek.type == ItemType::kIf || peek.type == ItemType::kWith) {
      // "else if" and "else with": the keyword stays pending for the enclosing control.
      return std::make_unique<MarkerNode>(NodeType::kElse, peek.pos, peek.line);
    }
    Item t = Expect(ItemType::kRightDelim, "else");
    return std::make_unique<MarkerNode>(NodeType::kElse, t.pos, t.line);
  }

  NodePtr Control(NodeType type, const std::string& context) {
    Deeper();
    // Variables declared in the pipeline or the bodies are cut off again at the end of this
    // control.
    size_t vars_mark = ctx_->vars.size();
    auto node = std::make_unique<BranchNode>(type, 0, 0);
    node->pipe = Pipeline(context, ItemType::kRightDelim);
    // Raised for the main list only, so a {{break}} in the else part of a range needs another
    // range around it.
    if (type == NodeType::kRange) ++ctx_->range_depth;
    auto [list, next] = ItemList();
    if (type == NodeType::kRange) --ctx_->range_depth;
    node->list = std::move(list);
    if (next->type == NodeType::kElse) {
      // Only the same keyword may chain: if with if, with with with. kEof marks range, which has
      // no chained form. Any other pending keyword reaches ItemList and is refused there as
      // unexpected.
      ItemType chain = type == NodeType::kIf     ? ItemType::kIf
                       : type == NodeType::kWith ? ItemType::kWith
                                                 : ItemType::kEof;
      if (chain != ItemType::kEof && Peek().type == chain) {
        // {{else if x}} reads as {{else}}{{if x}}...{{end}}{{end}} with a single end.
        Next();
        node->else_list = std::make_unique<ListNode>(next->pos);
        // The nested call consumes the single {{end}} for the whole chain. Each link calls Deeper
        // before the outer one finishes, so a long else-if chain uses up depth like real nesting.
        node->else_list->nodes.push_back(Control(type, context));
      } else {
        auto [else_list, end] = ItemList();
        if (end->type != NodeType::kEnd) Errorf("expected end; found " + end->String());
        node->else_list = std::move(else_list);
      }
    }
    // The node was created with zeros because its position is that of its pipeline, known only
    // now.
    node->pos = node->pipe->pos;
    node->line = node->pipe->line;
    ctx_->vars.resize(vars_mark);
    --depth_;
    return node;
  }

  std::string TemplateName(const Item& token, const std::string& context) {
    if (token.type == ItemType::kString || token.type == ItemType::kRawString) {
      auto s = Unquote(token.val);
      if (!s) Errorf("invalid syntax");
      return *s;
    }
    Unexpected(token, context);
  }

  NodePtr TemplateControl() {
    const std::string context = "template clause";
    Item token = NextNonSpace();
    std::string name = TemplateName(token, context);
    std::unique_ptr<PipeNode> pipe;
    // The argument is optional: {{template "a"}} leaves pipe null, while any token other than the
    // delimiter starts the pipeline.
    if (NextNonSpace().type != ItemType::kRightDelim) {
      Backup();
      pipe = Pipeline(context, ItemType::kRightDelim);
    }
    return std::make_unique<TemplateNode>(token.pos, token.line, std::move(name), std::move(pipe));
  }

  // Defines a template and calls it in place: {{block "a" .}}x{{end}} adds a tree "a" holding "x"
  // and returns the node for {{template "a" .}}.
  NodePtr BlockControl() {
    const std::string context = "block clause";
    Item token = NextNonSpace();
    std::string name = TemplateName(token, context);
    // Parsed before the context switch, because the argument may use the surrounding variables. It
    // ends by consuming the delimiter, so no look-ahead is left behind in the outer context.
    auto pipe = Pipeline(context, ItemType::kRightDelim);
    TreeCtx* outer = ctx_;
    TreeCtx ctx;
    ctx.name = name;
    ctx_ = &ctx;
    auto [root, end] = ItemList();
    ctx_ = outer;
    if (end->type != NodeType::kEnd) Errorf("unexpected " + end->String() + " in " + context);
    // Add can fail, and Errorf takes its line from ctx_, so a duplicate is reported where the body
    // ends and not at the block clause.
    ctx_ = &ctx;
    Add(name, std::move(root));
    ctx_ = outer;
    return std::make_unique<TemplateNode>(token.pos, token.line, std::move(name), std::move(pipe));
  }

  // Reads optional variable declarations, then commands until the end token, which it consumes.
  // The caller passes that token: a delimiter for actions, a closing parenthesis for nested
  // pipelines.
  std::unique_ptr<PipeNode> Pipeline(const std::string& context, ItemType end) {
    Item token = PeekNonSpace();
    auto pipe = std::make_unique<PipeNode>(token.pos, token.line);
    for (;;) {
      Item v = PeekNonSpace();
      if (v.type != ItemType::kVariable) break;
      Next();
      // Three tokens of look-ahead: in "$x foo", "foo" tells that $x is an argument.
      Item after = Peek();
      Item next = PeekNonSpace();
      if (next.type == ItemType::kAssign || next.type == ItemType::kDeclare) {
        pipe->is_assign = next.type == ItemType::kAssign;
        NextNonSpace();
        pipe->decl.push_back(std::make_unique<VariableNode>(v.pos, std::vector<std::string>{v.val}));
        ctx_->vars.push_back(v.val);
        break;
      }
      if (next.type == ItemType::kChar && next.val == ",") {
        NextNonSpace();
        pipe->decl.push_back(std::make_unique<VariableNode>(v.pos, std::vector<std::string>{v.val}));
        ctx_->vars.push_back(v.val);
        // In "range $i, $v := .L" the comma after $i finds one declaration and loops for $v. A
        // comma after $v finds two and fails.
        if (context == "range" && pipe->decl.size() < 2) {
          // A closing delimiter is let through as well: the loop then ends without commands, and
          // CheckPipeline reports the missing value.
          ItemType pt = PeekNonSpace().type;
          if (pt == ItemType::kVariable || pt == ItemType::kRightDelim || pt == ItemType::kRightParen)
            continue;
          Errorf("range can only initialize variables");
        }
        Errorf("too many declarations in " + context);
      }
      // The space has to be restored too, because Command uses it to tell "$x .A", two operands,
      // from "$x.A", one variable with a field.
      if (after.type == ItemType::kSpace) {
        Backup3(v, after);
      } else {
        Backup2(v);
      }
      break;
    }
    for (;;) {
      Item t = NextNonSpace();
      if (t.type == end) {
        CheckPipeline(*pipe, context);
        return pipe;
      }
      switch (t.type) {
        case ItemType::kBool:
        case ItemType::kCharConstant:
        case ItemType::kComplex:
        case ItemType::kDot:
        case ItemType::kField:
        case ItemType::kIdentifier:
        case ItemType::kNumber:
        case ItemType::kNil:
        case ItemType::kRawString:
        case ItemType::kString:
        case ItemType::kVariable:
        case ItemType::kLeftParen:
          // The token opens an operand, so it is returned for Command, which reads through a
          // following pipe sign but stops before a closing token.
          Backup();
          pipe->cmds.push_back(Command());
          break;
        default:
          Unexpected(t, context);
      }
    }
  }

  // Stages after the first must start with something that can be called, so "1 | 2" fails with
  // stage 2, counted from one. A variable with fields, such as "$x.F", is accepted, while a bare
  // "$x" is not.
  void CheckPipeline(const PipeNode& pipe, const std::string& context) {
    if (pipe.cmds.empty()) Errorf("missing value for " + context);
    const CommandNode& first = *pipe.cmds[0];
    if (first.args.size() == 1 && first.args[0]->type == NodeType::kNil) Errorf("nil is not a command");
    for (size_t i = 1; i < pipe.cmds.size(); ++i) {
      const Node& a = *pipe.cmds[i]->args[0];
      bool bare_variable =
          a.type == NodeType::kVariable && static_cast<const VariableNode&>(a).ident.size() == 1;
      switch (a.type) {
        case NodeType::kBool:
        case NodeType::kDot:
        case NodeType::kNil:
        case NodeType::kNumber:
        case NodeType::kString:
          Errorf("non executable command in pipeline stage " + std::to_string(i + 1));
        default:
          if (bare_variable) Errorf("non executable command in pipeline stage " + std::to_string(i + 1));
      }
    }
  }

  std::unique_ptr<CommandNode> Command() {
    auto cmd = std::make_unique<CommandNode>(PeekNonSpace().pos);
    for (;;) {
      // Drops leading spaces. In "f x | g" the space after x starts another round, Operand then
      // finds the pipe sign and returns null, and Next consumes it.
      PeekNonSpace();
      if (NodePtr operand = Operand()) cmd->args.push_back(std::move(operand));
      Item t = Next();
      if (t.type == ItemType::kSpace) continue;
      if (t.type == ItemType::kRightDelim || t.type == ItemType::kRightParen) {
        // Closing tokens go back because Pipeline compares them with its own end token. A pipe
        // sign stays consumed, so the next command starts right after it.
        Backup();
      } else if (t.type != ItemType::kPipe) {
        Unexpected(t, "operand");
      }
      break;
    }
    if (cmd->args.empty()) Errorf("empty command");
    return cmd;
  }

  NodePtr Operand() {
    NodePtr node = Term();
    if (!node) return nullptr;
    // Peek sees spaces, so only a field that touches the term is attached to it.
    if (Peek().type == ItemType::kField) {
      size_t chain_pos = Peek().pos;
      auto chain = std::make_unique<ChainNode>(chain_pos, nullptr);
      std::vector<std::string> fields;
      while (Peek().type == ItemType::kField) fields.push_back(Next().val.substr(1));
      // Fields and variables absorb the names: "$x.A.B" becomes one VariableNode {"$x", "A", "B"}.
      // Literals, nil and dot cannot take fields, and the remaining kinds, such as a parenthesized
      // pipeline, are wrapped in a ChainNode.
      switch (node->type) {
        case NodeType::kField: {
          auto ident = static_cast<FieldNode&>(*node).ident;
          ident.insert(ident.end(), fields.begin(), fields.end());
          return std::make_unique<FieldNode>(chain_pos, std::move(ident));
        }
        case NodeType::kVariable: {
          auto ident = static_cast<VariableNode&>(*node).ident;
          ident.insert(ident.end(), fields.begin(), fields.end());
          return std::make_unique<VariableNode>(chain_pos, std::move(ident));
        }
        case NodeType::kBool:
        case NodeType::kString:
        case NodeType::kNumber:
        case NodeType::kNil:
        case NodeType::kDot:
          Errorf("unexpected . after term " + QuoteString(node->String()));
        default:
          chain->node = std::move(node);
          chain->field = std::move(fields);
          return chain;
      }
    }
    return node;
  }

  NodePtr Term() {
    Item token = NextNonSpace();
    switch (token.type) {
      case ItemType::kIdentifier: {
        auto node = std::make_unique<IdentifierNode>(token.pos, token.val);
        // The caller's functions are searched first, so an entry there takes precedence over a
        // builtin of the same name. A name found in neither fails now, not at execution.
        node->func = funcs_.Find(token.val);
        if (!node->func) {
          node->func = Builtins().Find(token.val);
          node->builtin = true;
        }
        if (!node->func) Errorf("function " + QuoteString(token.val) + " not defined");
        return node;
      }
      case ItemType::kDot:
        return std::make_unique<DotNode>(token.pos);
      case ItemType::kNil:
        return std::make_unique<NilNode>(token.pos);
      case ItemType::kVariable:
        return UseVar(token.pos, token.val);
      case ItemType::kField:
        return std::make_unique<FieldNode>(token.pos, std::vector<std::string>{token.val.substr(1)});
      case ItemType::kBool:
        return std::make_unique<BoolNode>(token.pos, token.val == "true");
      case ItemType::kCharConstant:
      case ItemType::kComplex:
      case ItemType::kNumber:
        return NewNumber(token);
      case ItemType::kLeftParen: {
        Deeper();
        auto pipe = Pipeline("parenthesized pipeline", ItemType::kRightParen);
        --depth_;
        return pipe;
      }
      case ItemType::kString:
      case ItemType::kRawString: {
        auto s = Unquote(token.val);
        if (!s) Errorf("invalid syntax");
        return std::make_unique<StringNode>(token.pos, token.val, std::move(*s));
      }
      default:
        // Not an operand: the token is put back and null tells Command to look at it.
        Backup();
        return nullptr;
    }
  }

  NodePtr UseVar(size_t pos, const std::string& name) {
    for (const auto& v : ctx_->vars) {
      if (v == name) return std::make_unique<VariableNode>(pos, std::vector<std::string>{name});
    }
    Errorf("undefined variable " + QuoteString(name));
  }

  // Guards the casts below, since converting an out-of-range double to an integer is undefined.
  // The upper bound is exclusive because 2^63 is itself a double but does not fit; NaN fails both
  // comparisons.
  static bool FitsInt64(double f) { return f >= -9223372036854775808.0 && f < 9223372036854775808.0; }
  static bool FitsUint64(double f) { return f >= 0 && f < 18446744073709551616.0; }

  // Opens a complex constant with a zero imaginary part to real uses. "3+0i" also becomes float,
  // int and uint 3, "3.5+0i" only float, and "3+1i" stays complex alone.
  static void SimplifyComplex(NumberNode& n) {
    n.is_float = n.complex_value.imag() == 0;
    if (!n.is_float) return;
    n.float_value = n.complex_value.real();
    double f = n.float_value;
    n.is_int = FitsInt64(f) && static_cast<double>(static_cast<int64_t>(f)) == f;
    if (n.is_int) n.int_value = static_cast<int64_t>(f);
    n.is_uint = FitsUint64(f) && static_cast<double>(static_cast<uint64_t>(f)) == f;
    if (n.is_uint) n.uint_value = static_cast<uint64_t>(f);
  }

  NodePtr NewNumber(const Item& token) {
    const std::string& text = token.val;
    auto n = std::make_unique<NumberNode>(token.pos, text);
    if (token.type == ItemType::kCharConstant) {
      auto c = UnquoteChar(std::string_view(text).substr(1), text[0]);
      if (!c) Errorf("invalid syntax");
      // Exactly the closing quote may remain after one character, so 'ab' is malformed.
      if (c->tail != "'") Errorf("malformed character constant: " + text);
      n->int_value = c->value;
      n->is_int = true;
      n->uint_value = c->value;
      n->is_uint = true;
      n->float_value = c->value;
      n->is_float = true;
      return n;
    }
    if (token.type == ItemType::kComplex) {
      // real part, then the signed imaginary part ending in i.
      size_t split = std::string::npos;
      // Searches from the end for the sign between the parts, skipping signs that belong to an
      // exponent. For "1e+2-3e-4i" it passes the sign in "e-4" and stops at index 4, giving "1e+2"
      // and "-3e-4". Index 0 is left out because a sign there belongs to the real part.
      for (size_t i = text.size() - 1; i > 0; --i) {
        if ((text[i] == '+' || text[i] == '-') && text[i - 1] != 'e' && text[i - 1] != 'E' &&
            text[i - 1] != 'p' && text[i - 1] != 'P') {
          split = i;
          break;
        }
      }
      std::optional<double> re, im;
      if (split != std::string::npos) {
        re = ParseFloat(std::string_view(text).substr(0, split));
        im = ParseFloat(std::string_view(text).substr(split, text.size() - split - 1));
      }
      if (!re || !im) Errorf("expected integer");
      n->is_complex = true;
      n->complex_value = {*re, *im};
      SimplifyComplex(*n);
      return n;
    }
    if (!text.empty() && text.back() == 'i') {
      if (auto f = ParseFloat(std::string_view(text).substr(0, text.size() - 1))) {
        n->is_complex = true;
        n->complex_value = {0, *f};
        SimplifyComplex(*n);
        return n;
      }
    }
    // Both integer forms are tried, as their ranges differ: 9223372036854775808 fits only
    // uint64_t, and a negative number only int64_t.
    auto u = ParseUint(text);
    if (u) {
      n->is_uint = true;
      n->uint_value = *u;
    }
    auto i = ParseInt(text);
    if (i) {
      n->is_int = true;
      n->int_value = *i;
      // Zero counts as unsigned even if ParseUint did not accept its spelling.
      if (*i == 0) {
        n->is_uint = true;
        n->uint_value = 0;
      }
    }
    if (n->is_int) {
      n->is_float = true;
      n->float_value = static_cast<double>(n->int_value);
    } else if (n->is_uint) {
      n->is_float = true;
      n->float_value = static_cast<double>(n->uint_value);
    } else if (auto f = ParseFloat(text)) {
      // A plain integer gets this far only when it fits neither integer type, as with
      // 18446744073709551616. It is refused instead of being rounded to a double.
      if (text.find_first_of(".eEpP") == std::string::npos) Errorf("integer overflow: " + QuoteString(text));
      n->is_float = true;
      n->float_value = *f;
      // A whole value in float notation also serves as an integer: "1e3" sets int and uint to
      // 1000, while "1.5" stays a float.
      if (FitsInt64(*f) && static_cast<double>(static_cast<int64_t>(*f)) == *f) {
        n->is_int = true;
        n->int_value = static_cast<int64_t>(*f);
      }
      if (FitsUint64(*f) && static_cast<double>(static_cast<uint64_t>(*f)) == *f) {
        n->is_uint = true;
        n->uint_value = static_cast<uint64_t>(*f);
      }
    }
    if (!n->is_int && !n->is_uint && !n->is_float) Errorf("illegal number syntax: " + QuoteString(text));
    return n;
  }

  TreeSet& set_;
  Lexer lex_;
  const FuncMap& funcs_;
  // Borrowed: points at a local TreeCtx of ParseTop, ParseDefinition or BlockControl, so it is
  // valid only while that call runs.
  TreeCtx* ctx_ = nullptr;
  // Belongs to the parser and not to TreeCtx, so nesting keeps counting across the boundary of a
  // block body.
  int depth_ = 0;
};

}  // namespace

base::Result<std::unique_ptr<TreeSet>> ParseTrees(std::string name, std::string_view text,
                                                  const FuncMap& funcs) {
  auto set = std::make_unique<TreeSet>();
  set->parse_name = name;
  set->text = std::string(text);
  std::optional<std::string> failure;
  try {
    // Parses the copy owned by the set, so the lexer never refers to the caller's buffer.
    Parser parser(*set, set->text, funcs);
    parser.ParseTop(name);
  } catch (const ParseError& e) {
    failure = e.message;
  } catch (const std::bad_alloc&) {
    failure = "template: " + name + ": out of memory";
  }
  if (failure) return base::Fail(base::Error(std::move(*failure)));
  return set;
}

}  // namespace base::tmpl
