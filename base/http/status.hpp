// Standard reason phrases of HTTP status codes.
#pragma once

#include <string_view>

namespace base::http {

// The standard reason phrase of `code` ("Not Found" for 404), or "" for a
// code without one.
std::string_view StatusText(int code);

}  // namespace base::http
