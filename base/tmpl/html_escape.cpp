// The escaping pass. It walks the main template's tree with the context
// model, following {{template}} calls (a template called from another
// context is escaped as a copy under a derived name), records the escapers
// that each action needs, and applies all edits only when the whole walk
// succeeds.
#include <map>
#include <set>

#include "base/tmpl/html.hpp"
#include "base/tmpl/html_context.hpp"
#include "base/tmpl/html_escapers.hpp"
#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"

namespace base::tmpl {

namespace {

using html::Context;
using html::Delim;
using html::JsCtx;
using html::State;
using html::UrlPart;

// --- copying trees ----------------------------------------------------------

NodePtr Clone(const Node* n);

// A null list gives a null copy, which covers a branch that has no else list.
std::unique_ptr<ListNode> CloneList(const ListNode* n) {
  if (!n) return nullptr;
  auto l = std::make_unique<ListNode>(n->pos);
  for (const auto& c : n->nodes) l->nodes.push_back(Clone(c.get()));
  return l;
}

// Null in, null out, as with lists. Declared variables are rebuilt by hand, while arguments go
// through Clone, which comes back here for a pipeline nested in parentheses.
std::unique_ptr<PipeNode> ClonePipe(const PipeNode* p) {
  if (!p) return nullptr;
  auto q = std::make_unique<PipeNode>(p->pos, p->line);
  q->is_assign = p->is_assign;
  for (const auto& d : p->decl) q->decl.push_back(std::make_unique<VariableNode>(d->pos, d->ident));
  for (const auto& c : p->cmds) {
    auto cmd = std::make_unique<CommandNode>(c->pos);
    for (const auto& a : c->args) cmd->args.push_back(Clone(a.get()));
    q->cmds.push_back(std::move(cmd));
  }
  return q;
}

// Deep copy, so that edits to a derived tree leave its source as it was. Positions and line
// numbers are kept, and an error inside a copy therefore still points into the source text. The
// argument itself must not be null, unlike for the two helpers above.
NodePtr Clone(const Node* n) {
  switch (n->type) {
    case NodeType::kText:
      return std::make_unique<TextNode>(n->pos, static_cast<const TextNode*>(n)->text);
    case NodeType::kComment:
      return std::make_unique<CommentNode>(n->pos, static_cast<const CommentNode*>(n)->text);
    case NodeType::kList:
      return CloneList(static_cast<const ListNode*>(n));
    case NodeType::kIdentifier: {
      auto* i = static_cast<const IdentifierNode*>(n);
      auto c = std::make_unique<IdentifierNode>(i->pos, i->ident);
      // The constructor takes only position and name, so the function already resolved for the
      // identifier has to be carried over separately.
      c->func = i->func;
      c->builtin = i->builtin;
      return c;
    }
    case NodeType::kVariable:
      return std::make_unique<VariableNode>(n->pos, static_cast<const VariableNode*>(n)->ident);
    case NodeType::kDot:
      return std::make_unique<DotNode>(n->pos);
    case NodeType::kNil:
      return std::make_unique<NilNode>(n->pos);
    case NodeType::kField:
      return std::make_unique<FieldNode>(n->pos, static_cast<const FieldNode*>(n)->ident);
    case NodeType::kBool:
      return std::make_unique<BoolNode>(n->pos, static_cast<const BoolNode*>(n)->value);
    case NodeType::kNumber:
      return std::make_unique<NumberNode>(*static_cast<const NumberNode*>(n));
    case NodeType::kString: {
      auto* s = static_cast<const StringNode*>(n);
      return std::make_unique<StringNode>(s->pos, s->quoted, s->text());
    }
    case NodeType::kChain: {
      auto* ch = static_cast<const ChainNode*>(n);
      auto c = std::make_unique<ChainNode>(ch->pos, Clone(ch->node.get()));
      c->field = ch->field;
      return c;
    }
    case NodeType::kPipe:
      return ClonePipe(static_cast<const PipeNode*>(n));
    case NodeType::kAction: {
      auto* a = static_cast<const ActionNode*>(n);
      return std::make_unique<ActionNode>(a->pos, a->line, ClonePipe(a->pipe.get()));
    }
    case NodeType::kIf:
    case NodeType::kRange:
    case NodeType::kWith: {
      auto* b = static_cast<const BranchNode*>(n);
      auto c = std::make_unique<BranchNode>(b->type, b->pos, b->line);
      c->pipe = ClonePipe(b->pipe.get());
      c->list = CloneList(b->list.get());
      c->else_list = CloneList(b->else_list.get());
      return c;
    }
    case NodeType::kTemplate: {
      auto* t = static_cast<const TemplateNode*>(n);
      return std::make_unique<TemplateNode>(t->pos, t->line, t->name, ClonePipe(t->pipe.get()));
    }
    // A node type without its own case is cast to MarkerNode, so a new type needs a case above
    // before it can occur in a copied tree.
    default: {
      auto* m = static_cast<const MarkerNode*>(n);
      return std::make_unique<MarkerNode>(m->type, m->pos, m->line);
    }
  }
}

// --- the pass ---------------------------------------------------------------

// Escapers whose work the text mode's html and urlquery already do.
std::string_view Normalized(std::string_view name) {
  // The result is either a literal or a view of the argument itself, so it must not outlive the
  // string passed in.
  if (name == "_html_template_attrescaper" || name == "_html_template_htmlescaper" ||
      name == "_html_template_rcdataescaper") {
    return "html";
  }
  if (name == "_html_template_urlescaper" || name == "_html_template_urlnormalizer") return "urlquery";
  return name;
}

bool IsPredefined(std::string_view name) { return name == "html" || name == "urlquery"; }

// Builds a one-word command with its function already attached, as the parser's own name lookup is
// over by now. The two predefined names come from the builtins and any other, including
// _eval_args_, from the HTML escapers' table.
std::unique_ptr<CommandNode> IdentCommand(std::string_view name, size_t pos) {
  auto id = std::make_unique<IdentifierNode>(pos, std::string(name));
  if (IsPredefined(name)) {
    id->func = Builtins().Find(name);
    id->builtin = true;
  } else {
    id->func = html::Escapers().Find(name);
  }
  auto cmd = std::make_unique<CommandNode>(pos);
  cmd->args.push_back(std::move(id));
  return cmd;
}

// Null when the command starts with something else, such as a field or variable. The result points
// into the command and dies when its first argument is replaced.
const IdentifierNode* LeadingIdent(const CommandNode* cmd) {
  if (cmd->args.empty() || cmd->args[0]->type != NodeType::kIdentifier) return nullptr;
  return static_cast<const IdentifierNode*>(cmd->args[0].get());
}

// Appends the escapers `s` to the pipeline, merging a predefined escaper
// that already ends it.
void EnsurePipelineContains(PipeNode* p, std::vector<std::string> s) {
  if (s.empty()) return;
  size_t keep = p->cmds.size();
  if (keep > 0) {
    CommandNode* last = p->cmds.back().get();
    const IdentifierNode* id = LeadingIdent(last);
    if (id && IsPredefined(id->ident)) {
      // A copy is needed because replacing args[0] below destroys the identifier that id points
      // to.
      const std::string esc = id->ident;
      // The call is split so that further escapers can go between evaluating the arguments and the
      // final html or urlquery.
      if (p->cmds.size() == 1 && last->args.size() > 1) {
        // {{html a b}} becomes {{_eval_args_ a b | html}}.
        last->args[0] = std::move(IdentCommand("_eval_args_", last->args[0]->pos)->args[0]);
        p->cmds.push_back(IdentCommand(esc, p->pos));
        ++keep;
      }
      // A required escaper that the trailing one already stands for takes over its name, so that
      // the author's choice is reused at the place the order in s demands.
      bool dup = false;
      for (auto& name : s) {
        if (Normalized(name) == esc) {
          name = esc;
          dup = true;
        }
      }
      // The trailing command goes because s now holds it. For {{.X | html}} at the start of a
      // quoted URL, s is urlfilter, urlnormalizer, attrescaper; the last becomes html and keep
      // falls from 2 to 1, giving .X, urlfilter, urlnormalizer, html.
      if (dup) --keep;
    }
  }
  // Names are compared in normalized form, so a kept html also counts as the attribute, text and
  // RCDATA escapers. The set covers the kept commands, not those appended below.
  std::set<std::string, std::less<>> inserted;
  for (size_t i = 0; i < keep; ++i) {
    if (const IdentifierNode* id = LeadingIdent(p->cmds[i].get()))
      inserted.insert(std::string(Normalized(id->ident)));
  }
  p->cmds.resize(keep);
  for (const auto& name : s) {
    if (!inserted.contains(Normalized(name))) p->cmds.push_back(IdentCommand(name, p->pos));
  }
}

// Walks trees while leaving existing nodes untouched: edits collect in maps keyed by node and
// reach the trees in Commit. Where a result is a guess that may be rejected, the walk runs in a
// second Escaper whose findings are merged or thrown away as a whole.
class Escaper {
 public:
  Escaper(TreeSet& set, std::shared_ptr<std::map<std::string, std::unique_ptr<Tree>>> derived)
      : set_(set), derived_(std::move(derived)) {}

  // The context after the tree `name` starting in `c`, and the name of the
  // tree to call.
  std::pair<Context, std::string> EscapeTree(Context c, const Node* node, const std::string& name, int line) {
    std::string dname = c.Mangle(name);
    // Recorded even when the answer below comes from output_, because EscapeTemplateBody uses this
    // set to learn whether a body called itself.
    called_.insert(dname);
    // This is also what ends recursion: EscapeTemplateBody enters an assumed context under the
    // name before it walks the body, so an inner call returns here.
    if (auto it = output_.find(dname); it != output_.end()) return {it->second, dname};
    Tree* t = Lookup(name);
    if (t == nullptr || !t->root) {
      return {html::ErrorContext("no such template " + QuoteString(name), node, line), dname};
    }
    // The copy is made from a source tree that is still unedited, since edits wait for Commit. A
    // copy may already exist from an attempt that was rejected, as derived_ is shared between
    // attempts while output_ is not.
    if (dname != name) {
      Tree* dt = Lookup(dname);
      if (dt == nullptr) {
        auto copy = std::make_unique<Tree>();
        copy->name = dname;
        copy->root = CloneList(t->root.get());
        dt = copy.get();
        (*derived_)[dname] = std::move(copy);
      }
      t = dt;
    }
    return {ComputeOutCtx(c, t), dname};
  }

  // Applies every recorded edit to the trees.
  void Commit() {
    // Moving a tree's owning pointer leaves its nodes where they are, so the node pointers in the
    // edit maps stay valid. The copies must be in the set before calls are renamed to them.
    for (auto& [name, tree] : *derived_) {
      if (!set_.trees.contains(name)) set_.trees[name] = std::move(tree);
    }
    derived_->clear();
    for (auto& [n, s] : action_edits_) EnsurePipelineContains(n->pipe.get(), s);
    for (auto& [n, name] : template_edits_) n->name = name;
    for (auto& [n, text] : text_edits_) n->text = text;
  }

 private:
  // Finds both original trees and copies that have not yet been moved into the set; null if
  // neither has the name.
  Tree* Lookup(const std::string& name) {
    if (auto it = set_.trees.find(name); it != set_.trees.end()) return it->second.get();
    if (auto it = derived_->find(name); it != derived_->end()) return it->second.get();
    return nullptr;
  }

  Context ComputeOutCtx(Context c, Tree* t) {
    auto [c1, ok] = EscapeTemplateBody(c, t);
    if (!ok) {
      // Try again assuming the first result as the output context.
      auto [c2, ok2] = EscapeTemplateBody(c1, t);
      if (ok2) {
        c1 = c2;
        ok = true;
      }
    }
    // An error from the body keeps its own, more exact description; this general one is for a body
    // whose end matches neither assumption.
    if (!ok && c1.state != State::kError) {
      return html::ErrorContext("cannot compute output context for template " + t->name, t->root.get());
    }
    return c1;
  }

  std::pair<Context, bool> EscapeTemplateBody(Context c, Tree* t) {
    // Assume the output context equals the input, so that recursive calls
    // end; the assumption is checked below.
    output_[t->name] = c;
    // The filter accepts the walk if the body never reached its own name, since the assumption
    // then played no part, or if the body ends just where assumed. An error is rejected, so its
    // partial edits are dropped.
    return EscapeListConditionally(c, t->root.get(), [&](Escaper& e1, const Context& c1) {
      if (c1.state == State::kError) return false;
      if (!e1.called_.contains(t->name)) return true;
      return c == c1;
    });
  }

  // Walks the list in a scratch Escaper and merges what it found only if the filter agrees. The
  // resulting context is returned either way, so callers can use or report it after a rejection.
  template <typename Filter>
  std::pair<Context, bool> EscapeListConditionally(Context c, const ListNode* n, Filter filter) {
    // The scratch walk starts with the known outputs but an empty called_, which lets the filter
    // see just the names reached from this list.
    Escaper e1(set_, derived_);
    e1.output_ = output_;
    c = e1.EscapeList(c, n);
    bool ok = filter(e1, c);
    if (ok) {
      for (auto& [k, v] : e1.output_) output_[k] = v;
      called_.insert(e1.called_.begin(), e1.called_.end());
      for (auto& [k, v] : e1.action_edits_) action_edits_[k] = v;
      for (auto& [k, v] : e1.template_edits_) template_edits_[k] = v;
      for (auto& [k, v] : e1.text_edits_) text_edits_[k] = v;
    }
    return {c, ok};
  }

  Context Escape(Context c, Node* n) {
    switch (n->type) {
      case NodeType::kAction:
        return EscapeAction(c, static_cast<ActionNode*>(n));
      case NodeType::kIf:
        return EscapeBranch(c, static_cast<BranchNode*>(n), "if");
      case NodeType::kRange:
        return EscapeBranch(c, static_cast<BranchNode*>(n), "range");
      case NodeType::kWith:
        return EscapeBranch(c, static_cast<BranchNode*>(n), "with");
      case NodeType::kList:
        return EscapeList(c, static_cast<ListNode*>(n));
      case NodeType::kTemplate: {
        auto* t = static_cast<TemplateNode*>(n);
        auto [c1, name] = EscapeTree(c, t, t->name, t->line);
        // The call keeps its name when the callee starts in a context that needs no copy;
        // otherwise the new name is recorded for Commit.
        if (name != t->name) template_edits_[t] = name;
        return c1;
      }
      case NodeType::kText:
        return EscapeText(c, static_cast<TextNode*>(n));
      default:  // comments, break and continue print nothing
        return c;
    }
  }

  // A null list returns the context unchanged, which is what an absent else branch amounts to.
  Context EscapeList(Context c, const ListNode* n) {
    if (!n) return c;
    for (const auto& m : n->nodes) c = Escape(c, m.get());
    return c;
  }

  Context EscapeAction(Context c, ActionNode* n) {
    if (!n->pipe->decl.empty()) return c;  // an assignment prints nothing
    // The switch below has no case for kAfterName or kBeforeValue and would treat them as
    // comments, so it relies on this step to turn them into definite states.
    c = html::Nudge(c);
    const auto& cmds = n->pipe->cmds;
    for (size_t pos = 0; pos < cmds.size(); ++pos) {
      const IdentifierNode* id = LeadingIdent(cmds[pos].get());
      if (!id || !IsPredefined(id->ident)) continue;
      // A predefined escaper must come last, where EnsurePipelineContains can merge it. In an
      // unquoted attribute value html is refused even there: the escaper needed is nospaceescaper,
      // which html does not stand for.
      if (pos < cmds.size() - 1 ||
          (c.state == State::kAttr && c.delim == Delim::kSpaceOrTagEnd && id->ident == "html")) {
        return html::ErrorContext("predefined escaper " + QuoteString(id->ident) + " disallowed in template",
                                  n, n->line);
      }
    }
    // Order matters: the escaper for the innermost language comes first and the one for the
    // enclosing attribute last, mirroring a browser, which decodes the attribute before it reads
    // the URL or script inside.
    std::vector<std::string> s;
    switch (c.state) {
      case State::kError:
        return c;
      case State::kUrl:
      case State::kCssDqStr:
      case State::kCssSqStr:
      case State::kCssDqUrl:
      case State::kCssSqUrl:
      case State::kCssUrl:
        // At the start of a URL the value could supply the scheme, so a filter runs before the
        // normalizer. In href="{{.U}}" that gives urlfilter, urlnormalizer, attrescaper; in
        // href="/s?q={{.Q}}" it gives urlescaper, attrescaper.
        switch (c.url_part) {
          case UrlPart::kNone:
            s.push_back("_html_template_urlfilter");
            [[fallthrough]];
          case UrlPart::kPreQuery:
            if (c.state == State::kCssDqStr || c.state == State::kCssSqStr) {
              s.push_back("_html_template_cssescaper");
            } else {
              s.push_back("_html_template_urlnormalizer");
            }
            break;
          case UrlPart::kQueryOrFrag:
            s.push_back("_html_template_urlescaper");
            break;
          // Join produces this when branches disagree, as in href="{{if
          // .A}}/x{{else}}/x?y={{end}}{{.B}}", where .B would be in the path in one case and in
          // the query in the other.
          case UrlPart::kUnknown:
            return html::ErrorContext(n->String() + " appears in an ambiguous context within a URL", n,
                                      n->line);
        }
        break;
      case State::kJs:
        s.push_back("_html_template_jsvalescaper");
        // A slash after a value divides.
        c.js_ctx = JsCtx::kDivOp;
        break;
      case State::kJsDqStr:
      case State::kJsSqStr:
        s.push_back("_html_template_jsstrescaper");
        break;
      case State::kJsBqStr:
        return html::ErrorContext(n->String() + " appears in a JS template literal", n, n->line);
      case State::kJsRegexp:
        s.push_back("_html_template_jsregexpescaper");
        break;
      case State::kCss:
        s.push_back("_html_template_cssvaluefilter");
        break;
      case State::kText:
        s.push_back("_html_template_htmlescaper");
        break;
      case State::kRcdata:
        s.push_back("_html_template_rcdataescaper");
        break;
      case State::kAttr:
        break;  // the delimiter's escaper below does it
      // The printed value is a name or part of one, so text right after the action carries on in
      // that name.
      case State::kAttrName:
      case State::kTag:
        c.state = State::kAttrName;
        s.push_back("_html_template_htmlnamefilter");
        break;
      case State::kSrcset:
        s.push_back("_html_template_srcsetescaper");
        break;
      default:  // comments
        s.push_back("_html_template_commentescaper");
    }
    // Without a delimiter the output is not inside an attribute value and needs no second layer. A
    // script value in onclick="f({{.X}})" gets jsvalescaper, then attrescaper.
    if (c.delim == Delim::kSpaceOrTagEnd) {
      s.push_back("_html_template_nospaceescaper");
    } else if (c.delim != Delim::kNone) {
      s.push_back("_html_template_attrescaper");
    }
    // If the same action is walked again by this Escaper, the later list replaces the earlier one.
    action_edits_[n] = std::move(s);
    return c;
  }

  // Joins the contexts that two branches end in; they must agree but for
  // the URL part or the script's slash meaning, which become unknown.
  Context Join(const Context& a, const Context& b, const Node* node, const std::string& node_name) {
    // The first error wins, so the message concerns the earliest fault and not the mismatch it
    // would cause here.
    if (a.state == State::kError) return a;
    if (b.state == State::kError) return b;
    if (a == b) return a;
    Context c = a;
    c.url_part = b.url_part;
    // With b's URL part put into a copy of a, equality shows that nothing else differed. The slash
    // meaning is tested the same way from a fresh copy, so contexts that differ in both do not
    // join here.
    if (c == b) {
      c.url_part = UrlPart::kUnknown;
      return c;
    }
    c = a;
    c.js_ctx = b.js_ctx;
    if (c == b) {
      c.js_ctx = JsCtx::kUnknown;
      return c;
    }
    // A nudged context may join an unnudged one: <p title={{if .C}}{{.}}{{end}}
    Context na = html::Nudge(a), nb = html::Nudge(b);
    // Recursing only if nudging changed something stops the recursion once both are definite. If
    // the nudged pair fails too, control falls through and the message shows the contexts as they
    // were before nudging.
    if (!(na == a && nb == b)) {
      Context e = Join(na, nb, node, node_name);
      if (e.state != State::kError) return e;
    }
    return html::ErrorContext(
        "{{" + node_name + "}} branches end in different contexts: " + a.String() + ", " + b.String(), node);
  }

  Context EscapeBranch(Context c, BranchNode* n, const std::string& node_name) {
    // The edits of the body come from this walk; the second pass for a range below is a check
    // alone.
    Context c0 = EscapeList(c, n->list.get());
    if (node_name == "range") {
      if (c0.state == State::kError) return c0;
      // The body may run many times: running it again from where it ends
      // must end in the same place.
      auto [c1, ok] =
          EscapeListConditionally(c0, n->list.get(), [](Escaper&, const Context&) { return false; });
      c0 = Join(c0, c1, n, node_name);
      if (c0.state == State::kError) {
        // The error is shared through its pointer by other contexts, so it is copied before being
        // changed.
        auto err = std::make_shared<html::EscapeError>(*c0.err);
        // The loop's line gives a place to errors found in plain text, which carry no node; with a
        // node, Message works out the position from that instead.
        err->line = n->line;
        err->description = "on range loop re-entry: " + err->description;
        c0.err = err;
        return c0;
      }
    }
    // The else list starts from the context before the branch, not after the body. If it is
    // absent, c itself is joined, so {{if .X}}<p{{end}} in text fails: one way ends inside a tag,
    // the other in text.
    Context c1 = EscapeList(c, n->else_list.get());
    return Join(c0, c1, n, node_name);
  }

  Context EscapeText(Context c, TextNode* n) {
    const std::string& s = n->text;
    // Everything in s before written has been copied to b, replaced or dropped. While it is 0
    // nothing has changed, and the node then gets no edit.
    size_t written = 0, i = 0;
    std::string b;
    while (i != s.size()) {
      auto [c1, nread] = html::ContextAfterText(c, std::string_view(s).substr(i));
      size_t i1 = i + nread;
      if (c.state == State::kText || c.state == State::kRcdata) {
        size_t end = i1;
        // A change of state means that the last "<" consumed opened a tag or comment and must
        // stay. In "a < b <p" the scan back stops at offset 6, so only the "<" at offset 2 is
        // replaced, giving "a &lt; b <p".
        if (c1.state != c.state) {
          for (size_t j = end; j > i; --j) {
            if (s[j - 1] == '<') {
              end = j - 1;
              break;
            }
          }
        }
        // A "<" that starts no tag is written as text.
        for (size_t j = i; j < end; ++j) {
          // Nine is the length of "<!DOCTYPE", which leaves the state as text yet must be kept;
          // upper-casing accepts any spelling of it.
          if (s[j] == '<' && unicode::ToUpper(std::string_view(s).substr(j, 9)) != "<!DOCTYPE") {
            b.append(s, written, j - written);
            b += "&lt;";
            written = j + 1;
          }
        }
      } else if (html::IsComment(c.state) && c.delim == Delim::kNone) {
        // Comments are dropped; a script comment with a line break stays a
        // line break, as it counts as one.
        if (c.state == State::kJsBlockCmt) {
          // What was not yet written is the comment's body. Its replacement keeps the tokens on
          // either side apart, and the line break matters because script may end a statement
          // there.
          std::string_view cmt = std::string_view(s).substr(written, i1 - written);
          bool nl = cmt.find_first_of("\n\r") != std::string_view::npos ||
                    cmt.find("\u2028") != std::string_view::npos ||
                    cmt.find("\u2029") != std::string_view::npos;
          b += nl ? '\n' : ' ';
        } else if (c.state == State::kCssBlockCmt) {
          b += ' ';
        }
        written = i1;
      }
      // A comment has just opened and i1 stands right after its opening mark. That mark is two
      // characters for script and style and four for "<!--": in "x<!--" i1 is 5, so cs is 1 and
      // "x" is kept.
      if (c.state != c1.state && html::IsComment(c1.state) && c1.delim == Delim::kNone) {
        // Keep what stands before the comment's opening.
        size_t cs = i1 - 2;
        if (c1.state == State::kHtmlCmt) cs -= 2;
        b.append(s, written, cs - written);
        written = i1;
      }
      c = c1;
      i = i1;
    }
    // The rest after the last change is copied, unless the text ends inside a dropped comment.
    // After an error no edit is recorded.
    if (written != 0 && c.state != State::kError) {
      if (!html::IsComment(c.state) || c.delim != Delim::kNone) b.append(s, written);
      text_edits_[n] = std::move(b);
    }
    return c;
  }

  TreeSet& set_;
  // Shared with the scratch Escapers, so a copy made in a rejected attempt survives, and so do the
  // nodes that edits point to.
  std::shared_ptr<std::map<std::string, std::unique_ptr<Tree>>> derived_;
  // Keyed by the derived name, so one template has an entry for each context it is called from.
  std::map<std::string, Context> output_;
  std::set<std::string> called_;
  // These maps hold plain node pointers, so the trees must stay alive and unchanged in shape until
  // Commit.
  std::map<ActionNode*, std::vector<std::string>> action_edits_;
  std::map<TemplateNode*, std::string> template_edits_;
  std::map<TextNode*, std::string> text_edits_;
};

std::string Location(const TreeSet& set, const Node* n) {
  size_t pos = std::min(n->pos, set.text.size());
  std::string_view before = std::string_view(set.text).substr(0, pos);
  size_t nl = before.rfind('\n');
  size_t col = nl == std::string_view::npos ? pos : pos - nl - 1;
  int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
  return set.parse_name + ":" + std::to_string(line) + ":" + std::to_string(col);
}

// Uses the most exact place known: the node's position, then a bare line number, then just the
// template's name.
std::string Message(const TreeSet& set, const std::string& name, const html::EscapeError& e) {
  if (e.node) return "html/template:" + Location(set, e.node) + ": " + e.description;
  if (e.line != 0) return "html/template:" + name + ":" + std::to_string(e.line) + ": " + e.description;
  return "html/template:" + name + ": " + e.description;
}

}  // namespace

base::Result<HtmlTemplate> HtmlTemplate::Parse(std::string name, std::string_view text,
                                               const FuncMap& funcs) {
  ASSIGN_OR_RETURN(Template t, Template::Parse(name, text, funcs));
  TreeSet& set = t.Trees();
  Escaper e(set, std::make_shared<std::map<std::string, std::unique_ptr<Tree>>>());
  // The main template starts in plain text and has no calling node. Other templates are walked
  // when a call leads to them, in the context of that call.
  auto [c, unused] = e.EscapeTree(Context{}, nullptr, name, 0);
  if (c.err) return base::Fail(base::Error(Message(set, name, *c.err)));
  // A page that stops inside a tag, script or comment is refused even though no step failed, for
  // instance one that ends in "<p".
  if (c.state != State::kText) {
    return base::Fail(base::Error("html/template:" + name + ": ends in a non-text context: " + c.String()));
  }
  // Must come after both checks, so that a failed parse edits nothing, and before t is moved,
  // since the Escaper refers to the tree set obtained from t.
  e.Commit();
  return HtmlTemplate(std::move(t));
}

}  // namespace base::tmpl
