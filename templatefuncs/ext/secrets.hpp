// Symmetric encryption and random values for templates; all randomness
// comes from the cryptographically secure generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace templatefuncs::ext {

// `encryptAES`: AES-256-CBC with the password's bytes (cut or padded with
// zero bytes to 32) as key, the text padded by PKCS #7, a random 16-byte
// vector in front, all in standard Base64. An empty text gives "".
base::Result<std::string> EncryptAES(std::string_view password, std::string_view text);

// `decryptAES`: the reverse. Fails on text that does not decode, that is
// shorter than the vector and one block or not whole blocks, and on a final
// padding byte of 0 or beyond the block or the text (a wrong password or a
// damaged text). An empty text gives "".
base::Result<std::string> DecryptAES(std::string_view password, std::string_view text);

// `randBytes`: that many random bytes in standard Base64 (at most
// kMaxRandBytes).
inline constexpr int64_t kMaxRandBytes = 1 << 20;
base::Result<std::string> RandBytes(int64_t count);

// `uuidv4`: a random version 4 UUID in lower-case hexadecimal groups.
base::Result<std::string> Uuidv4();

}  // namespace templatefuncs::ext
