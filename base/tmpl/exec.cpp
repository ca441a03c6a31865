/*
 * Runs parsed templates against a data value and builds the output text. ExecuteTemplate makes one
 * State per run, and State walks the node tree: Walk handles statements, EvalPipeline runs the
 * commands inside them, and EvalCommand and EvalArg resolve fields, variables, literals and
 * function calls, calling back into EvalPipeline for nested pipelines. Two pieces of shared state
 * tie the methods together: a stack of variables that blocks shrink back to its old size when they
 * end, and the current node, which Errorf turns into a position. Failures travel as exceptions
 * inside State and become a returned error in ExecuteTemplate, which then drops the partial
 * output.
 */
#include <algorithm>
#include <new>

#include "base/tmpl/fmt.hpp"
#include "base/tmpl/strconv.hpp"
#include "base/tmpl/template.hpp"

namespace base::tmpl {

namespace {

// Bounds nested template calls. WalkTemplate compares before it increments, so 100000 levels may
// be open at once and the next call fails.
constexpr int kMaxTemplateDepth = 100000;

// Carries a finished message from Errorf to ExecuteTemplate. It does not derive from
// std::exception, so the handlers around a function call in EvalCall do not catch it and wrap it
// again.
struct ExecError {
  std::string message;
};

// Result of walking a node. Anything but kNormal makes the enclosing lists stop and hand it upward
// until a range consumes it.
enum class Flow { kNormal, kBreak, kContinue };

// Tells a hex integer from a float by spelling. In 0x1E the E is a digit, not an exponent, so this
// gives true; 0x1p4 has a p exponent and gives false.
bool IsHexInt(const std::string& s) {
  return s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
         s.find_first_of("pP") == std::string::npos;
}

// The state of one execution. It holds references to the tree set and the output string, so both
// must outlive it. An error leaves the variables and depth as they were at the throw, which is
// fine because the run ends there.
class State {
 public:
  State(const TreeSet& set, std::string& out) : set_(set), out_(out) {}

  void Run(const Tree& tree, const Value& given) {
    // Null data is no data at all: fields of it give no value.
    Value data = given.IsNull() ? Value() : given;
    // Must be set before the walk starts, since Errorf takes the template name from it.
    tree_ = &tree;
    vars_.clear();
    // The bottom entry of the stack is $, so it stays reachable from every block of this template.
    vars_.emplace_back("$", data);
    Walk(data, tree.root.get());
  }

  // Builds the position from the current node and throws. Lines count from 1 and columns are byte
  // offsets from 0: for the text "ab\n{{.X}}" and a node at offset 5, the last newline is at 2, so
  // the column is 5 - 2 - 1 = 2 and the position reads 2:2. Being noreturn, it can end a branch of
  // a function that must return a value.
  [[noreturn]] void Errorf(const std::string& message) const {
    // Before the first At there is no node to take a position from, so only the template name is
    // given.
    if (!node_) throw ExecError{"template: " + tree_->name + ": " + message};
    size_t pos = std::min(node_->pos, set_.text.size());
    std::string_view before = std::string_view(set_.text).substr(0, pos);
    size_t nl = before.rfind('\n');
    size_t col = nl == std::string_view::npos ? pos : pos - nl - 1;
    int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    throw ExecError{"template: " + set_.parse_name + ":" + std::to_string(line) + ":" + std::to_string(col) +
                    ": executing " + QuoteString(tree_->name) + " at <" + node_->String() + ">: " + message};
  }

 private:
  // Sets the node that later errors are blamed on. Evaluating a child moves it and nothing moves
  // it back, so code that fails after evaluating children calls this again first.
  void At(const Node* n) { node_ = n; }

  // Charges one unit of work and checks the stack. A LimitError is rethrown through Errorf so that
  // the message gains the position of the current node.
  void Step() {
    try {
      ChargeSteps(1);
      CheckStack();
    } catch (const LimitError& e) {
      Errorf(e.what());
    }
  }

  // Appends first and checks afterwards, so the output can pass the limit by one piece before the
  // run is stopped.
  void Write(std::string_view s) {
    out_.append(s);
    if (out_.size() > CurrentLimits().max_bytes) {
      try {
        CheckBytes(out_.size());
      } catch (const LimitError& e) {
        Errorf(e.what());
      }
    }
  }

  // All recursion into nodes goes through here and not straight to WalkHere, so each level of
  // nesting passes through WithStack. The flow comes back through the captured variable.
  Flow Walk(const Value& dot, const Node* node) {
    Flow f = Flow::kNormal;
    WithStack([&] { f = WalkHere(dot, node); });
    return f;
  }

  Flow WalkHere(const Value& dot, const Node* node) {
    // Comes before Step so that a limit error names this node and not the one before it.
    At(node);
    Step();
    switch (node->type) {
      case NodeType::kAction: {
        auto* a = static_cast<const ActionNode*>(node);
        Value v = EvalPipeline(dot, a->pipe.get());
        // A pipeline that declares or assigns variables prints nothing, so {{$x := 1}} leaves no
        // output.
        if (a->pipe->decl.empty()) PrintValue(node, v);
        return Flow::kNormal;
      }
      case NodeType::kBreak:
        return Flow::kBreak;
      case NodeType::kContinue:
        return Flow::kContinue;
      case NodeType::kComment:
        return Flow::kNormal;
      case NodeType::kIf:
      case NodeType::kWith:
        return WalkIfOrWith(dot, static_cast<const BranchNode*>(node));
      case NodeType::kList:
        // A break or continue skips the remaining siblings and is passed up unchanged. Variables
        // declared in the list are not dropped here; the enclosing block does that.
        for (const auto& n : static_cast<const ListNode*>(node)->nodes) {
          Flow f = Walk(dot, n.get());
          if (f != Flow::kNormal) return f;
        }
        return Flow::kNormal;
      case NodeType::kRange:
        return WalkRange(dot, static_cast<const BranchNode*>(node));
      case NodeType::kTemplate:
        WalkTemplate(dot, static_cast<const TemplateNode*>(node));
        return Flow::kNormal;
      case NodeType::kText:
        Write(static_cast<const TextNode*>(node)->text);
        return Flow::kNormal;
      default:
        Errorf("unknown node: " + node->String());
    }
  }

  // Strings bypass the formatter because their text is the output. Other values are appended
  // straight to out_, and limit errors raised while formatting get the position of n.
  void PrintValue(const Node* n, const Value& v) {
    At(n);
    if (v.IsNoValue()) {
      Write("<no value>");
      return;
    }
    if (v.kind() == Kind::kString) {
      Write(v.str());
      return;
    }
    try {
      AppendPrinted(out_, v);
      if (out_.size() > CurrentLimits().max_bytes) CheckBytes(out_.size());
    } catch (const LimitError& e) {
      Errorf(e.what());
    }
  }

  // The mark is taken before the pipeline runs, so a variable declared in the condition is visible
  // in both branches and is gone after the statement. Only the main branch of a with gets the
  // tested value as dot; its else branch keeps the outer dot.
  Flow WalkIfOrWith(const Value& dot, const BranchNode* n) {
    size_t mark = vars_.size();
    Value val = EvalPipeline(dot, n->pipe.get());
    Flow f = Flow::kNormal;
    if (IsTrue(val)) {
      f = Walk(n->type == NodeType::kWith ? val : dot, n->list.get());
    } else if (n->else_list) {
      f = Walk(dot, n->else_list.get());
    }
    vars_.resize(mark);
    // A break or continue inside the branch belongs to an enclosing range, so it is returned and
    // not consumed.
    return f;
  }

  // Runs the body once; false when a break ended the loop.
  bool OneIteration(const BranchNode* r, size_t mark, const Value& index, const Value& elem) {
    // Expects vars_ to have exactly mark entries on entry, which the resize at the end restores
    // for the next round.
    const auto& decl = r->pipe->decl;
    if (!decl.empty()) {
      if (r->pipe->is_assign) {
        // With one variable it receives the element; with two, the first receives the index or key
        // and the second the element.
        SetVar(decl[0]->ident[0], decl.size() > 1 ? index : elem);
        if (decl.size() > 1) SetVar(decl[1]->ident[0], elem);
      } else {
        // EvalPipelineHere has already pushed one slot for each declared variable, and these are
        // overwritten in each round. For $i, $e with mark 3, $i is vars_[1] and $e is vars_[2].
        vars_[mark - 1].second = elem;
        if (decl.size() > 1) vars_[mark - 2].second = index;
      }
    }
    Flow f = Walk(elem, r->list.get());
    // Drops what the body declared but keeps the loop variables below mark.
    vars_.resize(mark);
    return f != Flow::kBreak;
  }

  // Two stack sizes matter here: outer, from before the pipeline, removes the loop variables at
  // the end, while mark, from after it, is the level each round returns to.
  Flow WalkRange(const Value& dot, const BranchNode* r) {
    At(r);
    size_t outer = vars_.size();
    Value val = EvalPipeline(dot, r->pipe.get());
    size_t mark = vars_.size();
    bool ran = false;
    switch (val.kind()) {
      case Kind::kList: {
        // Holds the list for the whole loop, because items is a reference into it.
        ListPtr keep = val.list_ptr();
        const auto& items = keep->items;
        for (size_t i = 0; i < items.size(); ++i) {
          ran = true;
          if (!OneIteration(r, mark, Value::Int(static_cast<int64_t>(i)), items[i])) break;
        }
        break;
      }
      case Kind::kMap: {
        // A snapshot of the entries in key order: the body may change the map.
        std::vector<std::pair<std::string, Value>> entries(val.map().entries.begin(),
                                                           val.map().entries.end());
        for (auto& [k, v] : entries) {
          ran = true;
          if (!OneIteration(r, mark, Value::String(k), v)) break;
        }
        break;
      }
      // Nothing to iterate over is not an error; ran stays false and the else branch runs.
      case Kind::kNoValue:
      case Kind::kNull:
        break;
      default: {
        Value arg[] = {val};
        Errorf("range can't iterate over " + Sprintf("%v", arg));
      }
    }
    Flow f = Flow::kNormal;
    // Also reached for an empty list or map. The else branch sees the outer dot, since there is no
    // element to use.
    if (!ran && r->else_list) f = Walk(dot, r->else_list.get());
    vars_.resize(outer);
    // A break in the else branch ends this range statement; a continue goes to the enclosing one.
    return f == Flow::kContinue ? f : Flow::kNormal;
  }

  // Runs another template of the set with its own variable stack. The caller's variables are set
  // aside, so the called template sees only its own $ and cannot read or assign those of its
  // caller.
  void WalkTemplate(const Value& dot, const TemplateNode* t) {
    At(t);
    auto it = set_.trees.find(t->name);
    if (it == set_.trees.end()) Errorf("template " + QuoteString(t->name) + " not defined");
    if (depth_ == kMaxTemplateDepth) {
      Errorf("exceeded maximum template depth (" + std::to_string(kMaxTemplateDepth) + ")");
    }
    // Must be evaluated before the swap below, because the argument may name the caller's
    // variables. A call with no argument has a null pipe and gets no value as its dot.
    Value new_dot = EvalPipeline(dot, t->pipe.get());
    const Tree* saved_tree = tree_;
    std::vector<std::pair<std::string, Value>> saved_vars;
    // Swapping with an empty vector saves the caller's stack and clears vars_ in one step, without
    // copying values.
    saved_vars.swap(vars_);
    vars_.emplace_back("$", new_dot);
    tree_ = it->second.get();
    ++depth_;
    // The returned flow is ignored, so a break cannot leave the called template and end a range in
    // the caller.
    Walk(new_dot, it->second->root.get());
    --depth_;
    vars_.swap(saved_vars);
    tree_ = saved_tree;
  }

  Value EvalPipeline(const Value& dot, const PipeNode* pipe) {
    Value v;
    WithStack([&] { v = EvalPipelineHere(dot, pipe); });
    return v;
  }

  // Runs the commands from left to right, giving each result to the next command as its last
  // argument, then stores the last result in the declared variables.
  Value EvalPipelineHere(const Value& dot, const PipeNode* pipe) {
    if (!pipe) return Value();
    At(pipe);
    Value value;
    const Value* final = nullptr;
    for (const auto& cmd : pipe->cmds) {
      // final may point at the same variable that is assigned here, because the command has
      // finished with it by the time its result is stored. It is null for the first command, which
      // tells it that nothing was piped in.
      value = EvalCommand(dot, cmd.get(), final);
      // A null result is no value, as an empty interface would be.
      if (value.IsNull()) value = Value();
      final = &value;
    }
    // For a range these variables first hold the whole collection; OneIteration replaces that with
    // the index and element.
    for (const auto& v : pipe->decl) {
      if (pipe->is_assign) {
        SetVar(v->ident[0], value);
      } else {
        vars_.emplace_back(v->ident[0], value);
      }
    }
    return value;
  }

  // Searches from the newest entry, so an inner declaration hides an outer one of the same name.
  // Assigning to an outer variable changes its own slot, and the change therefore outlasts the
  // block.
  void SetVar(const std::string& name, const Value& value) {
    for (size_t i = vars_.size(); i-- > 0;) {
      if (vars_[i].first == name) {
        vars_[i].second = value;
        return;
      }
    }
    Errorf("undefined variable: " + name);
  }

  // The reference points into vars_ and is invalid once a variable is pushed, so callers copy the
  // value before evaluating anything else.
  const Value& VarValue(const std::string& name) {
    for (size_t i = vars_.size(); i-- > 0;) {
      if (vars_[i].first == name) return vars_[i].second;
    }
    Errorf("undefined variable: " + name);
  }

  // args[0] is the value itself, so more than one entry, or a piped value, means that something
  // was passed to it. Both "1 2" and "1 | 2" end here.
  void NotAFunction(const std::vector<NodePtr>& args, const Value* final) {
    if (args.size() > 1 || final) Errorf("can't give argument to non-function " + args[0]->String());
  }

  // The first word decides how the command is run. Fields, chains, functions and variables also
  // receive the argument list and the piped value, because they may end in a call; other words
  // must stand alone.
  Value EvalCommand(const Value& dot, const CommandNode* cmd, const Value* final) {
    const Node* first = cmd->args[0].get();
    switch (first->type) {
      case NodeType::kField:
        return EvalFieldNode(dot, static_cast<const FieldNode*>(first), &cmd->args, final);
      case NodeType::kChain:
        return EvalChainNode(dot, static_cast<const ChainNode*>(first), &cmd->args, final);
      case NodeType::kIdentifier:
        return EvalFunction(dot, static_cast<const IdentifierNode*>(first), cmd, &cmd->args, final);
      case NodeType::kPipe:
        NotAFunction(cmd->args, final);
        return EvalPipeline(dot, static_cast<const PipeNode*>(first));
      case NodeType::kVariable:
        return EvalVariableNode(dot, static_cast<const VariableNode*>(first), &cmd->args, final);
      default:
        break;
    }
    // The cases above set the current node in the methods they call; from here on it has to be set
    // before an error can be raised.
    At(first);
    NotAFunction(cmd->args, final);
    switch (first->type) {
      case NodeType::kBool:
        return Value::Bool(static_cast<const BoolNode*>(first)->value);
      case NodeType::kDot:
        return dot;
      case NodeType::kNil:
        Errorf("nil is not a command");
      case NodeType::kNumber:
        return IdealConstant(static_cast<const NumberNode*>(first));
      case NodeType::kString:
        return static_cast<const StringNode*>(first)->value;
      default:
        Errorf("can't evaluate command " + QuoteString(first->String()));
    }
  }

  // Gives a literal its type when no parameter type asks for one. The spelling decides: 1.0 and
  // 1e3 become floats, while 1 and 0x1E become ints even if they can also be read as floats.
  // Character constants are excluded because '.' or 'e' would otherwise look like a float.
  Value IdealConstant(const NumberNode* n) {
    At(n);
    if (n->is_complex) return Value::Complex(n->complex_value);
    if (n->is_float && !IsHexInt(n->text) && n->text[0] != '\'' &&
        n->text.find_first_of(".eEpP") != std::string::npos) {
      return Value::Float(n->float_value);
    }
    if (n->is_int) return Value::Int(n->int_value);
    // Fits only in an unsigned integer, such as 9223372036854775808, and is refused instead of
    // being wrapped.
    if (n->is_uint) Errorf(n->text + " overflows int");
    return Value();
  }

  Value EvalFieldNode(const Value& dot, const FieldNode* f, const std::vector<NodePtr>* args,
                      const Value* final) {
    At(f);
    return EvalFieldChain(dot, dot, f, f->ident, 0, args, final);
  }

  Value EvalChainNode(const Value& dot, const ChainNode* c, const std::vector<NodePtr>* args,
                      const Value* final) {
    At(c);
    if (c->node->type == NodeType::kNil) Errorf("indirection through explicit nil in " + c->String());
    // The null parameter means that any type is accepted for the base of the chain.
    Value pipe = EvalArg(dot, nullptr, c->node.get());
    return EvalFieldChain(dot, pipe, c, c->field, 0, args, final);
  }

  // A null args means the variable is itself being evaluated as an argument, so there is nothing
  // to check it against.
  Value EvalVariableNode(const Value& dot, const VariableNode* v, const std::vector<NodePtr>* args,
                         const Value* final) {
    At(v);
    Value value = VarValue(v->ident[0]);
    if (v->ident.size() == 1) {
      if (args) NotAFunction(*args, final);
      return value;
    }
    // Starts at 1 because ident[0] is the variable's name: $x.A.B looks up A in the value of $x,
    // then B.
    return EvalFieldChain(dot, value, v, v->ident, 1, args, final);
  }

  // Only the last name can take arguments. For ".A.B 1", A is read with none and its result
  // becomes the receiver for B, which gets the 1. ident must not be empty.
  Value EvalFieldChain(const Value& dot, Value receiver, const Node* node,
                       const std::vector<std::string>& ident, size_t from, const std::vector<NodePtr>* args,
                       const Value* final) {
    size_t n = ident.size();
    for (size_t i = from; i + 1 < n; ++i)
      receiver = EvalField(dot, ident[i], node, nullptr, nullptr, receiver);
    return EvalField(dot, ident[n - 1], node, args, final, receiver);
  }

  // Looks up one name. On a record a method wins over a field of the same name; a map has only its
  // entries.
  Value EvalField(const Value& dot, const std::string& name, const Node* node,
                  const std::vector<NodePtr>* args, const Value* final, const Value& receiver) {
    // No value is passed along, so .a.b on an empty map gives no value. If a is present but null,
    // looking up b is an error instead.
    if (receiver.IsNoValue()) return Value();
    if (receiver.IsNull()) Errorf("nil pointer evaluating interface {}." + name);
    bool has_args = (args && args->size() > 1) || final;
    if (receiver.kind() == Kind::kRecord) {
      if (auto method = receiver.record().Method(name)) {
        return EvalCall(dot, *method, false, node, name, args, final);
      }
      if (auto field = receiver.record().Field(name)) {
        if (has_args) Errorf(name + " has arguments but cannot be invoked as function");
        return *field;
      }
    } else if (receiver.kind() == Kind::kMap) {
      if (has_args) Errorf(name + " is not a method but has arguments");
      const auto& m = receiver.map().entries;
      auto it = m.find(name);
      return it == m.end() ? Value() : it->second;
    }
    Errorf("can't evaluate field " + name + " in type " + TypeName(receiver));
  }

  Value EvalFunction(const Value& dot, const IdentifierNode* node, const Node* cmd,
                     const std::vector<NodePtr>* args, const Value* final) {
    At(node);
    return EvalCall(dot, *node->func, node->builtin, cmd, node->ident, args, final);
  }

  // Arguments of a call: args[0] is the function's own node.
  Value EvalCall(const Value& dot, const Func& fn, bool builtin, const Node* node, const std::string& name,
                 const std::vector<NodePtr>* args, const Value* final) {
    // args is null for names in the middle of a chain and for functions used as bare arguments. In
    // "x | f 1" nargs is 1 and num_in is 2, the piped value being the last argument.
    size_t nargs = args && !args->empty() ? args->size() - 1 : 0;
    size_t num_in = nargs + (final ? 1 : 0);
    size_t num_fixed = nargs;
    if (fn.variadic) {
      num_fixed = fn.params.size();
      if (num_in < num_fixed) {
        Errorf("wrong number of args for " + name + ": want at least " + std::to_string(fn.params.size()) +
               " got " + std::to_string(nargs));
      }
    } else if (num_in != fn.params.size()) {
      Errorf("wrong number of args for " + name + ": want " + std::to_string(fn.params.size()) + " got " +
             std::to_string(num_in));
    }
    // Arguments past the fixed parameters take the variadic type. The count check above ensures
    // that a function without a variadic parameter is never asked for an index beyond its list.
    auto param_at = [&](size_t i) -> const Param& {
      return i < fn.params.size() ? fn.params[i] : *fn.variadic;
    };
    // These two evaluate their arguments one by one and stop at the first that settles the result:
    // in "and false (f)" f is never called. The result is the deciding argument itself, not a
    // bool. A piped value counts as the last argument. The builtin flag keeps other functions with
    // these names out of this branch.
    if (builtin && (name == "and" || name == "or")) {
      Value v;
      bool want = name == "or";
      for (size_t i = 0; i < nargs; ++i) {
        v = EvalArg(dot, &param_at(i), (*args)[i + 1].get());
        if (IsTrue(v) == want) return v;
      }
      if (final) v = ValidateType(*final, &param_at(nargs));
      return v;
    }
    std::vector<Value> argv;
    argv.reserve(num_in);
    for (size_t i = 0; i < nargs; ++i) argv.push_back(EvalArg(dot, &param_at(i), (*args)[i + 1].get()));
    if (final) argv.push_back(ValidateType(*final, &param_at(nargs)));
    // Charged after the arguments are evaluated and outside the try block, so a limit reached here
    // is not reported as an error of the called function.
    Step();
    base::Result<Value> result = Value();
    std::string failure;
    try {
      result = fn.impl(argv);
    } catch (const LimitError& e) {
      failure = e.what();
    } catch (const std::bad_alloc&) {
      failure = "out of memory";
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (!failure.empty()) {
      // Evaluating the arguments moved the current node, so it is set back to blame the call.
      At(node);
      Errorf("error calling " + name + ": " + failure);
    }
    if (!result) {
      At(node);
      Errorf("error calling " + name + ": " + result.error().Message());
    }
    return std::move(*result);
  }

  // A null parameter stands for "any type" and so accepts nil.
  static bool CanBeNil(const Param* p) {
    return !p || p->kind == ParamKind::kAny || p->kind == ParamKind::kValue || p->kind == ParamKind::kList ||
           p->kind == ParamKind::kMap;
  }

  // A kValue parameter can tell a missing value from null, so it gets no value; other parameters
  // that accept nil get null.
  static Value ZeroFor(const Param* p) {
    if (!p || p->kind == ParamKind::kValue) return Value();
    return Value::Null();
  }

  // Checks a computed value against a parameter and returns what to pass. Nothing is converted: an
  // int value for a float parameter is an error. No value becomes the parameter's nil form, or an
  // error if it has none.
  Value ValidateType(const Value& value, const Param* p) {
    if (value.IsNoValue()) {
      if (CanBeNil(p)) return ZeroFor(p);
      Errorf("invalid value; expected " + p->TypeName());
    }
    if (!p || p->kind == ParamKind::kAny || p->kind == ParamKind::kValue) return value;
    bool ok = false;
    switch (p->kind) {
      case ParamKind::kInt:
        ok = value.kind() == Kind::kInt;
        break;
      case ParamKind::kFloat:
        ok = value.kind() == Kind::kFloat;
        break;
      case ParamKind::kString:
        ok = value.kind() == Kind::kString;
        break;
      case ParamKind::kBool:
        ok = value.kind() == Kind::kBool;
        break;
      case ParamKind::kList:
        ok = value.kind() == Kind::kList;
        break;
      case ParamKind::kMap:
        ok = value.kind() == Kind::kMap;
        break;
      case ParamKind::kRecord:
        // Records match by exact type name.
        ok = value.kind() == Kind::kRecord && value.record().TypeName() == p->record_type;
        break;
      default:
        ok = true;
    }
    if (!ok) {
      Errorf("wrong type for value; expected " + p->TypeName() + "; got " +
             (value.IsNull() ? std::string("interface {}") : TypeName(value)));
    }
    return value;
  }

  // Evaluates one argument. The first switch covers nodes whose value is known only when they run,
  // which ValidateType checks afterwards; what remains are literals, read directly as the
  // parameter's kind.
  Value EvalArg(const Value& dot, const Param* p, const Node* n) {
    At(n);
    switch (n->type) {
      case NodeType::kDot:
        return ValidateType(dot, p);
      case NodeType::kNil:
        if (CanBeNil(p)) return ZeroFor(p);
        Errorf("cannot assign nil to " + p->TypeName());
      case NodeType::kField:
        return ValidateType(EvalFieldNode(dot, static_cast<const FieldNode*>(n), nullptr, nullptr), p);
      case NodeType::kVariable:
        return ValidateType(EvalVariableNode(dot, static_cast<const VariableNode*>(n), nullptr, nullptr), p);
      case NodeType::kPipe:
        return ValidateType(EvalPipeline(dot, static_cast<const PipeNode*>(n)), p);
      case NodeType::kIdentifier: {
        auto* id = static_cast<const IdentifierNode*>(n);
        // A bare function name is called without arguments, and the node serves both as the callee
        // and as the place to blame.
        return ValidateType(EvalFunction(dot, id, id, nullptr, nullptr), p);
      }
      case NodeType::kChain:
        return ValidateType(EvalChainNode(dot, static_cast<const ChainNode*>(n), nullptr, nullptr), p);
      default:
        break;
    }
    ParamKind kind = p ? p->kind : ParamKind::kAny;
    switch (kind) {
      case ParamKind::kBool:
        if (n->type == NodeType::kBool) return Value::Bool(static_cast<const BoolNode*>(n)->value);
        Errorf("expected bool; found " + n->String());
      case ParamKind::kFloat:
        // The parameter picks which reading of the literal is used, so its spelling does not
        // matter here as it does in IdealConstant.
        if (n->type == NodeType::kNumber && static_cast<const NumberNode*>(n)->is_float) {
          return Value::Float(static_cast<const NumberNode*>(n)->float_value);
        }
        Errorf("expected float; found " + n->String());
      case ParamKind::kInt:
        if (n->type == NodeType::kNumber && static_cast<const NumberNode*>(n)->is_int) {
          return Value::Int(static_cast<const NumberNode*>(n)->int_value);
        }
        Errorf("expected integer; found " + n->String());
      case ParamKind::kString:
        if (n->type == NodeType::kString) return static_cast<const StringNode*>(n)->value;
        Errorf("expected string; found " + n->String());
      case ParamKind::kAny:
      case ParamKind::kValue:
        switch (n->type) {
          case NodeType::kBool:
            return Value::Bool(static_cast<const BoolNode*>(n)->value);
          case NodeType::kNumber:
            return IdealConstant(static_cast<const NumberNode*>(n));
          case NodeType::kString:
            return static_cast<const StringNode*>(n)->value;
          default:
            break;
        }
        Errorf("can't handle assignment of " + n->String() + " to empty interface argument");
      default:
        Errorf("can't handle " + n->String() + " for arg of type " + p->TypeName());
    }
  }

  const TreeSet& set_;
  std::string& out_;
  const Tree* tree_ = nullptr;
  // Null until the first At.
  const Node* node_ = nullptr;
  // Innermost variables are last. Names may repeat, and lookups take the last match.
  std::vector<std::pair<std::string, Value>> vars_;
  // Number of WalkTemplate calls now open.
  int depth_ = 0;
};

}  // namespace

base::Result<Template> Template::Parse(std::string name, std::string_view text, const FuncMap& funcs) {
  ASSIGN_OR_RETURN(auto trees, ParseTrees(std::move(name), text, funcs));
  return Template(std::shared_ptr<TreeSet>(std::move(trees)));
}

base::Result<std::string> Template::Execute(const Value& data, const Limits& limits) const {
  return ExecuteTemplate(trees_->parse_name, data, limits);
}

// Each call has its own output and State, and the shared trees are only read. An unknown name is
// reported before anything runs.
base::Result<std::string> Template::ExecuteTemplate(std::string_view name, const Value& data,
                                                    const Limits& limits) const {
  auto it = trees_->trees.find(name);
  if (it == trees_->trees.end()) {
    return base::Fail(base::Error("template: no template " + QuoteString(name) +
                                  " associated with template " + QuoteString(trees_->parse_name)));
  }
  std::string out;
  std::optional<std::string> failure;
  LimitScope scope(limits);
  State state(*trees_, out);
  try {
    state.Run(*it->second, data);
  } catch (const ExecError& e) {
    failure = e.message;
  } catch (const LimitError& e) {
    // Covers limit errors that were not given a position inside State, so only the template name
    // can be added.
    failure = "template: " + std::string(name) + ": " + e.what();
  } catch (const std::bad_alloc&) {
    failure = "template: " + std::string(name) + ": out of memory";
  }
  if (failure) return base::Fail(base::Error(std::move(*failure)));
  return out;
}

}  // namespace base::tmpl
