// The raw REST client's own errors.
#pragma once

#include "base/errors/errors.hpp"

namespace tvx::rest {

// "token is required": a request that needs a token was made without one.
// Recognised by identity (it is not the client library's error of the same
// text).
const base::Error& ErrTokenRequired();

}  // namespace tvx::rest
