// Checks that keep a request from changing shape on the wire: a method, URL
// or header that could end a line or smuggle a field is refused before
// anything is sent.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/http/message.hpp"

namespace base::http {

// Refuses a method that is not a token, a URL with a control character or a
// space, a header name that is not a token, and a header value with CR, LF
// or NUL.
Status CheckRequest(const Request& request);

// True when `url` is not empty and holds no control character or space.
bool IsCleanUrl(std::string_view url);

// `url` with the password of its user information masked, for messages.
std::string RedactUrl(std::string_view url);

}  // namespace base::http
