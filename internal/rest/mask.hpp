// Masking of secrets in logged bodies.
#pragma once

#include <string>
#include <string_view>

namespace tvx::rest {

// What a secret's value is replaced with.
inline constexpr std::string_view kMask = "********";

// True for a member key whose value must not be logged: keys containing
// "token", "password", "secret", "credential", "authorization", "api_key" or
// "apikey", and the keys "security_code" and "auth" (credential records),
// all without regard to case.
bool IsSecretKey(std::string_view key);

// `body` with the value of every secret member, at any depth, replaced by
// the mask as a JSON string; the rest of the text stays as it came. A body
// that is not JSON is returned as it is.
std::string MaskBody(std::string_view body);

}  // namespace tvx::rest
