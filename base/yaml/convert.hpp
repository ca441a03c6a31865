// Converting node trees to JSON values.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/yaml/node.hpp"

namespace base::yaml {

// Converts a node (usually a document's root) to a JSON value: scalars by the
// resolver of options.rules (integers as int64, or uint64 above its range,
// floats as double, timestamps as their text), aliases expanded, merge keys
// ("<<") applied, mapping keys turned into text. Fails with the source
// readers' texts: "yaml: unmarshal errors:\n  line 2: mapping key "a" already
// defined at line 1", "yaml: anchor 'a' value contains itself", "yaml:
// document contains excessive aliasing" (alias expansion may add at most about
// 99 nodes for every node written), and the resolver's tag errors.
Result<nlohmann::json> ToJson(const Node& node, const Options& options = {});

// The first document of `text` as JSON; null for a stream without documents.
// Later documents are not read, so their syntax does not matter.
Result<nlohmann::json> FirstDocumentToJson(std::string_view text, const Options& options = {});

// Every document of `text` as JSON, in order.
Result<std::vector<nlohmann::json>> DocumentsToJson(std::string_view text, const Options& options = {});

}  // namespace base::yaml
