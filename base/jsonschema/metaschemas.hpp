// The meta-schemas of drafts 2020-12 and 2019-09, carried as data so that
// references to them resolve without any fetch.
#pragma once

#include <string_view>

namespace base::jsonschema::internal {

// The JSON text of the meta-schema whose URI is `uri` (no fragment), or empty.
std::string_view MetaSchemaText(std::string_view uri);

}  // namespace base::jsonschema::internal
