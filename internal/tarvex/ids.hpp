// Full IDs: splitting them, completing partial ones against the context, and
// cutting the context down to a level. Plain functions without state; they
// never read the configuration and never call the service.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace tvx::tarvex {

// Lower-case letters, digits and hyphens, three characters at least,
// beginning and ending with a letter or digit.
bool IsValidAsID(std::string_view id);

// Drops one leading and one trailing "/", then splits at every "/"; empty
// segments stay, and the empty text is one empty segment.
std::vector<std::string> splitID(std::string_view path);

// True when `id` can be the tail of the kind's ID structure less its last
// `skip` segments; `get` asks with skip 1 to tell a collection from an object.
bool IsValidIDSuffixForKind(std::string_view id, std::string_view kind, size_t skip);

// The context cut to the level of "Organization", "Application" or
// "Environment".
base::Result<std::string> StripContextTo(std::string_view kind, std::string_view context);

// The full ID of the object that `id` names, its missing leading segments
// taken from the kind's structure and, for placeholders, from the context.
base::Result<std::string> ExpandWithContext(std::string_view id, std::string_view kind,
                                            std::string_view context);

}  // namespace tvx::tarvex
