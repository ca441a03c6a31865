// Compilation: scanning documents for resources and anchors, resolving
// references, and building the keyword objects of each schema node.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/jsonschema/jsonschema.hpp"
#include "base/jsonschema/keywords.hpp"
#include "base/jsonschema/metaschemas.hpp"
#include "base/jsonschema/node.hpp"
#include "base/jsonschema/regex.hpp"
#include "base/jsonschema/uri.hpp"

namespace base::jsonschema {

using namespace internal;  // NOLINT: the compiler builds the internal form throughout

namespace {

// Schemas nested deeper than this are refused; it bounds the recursion of the scan.
constexpr int kMaxSchemaDepth = 256;

// Makes "x#" and "x" the same key for the resource table; a fragment with text in it is left
// alone.
std::string StripEmptyFragment(std::string uri) {
  if (!uri.empty() && uri.back() == '#') uri.pop_back();
  return uri;
}

// Compares without a trailing '#', so both spellings of a meta-schema URI match. Drafts 4 and 6
// are handled by the draft 7 rules. No match means a custom meta-schema, which ScanResource then
// looks up.
std::optional<Draft> DraftOf(std::string_view uri) {
  if (!uri.empty() && uri.back() == '#') uri.remove_suffix(1);
  if (uri == "https://json-schema.org/draft/2020-12/schema") return Draft::kDraft2020_12;
  if (uri == "https://json-schema.org/draft/2019-09/schema") return Draft::kDraft2019_09;
  if (uri == "http://json-schema.org/draft-07/schema" || uri == "http://json-schema.org/draft-06/schema" ||
      uri == "http://json-schema.org/draft-04/schema") {
    return Draft::kDraft7;
  }
  return std::nullopt;
}

// Looks up a member without creating it; null when absent. The value must be an object, since
// get_ref throws for other types. The pointer leads into the document and lasts as long as it
// does.
const json* Member(const json& object, std::string_view key) {
  const auto& members = object.get_ref<const json::object_t&>();
  auto it = members.find(std::string(key));
  return it == members.end() ? nullptr : &it->second;
}

// Whether `v` (an object) starts a resource of its own under `draft`.
const std::string* ResourceId(const json& v, Draft draft) {
  if (!v.is_object()) return nullptr;
  const json* id = Member(v, "$id");
  if (id == nullptr || !id->is_string()) return nullptr;
  const std::string& s = id->get_ref<const std::string&>();
  // An "$id" that is just a fragment names a place inside the current resource; ScanNode records
  // it as an anchor for draft 7.
  if (s.empty() || s.front() == '#') return nullptr;
  // Draft 7 ignores everything beside "$ref", "$id" included.
  if (draft == Draft::kDraft7 && Member(v, "$ref") != nullptr) return nullptr;
  return &s;
}

// Calls `f(child, pointer suffix)` for every subschema position of `v`.
void ForEachSubschema(const json& v, Draft draft, const std::function<void(const json&, std::string)>& f) {
  // The keyword lists hold for all drafts together, so a position counts even if the node's draft
  // ignores the keyword. The scan needs to find ids and anchors there; which keywords take effect
  // is decided later, in Build.
  static const char* const kSingle[] = {"additionalProperties",
                                        "propertyNames",
                                        "not",
                                        "if",
                                        "then",
                                        "else",
                                        "contains",
                                        "additionalItems",
                                        "unevaluatedItems",
                                        "unevaluatedProperties",
                                        "contentSchema"};
  static const char* const kArrays[] = {"allOf", "anyOf", "oneOf", "prefixItems"};
  static const char* const kMaps[] = {
      "$defs", "definitions", "properties", "patternProperties", "dependentSchemas", "dependencies"};
  for (const char* k : kSingle) {
    // Values that cannot be schemas are skipped without an error here. Wrong types are reported
    // when the keyword is built.
    if (const json* c = Member(v, k); c != nullptr && (c->is_object() || c->is_boolean())) {
      f(*c, std::string("/") + k);
    }
  }
  // "items" can be one schema or a list of them, and the pointer suffix differs: "/items" or
  // "/items/0".
  if (const json* items = Member(v, "items")) {
    if (items->is_array()) {
      for (size_t i = 0; i < items->size(); ++i) f((*items)[i], "/items/" + std::to_string(i));
    } else {
      f(*items, "/items");
    }
  }
  for (const char* k : kArrays) {
    if (const json* c = Member(v, k); c != nullptr && c->is_array()) {
      for (size_t i = 0; i < c->size(); ++i) f((*c)[i], std::string("/") + k + "/" + std::to_string(i));
    }
  }
  for (const char* k : kMaps) {
    const json* c = Member(v, k);
    if (c == nullptr || !c->is_object()) continue;
    for (const auto& [name, child] : c->items()) {
      // Under "dependencies" a member may be a list of property names, which is no subschema.
      if (!child.is_object() && !child.is_boolean()) continue;
      // Names may contain '/' or '~', which must be escaped to stay one token: "a/b" becomes
      // "a~1b".
      f(child, std::string("/") + k + "/" + EscapePointerToken(name));
    }
  }
  (void)draft;
}

// Where a schema value sits: its resource, the pointer from that resource's root and the pointer
// from the document's root. The two pointers part ways below an embedded "$id", where the resource
// pointer starts again from empty.
struct NodeInfo {
  Resource* resource = nullptr;
  std::string resource_pointer;
  std::string document_pointer;
};

}  // namespace

// Works in two phases. Adding a document copies it and scans it, recording resources, anchors and
// the place of each subschema found. Compiling then makes nodes on demand: NodeFor creates an
// empty node and queues it, Drain builds queued nodes, and building asks for further nodes. A node
// therefore exists before its keywords do, which is what lets recursive schemas end. JSON values
// are identified by their address, so the copied documents must neither change nor move while the
// maps are in use.
class Compiler::Impl {
 public:
  Draft default_draft = Draft::kDraft2020_12;
  bool meta_schema_references = true;
  std::shared_ptr<Program> program = std::make_shared<Program>();

  Status AddDocument(std::string_view uri, const json& schema);
  Result<Schema> Compile(std::string_view uri);

 private:
  // What a reference resolves to. The decoded fragment is kept because "$dynamicRef" and
  // "$recursiveRef" behave differently depending on it.
  struct Target {
    const json* value = nullptr;
    Resource* resource = nullptr;
    std::string fragment;
  };

  Status ScanResource(const json& root, std::string uri, Draft inherited, std::string document_pointer,
                      int depth, std::optional<std::string> alias);
  Status ScanNode(const json& v, Resource* r, const std::string& resource_pointer,
                  const std::string& document_pointer, int depth);
  Result<Resource*> FindResource(const std::string& uri);
  Result<Target> Resolve(const Resource& base, std::string_view ref);
  SchemaNode* NodeFor(const json* v, const NodeInfo& fallback);
  Result<const SchemaNode*> Sub(const SchemaNode& parent, const json& child, const std::string& suffix);
  Result<const SchemaNode*> RefTarget(const SchemaNode& node, std::string_view ref, Target* target);
  Status Drain();
  Status Build(SchemaNode* node, const json& v);
  Status BuildApplicators(SchemaNode* node, const json& v);
  Status BuildValidation(SchemaNode* node, const json& v);
  static void Fuse(SchemaNode* node);
  // What the nodes made by a compilation can know only once all of them are built.
  void FinishNodes();
  Result<std::shared_ptr<const Pattern>> PatternFor(const std::string& source);

  // Schemas repeat their patterns (names, labels); each is compiled once.
  std::unordered_map<std::string, std::shared_ptr<const Pattern>> patterns_;
  Error Invalid(const SchemaNode& node, std::string_view keyword, std::string_view what) const;

  // By absolute URI without fragment. One resource can appear twice: under its "$id" and under the
  // URI it was added with.
  std::unordered_map<std::string, Resource*> resources_;
  // Filled by the scan, and by NodeFor for referenced values the scan did not reach.
  std::unordered_map<const json*, NodeInfo> infos_;
  // One node per JSON value, shared by all references to it; values_ is the reverse map.
  std::unordered_map<const json*, SchemaNode*> nodes_;
  std::unordered_map<const SchemaNode*, const json*> values_;
  // Nodes created but not yet built.
  std::vector<SchemaNode*> pending_;
  // Values that got a node in the current Compile call: the list to undo on failure and to finish
  // on success.
  std::vector<const json*> created_;
  // Resources that gained their first node and whose dynamic anchors Drain has yet to resolve.
  std::vector<Resource*> touched_;
  // Resources already queued for that step once; anchored_now_ holds those of the current call, so
  // that a failure can take them back.
  std::unordered_set<Resource*> anchored_;
  std::vector<Resource*> anchored_now_;
};

Error Compiler::Impl::Invalid(const SchemaNode& node, std::string_view keyword, std::string_view what) const {
  return Errorf("invalid schema at %s/%s: %s", node.location, std::string(keyword), std::string(what));
}

// A fragment in the URI is dropped, as documents are known by their base URI. Adding a second
// document under a known URI is an error, even if the content is equal.
Status Compiler::Impl::AddDocument(std::string_view uri, const json& schema) {
  std::string base = SplitFragment(uri).first;
  if (resources_.count(base) != 0) return Fail(Errorf("schema resource %q added twice", base));
  // The caller's value is copied to the heap, since the maps and nodes keep pointers into it
  // beyond this call.
  program->documents.push_back(std::make_unique<json>(schema));
  const json& root = *program->documents.back();
  return ScanResource(root, base, default_draft, "", 0, base);
}

// Settles the draft, vocabularies and final URI of one resource before scanning its nodes, because
// the scan depends on all three. The draft comes from "$schema" if present, else from the
// enclosing resource or the default. The alias is the URI a document was added under, and is
// absent for embedded resources.
Status Compiler::Impl::ScanResource(const json& root, std::string uri, Draft inherited,
                                    std::string document_pointer, int depth,
                                    std::optional<std::string> alias) {
  Draft draft = inherited;
  Vocabularies vocab;
  if (root.is_object()) {
    if (const json* s = Member(root, "$schema"); s != nullptr && s->is_string()) {
      const std::string& meta = s->get_ref<const std::string&>();
      if (auto known = DraftOf(meta)) {
        draft = *known;
      } else {
        // A meta-schema of the caller's: its own draft, and the vocabularies it lists.
        auto found = FindResource(StripEmptyFragment(SplitFragment(meta).first));
        // The caller's meta-schema must be added before the schemas that name it, as the lookup
        // happens during the scan.
        if (!found) return Fail(Errorf("unknown meta-schema %q in %s", meta, uri));
        const Resource* m = *found;
        draft = m->draft;
        if (const json* vocabs = m->root->is_object() ? Member(*m->root, "$vocabulary") : nullptr;
            vocabs != nullptr && vocabs->is_object()) {
          // Once "$vocabulary" is an object, only what it lists is on; without it the defaults of
          // Vocabularies stay.
          vocab = {false, false, false};
          for (const auto& [name, required] : vocabs->items()) {
            std::string_view n = name;
            size_t slash = n.rfind('/');
            std::string_view leaf = slash == std::string_view::npos ? n : n.substr(slash + 1);
            bool known_prefix = n.starts_with("https://json-schema.org/draft/2020-12/vocab/") ||
                                n.starts_with("https://json-schema.org/draft/2019-09/vocab/");
            if (known_prefix && leaf == "applicator") {
              vocab.applicator = true;
              // In 2019-09 the unevaluated keywords belong to the applicator vocabulary; 2020-12
              // gives them one of their own.
              if (draft == Draft::kDraft2019_09) vocab.unevaluated = true;
            } else if (known_prefix && leaf == "unevaluated") {
              vocab.unevaluated = true;
            } else if (known_prefix && leaf == "validation") {
              vocab.validation = true;
            } else if (known_prefix && (leaf == "core" || leaf == "meta-data" || leaf == "format" ||
                                        leaf == "format-annotation" || leaf == "content")) {
              // Nothing to switch: core is always on, the others only annotate.
            } else if (required.is_boolean() && required.get<bool>()) {
              // An unknown vocabulary is refused only when marked true; one marked false may be
              // ignored.
              return Fail(Errorf("meta-schema %q requires the unsupported vocabulary %q", meta, name));
            }
          }
        }
      }
    }
    if (const std::string* id = ResourceId(root, draft)) {
      // A relative "$id" is resolved against the URI in force so far: for an embedded resource
      // that of its parent, for a document the one it was added with.
      auto resolved = ResolveUri(uri, *id);
      if (!resolved) return Fail(Errorf("invalid \"$id\" %q in %s: %w", *id, uri, resolved.error()));
      uri = StripEmptyFragment(SplitFragment(*resolved).first);
    }
  }
  if (resources_.count(uri) != 0) return Fail(Errorf("schema resource %q defined twice", uri));
  // The maps keep pointers to this element, so the container must not move its elements as it
  // grows.
  Resource& r = program->resources.emplace_back();
  r.uri = uri;
  r.root = &root;
  r.draft = draft;
  r.vocab = vocab;
  resources_[uri] = &r;
  // Keeps a document reachable by the URI it was added under when its "$id" says otherwise. An
  // existing resource of that name is not displaced.
  if (alias && *alias != uri && resources_.count(*alias) == 0) resources_[*alias] = &r;
  return ScanNode(root, &r, "", document_pointer, depth);
}

// Records the place of one value, collects its anchors and goes on to its subschemas. An embedded
// resource is handed to ScanResource, so its nodes and anchors are recorded there and not with the
// outer one.
Status Compiler::Impl::ScanNode(const json& v, Resource* r, const std::string& resource_pointer,
                                const std::string& document_pointer, int depth) {
  // The root has depth 0 and embedded resources keep counting, so splitting a schema into
  // resources does not get round the limit.
  if (depth > kMaxSchemaDepth) {
    return Fail(Errorf("schema %s is nested more than %d levels deep", r->uri, kMaxSchemaDepth));
  }
  infos_[&v] = {r, resource_pointer, document_pointer};
  // Booleans have no anchors or children. Values of a wrong type also end here and are reported if
  // a node is built for them.
  if (!v.is_object()) return Ok();
  auto anchor = [&](const char* key, bool dynamic) {
    const json* a = Member(v, key);
    if (a == nullptr || !a->is_string()) return;
    const std::string& name = a->get_ref<const std::string&>();
    // With a repeated name emplace keeps the first one met. A dynamic anchor goes into both maps,
    // so a plain "$ref" can reach it too.
    r->anchors.emplace(name, &v);
    if (dynamic) r->dynamic_anchor_values.emplace(name, &v);
  };
  if (r->draft == Draft::kDraft7) {
    if (const json* id = Member(v, "$id"); id != nullptr && id->is_string()) {
      const std::string& s = id->get_ref<const std::string&>();
      // Draft 7 spells anchors as "$id": "#name"; the '#' is dropped to match the fragments that
      // Resolve looks up.
      if (s.size() > 1 && s.front() == '#') r->anchors.emplace(s.substr(1), &v);
    }
  } else {
    anchor("$anchor", false);
    if (r->draft == Draft::kDraft2020_12) anchor("$dynamicAnchor", true);
    // "$recursiveAnchor" counts only at the root of a resource.
    if (r->draft == Draft::kDraft2019_09 && resource_pointer.empty()) {
      const json* ra = Member(v, "$recursiveAnchor");
      r->recursive_anchor = ra != nullptr && ra->is_boolean() && ra->get<bool>();
    }
  }
  Status status = Ok();
  ForEachSubschema(v, r->draft, [&](const json& child, std::string suffix) {
    // The walk cannot be stopped from inside the callback, so after the first failure the
    // remaining children are passed over.
    if (!status) return;
    std::string child_document_pointer = document_pointer + suffix;
    if (ResourceId(child, r->draft) != nullptr) {
      status =
          ScanResource(child, r->uri, r->draft, std::move(child_document_pointer), depth + 1, std::nullopt);
    } else {
      status = ScanNode(child, r, resource_pointer + suffix, child_document_pointer, depth + 1);
    }
  });
  return status;
}

// Falls back to the built-in meta-schemas, which are loaded the first time something refers to
// them and then stay in the table. With meta-schema references switched off the text stays empty,
// and the URI is reported as unknown.
Result<Resource*> Compiler::Impl::FindResource(const std::string& uri) {
  if (auto it = resources_.find(uri); it != resources_.end()) return it->second;
  std::string_view text = meta_schema_references ? MetaSchemaText(uri) : std::string_view();
  if (text.empty()) {
    return Fail(Errorf("reference to %q, which is not a known schema resource", uri));
  }
  json meta = json::parse(text);
  TRY(AddDocument(uri, meta));
  return resources_.at(uri);
}

// Turns a reference into a JSON value in three steps: resolve it against the base URI, find the
// resource, then follow the fragment. An empty fragment means the root, one starting with '/' is a
// JSON pointer, and anything else is an anchor name. The value found is not checked to be a
// schema; Build does that.
Result<Compiler::Impl::Target> Compiler::Impl::Resolve(const Resource& base, std::string_view ref) {
  auto resolved = ResolveUri(base.uri, ref);
  if (!resolved) return Fail(Errorf("invalid reference %q: %w", std::string(ref), resolved.error()));
  auto [uri, raw_fragment] = SplitFragment(*resolved);
  // Percent-decoding comes before the pointer is split, while "~1" is undone token by token after
  // the split. So "/$defs/a~1b" gives the tokens "$defs" and "a/b", and the escaped slash does not
  // divide the name.
  std::string fragment = PercentDecode(raw_fragment);
  ASSIGN_OR_RETURN(Resource * r, FindResource(uri));
  Target t{r->root, r, fragment};
  if (fragment.empty()) return t;
  if (fragment.front() != '/') {
    auto it = r->anchors.find(fragment);
    if (it == r->anchors.end()) {
      return Fail(Errorf("reference %q: no anchor %q in %s", std::string(ref), fragment, r->uri));
    }
    t.value = it->second;
    return t;
  }
  const json* at = r->root;
  size_t start = 1;
  std::string token;
  while (true) {
    size_t end = fragment.find('/', start);
    std::string_view raw =
        std::string_view(fragment).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!UnescapePointerToken(raw, &token)) {
      return Fail(Errorf("reference %q: bad JSON pointer", std::string(ref)));
    }
    const json* next = nullptr;
    if (at->is_object()) {
      next = Member(*at, token);
    } else if (at->is_array() && !token.empty() &&
               token.find_first_not_of("0123456789") == std::string::npos &&
               (token.size() == 1 || token[0] != '0') && token.size() < 10) {
      // The checks above allow digits only, no leading zero except "0" itself, and at most nine
      // digits, so stoul can neither throw nor overflow. "01" is no index and leads to the error
      // below.
      size_t index = std::stoul(token);
      if (index < at->size()) next = &(*at)[index];
    }
    if (next == nullptr) {
      return Fail(Errorf("reference %q points to nothing in %s", std::string(ref), r->uri));
    }
    at = next;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  t.value = at;
  return t;
}

// Returns the node of a value, creating it on first use. The new node has its location but no
// keywords yet; Drain fills it in later. Queueing instead of building at once is what keeps a
// schema that refers to itself from recursing without end.
SchemaNode* Compiler::Impl::NodeFor(const json* v, const NodeInfo& fallback) {
  if (auto it = nodes_.find(v); it != nodes_.end()) return it->second;
  auto info_it = infos_.find(v);
  // The scan's record wins over the fallback, because it knows about embedded resources. The
  // fallback serves values under keywords the scan does not enter, which a JSON pointer can still
  // reach.
  if (info_it == infos_.end()) info_it = infos_.emplace(v, fallback).first;
  const NodeInfo& info = info_it->second;
  SchemaNode& node = program->nodes.emplace_back();
  node.resource = info.resource;
  node.document_pointer = info.document_pointer;
  node.location = info.resource->uri + "#" + info.resource_pointer;
  nodes_[v] = &node;
  values_[&node] = v;
  created_.push_back(v);
  pending_.push_back(&node);
  // The first node in a resource queues that resource once, so Drain can resolve its dynamic
  // anchors.
  if (anchored_.count(info.resource) == 0) {
    anchored_.insert(info.resource);
    anchored_now_.push_back(info.resource);
    touched_.push_back(info.resource);
  }
  return &node;
}

// The suffix is relative to the parent and extends both of its pointers, so it must already be
// escaped. The parent must have been made by NodeFor, or the lookup in values_ throws.
Result<const SchemaNode*> Compiler::Impl::Sub(const SchemaNode& parent, const json& child,
                                              const std::string& suffix) {
  const NodeInfo& p = infos_.at(values_.at(&parent));
  return NodeFor(&child, {p.resource, p.resource_pointer + suffix, p.document_pointer + suffix});
}

// Resolves relative to the node's resource and reads nothing else of the node. The target is also
// handed back, since the dynamic keywords need its fragment and resource.
Result<const SchemaNode*> Compiler::Impl::RefTarget(const SchemaNode& node, std::string_view ref,
                                                    Target* target) {
  ASSIGN_OR_RETURN(*target, Resolve(*node.resource, ref));
  const json* doc_root = target->resource->root;
  const NodeInfo& root_info = infos_.at(doc_root);
  // An anchor adds nothing to the pointer; anchored values were scanned, so their recorded place
  // is used anyway.
  std::string pointer = target->fragment.starts_with("/") ? target->fragment : std::string();
  return NodeFor(target->value, {target->resource, root_info.resource_pointer + pointer,
                                 root_info.document_pointer + pointer});
}

// Repeats two steps until neither leaves work: build all queued nodes, then resolve the anchors of
// newly entered resources, which can queue more nodes. It ends because a value gets one node and a
// resource is queued once.
Status Compiler::Impl::Drain() {
  while (true) {
    while (!pending_.empty()) {
      SchemaNode* node = pending_.back();
      pending_.pop_back();
      TRY(Build(node, *values_.at(node)));
    }
    // Every resource that evaluation can enter must know where its dynamic
    // anchors lead, and its root for "$recursiveRef".
    if (touched_.empty()) break;
    std::vector<Resource*> touched;
    // Swapped out first, as NodeFor below may add to touched_ while the loop runs.
    touched.swap(touched_);
    for (Resource* r : touched) {
      // FinishNodes reads this flag, so it has to be settled for all entered resources before that
      // runs.
      r->in_scope = r->recursive_anchor || !r->dynamic_anchor_values.empty();
      for (const auto& [name, value] : r->dynamic_anchor_values) {
        r->dynamic_anchors[name] = NodeFor(value, infos_.at(value));
      }
      if (r->recursive_anchor) r->root_node = NodeFor(r->root, infos_.at(r->root));
    }
  }
  return Ok();
}

// Finds or creates the root node, builds everything reachable from it and returns a Schema sharing
// the program. Nodes from earlier successful calls are reused, so compiling several URIs of one
// document builds shared parts once.
Result<Schema> Compiler::Impl::Compile(std::string_view uri) {
  auto [base, fragment] = SplitFragment(uri);
  created_.clear();
  anchored_now_.clear();
  auto run = [&]() -> Result<const SchemaNode*> {
    ASSIGN_OR_RETURN(Resource * r, FindResource(base));
    const SchemaNode* root = nullptr;
    if (fragment.empty()) {
      root = NodeFor(r->root, infos_.at(r->root));
    } else {
      // RefTarget needs only the resource of the referring node, so a temporary one stands in for
      // it when the URI has a fragment.
      SchemaNode probe;
      probe.resource = r;
      Target t;
      ASSIGN_OR_RETURN(root, RefTarget(probe, "#" + fragment, &t));
    }
    TRY(Drain());
    // Must follow Drain: aliases and scope flags depend on nodes and resources that are complete.
    FinishNodes();
    return root;
  };
  auto root = run();
  if (!root) {
    // Forget what this attempt built, so that a later one does not find it half done.
    for (const json* v : created_) {
      // The entry in values_ goes first, because its key is found through nodes_.
      values_.erase(nodes_.at(v));
      nodes_.erase(v);
    }
    for (Resource* r : anchored_now_) {
      // Also clears the anchor links, which may point to nodes just forgotten. A later attempt
      // then queues these resources again.
      anchored_.erase(r);
      r->dynamic_anchors.clear();
      r->root_node = nullptr;
    }
    pending_.clear();
    touched_.clear();
    return Fail(root.error());
  }
  return Schema(program, *root);
}

// ---- building nodes

namespace {

// Accepts 3, and also 3.0, as JSON Schema treats a number without a fraction as an integer.
// Negative values, fractions and non-numbers give an error that the caller wraps with the keyword
// and location.
Result<uint64_t> NonNegative(const json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
  if (v.is_number_float()) {
    double d = v.get<double>();
    // The limit lies below 2^64 (about 1.845e19), so the cast cannot overflow. NaN fails the first
    // comparison.
    if (d >= 0 && std::floor(d) == d && d < 1.8e19) return static_cast<uint64_t>(d);
  }
  return Fail(NewError("wanted a non-negative integer"));
}

// The node's keywords vector owns the object, and the list holds a plain pointer to it. The lists
// sort keywords by the kind of value they apply to, with any for those that concern all kinds.
void Add(SchemaNode* node, std::vector<const Keyword*>& list, std::unique_ptr<Keyword> k) {
  list.push_back(k.get());
  node->keywords.push_back(std::move(k));
}

}  // namespace

// Fills in one queued node. The order matters: validation keywords, references and applicators are
// added first, then Fuse rearranges the lists, and the shortcuts at the end are derived from the
// result. A failure leaves the node partly built, and Compile then forgets it.
Status Compiler::Impl::Build(SchemaNode* node, const json& v) {
  if (v.is_boolean()) {
    node->is_bool = true;
    node->bool_value = v.get<bool>();
    return Ok();
  }
  if (!v.is_object()) {
    return Fail(
        Errorf("invalid schema at %s: wanted an object or a boolean, found %s", node->location, TypeName(v)));
  }
  const Resource& r = *node->resource;
  // In draft 7 a "$ref" hides its siblings, so the node ends up with this one keyword.
  if (r.draft == Draft::kDraft7 && Member(v, "$ref") != nullptr) {
    const json* ref = Member(v, "$ref");
    if (!ref->is_string()) return Fail(Invalid(*node, "$ref", "wanted a string"));
    Target t;
    ASSIGN_OR_RETURN(const SchemaNode* target, RefTarget(*node, ref->get_ref<const std::string&>(), &t));
    Add(node, node->any, std::make_unique<RefKeyword>(node, "$ref", target));
    return Ok();
  }
  if (r.vocab.validation) TRY(BuildValidation(node, v));
  if (const json* ref = Member(v, "$ref")) {
    if (!ref->is_string()) return Fail(Invalid(*node, "$ref", "wanted a string"));
    Target t;
    ASSIGN_OR_RETURN(const SchemaNode* target, RefTarget(*node, ref->get_ref<const std::string&>(), &t));
    Add(node, node->any, std::make_unique<RefKeyword>(node, "$ref", target));
  }
  if (const json* ref = Member(v, "$dynamicRef"); ref != nullptr && r.draft == Draft::kDraft2020_12) {
    if (!ref->is_string()) return Fail(Invalid(*node, "$dynamicRef", "wanted a string"));
    Target t;
    ASSIGN_OR_RETURN(const SchemaNode* target, RefTarget(*node, ref->get_ref<const std::string&>(), &t));
    // The reference is dynamic only if it landed on a "$dynamicAnchor" of that name. If "#node"
    // leads to a plain "$anchor", or the fragment is a JSON pointer or empty, it acts like "$ref".
    auto dyn = t.resource->dynamic_anchor_values.find(t.fragment);
    if (!t.fragment.empty() && dyn != t.resource->dynamic_anchor_values.end() && dyn->second == t.value) {
      Add(node, node->any, std::make_unique<DynamicRefKeyword>(node, target, t.fragment));
    } else {
      Add(node, node->any, std::make_unique<RefKeyword>(node, "$dynamicRef", target));
    }
  }
  if (const json* ref = Member(v, "$recursiveRef"); ref != nullptr && r.draft == Draft::kDraft2019_09) {
    if (!ref->is_string()) return Fail(Invalid(*node, "$recursiveRef", "wanted a string"));
    Target t;
    ASSIGN_OR_RETURN(const SchemaNode* target, RefTarget(*node, ref->get_ref<const std::string&>(), &t));
    // Likewise dynamic only when it points at the root of a resource with "$recursiveAnchor":
    // true.
    if (t.fragment.empty() && t.resource->recursive_anchor) {
      Add(node, node->any, std::make_unique<RecursiveRefKeyword>(node, target));
    } else {
      Add(node, node->any, std::make_unique<RefKeyword>(node, "$recursiveRef", target));
    }
  }
  if (r.vocab.applicator) TRY(BuildApplicators(node, v));
  // Has to run before the shortcuts below, since it takes keywords out of the objects list and so
  // changes its size.
  Fuse(node);
  // True for a schema such as {"type": "string"}; the type keyword is in keywords but in none of
  // the lists by kind.
  node->only_type = node->type_keyword != nullptr && node->keywords.size() == 1;
  // A leaf has no keyword that leads to another schema. An empty schema qualifies as well, because
  // all_of holds for an empty range. A new keyword class without subschemas must be added to this
  // list to count.
  node->leaf = !node->is_bool && !node->own_annotations &&
               std::all_of(node->keywords.begin(), node->keywords.end(), [](const auto& k) {
                 const Keyword* p = k.get();
                 return dynamic_cast<const TypeKeyword*>(p) || dynamic_cast<const EnumKeyword*>(p) ||
                        dynamic_cast<const ConstKeyword*>(p) || dynamic_cast<const RequiredKeyword*>(p) ||
                        dynamic_cast<const DependentRequiredKeyword*>(p) ||
                        dynamic_cast<const UniqueItemsKeyword*>(p) || dynamic_cast<const CountKeyword*>(p) ||
                        dynamic_cast<const StringKeyword*>(p) || dynamic_cast<const BoundKeyword*>(p) ||
                        dynamic_cast<const MultipleOfKeyword*>(p);
               });
  // Null unless the single object keyword is "properties" and its relatives. Thanks to Fuse, a
  // schema with both "properties" and "required" can qualify too.
  if (node->any.empty() && node->objects.size() == 1) {
    node->only_properties = dynamic_cast<const PropertiesKeyword*>(node->objects.front());
  }
  // If a type is given it must admit objects, else "required" alone would not describe what
  // happens to one.
  if (node->leaf && node->any.empty() && node->objects.size() == 1 &&
      (node->type_keyword == nullptr || (node->type_mask & kObjectBit) != 0)) {
    node->only_required = dynamic_cast<const RequiredKeyword*>(node->objects.front());
  }
  // Length limits and the pattern share one StringKeyword, so a single entry covers all of them.
  if (node->any.empty() && node->strings.size() == 1 &&
      (node->type_keyword == nullptr || (node->type_mask & kStringBit) != 0)) {
    node->string_check = dynamic_cast<const StringKeyword*>(node->strings.front());
  }
  return Ok();
}

// Lets the properties keyword take over "propertyNames" and, where it can, "required", so that an
// object's members need not be gone through separately for each. Without a properties keyword the
// node stays as it is.
void Compiler::Impl::Fuse(SchemaNode* node) {
  RequiredKeyword* required = nullptr;
  PropertiesKeyword* properties = nullptr;
  PropertyNamesKeyword* names = nullptr;
  for (const auto& k : node->keywords) {
    if (auto* r = dynamic_cast<RequiredKeyword*>(k.get())) required = r;
    if (auto* p = dynamic_cast<PropertiesKeyword*>(k.get())) properties = p;
    if (auto* n = dynamic_cast<PropertyNamesKeyword*>(k.get())) names = n;
  }
  if (properties == nullptr) return;
  // The keyword leaves the objects list but stays owned by the node, and collect_only keeps it at
  // hand.
  auto move_to_collect_only = [&](const Keyword* k) {
    std::erase(node->objects, k);
    node->collect_only.push_back(k);
  };
  if (names != nullptr) {
    properties->FuseNames(names);
    move_to_collect_only(names);
  }
  // FuseRequired may decline; "required" then stays in the objects list as a check of its own.
  if (required != nullptr && properties->FuseRequired(required)) move_to_collect_only(required);
}

// Settles the scope flags and gives nodes that are nothing but a reference an alias to the final
// target, which saves the hops between. It covers just the nodes of this compilation; older ones
// were finished by theirs.
void Compiler::Impl::FinishNodes() {
  for (const json* v : created_) {
    SchemaNode* node = nodes_.at(v);
    node->in_scope_or_own = node->resource->in_scope || node->own_annotations;
    // Only a node whose single keyword is a plain reference qualifies; any other keyword would be
    // lost by going straight to the target.
    if (node->is_bool || node->type_keyword != nullptr || node->keywords.size() != 1) continue;
    const auto* ref = dynamic_cast<const RefKeyword*>(node->keywords.front().get());
    if (ref == nullptr || ref != node->any.front()) continue;
    // Follow chains of bare references; a cycle keeps its nodes, whose depth check ends it.
    const SchemaNode* target = ref->target();
    for (int hops = 0; target->alias != nullptr && hops < kMaxEvalDepth; ++hops) target = target->alias;
    // With A and B referring to each other, A gets B as its alias; for B the chain leads through A
    // back to B itself, so B gets none.
    if (target == node || target->alias != nullptr) continue;
    // A reference that leaves a resource with dynamic anchors keeps its node, since an alias would
    // bypass that resource and its anchors.
    if (node->resource->in_scope && node->resource != target->resource) continue;
    node->alias = target;
  }
}

// Only successful results are cached; a bad pattern is compiled and reported again at each use.
Result<std::shared_ptr<const Pattern>> Compiler::Impl::PatternFor(const std::string& source) {
  auto it = patterns_.find(source);
  if (it != patterns_.end()) return it->second;
  ASSIGN_OR_RETURN(auto compiled, CompilePattern(source));
  patterns_.emplace(source, compiled);
  return compiled;
}

// Builds the keywords that check a value without applying other schemas. A keyword of the wrong
// type is an error naming the node's location, not something to skip.
Status Compiler::Impl::BuildValidation(SchemaNode* node, const json& v) {
  const Draft draft = node->resource->draft;
  if (const json* type = Member(v, "type")) {
    static const std::pair<const char*, uint8_t> kTypes[] = {
        {"null", kNullBit},     {"boolean", kBooleanBit}, {"object", kObjectBit},  {"array", kArrayBit},
        {"string", kStringBit}, {"number", kNumberBit},   {"integer", kIntegerBit}};
    uint8_t mask = 0;
    std::vector<std::string> names;
    auto add = [&](const json& t) -> bool {
      if (!t.is_string()) return false;
      for (const auto& [name, bit] : kTypes) {
        if (t.get_ref<const std::string&>() == name) {
          mask |= bit;
          names.push_back(name);
          return true;
        }
      }
      return false;
    };
    bool ok = true;
    if (type->is_array()) {
      // add stands to the left of && so that it runs for each entry, even after a bad one.
      for (const json& t : *type) ok = add(t) && ok;
    } else {
      ok = add(*type);
    }
    if (!ok) return Fail(Invalid(*node, "type", "wanted a type name or a list of them"));
    auto keyword = std::make_unique<TypeKeyword>(node, mask, std::move(names));
    // Added by hand instead of through Add, because the type is reached through type_keyword and
    // type_mask and belongs in no list.
    node->type_mask = mask;
    node->type_keyword = keyword.get();
    node->keywords.push_back(std::move(keyword));
  }
  if (const json* c = Member(v, "const")) Add(node, node->any, std::make_unique<ConstKeyword>(node, *c));
  if (const json* e = Member(v, "enum")) {
    if (!e->is_array()) return Fail(Invalid(*node, "enum", "wanted an array"));
    Add(node, node->any, std::make_unique<EnumKeyword>(node, e->get<std::vector<json>>()));
  }

  // Objects.
  if (const json* req = Member(v, "required")) {
    if (!req->is_array()) return Fail(Invalid(*node, "required", "wanted an array of strings"));
    std::vector<std::string> names;
    for (const json& n : *req) {
      if (!n.is_string()) return Fail(Invalid(*node, "required", "wanted an array of strings"));
      names.push_back(n.get<std::string>());
    }
    // An empty list requires nothing, so no keyword is made; this also keeps the shortcuts in
    // Build open to the node.
    if (!names.empty()) Add(node, node->objects, std::make_unique<RequiredKeyword>(node, std::move(names)));
  }
  // Shared by "dependentRequired" and the older "dependencies". In the latter a member may be a
  // schema instead of a list; it is passed over here and picked up by BuildApplicators.
  auto dependent_required = [&](const char* keyword, const json& deps, bool arrays_only) -> Status {
    std::vector<std::pair<std::string, std::vector<std::string>>> list;
    for (const auto& [name, reqs] : deps.items()) {
      if (!reqs.is_array()) {
        if (arrays_only) return Fail(Invalid(*node, keyword, "wanted arrays of strings"));
        continue;
      }
      std::vector<std::string> names;
      for (const json& n : reqs) {
        if (!n.is_string()) return Fail(Invalid(*node, keyword, "wanted arrays of strings"));
        names.push_back(n.get<std::string>());
      }
      list.emplace_back(name, std::move(names));
    }
    if (!list.empty()) {
      Add(node, node->objects, std::make_unique<DependentRequiredKeyword>(node, keyword, std::move(list)));
    }
    return Ok();
  };
  if (const json* deps = Member(v, "dependentRequired"); deps != nullptr && draft != Draft::kDraft7) {
    if (!deps->is_object()) return Fail(Invalid(*node, "dependentRequired", "wanted an object"));
    TRY(dependent_required("dependentRequired", *deps, true));
  }
  if (const json* deps = Member(v, "dependencies");
      deps != nullptr && draft == Draft::kDraft7 && deps->is_object()) {
    TRY(dependent_required("dependencies", *deps, false));
  }
  // One row per limit: its name, the list it joins as a pointer to member, what it counts and its
  // direction. A further count limit needs just another row.
  struct CountSpec {
    const char* name;
    std::vector<const Keyword*> SchemaNode::*list;
    Counted what;
    bool is_min;
  };
  static const CountSpec kCounts[] = {
      {"minProperties", &SchemaNode::objects, Counted::kProperties, true},
      {"maxProperties", &SchemaNode::objects, Counted::kProperties, false},
      {"minItems", &SchemaNode::arrays, Counted::kItems, true},
      {"maxItems", &SchemaNode::arrays, Counted::kItems, false},
  };
  for (const CountSpec& spec : kCounts) {
    const json* limit = Member(v, spec.name);
    if (limit == nullptr) continue;
    auto n = NonNegative(*limit);
    if (!n) return Fail(Invalid(*node, spec.name, n.error().Message()));
    Add(node, node->*spec.list, std::make_unique<CountKeyword>(node, spec.name, spec.what, spec.is_min, *n));
  }
  if (const json* u = Member(v, "uniqueItems"); u != nullptr) {
    if (!u->is_boolean()) return Fail(Invalid(*node, "uniqueItems", "wanted a boolean"));
    // "uniqueItems": false demands nothing and adds no keyword.
    if (u->get<bool>()) Add(node, node->arrays, std::make_unique<UniqueItemsKeyword>(node));
  }
  {
    // Both lengths and the pattern go into one keyword. The second letter of the name tells the
    // limits apart: 'i' in "minLength", 'a' in "maxLength".
    std::optional<uint64_t> min, max;
    for (const char* name : {"minLength", "maxLength"}) {
      const json* limit = Member(v, name);
      if (limit == nullptr) continue;
      auto n = NonNegative(*limit);
      if (!n) return Fail(Invalid(*node, name, n.error().Message()));
      (name[1] == 'i' ? min : max) = *n;
    }
    std::string source;
    std::shared_ptr<const Pattern> re;
    if (const json* p = Member(v, "pattern")) {
      if (!p->is_string()) return Fail(Invalid(*node, "pattern", "wanted a string"));
      source = p->get<std::string>();
      auto compiled = PatternFor(source);
      if (!compiled) return Fail(Invalid(*node, "pattern", compiled.error().Message()));
      re = *compiled;
    }
    if (min || max || re) {
      Add(node, node->strings,
          std::make_unique<StringKeyword>(node, min, max, std::move(source), std::move(re)));
    }
  }
  static const std::pair<const char*, Bound> kBounds[] = {{"minimum", Bound::kMinimum},
                                                          {"maximum", Bound::kMaximum},
                                                          {"exclusiveMinimum", Bound::kExclusiveMinimum},
                                                          {"exclusiveMaximum", Bound::kExclusiveMaximum}};
  for (const auto& [name, bound] : kBounds) {
    const json* limit = Member(v, name);
    if (limit == nullptr) continue;
    if (!limit->is_number()) return Fail(Invalid(*node, name, "wanted a number"));
    Add(node, node->numbers, std::make_unique<BoundKeyword>(node, name, bound, *limit));
  }
  if (const json* m = Member(v, "multipleOf")) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative numbers.
    if (!m->is_number() || !(m->get<double>() > 0)) {
      return Fail(Invalid(*node, "multipleOf", "wanted a number greater than 0"));
    }
    Add(node, node->numbers, std::make_unique<MultipleOfKeyword>(node, *m));
  }
  return Ok();
}

// Builds the keywords that apply other schemas. Subschemas are requested through Sub, which only
// queues them, so this does not descend into the tree. The unevaluated keywords must stay at the
// end.
Status Compiler::Impl::BuildApplicators(SchemaNode* node, const json& v) {
  const Draft draft = node->resource->draft;
  // The caller must have checked that the keyword is present, as the member is used without a null
  // test; the same goes for map_of.
  auto list_of = [&](const char* keyword, NodeList* out) -> Status {
    const json* a = Member(v, keyword);
    if (!a->is_array() || a->empty())
      return Fail(Invalid(*node, keyword, "wanted a non-empty array of schemas"));
    for (size_t i = 0; i < a->size(); ++i) {
      ASSIGN_OR_RETURN(const SchemaNode* s,
                       Sub(*node, (*a)[i], std::string("/") + keyword + "/" + std::to_string(i)));
      out->push_back(s);
    }
    return Ok();
  };
  // An absent keyword gives a null node and no error, so callers test the pointer.
  auto single = [&](const char* keyword) -> Result<const SchemaNode*> {
    const json* s = Member(v, keyword);
    if (s == nullptr) return nullptr;
    return Sub(*node, *s, std::string("/") + keyword);
  };
  auto map_of = [&](const char* keyword, NamedNodes* out) -> Status {
    const json* m = Member(v, keyword);
    if (!m->is_object()) return Fail(Invalid(*node, keyword, "wanted an object of schemas"));
    for (const auto& [name, child] : m->items()) {
      ASSIGN_OR_RETURN(const SchemaNode* s,
                       Sub(*node, child, std::string("/") + keyword + "/" + EscapePointerToken(name)));
      out->emplace_back(name, s);
    }
    return Ok();
  };

  if (Member(v, "allOf") != nullptr) {
    NodeList subs;
    TRY(list_of("allOf", &subs));
    Add(node, node->any, std::make_unique<AllOfKeyword>(node, std::move(subs)));
  }
  if (Member(v, "anyOf") != nullptr) {
    NodeList subs;
    TRY(list_of("anyOf", &subs));
    Add(node, node->any, std::make_unique<AnyOfKeyword>(node, std::move(subs)));
  }
  if (Member(v, "oneOf") != nullptr) {
    NodeList subs;
    TRY(list_of("oneOf", &subs));
    Add(node, node->any, std::make_unique<OneOfKeyword>(node, std::move(subs)));
  }
  ASSIGN_OR_RETURN(const SchemaNode* not_node, single("not"));
  if (not_node != nullptr) Add(node, node->any, std::make_unique<NotKeyword>(node, not_node));
  ASSIGN_OR_RETURN(const SchemaNode* if_node, single("if"));
  if (if_node != nullptr) {
    // "then" and "else" are read only beside an "if"; without one they have no effect.
    ASSIGN_OR_RETURN(const SchemaNode* then_node, single("then"));
    ASSIGN_OR_RETURN(const SchemaNode* else_node, single("else"));
    Add(node, node->any, std::make_unique<IfKeyword>(node, if_node, then_node, else_node));
  }

  // Objects.
  {
    NamedNodes properties;
    if (Member(v, "properties") != nullptr) TRY(map_of("properties", &properties));
    std::vector<PatternSchema> patterns;
    if (Member(v, "patternProperties") != nullptr) {
      NamedNodes subs;
      TRY(map_of("patternProperties", &subs));
      for (auto& [source, s] : subs) {
        auto re = PatternFor(source);
        if (!re) return Fail(Invalid(*node, "patternProperties", re.error().Message()));
        patterns.push_back({source, *re, s});
      }
    }
    ASSIGN_OR_RETURN(const SchemaNode* additional, single("additionalProperties"));
    // One keyword covers all three, because "additionalProperties" applies to just those members
    // that the other two do not match. An empty "properties" alone makes no keyword.
    if (!properties.empty() || !patterns.empty() || additional != nullptr) {
      const json* additional_value = Member(v, "additionalProperties");
      // Holds for {"additionalProperties": true} with no properties or patterns beside it, where
      // no member can fail.
      const bool allows_any = properties.empty() && patterns.empty() && additional_value != nullptr &&
                              additional_value->is_boolean() && additional_value->get<bool>();
      auto keyword =
          std::make_unique<PropertiesKeyword>(node, std::move(properties), std::move(patterns), additional);
      if (allows_any) keyword->SetAllowsAny();
      // The value false is marked separately, so the keyword knows that members not named or
      // matched are refused outright.
      if (additional_value != nullptr && additional_value->is_boolean() && !additional_value->get<bool>())
        keyword->SetRefusesOthers();
      Add(node, node->objects, std::move(keyword));
    }
  }
  const char* dependent = draft == Draft::kDraft7 ? "dependencies" : "dependentSchemas";
  if (const json* deps = Member(v, dependent); deps != nullptr && deps->is_object()) {
    NamedNodes subs;
    for (const auto& [name, child] : deps->items()) {
      // Lists of names were already handled as required properties in BuildValidation.
      if (draft == Draft::kDraft7 && child.is_array()) continue;
      ASSIGN_OR_RETURN(const SchemaNode* s,
                       Sub(*node, child, std::string("/") + dependent + "/" + EscapePointerToken(name)));
      subs.emplace_back(name, s);
    }
    if (!subs.empty()) {
      Add(node, node->objects, std::make_unique<DependentSchemasKeyword>(node, dependent, std::move(subs)));
    }
  }
  ASSIGN_OR_RETURN(const SchemaNode* names, single("propertyNames"));
  if (names != nullptr) Add(node, node->objects, std::make_unique<PropertyNamesKeyword>(node, names));

  // Arrays.
  {
    // The drafts spell tuples differently, but all end up as a prefix, one schema per position,
    // and a rest for the items after it. The keyword names are kept along with them.
    NodeList prefix;
    std::string prefix_name, rest_name;
    const SchemaNode* rest = nullptr;
    const json* items = Member(v, "items");
    if (draft == Draft::kDraft2020_12) {
      if (Member(v, "prefixItems") != nullptr) {
        TRY(list_of("prefixItems", &prefix));
        prefix_name = "prefixItems";
      }
      if (items != nullptr) {
        if (items->is_array())
          return Fail(Invalid(*node, "items", "wanted a schema (arrays are \"prefixItems\")"));
        ASSIGN_OR_RETURN(rest, single("items"));
        rest_name = "items";
      }
    } else if (items != nullptr && items->is_array()) {
      // Before 2020-12 an array under "items" is the prefix and "additionalItems" the rest. If
      // "items" is a single schema, the branch below takes it as the rest and "additionalItems" is
      // not read.
      for (size_t i = 0; i < items->size(); ++i) {
        ASSIGN_OR_RETURN(const SchemaNode* s, Sub(*node, (*items)[i], "/items/" + std::to_string(i)));
        prefix.push_back(s);
      }
      prefix_name = "items";
      ASSIGN_OR_RETURN(rest, single("additionalItems"));
      if (rest != nullptr) rest_name = "additionalItems";
    } else if (items != nullptr) {
      ASSIGN_OR_RETURN(rest, single("items"));
      rest_name = "items";
    }
    if (!prefix.empty() || rest != nullptr) {
      Add(node, node->arrays,
          std::make_unique<ItemsKeyword>(node, std::move(prefix), prefix_name, rest, rest_name));
    }
  }
  ASSIGN_OR_RETURN(const SchemaNode* contains, single("contains"));
  if (contains != nullptr) {
    // Without "minContains" one match is needed. The two limits are read only from 2019-09 on and
    // only with the validation vocabulary, to which they belong.
    uint64_t min = 1;
    std::optional<uint64_t> max;
    if (draft != Draft::kDraft7 && node->resource->vocab.validation) {
      if (const json* m = Member(v, "minContains")) {
        auto n = NonNegative(*m);
        if (!n) return Fail(Invalid(*node, "minContains", n.error().Message()));
        min = *n;
      }
      if (const json* m = Member(v, "maxContains")) {
        auto n = NonNegative(*m);
        if (!n) return Fail(Invalid(*node, "maxContains", n.error().Message()));
        max = *n;
      }
    }
    Add(node, node->arrays,
        std::make_unique<ContainsKeyword>(node, contains, min, max, draft == Draft::kDraft2020_12));
  }

  // Last, because they look at what the keywords above evaluated.
  if (draft != Draft::kDraft7 && node->resource->vocab.unevaluated) {
    ASSIGN_OR_RETURN(const SchemaNode* up, single("unevaluatedProperties"));
    if (up != nullptr) {
      // Marks that this node needs a record of what its own keywords evaluated; it also keeps the
      // node from being a leaf and feeds in_scope_or_own.
      node->own_annotations = true;
      Add(node, node->objects, std::make_unique<UnevaluatedPropertiesKeyword>(node, up));
    }
    ASSIGN_OR_RETURN(const SchemaNode* ui, single("unevaluatedItems"));
    if (ui != nullptr) {
      node->own_annotations = true;
      Add(node, node->arrays, std::make_unique<UnevaluatedItemsKeyword>(node, ui));
    }
  }
  return Ok();
}

// ---- public face

Compiler::Compiler() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as destroying the unique_ptr requires.
Compiler::~Compiler() = default;

// Takes effect for documents added afterwards, since the draft is settled during their scan. A
// "$schema" in the document overrides it.
void Compiler::SetDefaultDraft(Draft draft) { impl_->default_draft = draft; }

// Only stops built-in meta-schemas from being loaded; one that is already in the resource table
// can still be referred to.
void Compiler::SetMetaSchemaReferences(bool allowed) { impl_->meta_schema_references = allowed; }

Status Compiler::AddResource(std::string_view uri, const nlohmann::json& schema) {
  return impl_->AddDocument(uri, schema);
}

Result<Schema> Compiler::Compile(std::string_view uri) { return impl_->Compile(uri); }

Result<Schema> Compiler::Compile(std::string_view uri, const nlohmann::json& schema) {
  // Adding comes first and fails for a URI already in use, so a second call with the same URI is
  // an error; use the overload without a schema to compile it again.
  TRY(impl_->AddDocument(uri, schema));
  return impl_->Compile(uri);
}

}  // namespace base::jsonschema
