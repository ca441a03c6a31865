// Keywords that apply to every instance type: type, enum, const, the
// references and the in-place applicators.
#include <cmath>

#include "base/jsonschema/keywords.hpp"

namespace base::jsonschema::internal {
namespace {

// Joins names for a message: three names give "string, number or null", two give "string or null",
// and a single one stands alone.
std::string JoinTypes(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.append(i + 1 == names.size() ? " or " : ", ");
    out.append(names[i]);
  }
  return out;
}

}  // namespace

namespace {

// Evaluates `subs` in place, each with its own annotations; returns how many
// passed. Stops early once `enough` passed and nobody needs the rest.
size_t EvalAlternatives(const NodeList& subs, const json& value, Context& ctx, Annotations* ann,
                        size_t enough, size_t* passed) {
  // `passed`, when given, must have room for two indexes; further passing alternatives are counted
  // but not recorded.
  size_t count = 0;
  for (size_t i = 0; i < subs.size(); ++i) {
    bool ok;
    if (ann == nullptr) {
      ok = subs[i]->Eval(value, ctx, nullptr, nullptr);
    } else {
      // A failing branch may have marked items or members before it failed. Its own Annotations
      // object keeps those marks from reaching `ann`.
      Annotations local;
      ok = subs[i]->Eval(value, ctx, &local, nullptr);
      if (ok) ann->Merge(local);
    }
    if (!ok) continue;
    ++count;
    if (passed != nullptr && count <= 2) passed[count - 1] = i;
    // With annotations each passing branch has something to add, so all of them run and the count
    // can exceed `enough`. Without them the count stops there and means "at least".
    if (count >= enough && ann == nullptr) break;
  }
  return count;
}

// The causes when no alternative passed: the fast pass above found which
// pass, so the errors of branches that another one outvotes are never built.
Errors AlternativeCauses(const NodeList& subs, const json& value, Context& ctx) {
  Errors causes;
  for (const SchemaNode* s : subs) {
    // Tells a reference directly in `s` that the fast check has already failed, so EvalRef can
    // skip repeating it. It is set anew for each branch because evaluating the previous one may
    // have changed it.
    ctx.failed_fast = s;
    s->Eval(value, ctx, nullptr, &causes);
  }
  return causes;
}

}  // namespace

// One shared bit between the mask and the value's type bits is enough to pass. The names serve the
// message alone.
bool TypeKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  if ((mask_ & SchemaNode::TypeBitsOf(value)) != 0) return true;
  if (out != nullptr) {
    out->push_back(Error(ctx, ctx.Text("wanted type ", JoinTypes(names_), ", found ", TypeName(value))));
  }
  return false;
}

// The list for messages is built once, here, and cut after ten values: twelve values show ten and
// then ", ...". Eval still compares against all of them.
EnumKeyword::EnumKeyword(const SchemaNode* owner, std::vector<json> values)
    : Keyword(owner, "enum"), values_(std::move(values)) {
  constexpr size_t kShown = 10;
  for (size_t i = 0; i < values_.size() && i < kShown; ++i) {
    if (i > 0) shown_.append(", ");
    shown_.append(ValueText(values_[i]));
  }
  if (values_.size() > kShown) shown_.append(", ...");
}

bool EnumKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  // A text equals only a text with the same bytes: those need no general comparison.
  if (const auto* text = value.get_ptr<const json::string_t*>()) {
    for (const json& v : values_) {
      // get_ptr gives null for an entry that is not a string, so such entries are passed over.
      const auto* t = v.get_ptr<const json::string_t*>();
      if (t != nullptr && *t == *text) return true;
    }
  } else {
    // The general comparison treats numbers by value, so an enum entry 1 also accepts 1.0.
    for (const json& v : values_) {
      if (v == value) return true;
    }
  }
  if (out != nullptr) {
    out->push_back(Error(ctx, ctx.Text("value ", ValueText(value), " not allowed, wanted one of ", shown_)));
  }
  return false;
}

ConstKeyword::ConstKeyword(const SchemaNode* owner, json value)
    : Keyword(owner, "const"), value_(std::move(value)) {}

bool ConstKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  if (value == value_) return true;
  if (out != nullptr) {
    out->push_back(
        Error(ctx, ctx.Text("value ", ValueText(value), " not allowed, wanted ", ValueText(value_))));
  }
  return false;
}

namespace {

// Shared by the three reference keywords, which differ only in how they choose `target`. The
// yes/no pass hands `ann` straight to the target, since a reference applies to the same value.
bool EvalRef(const SchemaNode& owner, const std::string& name, const SchemaNode& target, const json& value,
             Context& ctx, Annotations* ann, Errors* out) {
  if (out == nullptr) return target.Eval(value, ctx, ann, nullptr);
  // Collecting errors: a target that passes the fast check needs no second look.
  const bool known_failing = ctx.failed_fast == &owner && owner.alias != nullptr;
  // With annotations wanted, the fast check is left out: it would not fill them, and the full
  // evaluation has to run anyway.
  if (ann == nullptr && !known_failing && target.Eval(value, ctx, nullptr, nullptr)) return true;
  // Without annotations, reaching this point means the target is known to fail. Recording that
  // before the full evaluation lets a target that is itself a reference skip its own fast check;
  // otherwise each link in a chain of references would check the rest of the chain again.
  if (ann == nullptr) ctx.failed_fast = &target;
  Errors causes;
  if (EvalReferenced(target, owner, name, value, ctx, ann, &causes)) return true;
  out->push_back(ctx.MakeError(owner, name, ctx.Text("value does not match the schema at ", target.location),
                               std::move(causes)));
  return false;
}

}  // namespace

bool RefKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  return EvalRef(*owner_, name_, *target_, value, ctx, ann, out);
}

// Walks the scope from its front and takes the first resource that has the anchor. If the scope is
// A, B, C and both B and C have it, B wins. Without the break the innermost would win; if none has
// it, the static target stays.
bool DynamicRefKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  const SchemaNode* target = target_;
  for (const Resource* r : ctx.scope) {
    auto it = r->dynamic_anchors.find(anchor_);
    if (it != r->dynamic_anchors.end()) {
      target = it->second;
      break;
    }
  }
  return EvalRef(*owner_, name_, *target, value, ctx, ann, out);
}

// Same walk as for "$dynamicRef", but it looks for a resource flagged with a recursive anchor and
// goes to its root node. A resource whose root node is null is passed over.
bool RecursiveRefKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  const SchemaNode* target = target_;
  for (const Resource* r : ctx.scope) {
    if (r->recursive_anchor && r->root_node != nullptr) {
      target = r->root_node;
      break;
    }
  }
  return EvalRef(*owner_, name_, *target, value, ctx, ann, out);
}

// The subschemas share `ann`, so each adds its marks directly. The yes/no pass stops at the first
// failure, while the collecting pass runs every subschema to gather all causes.
bool AllOfKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  if (out == nullptr) {
    for (const SchemaNode* s : subs_) {
      if (!s->Eval(value, ctx, ann, nullptr)) return false;
    }
    return true;
  }
  Errors causes;
  bool ok = true;
  // Eval must stay to the left of &&: with `ok` first, a failure would short-circuit the later
  // subschemas and lose their errors.
  for (const SchemaNode* s : subs_) ok = s->Eval(value, ctx, ann, &causes) && ok;
  if (!ok) out->push_back(Error(ctx, "value does not match all of the schemas", std::move(causes)));
  return ok;
}

// One passing alternative is enough. Errors are built in a second evaluation, which runs only if
// all alternatives failed and the caller wants errors.
bool AnyOfKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  if (EvalAlternatives(subs_, value, ctx, ann, 1, nullptr) > 0) return true;
  if (out != nullptr) {
    out->push_back(
        Error(ctx, "value matches none of the alternatives", AlternativeCauses(subs_, value, ctx)));
  }
  return false;
}

// Asks for up to two passes, because a second one already decides the failure. If alternatives 0,
// 2 and 3 match, the message names 0 and 2 whether or not the count went on to 3.
bool OneOfKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  size_t passed[2] = {0, 0};
  size_t count;
  if (ann == nullptr) {
    count = EvalAlternatives(subs_, value, ctx, nullptr, 2, passed);
  } else {
    // Annotations count only when exactly one alternative passes.
    Annotations local;
    count = EvalAlternatives(subs_, value, ctx, &local, 2, passed);
    if (count == 1) ann->Merge(local);
  }
  if (count == 1) return true;
  if (out != nullptr) {
    if (count == 0) {
      out->push_back(
          Error(ctx, "value matches none of the alternatives", AlternativeCauses(subs_, value, ctx)));
    } else {
      out->push_back(Error(ctx, ctx.Text("value matches alternatives ", passed[0], " and ", passed[1],
                                         ", but only one is allowed")));
    }
  }
  return false;
}

// The subschema runs without errors or annotations: its failure is the wanted outcome, and when it
// passes this keyword fails.
bool NotKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  if (!sub_->Eval(value, ctx, nullptr, nullptr)) return true;
  if (out != nullptr) out->push_back(Error(ctx, "value must not match the schema"));
  return false;
}

bool IfKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  // With neither branch the keyword cannot fail, so "if" is worth evaluating only for the
  // annotations it may add.
  if (then_ == nullptr && else_ == nullptr && ann == nullptr) return true;
  Annotations local;
  // A failing "if" selects the other branch and is not an error, so no errors are collected. Its
  // annotations are kept apart and merged only on a match.
  bool matched = if_->Eval(value, ctx, ann != nullptr ? &local : nullptr, nullptr);
  if (matched && ann != nullptr) ann->Merge(local);
  const SchemaNode* branch = matched ? then_ : else_;
  // A missing branch accepts the value: with "then" alone, a value that does not match "if"
  // passes.
  if (branch == nullptr) return true;
  if (out == nullptr) return branch->Eval(value, ctx, ann, nullptr);
  Errors causes;
  if (branch->Eval(value, ctx, ann, &causes)) return true;
  // The error is filed under the branch that was applied, "then" or "else", not under this
  // keyword's own name "if".
  out->push_back(ctx.MakeError(*owner_, matched ? "then" : "else",
                               matched ? Message("value matches \"if\" but not \"then\"")
                                       : Message("value matches neither \"if\" nor \"else\""),
                               std::move(causes)));
  return false;
}

}  // namespace base::jsonschema::internal
