// Node evaluation, the error tree and Schema's entry points.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <span>
#include <string>

#include "base/jsonschema/jsonschema.hpp"
#include "base/jsonschema/keywords.hpp"
#include "base/jsonschema/node.hpp"
#include "base/jsonschema/uri.hpp"

namespace base::jsonschema {
namespace internal {

// Forms the union of two sets of evaluated members and items. Prefixes of 2 and 5 items give 5,
// and the marks are combined index by index after growing the shorter list. Duplicate property
// entries may result; they do not change a lookup.
void Annotations::Merge(const Annotations& other) {
  all_properties = all_properties || other.all_properties;
  properties.insert(properties.end(), other.properties.begin(), other.properties.end());
  all_items = all_items || other.all_items;
  item_prefix = std::max(item_prefix, other.item_prefix);
  if (marked_items.size() < other.marked_items.size()) marked_items.resize(other.marked_items.size());
  for (size_t i = 0; i < other.marked_items.size(); ++i) {
    if (other.marked_items[i]) marked_items[i] = true;
  }
}

// Members are compared by address, not by name or value, so the pointers recorded must come from
// the same instance that is asked about.
bool Annotations::PropertyEvaluated(const json* member) const {
  return all_properties || std::find(properties.begin(), properties.end(), member) != properties.end();
}

// The bound check matters: marked_items may be shorter than the array, and an index beyond it is
// simply unmarked.
bool Annotations::ItemEvaluated(size_t index) const {
  return all_items || index < item_prefix || (index < marked_items.size() && marked_items[index]);
}

// `size` is the length of the whole array, so the list grows at once rather than item by item.
// `index` must be below it.
void Annotations::MarkItem(size_t index, size_t size) {
  if (marked_items.size() < size) marked_items.resize(size);
  marked_items[index] = true;
}

// Copies `text` into the current block and returns a view of the copy. Growing blocks_ moves only
// the owning pointers, not the characters, so earlier views stay valid as long as the store does.
std::string_view ErrorStore::Keep(std::string_view text) {
  if (text.size() > left_) {
    // Blocks grow with the texts kept, so that a tree of many errors takes few.
    constexpr size_t kFirstBlock = 512, kLargestBlock = 16384;
    // Successive blocks hold 512, 1024, 2048 and 3072 bytes, up to 16384. A longer text gets a
    // block of its own size, and whatever was left of the previous block is not used again.
    size_t size = blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * (blocks_.size() * kFirstBlock));
    size = std::max(size, text.size());
    blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
    free_ = blocks_.back().get();
    left_ = size;
  }
  char* at = free_;
  std::copy(text.begin(), text.end(), at);
  free_ += text.size();
  left_ -= text.size();
  return {at, text.size()};
}

// Creates the store with the first error or kept text, so a pass that produces neither allocates
// none. The store also takes a share of the program, because errors point at its schema nodes and
// may outlive the Schema.
ErrorStore& Context::Store() const {
  if (store == nullptr) {
    store = std::make_shared<ErrorStore>();
    store->frames.reserve(4 * frames.capacity());
    if (program != nullptr) store->program = *program;
  }
  return *store;
}

// Builds the prefix, the quoted names separated by commas, and the suffix. The text is assembled
// in the shared scratch buffer, which the next call overwrites, hence the copy into the store.
Message Context::Names(std::string_view prefix, const NameList& names, std::string_view suffix) const {
  scratch.clear();
  scratch.append(prefix);
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) scratch.append(", ");
    AppendQuoted(scratch, *names[i]);
  }
  scratch.append(suffix);
  return Message::Kept(Store().Keep(scratch));
}

// Renders the instance path as a JSON pointer, appending only steps added since the last call. For
// key "a/b" and then index 3 the text grows to "/a~1b" and "/a~1b/3", with text_start 0 and 5. The
// returned reference is to the cached text, which later calls change.
const std::string& Context::InstanceLocation() const {
  for (; location_steps < path.size(); ++location_steps) {
    const PathStep& step = path[location_steps];
    step.text_start = location_text.size();
    location_text.push_back('/');
    if (step.key == nullptr) {
      char digits[24];
      location_text.append(digits, std::to_chars(digits, digits + sizeof digits, step.index).ptr);
    } else if (std::none_of(step.key->begin(), step.key->end(),
                            [](char c) { return c == '~' || c == '/'; })) {
      location_text.append(*step.key);
    } else {
      location_text.append(EscapePointerToken(*step.key));
    }
  }
  return location_text;
}

// Cuts the cached text back to where the last step began. Call it while that step is still on
// `path` and only if it has been rendered; otherwise location_steps would no longer match the
// text.
void Context::ForgetLastLocationStep() {
  location_text.resize(path.back().text_start);
  --location_steps;
}

namespace {

// The part of a keyword location that `keyword` of `node` adds inside a
// frame whose referenced node's pointer is `entry` long.
void AppendLocationStep(std::string& out, const SchemaNode& node, size_t entry, std::string_view keyword) {
  // The guard keeps append from throwing, which it does when the start position lies past the end
  // of the string.
  if (node.document_pointer.size() >= entry) out.append(node.document_pointer, entry);
  if (!keyword.empty()) {
    out.push_back('/');
    out.append(keyword);
  }
}

// The keyword location of `keyword` of `node`, reached through `frames`.
std::string KeywordLocation(std::span<const Frame> frames, const SchemaNode& node, std::string_view keyword) {
  // An upper bound, as the entry prefixes skipped below are counted too; one reservation is
  // therefore enough.
  size_t size = node.document_pointer.size() + 1 + keyword.size();
  for (const Frame& f : frames) {
    if (f.owner != nullptr) size += f.owner->document_pointer.size() + 1 + f.keyword.size();
  }
  std::string out;
  out.reserve(size);
  // Each frame's entry_length says how much of the next pointer was already covered by the
  // reference. With owner "/properties/a", keyword "$ref" and target "/$defs/x" (length 8), the
  // keyword "type" of node "/$defs/x/items" comes out as "/properties/a/$ref/items/type".
  size_t entry = 0;
  for (const Frame& f : frames) {
    if (f.owner != nullptr) AppendLocationStep(out, *f.owner, entry, f.keyword);
    entry = f.entry_length;
  }
  AppendLocationStep(out, node, entry, keyword);
  return out;
}

}  // namespace

// Records one error at the current instance location. The error holds a bare pointer to the store,
// so it is usable only while something else owns that store; TopError sets the owner for a whole
// tree.
ValidationError Context::MakeError(const SchemaNode& node, std::string_view keyword, Message message,
                                   Errors causes) const {
  ++errors_made;
  ErrorStore& s = Store();
  ValidationError e;
  e.store = &s;
  const std::string& location = InstanceLocation();
  if (location.empty()) {
    // The whole document: nothing to keep.
  } else if (s.last_location.size() >= location.size() &&
             std::equal(location.begin(), location.end(), s.last_location.begin())) {
    e.instance_location = ErrorText(s.last_location.substr(0, location.size()));
  } else {
    s.last_location = s.Keep(location);
    e.instance_location = ErrorText(s.last_location);
  }
  e.node = &node;
  e.keyword = keyword;
  // The frames are copied because the context pops its own as evaluation returns. The error refers
  // to them by index, which stays right when the store's vector reallocates.
  e.frame_start = static_cast<uint32_t>(s.frames.size());
  e.frame_count = static_cast<uint32_t>(frames.size());
  s.frames.insert(s.frames.end(), frames.begin(), frames.end());
  e.message = ErrorText(message.text());
  e.causes = std::move(causes);
  return e;
}

namespace {

// Picks the keywords that apply to the value's JSON type, or null when there are none to run.
// Nulls and booleans have no list, and the three number representations share one.
const std::vector<const Keyword*>* TypedKeywords(const SchemaNode& node, const json& value) {
  // By value_t (see TypeBitsOf); a table costs no mispredicted jump.
  using List = std::vector<const Keyword*> SchemaNode::*;
  static constexpr List kLists[8] = {
      nullptr, &SchemaNode::objects, &SchemaNode::arrays,  &SchemaNode::strings,
      nullptr, &SchemaNode::numbers, &SchemaNode::numbers, &SchemaNode::numbers};
  // Types from 8 up are the library's binary and discarded values, which the table does not cover.
  const auto type = static_cast<uint8_t>(value.type());
  const List list = type < 8 ? kLists[type] : nullptr;
  return list == nullptr ? nullptr : &(node.*list);
}

}  // namespace

// 3.0 counts and 3.5 does not. The finite test is needed because infinity equals its own floor.
bool SchemaNode::IntegralFloat(double d) { return std::isfinite(d) && std::floor(d) == d; }

// The fast pass on a leaf: EvalNode's checks, less what only nested
// evaluation needs, in a call that saves few registers. A pass that ran out
// of steps has counted past the limit, so the count alone answers for it.
bool SchemaNode::EvalLeaf(const json& value, Context& ctx) const {
  if (ctx.depth >= kMaxEvalDepth) return false;
  if (++ctx.steps > kMaxSteps) {
    ctx.exhausted = true;
    return false;
  }
  // Most leaves that meet a string or an object have one check for it and nothing else.
  if (string_check != nullptr && value.is_string())
    return string_check->Check(*value.get_ptr<const std::string*>());
  // These shortcuts return the single check's answer directly and are taken only when the value
  // has the matching type; other values go through the keyword lists.
  if (only_required != nullptr && value.is_object())
    return only_required->Present(*value.get_ptr<const json::object_t*>());
  return EvalLeafKeywords(value, ctx);
}

bool SchemaNode::EvalLeafKeywords(const json& value, Context& ctx) const {
  return EvalKeywords(value, ctx, nullptr, nullptr);
}

// EvalNode's checks for the yes/no pass, with nothing of the collecting one.
// What few nodes need (a dynamic scope, annotations of their own) is apart,
// so that the common evaluation saves few registers.
bool SchemaNode::EvalFast(const json& value, Context& ctx, Annotations* ann) const {
  if (ctx.depth >= kMaxEvalDepth) return false;
  if (++ctx.steps > kMaxSteps) {
    ctx.exhausted = true;
    return false;
  }
  // Nodes that need scope or annotation handling must leave here, before the shortcut below, which
  // does neither.
  if (in_scope_or_own) return EvalFastInScope(value, ctx, ann);
  if (only_properties != nullptr && value.is_object()) {
    // The shortcut skips EvalKeywords but must still count a level, or nested objects would escape
    // the depth limit.
    ++ctx.depth;
    const bool ok = only_properties->Eval(value, ctx, ann, nullptr);
    --ctx.depth;
    return ok;
  }
  return EvalFastKeywords(value, ctx, ann);
}

bool SchemaNode::EvalFastKeywords(const json& value, Context& ctx, Annotations* ann) const {
  ++ctx.depth;
  const bool ok = EvalKeywords(value, ctx, ann, nullptr);
  --ctx.depth;
  return ok;
}

bool SchemaNode::EvalFastInScope(const json& value, Context& ctx, Annotations* ann) const {
  ++ctx.depth;
  // A resource is pushed only when it differs from the one on top, so staying within a resource
  // does not grow the scope. `entered` remembers the push, so that the pop matches it.
  const bool entered = resource->in_scope && (ctx.scope.empty() || ctx.scope.back() != resource);
  if (entered) ctx.scope.push_back(resource);
  bool ok;
  if (own_annotations) {
    // Keywords of this node read and write a fresh set, unaffected by what the caller has
    // gathered. It reaches the caller only on success: a node that failed has evaluated nothing.
    Annotations local;
    ok = EvalKeywords(value, ctx, &local, nullptr);
    if (ok && ann != nullptr) ann->Merge(local);
  } else {
    ok = EvalKeywords(value, ctx, ann, nullptr);
  }
  if (entered) ctx.scope.pop_back();
  --ctx.depth;
  return ok;
}

// Evaluates one node, adding errors to `out` when it is not null. The limits are tested before
// depth and scope change, so the early returns have nothing to undo.
bool SchemaNode::EvalNode(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  if (leaf && out == nullptr) return EvalLeaf(value, ctx);
  if (is_bool) {
    if (out != nullptr) out->push_back(ctx.MakeError(*this, "", "no value is allowed here"));
    return false;
  }
  if (ctx.depth >= kMaxEvalDepth) {
    if (out != nullptr) {
      out->push_back(ctx.MakeError(*this, "", "evaluation is nested too deeply (a reference loop?)"));
    }
    return false;
  }
  // Once the steps have run out, later nodes answer no silently, so a pass reports the limit at
  // most once.
  if (ctx.exhausted) return false;
  if (++ctx.steps > kMaxSteps) {
    ctx.exhausted = true;
    if (out != nullptr) out->push_back(ctx.MakeError(*this, "", "validation takes too many steps"));
    return false;
  }
  // Past the error limit the verdict is still computed, but the rest of this subtree runs without
  // collecting and stops at its first failure.
  if (ctx.errors_made >= kMaxErrors) out = nullptr;
  ++ctx.depth;
  bool entered = resource->in_scope && (ctx.scope.empty() || ctx.scope.back() != resource);
  if (entered) ctx.scope.push_back(resource);

  bool ok;
  if (own_annotations) {
    Annotations local;
    ok = EvalKeywords(value, ctx, &local, out);
    if (ok && ann != nullptr) ann->Merge(local);
  } else {
    ok = EvalKeywords(value, ctx, ann, out);
  }
  if (entered) ctx.scope.pop_back();
  --ctx.depth;
  return ok;
}

// Inlined into EvalNode: a call per node costs as much as its checks.
[[gnu::always_inline]] inline bool SchemaNode::EvalKeywords(const json& value, Context& ctx, Annotations* a,
                                                            Errors* out) const {
  // Without errors to collect, the first failing keyword settles the answer and the rest are
  // skipped.
  if (out == nullptr) {
    for (const Keyword* k : any) {
      if (!k->Eval(value, ctx, a, nullptr)) return false;
    }
    if (const auto* typed = TypedKeywords(*this, value)) {
      for (const Keyword* k : *typed) {
        if (!k->Eval(value, ctx, a, nullptr)) return false;
      }
    }
    return true;
  }
  bool ok = true;
  // The mask tells cheaply whether the type matches; the keyword itself runs only on a mismatch,
  // to report it before the other errors.
  if (type_keyword != nullptr && (type_mask & TypeBitsOf(value)) == 0)
    ok = type_keyword->Eval(value, ctx, a, out);
  // The call stands left of `&&` so that every keyword runs and reports even after one has failed.
  for (const Keyword* k : any) ok = k->Eval(value, ctx, a, out) && ok;
  // Notes where the errors of the object keywords will begin in `out`, so it has to be set after
  // the `any` keywords and before the typed ones.
  if (!collect_only.empty() && value.is_object()) ctx.fused_at = out->size();
  if (const auto* typed = TypedKeywords(*this, value)) {
    for (const Keyword* k : *typed) ok = k->Eval(value, ctx, a, out) && ok;
  }
  return ok;
}

// Evaluates the target of a reference with a frame on the stack that names the referring keyword.
// Errors made meanwhile copy that frame, which is how their keyword location shows the route taken
// through `owner`.
bool EvalReferenced(const SchemaNode& target, const SchemaNode& owner, std::string_view keyword,
                    const json& value, Context& ctx, Annotations* ann, Errors* out) {
  ctx.frames.push_back({&owner, keyword, target.document_pointer.size()});
  bool ok = target.Eval(value, ctx, ann, out);
  ctx.frames.pop_back();
  return ok;
}

// Spells a value as JSON for a message, cut to 80 bytes plus "..." when longer. A plain string of
// 100 letters thus shows its opening quote and 79 letters, without a closing quote.
std::string ValueText(const json& value) {
  constexpr size_t kMaxText = 80;
  std::string text;
  // The common values spelled as the serializer spells them, without its setup.
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    if (std::all_of(s.begin(), s.end(),
                    [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; })) {
      text.reserve(s.size() + 2);
      text.push_back('"');
      text.append(s);
      text.push_back('"');
    }
  } else if (value.is_number_integer()) {
    char digits[24];
    char* end = value.is_number_unsigned()
                    ? std::to_chars(digits, digits + sizeof digits, value.get<uint64_t>()).ptr
                    : std::to_chars(digits, digits + sizeof digits, value.get<int64_t>()).ptr;
    return std::string(digits, end);
  }
  // Even an empty string leaves two quotes in `text`, so empty here means that no shortcut
  // applied. The replace handler keeps invalid UTF-8 from throwing.
  if (text.empty()) text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() <= kMaxText) return text;
  size_t cut = kMaxText;
  // Cut at a code point boundary.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text.append("...");
  return text;
}

// Appends `s` in quotes, copying it directly when it is printable ASCII without quotes or
// backslashes. Bytes of 0x80 and above fail the test whether char is signed or not, and go to
// Quote.
void AppendQuoted(std::string& out, std::string_view s) {
  bool plain =
      std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
  if (!plain) {
    out.append(Quote(s));
    return;
  }
  out.push_back('"');
  out.append(s);
  out.push_back('"');
}

std::string Quoted(std::string_view s) {
  std::string out;
  AppendQuoted(out, s);
  return out;
}

std::string_view TypeName(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean";
    case json::value_t::object:
      return "object";
    case json::value_t::array:
      return "array";
    case json::value_t::string:
      return "string";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer";
    // Floats end up here, so 3.0 is called "number" even though IntegralFloat accepts it.
    default:
      return "number";
  }
}

}  // namespace internal

using internal::Context;
using internal::Errors;

// A cause inside a tree has a store but no owner. Copying it takes a share of the store, so the
// copy stays usable after the tree is gone; an owner already set is copied as it is.
ValidationError::ValidationError(const ValidationError& other)
    : instance_location(other.instance_location),
      message(other.message),
      causes(other.causes),
      store(other.store),
      owner(other.owner != nullptr || other.store == nullptr ? other.owner : other.store->shared_from_this()),
      node(other.node),
      keyword(other.keyword),
      frame_start(other.frame_start),
      frame_count(other.frame_count) {}

ValidationError& ValidationError::operator=(const ValidationError& other) {
  // The copy is complete before anything here is replaced, so assigning an error one of its own
  // causes works. The temporary must bind to move assignment, as copy assignment would call
  // itself.
  if (this != &other) *this = ValidationError(other);
  return *this;
}

// Rebuilds the location from the frames saved with the error, so the string is paid for only when
// asked for. Without a node, store or frames the result is empty.
std::string ValidationError::keyword_location() const {
  if (node == nullptr || store == nullptr || frame_count == 0) return {};
  return internal::KeywordLocation(std::span(store->frames).subspan(frame_start, frame_count), *node,
                                   keyword);
}

std::string ValidationError::absolute_keyword_location() const {
  if (node == nullptr) return {};
  std::string out;
  out.reserve(node->location.size() + 1 + keyword.size());
  out = node->location;
  if (!keyword.empty()) {
    out.push_back('/');
    out.append(keyword);
  }
  return out;
}

// Follows the first cause at each level. An error without causes returns itself, and the reference
// is valid only as long as the tree is.
const ValidationError& ValidationError::FirstLeaf() const {
  const ValidationError* e = this;
  while (!e->causes.empty()) e = &e->causes.front();
  return *e;
}

namespace {

// Walks depth first and in order, so the first leaf collected is the one FirstLeaf returns.
void CollectLeaves(const ValidationError& e, std::vector<const ValidationError*>* out) {
  if (e.causes.empty()) {
    out->push_back(&e);
    return;
  }
  for (const ValidationError& c : e.causes) CollectLeaves(c, out);
}

}  // namespace

std::vector<const ValidationError*> ValidationError::Leaves() const {
  std::vector<const ValidationError*> out;
  CollectLeaves(*this, &out);
  return out;
}

void PrintTo(const ErrorText& text, std::ostream* os) { *os << Quote(text); }

// The empty pointer means the whole document, which would be invisible in a message.
std::string DisplayLocation(std::string_view pointer) {
  return pointer.empty() ? std::string("/") : std::string(pointer);
}

namespace {

// The root of a cause tree: it stands for the schema's root, with no
// keyword, and owns the store of the whole tree.
ValidationError TopError(const Context& ctx, const internal::SchemaNode& root, std::string_view message) {
  // Store() has to come first: it creates ctx.store if no error has done so, and the owner is
  // taken from it below.
  internal::ErrorStore& s = ctx.Store();
  ValidationError top;
  top.store = &s;
  top.owner = ctx.store;
  top.node = &root;
  top.frame_start = static_cast<uint32_t>(s.frames.size());
  top.frame_count = 1;
  // The root gets a frame of its own with the length of its pointer as entry, so its keyword
  // location comes out empty.
  s.frames.push_back({nullptr, {}, root.document_pointer.size()});
  top.message = ErrorText(message);
  return top;
}

}  // namespace

// `root` is a bare pointer; it must belong to what `program` keeps alive.
Schema::Schema(std::shared_ptr<const internal::Program> program, const internal::SchemaNode* root)
    : program_(std::move(program)), root_(root) {}

// Passes no error list, so nodes stop at their first failure.
bool Schema::IsValid(const nlohmann::json& instance) const {
  Context ctx;
  return root_->Eval(instance, ctx, nullptr, nullptr);
}

Status Schema::Validate(const nlohmann::json& instance) const {
  // One pass that collects every cause with its locations; subschemas that
  // pass the fast check on the way cost no more than they do in IsValid.
  Context ctx;
  ctx.program = &program_;
  // Sized once for the usual depths, so that a validation does not grow them step by step.
  ctx.path.reserve(16);
  ctx.frames.reserve(8);
  // The bottom frame makes locations start at the schema's root rather than at the document that
  // contains it. It also gives each error a frame count above zero, which keyword_location
  // requires.
  ctx.frames.push_back({nullptr, {}, root_->document_pointer.size()});
  Errors causes;
  const bool ok = root_->Eval(instance, ctx, nullptr, &causes);
  if (ctx.exhausted) {
    // A pass that ran out of steps answers no everywhere (also under "not"),
    // and this one takes more steps than the fast pass: the fast pass's
    // verdict is the answer, so that it always agrees with IsValid.
    Context fast;
    if (root_->Eval(instance, fast, nullptr, nullptr)) return Ok();
    // Both passes ran out, so IsValid says no as well. If only the collecting pass did, the fast
    // pass found a real mismatch and the causes gathered so far are reported below.
    if (fast.exhausted) {
      ValidationError top = TopError(ctx, *root_, "validation takes too many steps");
      return Fail(
          Error::OfKind(std::move(top), Sprintf("validation failed: the schema %s takes more than %d steps "
                                                "for this document",
                                                root_->location, internal::kMaxSteps)));
    }
  } else if (ok) {
    return Ok();
  }
  ValidationError top = TopError(ctx, *root_, "document does not match the schema");
  top.causes = std::move(causes);
  // The leaf lives inside `top`, so the text must be finished before `top` is moved into the
  // error. With no causes the leaf is `top` itself, shown at "/".
  const ValidationError& leaf = top.FirstLeaf();
  std::string text = internal::Concat("validation failed at ", DisplayLocation(leaf.instance_location), " (",
                                      leaf.absolute_keyword_location(), "): ", leaf.message);
  return Fail(Error::OfKind(std::move(top), std::move(text)));
}

const std::string& Schema::Location() const { return root_->location; }

}  // namespace base::jsonschema
