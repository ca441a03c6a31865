// Keywords that apply to arrays.
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "base/jsonschema/keywords.hpp"

namespace base::jsonschema::internal {
namespace {

// The keywords for arrays see only arrays; get_ptr checks the type without the throwing path of get_ref.
const json::array_t& Items(const json& value) { return *value.get_ptr<const json::array_t*>(); }

// Picks singular or plural from the number of indexes: {3} gives "item 3 does not match its
// schema", {0, 2} gives "items 0, 2 do not match their schemas".
Message ItemsPhrase(const Context& ctx, const std::vector<size_t>& indexes) {
  return indexes.size() == 1 ? ctx.Text("item ", JoinIndexes(indexes), " does not match its schema")
                             : ctx.Text("items ", JoinIndexes(indexes), " do not match their schemas");
}

// Hash consistent with JSON equality: numbers that compare equal (1 and 1.0)
// hash alike.
size_t HashValue(const json& v) {
  // Folds one hash into the running seed. The result depends on the order of the calls, so [1, 2]
  // and [2, 1] normally hash apart.
  auto mix = [](size_t seed, size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
  };
  switch (v.type()) {
    case json::value_t::null:
      return 0x51;
    case json::value_t::boolean:
      return v.get<bool>() ? 0x53 : 0x55;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    // All three number kinds go through double, so 1 and 1.0 give one hash. Large integers may
    // collide, as 9007199254740992 and 9007199254740993 do, which is harmless as long as the
    // caller confirms a match with ==. Negative zero equals zero but has other bits, hence the
    // replacement by 0.0.
    case json::value_t::number_float: {
      double d = v.get<double>();
      return std::hash<double>()(d == 0 ? 0.0 : d);
    }
    case json::value_t::string:
      return std::hash<std::string>()(v.get_ref<const std::string&>());
    case json::value_t::array: {
      size_t seed = 0x57;
      for (const json& item : v) seed = mix(seed, HashValue(item));
      return seed;
    }
    // Members are hashed in the object's own sorted order, so two equal objects give the same
    // sequence of keys and values whatever order they were written in.
    case json::value_t::object: {
      size_t seed = 0x59;
      for (const auto& [key, member] : v.items()) {
        seed = mix(seed, std::hash<std::string>()(key));
        seed = mix(seed, HashValue(member));
      }
      return seed;
    }
    default:
      return 0x5b;
  }
}

}  // namespace

// Item i is checked against prefix_[i] while there is one, and against rest_ after that. With two
// prefix schemas and five items, items 0 and 1 use the prefix and 2 to 4 use rest_. An array
// shorter than the prefix is fine: the surplus schemas are not used.
bool ItemsKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  const auto& items = Items(value);
  const size_t n = items.size();
  const size_t prefix = std::min(n, prefix_.size());
  // The yes/no pass stops at the first failing item and writes annotations only once everything
  // passed.
  if (out == nullptr) {
    for (size_t i = 0; i < prefix; ++i) {
      if (!prefix_[i]->Eval(items[i], ctx, nullptr, nullptr)) return false;
    }
    if (rest_ != nullptr && n > prefix_.size()) {
      // A false schema refuses the extra items as a whole, so there is no need to visit them.
      if (rest_->is_bool && !rest_->bool_value) return false;
      for (size_t i = prefix_.size(); i < n; ++i) {
        if (!rest_->Eval(items[i], ctx, nullptr, nullptr)) return false;
      }
    }
    if (ann != nullptr) {
      ann->item_prefix = std::max(ann->item_prefix, prefix);
      if (rest_ != nullptr) ann->all_items = true;
    }
    return true;
  }
  bool ok = true;
  // Prefix and rest failures are kept apart because each group is reported under its own keyword
  // name, with its own list of indexes.
  Errors prefix_errors, rest_errors;
  std::vector<size_t> failed_prefix, failed_rest;
  for (size_t i = 0; i < prefix; ++i) {
    if (EvalChild(*prefix_[i], items[i], ctx, out != nullptr ? &prefix_errors : nullptr, nullptr, i))
      continue;
    if (out == nullptr) return false;
    ok = false;
    failed_prefix.push_back(i);
  }
  bool refused = false;
  if (rest_ != nullptr && n > prefix_.size()) {
    if (rest_->is_bool && !rest_->bool_value) {
      if (out == nullptr) return false;
      ok = false;
      refused = true;
    } else {
      for (size_t i = prefix_.size(); i < n; ++i) {
        if (EvalChild(*rest_, items[i], ctx, out != nullptr ? &rest_errors : nullptr, nullptr, i)) continue;
        if (out == nullptr) return false;
        ok = false;
        failed_rest.push_back(i);
      }
    }
  }
  // While collecting, the items count as evaluated even if some failed, so an "unevaluatedItems"
  // that reads the same annotations does not report them again. The max keeps a longer prefix that
  // another keyword has already recorded.
  if (ann != nullptr) {
    ann->item_prefix = std::max(ann->item_prefix, prefix);
    if (rest_ != nullptr) ann->all_items = true;
  }
  if (out != nullptr) {
    if (!prefix_errors.empty()) {
      out->push_back(
          ctx.MakeError(*owner_, prefix_name_, ItemsPhrase(ctx, failed_prefix), std::move(prefix_errors)));
    }
    if (refused) {
      out->push_back(
          ctx.MakeError(*owner_, rest_name_,
                        ctx.Text("array has ", n, " items, but only ", prefix_.size(), " are allowed")));
    }
    if (!rest_errors.empty()) {
      out->push_back(
          ctx.MakeError(*owner_, rest_name_, ItemsPhrase(ctx, failed_rest), std::move(rest_errors)));
    }
  }
  return ok;
}

// Counts the matching items and compares the count with min_ and max_. Items are checked without
// collecting errors, since an item that does not match is no failure by itself.
bool ContainsKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  const auto& items = Items(value);
  const bool mark = annotates_ && ann != nullptr;
  // Counting may stop at min_ only if no later item matters. With a maximum the full count is
  // needed, and with annotations each matching item must be marked. For min 2 and no maximum, the
  // walk ends at the second match.
  const bool count_all = mark || max_.has_value();
  uint64_t count = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!sub_->Eval(items[i], ctx, nullptr, nullptr)) continue;
    ++count;
    if (mark) ann->MarkItem(i, items.size());
    if (!count_all && count >= min_) return true;
  }
  if (count < min_) {
    if (out != nullptr) {
      // Below a minimum of 1 the count can only be 0, so the plain message fits. Other minimums
      // are reported under "minContains" with both numbers.
      if (min_ == 1) {
        out->push_back(Error(ctx, "no item matches the \"contains\" schema"));
      } else {
        out->push_back(ctx.MakeError(
            *owner_, "minContains",
            ctx.Text(count, " items match the \"contains\" schema, but at least ", min_, " are required")));
      }
    }
    return false;
  }
  if (max_.has_value() && count > *max_) {
    if (out != nullptr) {
      out->push_back(ctx.MakeError(
          *owner_, "maxContains",
          ctx.Text(count, " items match the \"contains\" schema, but at most ", *max_, " are allowed")));
    }
    return false;
  }
  return true;
}

// Looks for one equal pair and stops there. Short arrays are compared pair by pair, longer ones
// through a hash table.
bool UniqueItemsKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  const auto& items = Items(value);
  const size_t n = items.size();
  auto report = [&](size_t a, size_t b) {
    if (out != nullptr) out->push_back(Error(ctx, ctx.Text("items ", a, " and ", b, " are equal")));
    return false;
  };
  // Sixteen items need at most 120 comparisons, without allocating a table or hashing whole
  // values.
  constexpr size_t kPairwiseLimit = 16;
  if (n <= kPairwiseLimit) {
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = i + 1; j < n; ++j) {
        if (items[i] == items[j]) return report(i, j);
      }
    }
    return true;
  }
  // Maps a hash to the index of each earlier item. It is a multimap because different values can
  // share a hash, so == decides among the candidates. For longer arrays the reported pair is the
  // one whose second index is lowest: a, b, b, a among the items would report the two b's, while
  // the pairwise loop reports the two a's.
  std::unordered_multimap<size_t, size_t> seen;
  seen.reserve(n);
  for (size_t j = 0; j < n; ++j) {
    size_t h = HashValue(items[j]);
    auto [first, last] = seen.equal_range(h);
    for (auto it = first; it != last; ++it) {
      if (items[it->second] == items[j]) return report(it->second, j);
    }
    seen.emplace(h, j);
  }
  return true;
}

// Checks just the items that the annotations do not yet show as evaluated, so the keywords that
// mark items must have run on `ann` before this one.
bool UnevaluatedItemsKeyword::Eval(const json& value, Context& ctx, Annotations* ann, Errors* out) const {
  // The owner keeps its own annotations, so `ann` is set.
  if (ann->all_items) return true;
  const auto& items = Items(value);
  const bool refused_all = sub_->is_bool && !sub_->bool_value;
  bool ok = true;
  Errors causes;
  std::vector<size_t> refused, failed;
  for (size_t i = 0; i < items.size(); ++i) {
    if (ann->ItemEvaluated(i)) continue;
    if (refused_all) {
      if (out == nullptr) return false;
      ok = false;
      refused.push_back(i);
      continue;
    }
    // The child gets no annotations: what it evaluates lies inside the item, not in this array.
    if (EvalChild(*sub_, items[i], ctx, out != nullptr ? &causes : nullptr, nullptr, i)) continue;
    if (out == nullptr) return false;
    ok = false;
    failed.push_back(i);
  }
  // From here on each item has been dealt with, so an enclosing check that receives these
  // annotations skips the array. Both lists below can be filled only while collecting, because the
  // yes/no pass has returned at the first failure; that is why `out` is used without a test.
  ann->all_items = true;
  if (!refused.empty()) {
    out->push_back(Error(ctx, ctx.Text("unevaluated items ", JoinIndexes(refused), " not allowed")));
  }
  if (!failed.empty()) out->push_back(Error(ctx, ItemsPhrase(ctx, failed), std::move(causes)));
  return ok;
}

}  // namespace base::jsonschema::internal
