/*
 * Reads typed values out of a node tree while one shared Expansion counts visits, guards aliases
 * and gathers errors. The scalar getters go through Typed, which follows aliases with Reach,
 * resolves the text with ScalarAt and hands the result to a small conversion function. Record and
 * Items walk collections and give each child to a callback, which usually calls back into the same
 * decoder. A value of the wrong type is noted and the walk goes on, while an abort ends it early.
 * Callers therefore see only an empty result or false, and learn the reason from Finish().
 */
#include "base/yaml/decode.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "base/format/format.hpp"
#include "base/yaml/resolve.hpp"

namespace base::yaml {

namespace {

// An explicit tag wins over the node's kind, so error texts name what was written; untagged
// collections get their default tag.
std::string CollectionTag(const Node& n) {
  if (!n.tag.empty()) return n.ShortTag();
  return n.IsMapping() ? "!!map" : "!!seq";
}

}  // namespace

// The resolved scalar at `n`, or nullopt after recording why there is none
// (a collection, or a tag the value does not fit).
std::optional<Scalar> TypedDecoder::ScalarAt(const Node& n, std::string_view type_name) {
  // A collection is a recorded mismatch and decoding continues, but a tag that the text cannot
  // satisfy aborts: `n: !!int x` ends with that one error instead of a list.
  if (!n.IsScalar()) {
    Mismatch(n, CollectionTag(n), type_name);
    return std::nullopt;
  }
  Result<Scalar> s = ResolveScalar(n, x_.options().rules);
  if (!s) {
    x_.Abort(s.error());
    return std::nullopt;
  }
  return std::move(*s);
}

// The target is visited again through the recursion, so an alias that leads to another alias is
// counted at every step. A refused visit or alias gives R(), which is false or an empty optional
// for the callers here. LeaveAlias must follow each successful EnterAlias, also when f fails, and
// f reports failure by its return value so that this line is reached.
template <class F>
auto TypedDecoder::Reach(const Node& node, F&& f) -> decltype(f(node)) {
  using R = decltype(f(node));
  if (!x_.Visit()) return R();
  if (!node.IsAlias()) return f(node);
  if (!x_.EnterAlias(node)) return R();
  R r = Reach(*node.target, f);
  x_.LeaveAlias(node);
  return r;
}

void TypedDecoder::Mismatch(const Node& node, const std::string& tag, std::string_view type_name) {
  std::string value;
  if (node.IsScalar()) {
    std::string_view v = node.value;
    // Lengths are in bytes: ten are shown whole, while the twelve of `abcdefghijkl` become
    // `abcdefg...`. Collections leave the value out.
    value = v.size() > 10 ? " `" + std::string(v.substr(0, 7)) + "...`" : " `" + std::string(v) + "`";
  }
  x_.TypeError(Sprintf("line %d: cannot unmarshal %s%s into %s", node.mark.line, tag, value, type_name));
}

// An empty result from `convert` means that the value does not fit and is recorded here, so the
// conversion functions need no error handling. Null returns empty without a record, which lets a
// caller keep its default. The mismatch carries the line of the node reached, not of the alias.
template <class T, class F>
std::optional<T> TypedDecoder::Typed(const Node& node, std::string_view type_name, F&& convert) {
  return Reach(node, [&](const Node& n) -> std::optional<T> {
    std::optional<Scalar> s = ScalarAt(n, type_name);
    if (!s || s->kind == Scalar::Kind::kNull) return std::nullopt;
    std::optional<T> v = convert(*s, n);
    if (!v) Mismatch(n, s->tag, type_name);
    return v;
  });
}

std::optional<std::string> TypedDecoder::String(const Node& node, std::string_view type_name) {
  return Typed<std::string>(node, type_name, [](const Scalar& s, const Node& n) {
    // The source text is used rather than the resolved value, so 0x10 stays "0x10" and is not
    // turned into "16".
    return s.tag == "!!binary" ? s.text : std::string(n.value);
  });
}

std::optional<int64_t> TypedDecoder::Int(const Node& node, std::string_view type_name) {
  return Typed<int64_t>(node, type_name, [](const Scalar& s, const Node&) -> std::optional<int64_t> {
    switch (s.kind) {
      case Scalar::Kind::kInt:
        return s.integer;
      case Scalar::Kind::kUint:
        // 9223372036854775807 is the largest value let through; one more would not fit int64_t and
        // becomes a mismatch.
        if (s.unsigned_integer <= static_cast<uint64_t>(INT64_MAX))
          return static_cast<int64_t>(s.unsigned_integer);
        break;
      case Scalar::Kind::kFloat:
        // A fraction would be lost: such a value does not fit.
        if (s.floating == std::trunc(s.floating) && std::fabs(s.floating) < 9.2e18) {
          // The bound lies a little below 2^63, so this cast cannot overflow. NaN fails the
          // comparison with its own truncation and infinity fails the bound, so both end as
          // mismatches; 3.0 gives 3.
          return static_cast<int64_t>(s.floating);
        }
        break;
      default:
        break;
    }
    return std::nullopt;
  });
}

std::optional<double> TypedDecoder::Float(const Node& node, std::string_view type_name) {
  return Typed<double>(node, type_name, [](const Scalar& s, const Node&) -> std::optional<double> {
    switch (s.kind) {
      case Scalar::Kind::kInt:
        // Integers are accepted for a float target; beyond 2^53 they round to the nearest double.
        return static_cast<double>(s.integer);
      case Scalar::Kind::kUint:
        return static_cast<double>(s.unsigned_integer);
      case Scalar::Kind::kFloat:
        return s.floating;
      default:
        return std::nullopt;
    }
  });
}

std::optional<bool> TypedDecoder::Bool(const Node& node, std::string_view type_name) {
  return Typed<bool>(node, type_name, [](const Scalar& s, const Node&) -> std::optional<bool> {
    if (s.kind == Scalar::Kind::kBool) return s.boolean;
    // A text that resolved to a plain string gets a second reading under the 1.1 rules, so `yes`
    // is true even when the core rules see a string. Requiring the !!str tag keeps decoded binary
    // data out.
    if (s.kind == Scalar::Kind::kString && s.tag == "!!str") {
      Scalar words = ResolvePlain(s.text, Rules::kYaml11);
      if (words.kind == Scalar::Kind::kBool) return words.boolean;
    }
    return std::nullopt;
  });
}

std::optional<nlohmann::json> TypedDecoder::Any(const Node& node) {
  nlohmann::json out;
  // Null differs here from the typed getters: it yields a JSON null, not an empty optional.
  if (!AnyInto(node, out)) return std::nullopt;
  return out;
}

bool TypedDecoder::AnyInto(const Node& node, nlohmann::json& out) {
  // The conversion shares x_, so its visits and errors count together with those of the typed
  // getters.
  return internal::ConvertInto(node, out, x_, 0);
}

bool TypedDecoder::Pairs(const Node& mapping, const FieldFn& field, bool known_fields,
                         std::string_view type_name, std::set<std::string>* taken, int depth) {
  // Both checks come before the first call of `field`, so a mapping with repeated keys sets
  // nothing.
  if (!x_.CheckDepth(depth, mapping) || x_.CheckDuplicates(mapping)) return false;
  bool core = x_.options().rules == Rules::kCore;
  const Node* merge = nullptr;
  auto kids = mapping.children;
  // Merged mappings: under the core rules after the keys written here, which
  // win; under the 1.1 rules where they stand, each pair overriding the ones
  // before it.
  auto merge_from = [&](const Node& value) -> bool {
    // The kind is tested after Reach, so a source may be an inline mapping or an alias to one.
    // `depth` grows with each nested merge, which bounds chains of them.
    auto one = [&](const Node& src) {
      return Reach(src, [&](const Node& m) {
        if (!m.IsMapping()) {
          x_.Abort(Error("yaml: map merge requires map or sequence of maps as the value"));
          return false;
        }
        return Pairs(m, field, known_fields, type_name, taken, depth + 1);
      });
    };
    if (!value.IsSequence()) return one(value);
    auto items = value.children;
    bool ok = true;
    if (core) {
      for (const Node* item : items) ok = ok && one(*item);
    } else {
      // For [a, b] the source b is applied first and a last. `field` may then get the same key
      // twice, and a callback that simply assigns ends with the value from a.
      for (size_t i = items.size(); i-- > 0 && ok;) ok = one(*items[i]);
    }
    return ok;
  };
  // Collects the keys written in this mapping, to shield them from a merge that is applied at the
  // end.
  std::set<std::string> own;
  for (size_t i = 0; i + 1 < kids.size() && !x_.aborted(); i += 2) {
    const Node& k = *kids[i];
    if (internal::IsMergeKey(k)) {
      if (core) {
        merge = kids[i + 1];
      } else {
        merge_from(*kids[i + 1]);
      }
      continue;
    }
    std::optional<std::string> key = String(k);
    // A key that is null or no scalar is skipped with its value; a collection has been recorded as
    // a mismatch by then.
    if (!key) continue;
    if (core) {
      // The key was already supplied by a mapping of higher priority, so this value is dropped.
      if (taken && !taken->insert(*key).second) continue;
      own.insert(*key);
    }
    // `field` runs whatever `known_fields` says; the flag decides only whether a refused key is
    // recorded.
    if (!field(*key, *kids[i + 1]) && known_fields) {
      x_.TypeError(Sprintf("line %d: field %s not found in type %s", k.mark.line, *key, type_name));
    }
  }
  if (merge && !x_.aborted()) {
    // In `<<: {token: m, n: 2}` with `token: t`, own holds token, so the merge passes on n alone.
    // A nested merge keeps the set it was given, so outer keys still win.
    if (!taken) taken = &own;
    merge_from(*merge);
  }
  return !x_.aborted();
}

// A null scalar stands for an empty collection; any other scalar is a mismatch.
bool TypedDecoder::NullOrMismatch(const Node& n, std::string_view type_name) {
  std::optional<Scalar> s = ScalarAt(n, type_name);
  if (!s) return false;
  if (s->kind == Scalar::Kind::kNull) return true;
  Mismatch(n, s->tag, type_name);
  return false;
}

bool TypedDecoder::Record(const Node& node, std::string_view type_name, const FieldFn& field,
                          bool known_fields) {
  return Reach(node, [&](const Node& n) {
    // A null record counts as success without a single call of `field`.
    if (n.IsScalar()) return NullOrMismatch(n, type_name);
    if (!n.IsMapping()) {
      Mismatch(n, CollectionTag(n), type_name);
      return false;
    }
    return Pairs(n, field, known_fields, type_name, nullptr, 0);
  });
}

bool TypedDecoder::Items(const Node& node, std::string_view type_name,
                         const std::function<void(const Node&)>& item) {
  return Reach(node, [&](const Node& n) {
    if (n.IsScalar()) return NullOrMismatch(n, type_name);
    if (!n.IsSequence()) {
      Mismatch(n, CollectionTag(n), type_name);
      return false;
    }
    for (const Node* child : n.children) {
      // Mismatches inside `item` do not stop the loop, so several bad elements are reported
      // together; only an abort does.
      if (x_.aborted()) return false;
      item(*child);
    }
    return true;
  });
}

}  // namespace base::yaml
