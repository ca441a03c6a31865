/*
 * Builds the table that NameIndex::Find reads, with names grouped by length and their bytes joined
 * in one string, and keeps overlong names in a list that is searched one by one.
 */
#include "base/jsonschema/name_index.hpp"

#include <algorithm>

namespace base::jsonschema::internal {

NameIndex::NameIndex(const std::vector<std::string_view>& names) {
  size_t longest = 0;
  for (std::string_view name : names) {
    if (name.size() <= kLongestIndexed) longest = std::max(longest, name.size());
  }
  starts_.assign(longest + 2, 0);
  lengths_ = longest + 1;
  for (std::string_view name : names) {
    if (name.size() <= kLongestIndexed) ++starts_[name.size() + 1];
  }
  // Running sums turn counts into start positions: lengths 1, 1 and 3 give {0, 0, 2, 2, 3}, so
  // length 1 owns entries 0 and 1, and length 3 owns entry 2.
  for (size_t n = 1; n < starts_.size(); ++n) starts_[n] += starts_[n - 1];
  entries_.resize(starts_.back());
  std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view name = names[i];
    if (name.size() > kLongestIndexed) {
      long_.emplace_back(std::string(name), static_cast<int>(i));
      continue;
    }
    entries_[next[name.size()]++] = {static_cast<uint32_t>(bytes_.size()), static_cast<int>(i)};
    bytes_.append(name);
  }
}

int NameIndex::FindLong(std::string_view key) const {
  for (const auto& [name, index] : long_) {
    if (name == key) return index;
  }
  return -1;
}

}  // namespace base::jsonschema::internal
