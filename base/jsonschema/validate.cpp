// Node evaluation, the error tree and Schema's entry points.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string>

#include "base/jsonschema/jsonschema.hpp"
#include "base/jsonschema/keywords.hpp"
#include "base/jsonschema/node.hpp"
#include "base/jsonschema/uri.hpp"

namespace base::jsonschema {
namespace internal {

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

bool Annotations::PropertyEvaluated(const json* member) const {
  return all_properties || std::find(properties.begin(), properties.end(), member) != properties.end();
}

bool Annotations::ItemEvaluated(size_t index) const {
  return all_items || index < item_prefix || (index < marked_items.size() && marked_items[index]);
}

void Annotations::MarkItem(size_t index, size_t size) {
  if (marked_items.size() < size) marked_items.resize(size);
  marked_items[index] = true;
}

std::string Context::InstanceLocation() const {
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

void Context::ForgetLastLocationStep() {
  location_text.resize(path.back().text_start);
  --location_steps;
}

namespace {

// The part of a keyword location that `keyword` of `node` adds inside a
// frame whose referenced node's pointer is `entry` long.
void AppendLocationStep(std::string& out, const SchemaNode& node, size_t entry, std::string_view keyword) {
  if (node.document_pointer.size() >= entry) out.append(node.document_pointer, entry);
  if (!keyword.empty()) {
    out.push_back('/');
    out.append(keyword);
  }
}

// The keyword location of `keyword` of `node`, reached through `frames`.
std::string KeywordLocation(std::span<const Frame> frames, const SchemaNode& node, std::string_view keyword) {
  size_t size = node.document_pointer.size() + 1 + keyword.size();
  for (const Frame& f : frames) {
    if (f.owner != nullptr) size += f.owner->document_pointer.size() + 1 + f.keyword.size();
  }
  std::string out;
  out.reserve(size);
  size_t entry = 0;
  for (const Frame& f : frames) {
    if (f.owner != nullptr) AppendLocationStep(out, *f.owner, entry, f.keyword);
    entry = f.entry_length;
  }
  AppendLocationStep(out, node, entry, keyword);
  return out;
}

}  // namespace

ValidationError Context::MakeError(const SchemaNode& node, std::string_view keyword, std::string message,
                                   Errors causes) const {
  ++errors_made;
  ValidationError e;
  e.instance_location = InstanceLocation();
  if (program != nullptr) e.program = *program;
  e.node = &node;
  e.keyword = keyword;
  if (frames.size() <= ValidationError::kInlineFrames) {
    std::copy(frames.begin(), frames.end(), e.frames.begin());
    e.frame_count = frames.size();
  } else {
    e.deep_keyword_location = KeywordLocation(frames, node, keyword);
  }
  e.message = std::move(message);
  e.causes = std::move(causes);
  return e;
}

namespace {

const std::vector<const Keyword*>* TypedKeywords(const SchemaNode& node, const json& value) {
  switch (value.type()) {
    case json::value_t::object:
      return &node.objects;
    case json::value_t::array:
      return &node.arrays;
    case json::value_t::string:
      return &node.strings;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return &node.numbers;
    default:
      return nullptr;
  }
}

}  // namespace

bool SchemaNode::IntegralFloat(double d) { return std::isfinite(d) && std::floor(d) == d; }

// The fast pass on a leaf: EvalNode's checks, less what only nested
// evaluation needs, in a call that saves few registers.
bool SchemaNode::EvalLeaf(const json& value, Context& ctx) const {
  if (ctx.depth >= kMaxEvalDepth || ctx.exhausted) return false;
  if (++ctx.steps > kMaxSteps) {
    ctx.exhausted = true;
    return false;
  }
  return EvalKeywords(value, ctx, nullptr, nullptr);
}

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
  if (ctx.exhausted) return false;
  if (++ctx.steps > kMaxSteps) {
    ctx.exhausted = true;
    if (out != nullptr) out->push_back(ctx.MakeError(*this, "", "validation takes too many steps"));
    return false;
  }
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
  if (type_keyword != nullptr && (type_mask & TypeBitsOf(value)) == 0)
    ok = type_keyword->Eval(value, ctx, a, out);
  for (const Keyword* k : any) ok = k->Eval(value, ctx, a, out) && ok;
  if (!collect_only.empty() && value.is_object()) ctx.fused_at = out->size();
  if (const auto* typed = TypedKeywords(*this, value)) {
    for (const Keyword* k : *typed) ok = k->Eval(value, ctx, a, out) && ok;
  }
  return ok;
}

bool EvalReferenced(const SchemaNode& target, const SchemaNode& owner, std::string_view keyword,
                    const json& value, Context& ctx, Annotations* ann, Errors* out) {
  ctx.frames.push_back({&owner, keyword, target.document_pointer.size()});
  bool ok = target.Eval(value, ctx, ann, out);
  ctx.frames.pop_back();
  return ok;
}

std::string ValueText(const json& value) {
  constexpr size_t kMaxText = 80;
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() <= kMaxText) return text;
  size_t cut = kMaxText;
  // Cut at a code point boundary.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text.append("...");
  return text;
}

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
    default:
      return "number";
  }
}

}  // namespace internal

using internal::Context;
using internal::Errors;

std::string ValidationError::keyword_location() const {
  if (node == nullptr || frame_count == 0) return deep_keyword_location;
  return internal::KeywordLocation(std::span(frames.data(), frame_count), *node, keyword);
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

const ValidationError& ValidationError::FirstLeaf() const {
  const ValidationError* e = this;
  while (!e->causes.empty()) e = &e->causes.front();
  return *e;
}

namespace {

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

std::string DisplayLocation(std::string_view pointer) {
  return pointer.empty() ? std::string("/") : std::string(pointer);
}

namespace {

// The root of a cause tree: it stands for the schema's root, with no keyword.
ValidationError TopError(const std::shared_ptr<const internal::Program>& program,
                         const internal::SchemaNode& root) {
  ValidationError top;
  top.program = program;
  top.node = &root;
  top.frames[0] = {nullptr, {}, root.document_pointer.size()};
  top.frame_count = 1;
  return top;
}

}  // namespace

Schema::Schema(std::shared_ptr<const internal::Program> program, const internal::SchemaNode* root)
    : program_(std::move(program)), root_(root) {}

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
  ctx.frames.push_back({nullptr, {}, root_->document_pointer.size()});
  Errors causes;
  const bool ok = root_->Eval(instance, ctx, nullptr, &causes);
  if (ctx.exhausted) {
    // A pass that ran out of steps answers no everywhere (also under "not"),
    // and this one takes more steps than the fast pass: the fast pass's
    // verdict is the answer, so that it always agrees with IsValid.
    Context fast;
    if (root_->Eval(instance, fast, nullptr, nullptr)) return Ok();
    if (fast.exhausted) {
      ValidationError top = TopError(program_, *root_);
      top.message = "validation takes too many steps";
      return Fail(
          Error::OfKind(std::move(top), Sprintf("validation failed: the schema %s takes more than %d steps "
                                                "for this document",
                                                root_->location, internal::kMaxSteps)));
    }
  } else if (ok) {
    return Ok();
  }
  ValidationError top = TopError(program_, *root_);
  top.message = "document does not match the schema";
  top.causes = std::move(causes);
  const ValidationError& leaf = top.FirstLeaf();
  std::string text = internal::Concat("validation failed at ", DisplayLocation(leaf.instance_location), " (",
                                      leaf.absolute_keyword_location(), "): ", leaf.message);
  return Fail(Error::OfKind(std::move(top), std::move(text)));
}

const std::string& Schema::Location() const { return root_->location; }

}  // namespace base::jsonschema
