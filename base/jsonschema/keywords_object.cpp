// Keywords that apply to objects.
#include <algorithm>

#include "base/jsonschema/keywords.hpp"
#include "base/jsonschema/regex.hpp"

namespace base::jsonschema::internal {

// The separator goes in front of each index but the first, so {0, 2, 5} gives "0, 2, 5" and an
// empty list gives an empty string.
std::string JoinIndexes(const std::vector<size_t>& indexes) {
  std::string out;
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append(std::to_string(indexes[i]));
  }
  return out;
}

namespace {

// The keywords for objects see only objects; get_ptr checks the type without the throwing path of get_ref.
const json::object_t& Members(const json& value) { return *value.get_ptr<const json::object_t*>(); }

// Orders a property name against a member's key. Most names differ in their
// first byte; that skips the library call for those.
int CompareName(const std::string& name, const std::string& key) {
  // Bytes are compared as unsigned, the way std::string orders them, so this shortcut agrees with
  // the sort of properties_ and with the map's key order. With a signed char, a name that starts
  // with a non-ASCII byte would land before the ASCII ones and the merge in EvalCollecting would
  // miss it. An empty name or key has no first byte to read and goes to compare().
  if (!name.empty() && !key.empty() && name[0] != key[0]) {
    return static_cast<unsigned char>(name[0]) - static_cast<unsigned char>(key[0]);
  }
  return name.compare(key);
}

// Whether `members` has `name`. A few members are compared by length and
// bytes in less time than the map's ordered search takes.
bool HasMember(const json::object_t& members, const std::string& name) {
  constexpr size_t kScanned = 8;
  if (members.size() > kScanned) return members.find(name) != members.end();
  for (const auto& member : members) {
    const std::string& key = member.first;
    // The lengths must be equal before the bytes are looked at: SameBytes takes one length and
    // reads that many bytes from both texts.
    if (key.size() == name.size() && SameBytes(key.data(), name.data(), name.size())) return true;
  }
  return false;
}

// True when `name` passes `names` (a "propertyNames" schema).
[[gnu::always_inline]] inline bool NameValid(const SchemaNode& names, const std::string& name, Context& ctx) {
  // The direct check needs a node that has a string_check, is no boolean schema and sits below the
  // depth limit; other cases take the general route through Eval. The step is counted here by hand
  // so that names still use up the kMaxSteps budget. Once that is passed, the name fails and
  // ctx.exhausted tells the rest of the evaluation why.
  if (names.string_check != nullptr && !names.is_bool && ctx.depth < kMaxEvalDepth) {
    // What evaluating the node would do, short of building a value for the name.
    if (++ctx.steps > kMaxSteps) {
      ctx.exhausted = true;
      return false;
    }
    return names.string_check->Check(name);
  }
  // The scratch value is turned into a string only when it holds something else; after that,
  // assigning the name can reuse the buffer of the one before.
  if (!ctx.name_scratch.is_string()) ctx.name_scratch = json::string_t();
  ctx.name_scratch.get_ref<std::string&>() = name;
  return names.Eval(ctx.name_scratch, ctx, nullptr, nullptr);
}

Message PropertiesPhrase(const Context& ctx, const NameList& names) {
  return names.size() == 1 ? ctx.Names("property ", names, " does not match its schema")
                           : ctx.Names("properties ", names, " do not match their schemas");
}

}  // namespace

// Each schema whose trigger name is present is evaluated against the whole object, not against the
// member of that name, which is why `ann` is handed on: what it evaluates counts for this same
// instance. Without `out` the first failure ends the loop. With it, all failing names are gathered
// into one error that has their errors as causes.
bool DependentSchemasKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  const auto& members = Members(value);
  bool ok = true;
  Errors causes;
  NameList failed;
  for (const auto& [name, node] : subs_) {
    if (members.find(name) == members.end()) continue;
    if (node->Eval(value, ctx, ann, out != nullptr ? &causes : nullptr)) continue;
    ok = false;
    if (out == nullptr) return false;
    failed.push_back(&name);
  }
  if (!ok) {
    out->push_back(Error(ctx, ctx.Names("value does not match the schemas that depend on ", failed, ""),
                         std::move(causes)));
  }
  return ok;
}

// Reports one error per trigger name rather than one for the keyword. With "a" requiring "b" and
// "c", an object holding "a" and "c" gives one error that lists "b"; an object without "a" is not
// checked for either.
bool DependentRequiredKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  const auto& members = Members(value);
  bool ok = true;
  for (const auto& [name, required] : deps_) {
    if (members.find(name) == members.end()) continue;
    NameList missing;
    for (const std::string& r : required) {
      if (members.find(r) != members.end()) continue;
      if (out == nullptr) return false;
      missing.push_back(&r);
    }
    if (missing.empty()) continue;
    ok = false;
    out->push_back(Error(
        ctx, ctx.Names(Concat("property ", Quoted(name), " requires missing properties "), missing, "")));
  }
  return ok;
}

PropertiesKeyword::PropertiesKeyword(const SchemaNode* owner, NamedNodes properties,
                                     std::vector<PatternSchema> patterns, const SchemaNode* additional)
    : Keyword(owner, "properties"),
      properties_(std::move(properties)),
      patterns_(std::move(patterns)),
      additional_(additional) {
  // Sorting has to come first. slots_ and index_ are built from the sorted list, so one position
  // means the same property in all three, and FuseRequired's binary search and EvalCollecting's
  // merge both depend on the order.
  std::sort(properties_.begin(), properties_.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  slots_.reserve(properties_.size());
  for (const auto& p : properties_) slots_.push_back({p.second, 0});
  std::vector<std::string_view> names;
  names.reserve(properties_.size());
  for (const auto& p : properties_) names.push_back(p.first);
  index_ = NameIndex(names);
  ChooseWalk();
}

// Takes over the "propertyNames" check, so that names are tested in the same walk as the members.
// The keyword itself is kept as well, because EvalCollecting calls it to build the errors. The
// walk must be chosen again, since names_ is one of the things it depends on.
void PropertiesKeyword::FuseNames(const PropertyNamesKeyword* names) {
  names_keyword_ = names;
  names_ = names->sub();
  ChooseWalk();
}

void PropertiesKeyword::SetAllowsAny() {
  allows_any_ = true;
  ChooseWalk();
}

// Lets the member walk check "required" by counting instead of searching. It refuses when there
// are neither patterns nor an additional schema, because EvalByLookup counts nothing, and when a
// required name is not among the properties, because the walk would never count it. Flags are
// gathered aside first, so a refusal leaves the keyword unchanged.
bool PropertiesKeyword::FuseRequired(const RequiredKeyword* required) {
  if (patterns_.empty() && additional_ == nullptr) return false;
  std::vector<uint8_t> flags(properties_.size(), 0);
  for (const std::string& name : required->names()) {
    auto it = std::lower_bound(properties_.begin(), properties_.end(), name,
                               [](const auto& p, const std::string& n) { return p.first < n; });
    if (it == properties_.end() || it->first != name) return false;
    // A flag rather than a counter: a name listed twice, as in ["a", "a"], adds 1 to
    // required_count_, which matches the single member "a" that the walk can see.
    flags[it - properties_.begin()] = 1;
  }
  required_keyword_ = required;
  required_count_ = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].required = flags[i];
    required_count_ += flags[i];
  }
  return true;
}

// Serves a keyword that has properties only, where members with other names need no work. It notes
// no trail step when it fails, so a collecting pass gets no hint from it about where to start.
bool PropertiesKeyword::EvalByLookup(const json& value, Context& ctx) const {
  const auto& members = Members(value);
  // Walking a few members costs less than a search of the map per property;
  // either way the properties are evaluated in name order.
  if (members.size() <= 4 * properties_.size() + 4) {
    // With 3 properties, objects of up to 16 members are walked and larger ones are searched once
    // per property.
    for (const auto& [key, member] : members) {
      const int i = index_.Find(key);
      if (i >= 0 && !slots_[i].node->Eval(member, ctx, nullptr, nullptr)) return false;
    }
    return true;
  }
  for (const auto& [name, node] : properties_) {
    auto it = members.find(name);
    if (it != members.end() && !node->Eval(it->second, ctx, nullptr, nullptr)) return false;
  }
  return true;
}

// One walk over the members; no error is built. Made for each shape of the
// keyword, so that a walk tests only what its keyword has.
template <bool kNames, bool kPatterns, bool kAnnotate>
bool PropertiesKeyword::EvalFast(const json& value, Context& ctx, Annotations* ann) const {
  const auto& members = Members(value);
  // Keys in an object are unique, so each required property adds 1 at most. The total equals
  // required_count_ exactly when none is missing; with nothing fused the comparison depends on no
  // flagged slot.
  size_t required_seen = 0;
  for (const auto& [key, member] : members) {
    if (kNames && !NameValid(*names_, key, ctx)) return Failed(value, ctx, ann, &member, nullptr);
    bool matched = false;
    if (const int i = index_.Find(key); i >= 0) {
      matched = true;
      required_seen += slots_[i].required;
      const SchemaNode* node = slots_[i].node;
      if (!node->Eval(member, ctx, nullptr, nullptr)) return Failed(value, ctx, ann, &member, node);
    }
    if constexpr (kPatterns) {
      for (const PatternSchema& p : patterns_) {
        if (!PatternMatches(*p.re, key)) continue;
        matched = true;
        if (!p.node->Eval(member, ctx, nullptr, nullptr)) return Failed(value, ctx, ann, &member, p.node);
      }
    }
    if (!matched && additional_ != nullptr) {
      if (additional_refused_) return Failed(value, ctx, ann, &member, nullptr);
      // A boolean additional schema is not evaluated here: additional_refused_, tested just
      // before, is the only way it can fail a member.
      if (!additional_->is_bool && !additional_->Eval(member, ctx, nullptr, nullptr)) {
        return Failed(value, ctx, ann, &member, additional_);
      }
      matched = true;
    }
    // The address of the member's value is its identity: UnevaluatedPropertiesKeyword later looks
    // for the same addresses, so the instance must not be copied or moved in between.
    if (kAnnotate && matched) ann->properties.push_back(&member);
  }
  // Every member passed: only a required name is missing.
  return required_seen == required_count_ || Failed(value, ctx, ann, nullptr, nullptr);
}

// Where a fast check failed, for the collecting pass that may follow.
bool PropertiesKeyword::Failed(const json& value, Context& ctx, Annotations* ann, const json* member,
                               const SchemaNode* child) const {
  // Steps are noted only without annotations, the one case in which EvalCollecting takes them
  // back. A null `child` stands for a bad name, a refused member or a missing required name. The
  // result is false whether or not a step was stored, so callers can return it directly.
  if (ctx.trail_on && ann == nullptr && ctx.trail.size() < kMaxTrail)
    ctx.trail.push_back({this, &value, member, child});
  return false;
}

// Picks the walk for the pass that has neither errors nor annotations. It must run again whenever
// names_ or allows_any_ changes. The order of the tests matters: a keyword that allows anything is
// settled first, and the lookup is chosen only when no check has to see members outside the
// properties.
void PropertiesKeyword::ChooseWalk() {
  if (allows_any_ && names_ == nullptr) {
    walk_ = Walk::kNone;
  } else if (patterns_.empty() && additional_ == nullptr && names_ == nullptr) {
    walk_ = Walk::kLookup;
  } else if (patterns_.empty()) {
    walk_ = names_ == nullptr ? Walk::kPlain : Walk::kNames;
  } else {
    walk_ = names_ == nullptr ? Walk::kPatterns : Walk::kNamesPatterns;
  }
}

// Three routes: the stored walk when only the outcome is wanted, EvalCollecting when errors are
// wanted, and an annotating EvalFast when a sibling needs to know which members were matched. A
// keyword that allows anything must still walk in that last case, or its members would look
// unevaluated.
bool PropertiesKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  // The yes/no pass without annotations: the walk chosen when the keyword was made.
  if (out == nullptr && ann == nullptr) {
    switch (walk_) {
      case Walk::kNone:
        return true;
      case Walk::kLookup:
        return EvalByLookup(value, ctx);
      case Walk::kPlain:
        return EvalFast<false, false, false>(value, ctx, nullptr);
      case Walk::kNames:
        return EvalFast<true, false, false>(value, ctx, nullptr);
      case Walk::kPatterns:
        return EvalFast<false, true, false>(value, ctx, nullptr);
      case Walk::kNamesPatterns:
        return EvalFast<true, true, false>(value, ctx, nullptr);
    }
  }
  // Nothing to fail and no one to tell which members it saw.
  if (allows_any_ && names_ == nullptr && ann == nullptr) return true;
  if (out != nullptr) return EvalCollecting(value, ctx, ann, out);
  // The yes/no pass for a keyword that tells which members it saw.
  const bool names = names_ != nullptr;
  if (!patterns_.empty()) {
    return names ? EvalFast<true, true, true>(value, ctx, ann) : EvalFast<false, true, true>(value, ctx, ann);
  }
  return names ? EvalFast<true, false, true>(value, ctx, ann) : EvalFast<false, false, true>(value, ctx, ann);
}

bool PropertiesKeyword::EvalCollecting(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  // Collecting errors: every member is looked at and every failure kept.
  // The fused keywords report their own failures, in their place.
  const size_t fused_at = ctx.fused_at;
  const auto& members = Members(value);
  bool ok = true;
  bool names_failed = false;
  size_t required_seen = 0;
  Errors property_errors, pattern_errors, additional_errors;
  NameList failed_properties, failed_patterns, failed_additional, refused;
  // A fast check of this very evaluation failed just before: the members
  // ahead of where it failed passed, and need no second look.
  const TrailStep known = ann == nullptr ? ctx.TakeTrailStep(this, value) : TrailStep{};
  // Members and properties_ are both in name order, so one forward cursor pairs them up. With
  // properties a, c and members a, b, c, the cursor moves from a to c at member b, finds no match
  // there, and matches at member c.
  size_t next = 0;
  // Without a trail step every member counts as reached and is checked in full.
  bool reached = known.keyword == nullptr;
  for (const auto& [key, member] : members) {
    // When the step's member is null, no address equals it, so the whole walk skips the child
    // checks and only counts the required names, which is all that failed.
    const bool at_failure = &member == known.member;
    reached = reached || at_failure;
    const bool passed = !reached;
    const SchemaNode* failing = at_failure ? known.child : nullptr;
    // One bad name is enough here. The loop stops testing names after it, and names_keyword_ goes
    // over all of them again below to list each one.
    if (names_ != nullptr && !names_failed && !passed && !NameValid(*names_, key, ctx)) names_failed = true;
    bool matched = false;
    int c = 1;
    while (next < properties_.size() && (c = CompareName(properties_[next].first, key)) < 0) ++next;
    if (next < properties_.size() && c == 0) {
      matched = true;
      required_seen += slots_[next].required;
      // `failing` is the child that the fast check saw fail on this member; EvalChild uses it to
      // skip a second fast check when the node is the same reference.
      if (!passed && !EvalChild(*properties_[next].second, member, ctx, &property_errors, &key, 0, failing)) {
        ok = false;
        failed_properties.push_back(&key);
      }
    }
    for (const PatternSchema& p : patterns_) {
      if (!PatternMatches(*p.re, key)) continue;
      matched = true;
      if (!passed && !EvalChild(*p.node, member, ctx, &pattern_errors, &key, 0, failing)) {
        ok = false;
        failed_patterns.push_back(&key);
      }
    }
    if (!matched && additional_ != nullptr) {
      matched = true;
      if (passed) {
        // It passed the fast check.
      } else if (additional_refused_) {
        ok = false;
        refused.push_back(&key);
      } else if (!EvalChild(*additional_, member, ctx, &additional_errors, &key, 0, failing)) {
        ok = false;
        failed_additional.push_back(&key);
      }
    }
    if (matched && ann != nullptr) ann->properties.push_back(&member);
  }
  // Each fused Eval stands to the left of `&& ok`, so it runs and reports even when a member has
  // already failed. Their errors are inserted at fused_at, ahead of whatever was appended to `out`
  // after that point.
  if (names_failed || required_seen != required_count_) {
    Errors fused;
    if (names_failed) ok = names_keyword_->Eval(value, ctx, ann, &fused) && ok;
    if (required_seen != required_count_) ok = required_keyword_->Eval(value, ctx, ann, &fused) && ok;
    out->insert(out->begin() + static_cast<std::ptrdiff_t>(fused_at), std::make_move_iterator(fused.begin()),
                std::make_move_iterator(fused.end()));
  }
  // The keyword name is passed explicitly from here on, because this one object reports for
  // "properties", "patternProperties" and "additionalProperties" while name_ holds just the first.
  if (!property_errors.empty()) {
    out->push_back(ctx.MakeError(*owner_, "properties", PropertiesPhrase(ctx, failed_properties),
                                 std::move(property_errors)));
  }
  if (!pattern_errors.empty()) {
    out->push_back(ctx.MakeError(*owner_, "patternProperties", PropertiesPhrase(ctx, failed_patterns),
                                 std::move(pattern_errors)));
  }
  if (!refused.empty()) {
    out->push_back(ctx.MakeError(*owner_, "additionalProperties",
                                 ctx.Names("additional properties ", refused, " not allowed")));
  }
  if (!additional_errors.empty()) {
    out->push_back(ctx.MakeError(*owner_, "additionalProperties", PropertiesPhrase(ctx, failed_additional),
                                 std::move(additional_errors)));
  }
  return ok;
}

bool RequiredKeyword::Present(const json::object_t& members) const {
  for (const std::string& name : names_) {
    if (!HasMember(members, name)) return false;
  }
  return true;
}

bool RequiredKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  const auto& members = Members(value);
  if (out == nullptr) return Present(members);
  NameList missing;
  for (const std::string& name : names_) {
    if (HasMember(members, name)) continue;
    if (out == nullptr) return false;
    missing.push_back(&name);
  }
  if (missing.empty()) return true;
  out->push_back(Error(ctx, ctx.Names("missing properties ", missing, "")));
  return false;
}

// Works in two passes. The first stops at the first bad name and builds nothing; only when it
// fails and errors are wanted does the second go over every name again to collect them.
bool PropertyNamesKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  if (sub_->is_bool && sub_->bool_value) return true;
  // Names nearly always pass: the fast check settles them without a path.
  const auto& members = Members(value);
  if (std::all_of(members.begin(), members.end(),
                  [&](const auto& member) { return NameValid(*sub_, member.first, ctx); })) {
    return true;
  }
  if (out == nullptr) return false;
  bool ok = true;
  Errors causes;
  NameList failed;
  for (const auto& [key, member] : members) {
    if (!ctx.name_scratch.is_string()) ctx.name_scratch = json::string_t();
    ctx.name_scratch.get_ref<std::string&>() = key;
    // The key also serves as the path step, so an error about a name is located at the member that
    // carries it.
    if (EvalChild(*sub_, ctx.name_scratch, ctx, &causes, &key, 0)) continue;
    ok = false;
    failed.push_back(&key);
  }
  if (!ok) {
    Message message = failed.size() == 1 ? ctx.Names("property name ", failed, " is not valid")
                                         : ctx.Names("property names ", failed, " are not valid");
    out->push_back(Error(ctx, message, std::move(causes)));
  }
  return ok;
}

// Must run after the keywords whose annotations it reads. It applies its schema to the members
// whose addresses are not in `ann`, and does nothing when all of them are already marked as
// evaluated.
bool UnevaluatedPropertiesKeyword::Eval(const json& value, Context& ctx, Annotations* ann,
                                        Errors* out) const {
  // The owner keeps its own annotations, so `ann` is set.
  if (ann->all_properties) return true;
  // Sorting allows a binary search per member. std::less gives a total order even for unrelated
  // pointers, which a plain < does not promise; the search has to use the same comparison.
  std::sort(ann->properties.begin(), ann->properties.end(), std::less<const json*>());
  const bool refused_all = sub_->is_bool && !sub_->bool_value;
  bool ok = true;
  Errors causes;
  NameList refused, failed;
  for (const auto& [key, member] : Members(value)) {
    if (std::binary_search(ann->properties.begin(), ann->properties.end(), &member, std::less<const json*>()))
      continue;
    if (refused_all) {
      if (out == nullptr) return false;
      ok = false;
      refused.push_back(&key);
      continue;
    }
    if (EvalChild(*sub_, member, ctx, out != nullptr ? &causes : nullptr, &key, 0)) continue;
    if (out == nullptr) return false;
    ok = false;
    failed.push_back(&key);
  }
  // From here on every member counts as evaluated, so another keyword that reads these annotations
  // finds nothing left over.
  ann->all_properties = true;
  if (!refused.empty()) {
    out->push_back(Error(ctx, ctx.Names("unevaluated properties ", refused, " not allowed")));
  }
  if (!failed.empty()) out->push_back(Error(ctx, PropertiesPhrase(ctx, failed), std::move(causes)));
  return ok;
}

}  // namespace base::jsonschema::internal
