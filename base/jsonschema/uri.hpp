// Identifiers and JSON pointers of schema resources.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/errors/errors.hpp"

namespace base::jsonschema::internal {

// `ref` resolved against `base` (RFC 3986 section 5.2), which may itself be
// relative ("schemas/a.json") or empty.
Result<std::string> ResolveUri(std::string_view base, std::string_view ref);

// Splits at the first '#': the part before it and the fragment after it
// (empty when there is none).
std::pair<std::string, std::string> SplitFragment(std::string_view uri);

// Decodes %XX escapes; a malformed escape is kept as it stands.
std::string PercentDecode(std::string_view s);

// One JSON-pointer token with '~' and '/' escaped.
std::string EscapePointerToken(std::string_view token);

// The inverse of EscapePointerToken; false when the token holds a bad escape.
bool UnescapePointerToken(std::string_view token, std::string* out);

}  // namespace base::jsonschema::internal
