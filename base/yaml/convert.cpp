#include "base/yaml/convert.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <vector>

#include "base/yaml/expand.hpp"
#include "base/yaml/float_text.hpp"
#include "base/yaml/reader.hpp"
#include "base/yaml/resolve.hpp"

namespace base::yaml {

namespace {

using internal::Expansion;
using nlohmann::json;

json ScalarToJson(Scalar&& s) {
  switch (s.kind) {
    case Scalar::Kind::kNull:
      return nullptr;
    case Scalar::Kind::kBool:
      return s.boolean;
    case Scalar::Kind::kInt:
      return s.integer;
    case Scalar::Kind::kUint:
      return s.unsigned_integer;
    case Scalar::Kind::kFloat:
      return s.floating;
    case Scalar::Kind::kString:
      break;
  }
  return std::move(s.text);
}

class Converter {
 public:
  explicit Converter(Expansion& x) : x_(x), rules_(x.options().rules) {}

  // `out` may hold an earlier value: the result is the same, but its storage
  // is used again where it fits.
  bool Convert(const Node& node, json& out, int depth) {
    if (!x_.Visit() || !x_.CheckDepth(depth, node)) return false;
    switch (node.kind) {
      case NodeKind::kAlias: {
        if (!x_.EnterAlias(node)) return false;
        bool ok = Convert(*node.target, out, depth + 1);
        x_.LeaveAlias(node);
        return ok;
      }
      case NodeKind::kScalar: {
        // Untagged text that cannot mean anything else is the text itself.
        if (node.tag.empty() && (node.style != ScalarStyle::kPlain || PlainIsText(node.value))) {
          if (out.is_string()) {
            out.get_ref<std::string&>().assign(node.value);
          } else {
            out = std::string(node.value);
          }
          return true;
        }
        Result<Scalar> s = ResolveScalar(node, rules_);
        if (!s) {
          x_.Abort(s.error());
          return false;
        }
        out = ScalarToJson(std::move(*s));
        return true;
      }
      case NodeKind::kSequence: {
        if (!out.is_array()) out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        size_t n = 0;
        for (const Node* item : node.children) {
          json& slot = n < items.size() ? items[n] : items.emplace_back();
          ++n;
          if (!Convert(*item, slot, depth + 1)) return false;
        }
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(n), items.end());
        return true;
      }
      case NodeKind::kMapping: {
        if (KeysAsWritten(node)) {
          if (!out.is_object()) out = json::object();
          return ConvertInPlace(node, out, depth);
        }
        // The members of an earlier value move over to the keys that come
        // again, and their values are converted where they lie.
        json::object_t spare;
        if (out.is_object()) {
          spare.swap(out.get_ref<json::object_t&>());
        } else {
          out = json::object();
        }
        return ConvertMapping(node, out, nullptr, depth, &spare);
      }
    }
    return false;
  }

 private:
  // The text a mapping key becomes in a JSON object.
  bool KeyText(const Node& key, std::string& text) {
    const Node& k = key.Resolved();
    if (!k.IsScalar()) {
      x_.Abort(Error("yaml: line " + std::to_string(key.mark.line) + ": invalid map key: a " +
                     (k.IsMapping() ? "mapping" : "sequence")));
      return false;
    }
    // Untagged, a key resolves without fail and is no binary data: the core
    // reader keys by its text.
    if (rules_ == Rules::kCore && k.tag.empty()) {
      text.assign(k.value);
      return true;
    }
    Result<Scalar> s = ResolveScalar(k, rules_);
    if (!s) {
      x_.Abort(s.error());
      return false;
    }
    if (rules_ == Rules::kCore || s->kind == Scalar::Kind::kString) {
      // The core reader keys by the text as written, except that binary data is decoded.
      text = s->kind == Scalar::Kind::kString && s->tag == "!!binary" ? s->text : std::string(k.value);
      return true;
    }
    switch (s->kind) {
      case Scalar::Kind::kBool:
        text = s->boolean ? "true" : "false";
        return true;
      case Scalar::Kind::kInt:
        text = std::to_string(s->integer);
        return true;
      case Scalar::Kind::kUint:
        text = std::to_string(s->unsigned_integer);
        return true;
      case Scalar::Kind::kFloat: {
        text = FormatFloatG(s->floating, true);
        if (text == "+Inf") text = ".inf";
        if (text == "-Inf") text = "-.inf";
        if (text == "NaN") text = ".nan";
        return true;
      }
      default:
        x_.Abort(Error("yaml: line " + std::to_string(key.mark.line) + ": invalid map key: null"));
        return false;
    }
  }

  // Fills `out` from `node`'s pairs. Under the core rules keys written in the
  // mapping win over merged ones and earlier merge sources over later ones;
  // `present` holds the keys already taken. Under the 1.1 rules every pair,
  // merged or not, overrides what came before it, and the first mapping of a
  // merged list is applied last.
  bool ConvertMapping(const Node& node, json& out, std::set<std::string>* present, int depth,
                      json::object_t* spare = nullptr) {
    if (!x_.CheckDepth(depth, node)) return false;
    if (x_.CheckDuplicates(node)) return true;  // reported; the mapping stays empty
    auto kids = node.children;
    const Node* merge = nullptr;
    std::string key;
    for (size_t i = 0; i + 1 < kids.size(); i += 2) {
      const Node& k = *kids[i];
      const Node& v = *kids[i + 1];
      if (internal::IsMergeKey(k)) {
        if (rules_ == Rules::kCore) {
          merge = &v;
        } else if (!Merge(v, out, nullptr, depth)) {
          return false;
        }
        continue;
      }
      if (!x_.Visit() || !KeyText(k, key)) return false;
      if (present && !present->insert(key).second) continue;
      if (!Convert(v, Slot(out.get_ref<json::object_t&>(), key, spare), depth + 1)) return false;
    }
    if (merge) {
      std::set<std::string> own;
      if (!present) {
        for (const auto& [k, v] : out.items()) own.insert(k);
        present = &own;
      }
      if (!Merge(*merge, out, present, depth)) return false;
    }
    return true;
  }

  // True when every key of the mapping becomes its text as written, and no
  // two keys can give the same text: under the core rules with repeated keys
  // refused, keys that are untagged scalars and no merge key.
  bool KeysAsWritten(const Node& node) const {
    if (rules_ != Rules::kCore || !x_.options().DuplicatesAreErrors()) return false;
    auto kids = node.children;
    for (size_t i = 0; i + 1 < kids.size(); i += 2) {
      const Node& k = *kids[i];
      if (!k.IsScalar() || !k.tag.empty() || internal::IsMergeKey(k)) return false;
    }
    return true;
  }

  // ConvertMapping for a mapping whose keys are written as they are kept
  // (KeysAsWritten): each value is converted where its key already stands in
  // `out`, and the keys that the mapping lacks are dropped afterwards.
  bool ConvertInPlace(const Node& node, json& out, int depth) {
    if (!x_.CheckDepth(depth, node)) return false;
    json::object_t& members = out.get_ref<json::object_t&>();
    if (x_.CheckDuplicates(node)) {  // reported; the mapping stays empty
      members.clear();
      return true;
    }
    auto kids = node.children;
    for (size_t i = 0; i + 1 < kids.size(); i += 2) {
      if (!x_.Visit()) return false;
      std::string_view key = kids[i]->value;
      auto member = members.find(key);
      if (member == members.end()) member = members.try_emplace(std::string(key)).first;
      if (!Convert(*kids[i + 1], member->second, depth + 1)) return false;
    }
    // The keys differ from one another: any more members are left over.
    if (members.size() != kids.size() / 2) DropOthers(kids, members);
    return true;
  }

  // Drops the members whose keys are none of the keys written in `kids`.
  static void DropOthers(std::span<const Node* const> kids, json::object_t& members) {
    constexpr size_t kFewKeys = 16;
    if (kids.size() <= 2 * kFewKeys) {
      std::erase_if(members, [kids](const auto& m) {
        for (size_t i = 0; i + 1 < kids.size(); i += 2) {
          if (kids[i]->value == m.first) return false;
        }
        return true;
      });
      return;
    }
    std::vector<std::string_view> keys;
    keys.reserve(kids.size() / 2);
    for (size_t i = 0; i + 1 < kids.size(); i += 2) keys.push_back(kids[i]->value);
    std::sort(keys.begin(), keys.end());
    std::erase_if(members, [&keys](const auto& m) {
      return !std::binary_search(keys.begin(), keys.end(), std::string_view(m.first));
    });
  }

  // The value of `key` in `members`: a repeated key keeps its place and takes
  // the new value; a new one moves in, with the member of `spare` that has
  // the same key when there is one.
  static json& Slot(json::object_t& members, std::string& key, json::object_t* spare) {
    if (spare && !spare->empty()) {
      if (auto member = spare->extract(key)) return members.insert(std::move(member)).position->second;
    }
    return members.try_emplace(std::move(key)).first->second;
  }

  bool MergeOne(const Node& source, json& out, std::set<std::string>* present, int depth) {
    if (source.IsAlias()) {
      if (!source.target->IsMapping()) return WantMap();
      if (!x_.EnterAlias(source)) return false;
      bool ok = ConvertMapping(*source.target, out, present, depth + 1);
      x_.LeaveAlias(source);
      return ok;
    }
    if (!source.IsMapping()) return WantMap();
    return ConvertMapping(source, out, present, depth + 1);
  }

  bool Merge(const Node& value, json& out, std::set<std::string>* present, int depth) {
    if (!value.IsSequence()) return MergeOne(value, out, present, depth);
    auto items = value.children;
    for (const Node* item : items) {
      if (!item->Resolved().IsMapping()) return WantMap();
    }
    if (rules_ == Rules::kCore) {
      for (const Node* item : items) {
        if (!MergeOne(*item, out, present, depth)) return false;
      }
    } else {
      for (size_t i = items.size(); i-- > 0;) {
        if (!MergeOne(*items[i], out, present, depth)) return false;
      }
    }
    return true;
  }

  bool WantMap() {
    x_.Abort(Error("yaml: map merge requires map or sequence of maps as the value"));
    return false;
  }

  Expansion& x_;
  Rules rules_;
};

}  // namespace

namespace internal {
bool ConvertInto(const Node& node, json& out, Expansion& x, int depth) {
  return Converter(x).Convert(node, out, depth);
}
}  // namespace internal

Result<json> ToJson(const Node& node, const Options& options) {
  Expansion x(options);
  json out;
  internal::ConvertInto(node, out, x, 0);
  TRY(x.Finish());
  return out;
}

Result<json> FirstDocumentToJson(std::string_view text, const Options& options) {
  Reader reader(text, options);
  ASSIGN_OR_RETURN(std::optional<Document> doc, reader.Next());
  if (!doc) return json(nullptr);
  return ToJson(doc->Root(), options);
}

Result<std::vector<json>> DocumentsToJson(std::string_view text, const Options& options) {
  Reader reader(text, options);
  std::vector<json> out;
  for (;;) {
    ASSIGN_OR_RETURN(std::optional<Document> doc, reader.Next());
    if (!doc) return out;
    ASSIGN_OR_RETURN(json v, ToJson(doc->Root(), options));
    out.push_back(std::move(v));
  }
}

}  // namespace base::yaml
