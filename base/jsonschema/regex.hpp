// Schema patterns are ECMA-262 regular expressions; we run them on RE2, which
// has no backtracking and so no catastrophic inputs. The constructs that RE2
// can express are rewritten into its syntax; the rest (look-around,
// back-references) are refused when the schema is compiled.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace re2 {
class RE2;
}

namespace base::jsonschema::internal {

// `pattern` rewritten from ECMA-262 into RE2 syntax.
std::string TranslatePattern(std::string_view pattern);

// Compiles an ECMA-262 pattern for unanchored searching, or explains why RE2 refuses it.
Result<std::shared_ptr<const re2::RE2>> CompilePattern(std::string_view pattern);

// True when `re` matches somewhere in `text`.
bool PatternMatches(const re2::RE2& re, std::string_view text);

}  // namespace base::jsonschema::internal
