// Percent-encoding of path segments and query components, and query strings.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace base::url {

// Escapes `s` for use as one path segment: letters, digits and
// "-_.~$&+:=@" stay, every other byte becomes %XX (upper-case hex). A segment
// that is exactly "." or ".." is escaped as "%2E" or "%2E%2E", so that a value
// can never move a request to another path.
std::string EscapePathSegment(std::string_view s);
// EscapePathSegment(s) appended to `out`.
void AppendEscapedPathSegment(std::string& out, std::string_view s);

// Escapes `s` as a query name or value (form encoding): letters, digits and
// "-_.~" stay, a space becomes "+", every other byte becomes %XX.
std::string QueryEscape(std::string_view s);

// Undoes QueryEscape: "+" is a space and %XX a byte. A "%" not followed by two
// hex digits is an error.
Result<std::string> QueryUnescape(std::string_view s);

// Decodes %XX in a path; "+" stays as it is.
Result<std::string> PathUnescape(std::string_view s);

// A query's values by name; the values of one name keep their order.
// std::map orders the names by bytes, as the encoding needs.
using Values = std::map<std::string, std::vector<std::string>>;

// "a=1&a=2&b=x+y": names in ascending byte order, the values of a name in
// their order, names and values escaped by QueryEscape. Empty for no values.
std::string EncodeQuery(const Values& values);

// Reads "a=1&b=2&a=3" into values. Empty pairs are skipped; a pair without
// "=" has an empty value; a ";" in a pair or a bad escape is an error.
Result<Values> ParseQuery(std::string_view query);

}  // namespace base::url
