// Shared by the JSON conversion and the typed decoder: the bookkeeping of alias
// expansion and the messages that collect several decoding errors.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/yaml/node.hpp"

namespace base::yaml::internal {

class Expansion {
 public:
  explicit Expansion(const Options& options) : options_(options) {}

  const Options& options() const { return options_; }

  // Counts one visited node; false (with the failure set) once aliases make up
  // too large a share of all visits.
  bool Visit() {
    ++visits_;
    if (alias_depth_ > 0) ++alias_visits_;
    return alias_visits_ <= 100 || visits_ <= 1000 || WithinAliasShare();
  }

  // Enters the node that an alias names; false on a cycle or when too deep.
  bool EnterAlias(const Node& alias);
  void LeaveAlias(const Node& alias);

  // Nesting check for the converters' recursion.
  bool CheckDepth(int depth, const Node& at) { return depth <= options_.max_depth || TooDeep(at); }

  // Records an error that ends the conversion.
  void Abort(Error e) {
    if (!failure_) failure_ = std::move(e);
  }
  bool aborted() const { return failure_.has_value(); }

  // Records a decoding error; these are reported together at the end.
  void TypeError(std::string line_text) { type_errors_.push_back(std::move(line_text)); }

  // Records "line N: mapping key "k" already defined at line M" for every
  // repeated key of `mapping` when duplicates are errors; true when it found any.
  bool CheckDuplicates(const Node& mapping);

  // The outcome: the aborting error, or the collected decoding errors.
  Status Finish() const;

 private:
  // The rest of Visit, once aliases have made many visits.
  bool WithinAliasShare();
  // Records the nesting failure at `at`; false.
  bool TooDeep(const Node& at);

  Options options_;
  size_t visits_ = 0;
  size_t alias_visits_ = 0;
  int alias_depth_ = 0;
  std::unordered_set<const Node*> active_;
  std::optional<Error> failure_;
  std::vector<std::string> type_errors_;
};

// True for a plain "<<" key without a tag (or with !!merge).
bool IsMergeKey(const Node& key);

// The JSON conversion, counting into `x`; false once `x` is aborted. What
// `out` held before is replaced, its storage used again where it fits.
bool ConvertInto(const Node& node, nlohmann::json& out, Expansion& x, int depth);

}  // namespace base::yaml::internal
