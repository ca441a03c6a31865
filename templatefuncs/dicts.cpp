/*
 * Builds, reads, changes and merges string-keyed maps for templates. `set` and `unset` write into
 * the map they are given and return it, while `pick` and `omit` build new ones. Since maps can
 * hold maps, a value about to be stored by `set` or a merge is first searched for the destination,
 * so that no map comes to contain itself. The four merge functions share one recursive helper and
 * differ in two flags.
 */
#include "base/tmpl/limits.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

using base::Result;
using base::tmpl::IsEmpty;
using base::tmpl::MapData;
using base::tmpl::TypeName;

namespace {

using Args = std::span<const Value>;
using Entries = std::map<std::string, Value, std::less<>>;

const char kCycle[] = "a map cannot be stored inside itself";

// Merges `src` into `dst`; `overwrite` replaces values that are not both maps.
base::Status MergeInto(MapData& dst, const MapData& src, bool overwrite) {
  base::tmpl::CheckStack();
  // The extra step makes a call with an empty source count as well.
  base::tmpl::ChargeSteps(src.entries.size() + 1);
  for (const auto& [k, sv] : src.entries) {
    auto it = dst.entries.find(k);
    if (it != dst.entries.end() && it->second.kind() == Kind::kMap && sv.kind() == Kind::kMap) {
      // Two maps under one key are merged entry by entry, even when overwriting. If both sides
      // hold the same map, there is nothing to merge.
      if (&it->second.map() != &sv.map()) TRY(MergeInto(it->second.map(), sv.map(), overwrite));
      continue;
    }
    // Without `overwrite`, a source value only fills a gap and a nil never does. Merging {a: 1, b:
    // 3, c: nil} into {a: empty, b: 2} gives {a: 1, b: 2}; with `overwrite` it gives {a: 1, b: 3,
    // c: nil}.
    bool take = overwrite ? true : !sv.IsNil() && (it == dst.entries.end() || IsEmpty(it->second));
    if (!take) continue;
    // This must come before the store. Entries merged before a failure stay in `dst`.
    if (Contains(sv, &dst)) return base::Fail(Fail(kCycle));
    dst.entries[k] = sv;
  }
  return base::Ok();
}

base::tmpl::FuncImpl Merger(bool overwrite, bool must) {
  return [overwrite, must](Args a) -> Result<Value> {
    Value dst = a[0].IsNil() ? Value::Map() : a[0];
    for (const auto& src : a.subspan(1)) {
      if (src.IsNil()) continue;
      auto st = MergeInto(dst.map(), src.map(), overwrite);
      if (!st) {
        // The `must` variants report the failure; the others hide it behind an empty string.
        if (must) return base::Fail(st.error());
        return Value::String("");
      }
    }
    return dst;
  };
}

}  // namespace

void AddDictFuncs(base::tmpl::FuncMap& m) {
  auto A = base::tmpl::AnyParam();
  auto S = base::tmpl::StringParam();
  auto M = base::tmpl::MapParam();
  m.Add("dict", {}, A, [](Args a) -> Result<Value> {
    Entries e;
    // Arguments are key and value in turn. A last key without a value gets an empty string, so "a"
    // 1 "b" gives {a: 1, b: ""}; a repeated key keeps its last value.
    for (size_t i = 0; i < a.size(); i += 2)
      e[ToText(a[i])] = i + 1 < a.size() ? a[i + 1] : Value::String("");
    return Value::Map(std::move(e));
  });
  // A missing key and a stored empty string look the same here; `hasKey` tells them apart.
  m.Add("get", {M, S}, std::nullopt, [](Args a) -> Result<Value> {
    if (a[0].IsNil()) return Value::String("");
    auto it = a[0].map().entries.find(a[1].str());
    return it == a[0].map().entries.end() ? Value::String("") : it->second;
  });
  m.Add("set", {M, S, A}, std::nullopt, [](Args a) -> Result<Value> {
    if (a[0].IsNil()) return base::Fail(Fail("assignment to entry in nil map"));
    if (Contains(a[2], &a[0].map())) return base::Fail(Fail(kCycle));
    a[0].map().entries[a[1].str()] = a[2];
    return a[0];
  });
  m.Add("unset", {M, S}, std::nullopt, [](Args a) -> Result<Value> {
    // A nil map prints as an empty one.
    if (a[0].IsNil()) return Value::Map();
    a[0].map().entries.erase(a[1].str());
    return a[0];
  });
  m.Add("hasKey", {M, S}, std::nullopt, [](Args a) -> Result<Value> {
    return Value::Bool(!a[0].IsNil() && a[0].map().entries.count(a[1].str()) > 0);
  });
  // Values follow the order of the maps. Maps without the key add nothing, so the list can be
  // shorter than the argument list.
  m.Add("pluck", {S}, M, [](Args a) -> Result<Value> {
    std::vector<Value> out;
    for (const auto& d : a.subspan(1)) {
      if (d.IsNil()) continue;
      auto it = d.map().entries.find(a[0].str());
      if (it != d.map().entries.end()) out.push_back(it->second);
    }
    return Value::List(std::move(out));
  });
  m.Add("keys", {}, M, [](Args a) -> Result<Value> {
    std::vector<std::string> out;
    for (const auto& d : a) {
      if (d.IsNil()) continue;
      base::tmpl::ChargeSteps(d.map().entries.size());
      // The size is checked before the keys are appended. A key found in several maps is listed
      // once for each.
      CheckListSize(out.size() + d.map().entries.size());
      for (const auto& [k, v] : d.map().entries) out.push_back(k);
    }
    return Value::StringList(std::move(out));
  });
  m.Add("values", {M}, std::nullopt, [](Args a) -> Result<Value> {
    std::vector<Value> out;
    if (!a[0].IsNil()) {
      for (const auto& [k, v] : a[0].map().entries) out.push_back(v);
    }
    return Value::List(std::move(out));
  });
  m.Add("pick", {M}, S, [](Args a) -> Result<Value> {
    Entries e;
    if (!a[0].IsNil()) {
      for (const auto& k : a.subspan(1)) {
        // Names that the map lacks are skipped rather than stored as empty.
        auto it = a[0].map().entries.find(k.str());
        if (it != a[0].map().entries.end()) e[k.str()] = it->second;
      }
    }
    return Value::Map(std::move(e));
  });
  m.Add("omit", {M}, S, [](Args a) -> Result<Value> {
    Entries e;
    if (!a[0].IsNil()) {
      for (const auto& [k, v] : a[0].map().entries) {
        bool drop = false;
        for (const auto& o : a.subspan(1)) drop = drop || o.str() == k;
        if (!drop) e[k] = v;
      }
    }
    return Value::Map(std::move(e));
  });
  m.Add("merge", {M}, M, Merger(false, false));
  m.Add("mustMerge", {M}, M, Merger(false, true));
  m.Add("mergeOverwrite", {M}, M, Merger(true, false));
  m.Add("mustMergeOverwrite", {M}, M, Merger(true, true));
  // The arguments are the path keys, then the default, then the map. With four arguments, a[0] and
  // a[1] are keys, a[2] is the default and a[3] is the map.
  m.Add("dig", {}, A, [](Args a) -> Result<Value> {
    if (a.size() < 3) return base::Fail(Fail("dig needs at least three arguments"));
    auto conv = [](const Value& v, const char* want) {
      return Fail("interface conversion: interface {} is " + (v.IsNil() ? std::string("nil") : TypeName(v)) +
                  ", not " + want);
    };
    const Value& last = a.back();
    if (last.kind() != Kind::kMap) return base::Fail(conv(last, "map[string]interface {}"));
    // The key types are checked before the walk, so a key of the wrong kind fails even when an
    // earlier key is missing.
    for (size_t i = 0; i + 2 < a.size(); ++i) {
      if (a[i].kind() != Kind::kString) return base::Fail(conv(a[i], "string"));
    }
    Value cur = last;
    for (size_t i = 0; i + 2 < a.size(); ++i) {
      auto it = cur.map().entries.find(a[i].str());
      if (it == cur.map().entries.end()) return a[a.size() - 2];
      // This is the last key (i = 1 with four arguments). Its value may be of any kind; only the
      // values on the way to it must be maps.
      if (i + 3 == a.size()) return it->second;
      if (it->second.kind() != Kind::kMap) return base::Fail(conv(it->second, "map[string]interface {}"));
      // `it` points into the map that `cur` holds, so the value is copied out before `cur` is
      // replaced.
      Value next = it->second;
      cur = std::move(next);
    }
    return a[a.size() - 2];
  });
  auto deep_copy = [](Args a) -> Result<Value> { return base::tmpl::DeepCopy(a[0]); };
  m.Add("deepCopy", {A}, std::nullopt, deep_copy);
  m.Add("mustDeepCopy", {A}, std::nullopt, deep_copy);
}

}  // namespace templatefuncs
