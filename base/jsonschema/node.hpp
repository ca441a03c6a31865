// The compiled form: a graph of schema nodes, each a list of keyword objects
// grouped by the instance type they apply to, with references already bound.
#pragma once

#include <charconv>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/jsonschema/jsonschema.hpp"

namespace base::jsonschema::internal {

using nlohmann::json;
using Errors = std::vector<ValidationError>;

struct SchemaNode;
struct Program;
class StringKeyword;
class RequiredKeyword;

// A step of the keyword location that a reference started. Only the
// reference is kept: the text is spelled out for the errors that need it.
struct Frame {
  const SchemaNode* owner = nullptr;  // the node holding the reference; null for the root
  std::string_view keyword;
  size_t entry_length = 0;  // length of the referenced node's document pointer
};

// What the errors of one validation keep: their texts and reference frames,
// and the compiled program that their nodes belong to.
struct ErrorStore : std::enable_shared_from_this<ErrorStore> {
  std::shared_ptr<const Program> program;
  std::vector<Frame> frames;
  // The instance location kept last: errors made one after the other are
  // mostly at one place or its parents, so a prefix of it serves them.
  std::string_view last_location;

  // A copy of `text` that never moves.
  std::string_view Keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  size_t left_ = 0;
};

// The message of an error: a literal, or text that the store keeps.
class Message {
 public:
  template <size_t N>
  constexpr Message(const char (&literal)[N]) : text_(literal, N - 1) {}  // NOLINT: literals convert
  static Message Kept(std::string_view kept) { return Message(kept); }
  std::string_view text() const { return text_; }

 private:
  explicit Message(std::string_view text) : text_(text) {}
  std::string_view text_;
};

// Names that a message lists; they point into the schema or the instance,
// which outlive the message's building.
using NameList = std::vector<const std::string*>;

// The instance types, as bits of a mask.
enum TypeBit : uint8_t {
  kNullBit = 1,
  kBooleanBit = 2,
  kObjectBit = 4,
  kArrayBit = 8,
  kStringBit = 16,
  kNumberBit = 32,
  kIntegerBit = 64,
};

// Vocabularies a resource's meta-schema turns on ("core" always is).
struct Vocabularies {
  bool applicator = true;
  bool unevaluated = true;
  bool validation = true;
};

// A schema resource: a document, or a subschema with its own "$id".
struct Resource {
  std::string uri;
  const json* root = nullptr;
  Draft draft = Draft::kDraft2020_12;
  Vocabularies vocab;
  bool recursive_anchor = false;
  // Only resources with dynamic anchors matter to the dynamic scope.
  bool in_scope = false;
  // Plain-name fragments ("$anchor", "$dynamicAnchor", draft-07 "$id": "#name").
  std::unordered_map<std::string, const json*> anchors;
  std::unordered_map<std::string, const json*> dynamic_anchor_values;
  // Filled when the resource is compiled: where each "$dynamicAnchor" leads.
  std::unordered_map<std::string, const SchemaNode*> dynamic_anchors;
  const SchemaNode* root_node = nullptr;
};

// What the keywords that look at sibling results ("unevaluatedProperties",
// "unevaluatedItems") need to know about the keywords evaluated before them
// on the same instance.
struct Annotations {
  bool all_properties = false;
  std::vector<const json*> properties;  // member values whose names were evaluated
  bool all_items = false;
  size_t item_prefix = 0;          // items [0, item_prefix) were evaluated
  std::vector<bool> marked_items;  // items that "contains" matched

  void Merge(const Annotations& other);
  bool PropertyEvaluated(const json* member) const;
  bool ItemEvaluated(size_t index) const;
  void MarkItem(size_t index, size_t size);
};

// A step of the instance path.
struct PathStep {
  const std::string* key = nullptr;  // null for an array index
  size_t index = 0;
  mutable size_t text_start = 0;  // where the step starts in Context::location_text, once spelled out
};

// State of one validation. The path and frames are kept only while errors
// are being collected: the plain yes/no pass needs neither.
// Error nodes that one validation collects at most; past it, evaluation goes
// on without collecting (the outcome is the same), so that schemas whose
// alternatives refer back to themselves cannot fill memory with errors.
inline constexpr size_t kMaxErrors = 10000;
// Subschema evaluations that one pass makes at most. Alternatives that share
// subschemas can make the work grow exponentially with the schema's size; a
// pass beyond it fails instead of running for ever.
inline constexpr size_t kMaxSteps = 2000000;
// Evaluation deeper than this (a reference cycle that consumes no input, or
// an absurdly nested document) fails instead of exhausting the stack.
inline constexpr int kMaxEvalDepth = 512;
// Trail steps that one validation keeps at most; past it, fast checks stop
// noting where they failed (the collecting pass then looks at everything).
inline constexpr size_t kMaxTrail = 256;

// Where a fast check of a member walk failed: the member (null when every
// member passed and a required name is missing), and the child evaluation
// that failed there (null when it was none).
class PropertiesKeyword;
struct TrailStep {
  const PropertiesKeyword* keyword = nullptr;
  const json* value = nullptr;
  const json* member = nullptr;
  const SchemaNode* child = nullptr;
};

struct Context {
  int depth = 0;
  size_t steps = 0;
  bool exhausted = false;
  mutable size_t errors_made = 0;
  std::vector<const Resource*> scope;  // dynamic scope, outermost first
  std::vector<PathStep> path;
  // The instance location of the first `location_steps` steps of `path`:
  // errors at one place, or below one, spell out the shared part once.
  mutable std::vector<PathStep>::size_type location_steps = 0;
  mutable std::string location_text;
  std::vector<Frame> frames;
  // Property names are validated as string instances; one buffer serves them all.
  json name_scratch;
  // The node whose fast check just failed on the value now being collected:
  // a bare reference there need not check its target again. A stale value
  // costs only that check.
  const SchemaNode* failed_fast = nullptr;
  // While a fast check runs that a collecting pass follows if it fails, the
  // member walks that fail note where, innermost first. The collecting pass
  // takes the steps of the walks it repeats, outermost first; a step of any
  // other evaluation does not match and stays unused.
  bool trail_on = false;
  std::vector<TrailStep> trail;

  // The step for `keyword`'s walk of `value`, when the last one noted is it;
  // else a step that skips nothing.
  TrailStep TakeTrailStep(const PropertiesKeyword* keyword, const json& value) {
    if (trail.empty() || trail.back().keyword != keyword || trail.back().value != &value) return {};
    TrailStep step = trail.back();
    trail.pop_back();
    // Only where the passes must agree: the same dynamic scope (none), and
    // no limit that the collecting pass could meet in other places.
    if (!scope.empty() || exhausted || depth >= kMaxEvalDepth / 2) return {};
    return step;
  }

  // Where the errors of a node's fused keywords belong in its error list:
  // they come before those of the keywords for the instance type.
  size_t fused_at = 0;

  // The compiled program, which the errors' store keeps alive.
  const std::shared_ptr<const Program>* program = nullptr;
  // Made with the first error.
  mutable std::shared_ptr<ErrorStore> store;
  // Where messages are put together before the store keeps them.
  mutable std::string scratch;

  ErrorStore& Store() const;
  const std::string& InstanceLocation() const;
  // Before the last step of `path` goes, when its text is spelled out.
  void ForgetLastLocationStep();
  ValidationError MakeError(const SchemaNode& node, std::string_view keyword, Message message,
                            Errors causes = {}) const;

  // A message of `parts` (texts and integers), kept in the store.
  template <class... Parts>
  Message Text(const Parts&... parts) const;
  // `prefix` "a", "b", "c" `suffix`, kept in the store.
  Message Names(std::string_view prefix, const NameList& names, std::string_view suffix) const;
};

class Keyword {
 public:
  Keyword(const SchemaNode* owner, std::string name) : owner_(owner), name_(std::move(name)) {}
  virtual ~Keyword() = default;

  // Evaluates against `value`. `ann` is null unless a sibling "unevaluated"
  // keyword (here or above, on the same instance) needs annotations. `out` is
  // null on the fast pass; otherwise failures append their error nodes there
  // and evaluation goes on to find them all.
  virtual bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const = 0;

 protected:
  ValidationError Error(const Context& ctx, Message message, Errors causes = {}) const {
    return ctx.MakeError(*owner_, name_, message, std::move(causes));
  }
  const SchemaNode* owner_;
  std::string name_;
};

struct SchemaNode {
  // What the yes/no pass reads of most nodes comes first, close together.
  bool is_bool = false;
  bool bool_value = true;
  // "unevaluated*" here: annotations of this node's keywords must start afresh.
  bool own_annotations = false;
  // "type", checked inline before the keyword lists on the fast pass.
  uint8_t type_mask = 0;
  // Nothing but "type": the inline check settles it.
  bool only_type = false;
  // Only keywords that evaluate no subschema: the fast pass needs neither the
  // depth, the dynamic scope nor annotations for it.
  bool leaf = false;
  // The resource takes part in the dynamic scope, or this node keeps
  // annotations of its own: set once the compilation that made it is done.
  bool in_scope_or_own = false;
  const Keyword* type_keyword = nullptr;
  // A node that is only a "$ref": the fast pass goes straight to the target.
  const SchemaNode* alias = nullptr;
  // A node whose only check of a string is this one (most "propertyNames"
  // schemas): names are checked in place, without copying them into a value.
  const StringKeyword* string_check = nullptr;
  // A node whose only check of an object is this one (most object schemas):
  // the fast pass calls it directly.
  const PropertiesKeyword* only_properties = nullptr;
  // A leaf whose only check of an object is this one (the alternatives of
  // "oneOf": [{"required": ...}, ...]).
  const RequiredKeyword* only_required = nullptr;
  // Non-owning views by the instance type they apply to, in evaluation order.
  std::vector<const Keyword*> any;
  std::vector<const Keyword*> objects;
  std::vector<const Keyword*> arrays;
  std::vector<const Keyword*> strings;
  std::vector<const Keyword*> numbers;

  const Resource* resource = nullptr;
  std::vector<std::unique_ptr<Keyword>> keywords;
  // Checks that another keyword of the node does in its own walk over the
  // members; errors still come from these.
  std::vector<const Keyword*> collect_only;
  std::string document_pointer;
  std::string location;  // resource URI, '#', pointer inside the resource

  // The checks that settle most evaluations are inline; the rest is EvalNode,
  // or EvalFast on the yes/no pass.
  [[gnu::always_inline]] bool Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
    if (out != nullptr) return is_bool && bool_value ? true : EvalNode(value, ctx, ann, out);
    if (alias != nullptr) return alias->EvalTarget(value, ctx, ann);
    if (is_bool) return bool_value;
    if (type_keyword != nullptr) {
      if ((type_mask & TypeBitsOf(value)) == 0) return false;
      if (only_type) return true;
    }
    return leaf ? EvalLeaf(value, ctx) : EvalFast(value, ctx, ann);
  }

  // The TypeBit of `value`; an integral float is an integer too.
  static uint8_t TypeBitsOf(const json& value) {
    static_assert(
        static_cast<uint8_t>(json::value_t::null) == 0 && static_cast<uint8_t>(json::value_t::object) == 1 &&
        static_cast<uint8_t>(json::value_t::array) == 2 && static_cast<uint8_t>(json::value_t::string) == 3 &&
        static_cast<uint8_t>(json::value_t::boolean) == 4 &&
        static_cast<uint8_t>(json::value_t::number_integer) == 5 &&
        static_cast<uint8_t>(json::value_t::number_unsigned) == 6 &&
        static_cast<uint8_t>(json::value_t::number_float) == 7);
    // By value_t, less the float, which depends on its value; a table costs no mispredicted jump.
    static constexpr uint8_t kBits[8] = {kNullBit,
                                         kObjectBit,
                                         kArrayBit,
                                         kStringBit,
                                         kBooleanBit,
                                         kNumberBit | kIntegerBit,
                                         kNumberBit | kIntegerBit,
                                         0};
    const auto type = static_cast<uint8_t>(value.type());
    if (type == static_cast<uint8_t>(json::value_t::number_float)) {
      return IntegralFloat(value.get_ref<const json::number_float_t&>()) ? (kNumberBit | kIntegerBit)
                                                                         : kNumberBit;
    }
    return type < 8 ? kBits[type] : 0;
  }

 private:
  static bool IntegralFloat(double d);
  bool EvalNode(const json& value, Context& ctx, Annotations* ann, Errors* out) const;
  bool EvalFast(const json& value, Context& ctx, Annotations* ann) const;
  bool EvalFastInScope(const json& value, Context& ctx, Annotations* ann) const;
  [[gnu::noinline]] bool EvalFastKeywords(const json& value, Context& ctx, Annotations* ann) const;
  bool EvalLeaf(const json& value, Context& ctx) const;
  // The fast pass on the target of an alias: a call, as targets may be aliases too.
  [[gnu::noinline]] bool EvalTarget(const json& value, Context& ctx, Annotations* ann) const {
    return Eval(value, ctx, ann, nullptr);
  }
  [[gnu::noinline]] bool EvalLeafKeywords(const json& value, Context& ctx) const;
  bool EvalKeywords(const json& value, Context& ctx, Annotations* ann, Errors* out) const;
};

// Everything a compiled Schema keeps alive. Nodes refer to each other and to
// resources by pointer; deques keep those stable as compilation goes on.
struct Program {
  std::deque<std::unique_ptr<json>> documents;
  std::deque<Resource> resources;
  std::deque<SchemaNode> nodes;
};

// Evaluates `node` on a member or item of the current instance.
// While collecting errors, a child that passes the fast check costs no more.
// `known_failing` is the node when a fast check of it just failed.
inline bool EvalChild(const SchemaNode& node, const json& value, Context& ctx, Errors* out,
                      const std::string* key, size_t index, const SchemaNode* known_failing = nullptr) {
  if (out == nullptr) return node.Eval(value, ctx, nullptr, nullptr);
  ctx.path.push_back({key, index});
  bool ok;
  if (node.alias != nullptr && known_failing == &node) {
    ctx.failed_fast = &node;
    ok = node.Eval(value, ctx, nullptr, out);
  } else if (node.alias != nullptr) {
    const size_t mark = ctx.trail.size();
    const bool was_on = ctx.trail_on;
    ctx.trail_on = true;
    ok = node.Eval(value, ctx, nullptr, nullptr);
    ctx.trail_on = was_on;
    if (ok) {
      ctx.trail.resize(mark);
    } else {
      ctx.failed_fast = &node;
      node.Eval(value, ctx, nullptr, out);
    }
  } else {
    ok = node.Eval(value, ctx, nullptr, out);
  }
  if (ctx.location_steps == ctx.path.size()) ctx.ForgetLastLocationStep();
  ctx.path.pop_back();
  return ok;
}

// Evaluates `target` in place for the reference `keyword` of `owner`: a new
// keyword-location frame.
bool EvalReferenced(const SchemaNode& target, const SchemaNode& owner, std::string_view keyword,
                    const json& value, Context& ctx, Annotations* ann, Errors* out);

// Short text of a JSON value for messages, shortened when long.
std::string ValueText(const json& value);

// Messages are built only on the error path, but an invalid document builds
// several; plain appends cost a fraction of Sprintf there.
template <class... Parts>
void AppendAll(std::string& out, const Parts&... parts) {
  auto size = [](const auto& part) -> size_t {
    if constexpr (std::is_integral_v<std::decay_t<decltype(part)>>) {
      return 20;
    } else {
      return std::string_view(part).size();
    }
  };
  out.reserve(out.size() + (size(parts) + ...));
  auto add = [&out](const auto& part) {
    if constexpr (std::is_integral_v<std::decay_t<decltype(part)>>) {
      char digits[24];
      auto end = std::to_chars(digits, digits + sizeof digits, part).ptr;
      out.append(digits, end);
    } else {
      out.append(std::string_view(part));
    }
  };
  (add(parts), ...);
}

template <class... Parts>
std::string Concat(const Parts&... parts) {
  std::string out;
  AppendAll(out, parts...);
  return out;
}

template <class... Parts>
Message Context::Text(const Parts&... parts) const {
  scratch.clear();
  AppendAll(scratch, parts...);
  return Message::Kept(Store().Keep(scratch));
}

// `s` quoted as Quote quotes it; the common plain text is copied as is.
void AppendQuoted(std::string& out, std::string_view s);
std::string Quoted(std::string_view s);
// "null", "boolean", "object", "array", "string", "integer" or "number".
std::string_view TypeName(const json& value);

}  // namespace base::jsonschema::internal
