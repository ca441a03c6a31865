#include "base/yaml/expand.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/format/format.hpp"

namespace base::yaml::internal {

namespace {

// The share of visits that may come from alias expansion: nearly all of a
// small document, a tenth of a very large one, scaled between the two.
double AllowedAliasRatio(size_t visits) {
  constexpr double kLow = 400000, kHigh = 4000000;
  double v = static_cast<double>(visits);
  if (v <= kLow) return 0.99;
  if (v >= kHigh) return 0.10;
  return 0.99 - 0.89 * ((v - kLow) / (kHigh - kLow));
}

}  // namespace

bool Expansion::WithinAliasShare() {
  if (static_cast<double>(alias_visits_) / static_cast<double>(visits_) > AllowedAliasRatio(visits_)) {
    Abort(Error("yaml: document contains excessive aliasing"));
    return false;
  }
  return true;
}

bool Expansion::EnterAlias(const Node& alias) {
  if (!active_.insert(&alias).second) {
    Abort(Error("yaml: anchor '" + std::string(alias.value) + "' value contains itself"));
    return false;
  }
  ++alias_depth_;
  return true;
}

void Expansion::LeaveAlias(const Node& alias) {
  active_.erase(&alias);
  --alias_depth_;
}

bool Expansion::TooDeep(const Node& at) {
  Abort(Error("yaml: line " + std::to_string(at.mark.line) + ": exceeded max depth of " +
              std::to_string(options_.max_depth)));
  return false;
}

bool Expansion::CheckDuplicates(const Node& mapping) {
  constexpr size_t kMaxReported = 1000;
  if (!options_.DuplicatesAreErrors()) return false;
  // Keys compare by kind and source text, as written (an alias by its name).
  struct KeyHash {
    size_t operator()(const std::pair<NodeKind, std::string_view>& k) const {
      return std::hash<std::string_view>()(k.second) ^ static_cast<size_t>(k.first);
    }
  };
  auto kids = mapping.children;
  auto text = [&](size_t i) {
    const Node& k = *kids[i];
    return k.IsScalar() || k.IsAlias() ? k.value : std::string_view();
  };
  std::vector<std::pair<size_t, size_t>> pairs;  // (earlier, later) key indexes
  size_t n = kids.size() / 2;
  if (n <= 16) {
    // Small mappings, nearly all of them: comparing every pair is cheapest.
    for (size_t a = 0; a < n; ++a) {
      for (size_t b = a + 1; b < n; ++b) {
        if (kids[2 * a]->kind == kids[2 * b]->kind && text(2 * a) == text(2 * b))
          pairs.emplace_back(2 * a, 2 * b);
      }
    }
  } else {
    std::unordered_map<std::pair<NodeKind, std::string_view>, std::vector<size_t>, KeyHash> seen;
    for (size_t i = 0; i + 1 < kids.size(); i += 2) {
      auto& list = seen[{kids[i]->kind, text(i)}];
      for (size_t earlier : list) {
        // A pathological number of repeats is reported in part, not quadratically.
        if (pairs.size() < kMaxReported) pairs.emplace_back(earlier, i);
      }
      list.push_back(i);
    }
  }
  bool found = false;
  std::sort(pairs.begin(), pairs.end());
  for (auto [a, b] : pairs) {
    const Node& first = *kids[a];
    const Node& later = *kids[b];
    TypeError(Sprintf("line %d: mapping key %s already defined at line %d", later.mark.line,
                      Quote(later.value), first.mark.line));
    found = true;
  }
  return found;
}

Status Expansion::Finish() const {
  if (failure_) return Fail(*failure_);
  if (type_errors_.empty()) return Ok();
  std::string message = "yaml: unmarshal errors:";
  for (const std::string& e : type_errors_) message += "\n  " + e;
  return Fail(Error(std::move(message)));
}

bool IsMergeKey(const Node& key) {
  return key.IsScalar() && key.value == "<<" && key.style == ScalarStyle::kPlain &&
         (key.tag.empty() || key.tag == "!" || key.tag == "tag:yaml.org,2002:merge");
}

}  // namespace base::yaml::internal
