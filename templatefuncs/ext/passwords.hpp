// Password hashes and derived site passwords for templates. Failures are
// returned as the result's text, not as errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace templatefuncs::ext {

// The bcrypt hash with cost 10 in the modular form of version 2a
// ("$2a$10$..."). Refuses passwords longer than 72 bytes, which bcrypt
// would silently cut ("bcrypt: password length exceeds 72 bytes"), and
// passwords holding a NUL byte, which would cut them too.
base::Result<std::string> BcryptHash(std::string_view password);

// `bcrypt`: the hash, or "failed to encrypt string with bcrypt: %s".
std::string Bcrypt(std::string_view password);

// `htpasswd`: the user, ":" and the bcrypt hash of the password; a user
// holding a colon gives "invalid username: %s".
std::string Htpasswd(std::string_view user, std::string_view password);

// `derivePassword`: the site password of the Master Password algorithm,
// version 3, for a template kind ("maximum", "long", "medium", "short",
// "basic", "pin"); "cannot find password template %s" for another kind,
// "failed to derive password: %s" when the key cannot be made.
std::string DerivePassword(uint32_t counter, std::string_view kind, std::string_view password,
                           std::string_view user, std::string_view site);

}  // namespace templatefuncs::ext
