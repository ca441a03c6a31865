// `urlParse` and `urlJoin`: URLs (RFC 3986) taken apart into a map of their
// parts, and put together again.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace templatefuncs::ext {

// The keys "scheme", "host" (with the port), "hostname" (without it),
// "path" (decoded), "query" (as written, without "?"), "opaque" (the rest of
// a URL such as mailto:joe@example.com), "fragment" (decoded) and "userinfo"
// (user name and password joined by ":", escaped; empty without them).
// Fails with "unable to parse url: %s".
base::Result<std::map<std::string, std::string>> UrlParse(std::string_view text);

// The URL text from the keys that UrlParse gives ("hostname" is not read;
// missing keys are empty). A "userinfo" that does not parse fails with
// "unable to parse userinfo in dict: %s".
base::Result<std::string> UrlJoin(const std::map<std::string, std::string>& parts);

}  // namespace templatefuncs::ext
