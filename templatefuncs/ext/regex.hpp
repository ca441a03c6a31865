// The regular-expression functions of templates (RE2 syntax, leftmost-first
// matching). With an invalid pattern the plain forms fail with
// "regexp: Compile(`PATTERN`): " and the syntax error, the must forms with
// the syntax error alone ("error parsing regexp: missing closing ): `a(`").
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace templatefuncs::ext {

enum class RegexForm { kPlain, kMust };

// `regexMatch`: whether the pattern matches anywhere; false for an invalid
// pattern. `mustRegexMatch` fails instead.
bool RegexMatch(std::string_view pattern, std::string_view text);
base::Result<bool> MustRegexMatch(std::string_view pattern, std::string_view text);

// `regexFind`: the leftmost match, or the empty text.
base::Result<std::string> RegexFind(std::string_view pattern, std::string_view text, RegexForm form);

// `regexFindAll`: the successive non-overlapping matches, at most `n` (all
// when negative). An empty match right after a match is skipped.
base::Result<std::vector<std::string>> RegexFindAll(std::string_view pattern, std::string_view text,
                                                    int64_t n, RegexForm form);

// `regexReplaceAll`: every match replaced by the expansion of `replacement`,
// where $1 and ${1} stand for a numbered group, $name and ${name} for a named
// one (the name runs as far as letters, digits and underscores go), $$ for a
// dollar sign, and an unknown group for nothing. A result longer than
// `max_bytes` fails with "output exceeds the limit of N bytes".
base::Result<std::string> RegexReplaceAll(std::string_view pattern, std::string_view text,
                                          std::string_view replacement, RegexForm form,
                                          size_t max_bytes = std::numeric_limits<size_t>::max());
// `regexReplaceAllLiteral`: every match replaced by `replacement` as it is.
base::Result<std::string> RegexReplaceAllLiteral(std::string_view pattern, std::string_view text,
                                                 std::string_view replacement, RegexForm form,
                                                 size_t max_bytes = std::numeric_limits<size_t>::max());

// `regexSplit`: the pieces between matches, at most `n` with the last
// holding the rest (all when negative, none when 0).
base::Result<std::vector<std::string>> RegexSplit(std::string_view pattern, std::string_view text, int64_t n,
                                                  RegexForm form);

// `regexQuoteMeta`: the text with \.+*?()|[]{}^$ escaped by a backslash.
std::string RegexQuoteMeta(std::string_view text);

}  // namespace templatefuncs::ext
