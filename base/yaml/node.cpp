/*
 * Swaps the standard tag prefix for "!!" and returns an owned string.
 */
#include "base/yaml/node.hpp"

namespace base::yaml {

namespace {
constexpr std::string_view kStandardPrefix = "tag:yaml.org,2002:";
}

std::string ShortTag(std::string_view tag) {
  if (tag.starts_with(kStandardPrefix)) return "!!" + std::string(tag.substr(kStandardPrefix.size()));
  return std::string(tag);
}

// Qualified, because the member's name hides the free function here.
std::string Node::ShortTag() const { return yaml::ShortTag(tag); }

}  // namespace base::yaml
