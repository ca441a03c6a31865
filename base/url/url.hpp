// URI references (RFC 3986): parsing, reference resolution, and the joining
// of a server URL with an operation path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace base::url {

// A URI reference split into its five components, each kept in its escaped
// form. A component that is absent differs from one that is present but
// empty ("http://h/p" has no query, "http://h/p?" an empty one), as reference
// resolution needs.
struct Url {
  std::string scheme;                    // lower-cased, without ":"; empty when absent
  std::optional<std::string> authority;  // without "//"
  std::string path;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The reference recomposed (RFC 3986 section 5.3).
  std::string String() const;

  friend bool operator==(const Url&, const Url&) = default;
};

// Parses a URI or relative reference. Control characters, malformed percent
// escapes, a bad scheme, host or port, and a relative reference whose first
// segment holds a colon are refused; other characters that a component may
// not hold (a space, a non-ASCII byte, a bracket in the path) are
// percent-encoded.
Result<Url> Parse(std::string_view text);

// Resolves `ref` against `base` (RFC 3986 section 5.2, strict parser).
Url Resolve(const Url& base, const Url& ref);

// The URL of an operation: `path` (which begins with "/") is made relative by
// a leading "." and resolved against `server`, so that a base path of the
// server ("https://h/base/") stays in front of it. The server's query and
// fragment are not carried over. For the base path to be kept, `server`
// should end with "/".
Result<Url> JoinPath(std::string_view server, std::string_view path);

// The text of JoinPath(server, path) with `query` as its query (none when
// absent) and no fragment.
Result<std::string> JoinPathText(std::string_view server, std::string_view path,
                                 std::optional<std::string_view> query = std::nullopt);

// For callers that spell a URL in place: appends to `out` what JoinPathText
// puts in front of an operation path when joining is appending the path,
// and says whether it did. A path then joins as it is where PathAppends(path).
bool AppendJoinPrefix(std::string& out, std::string_view server);
bool PathAppends(std::string_view path);

}  // namespace base::url
