// Hashes and encodings of templates. The decoders give their error text as
// the result, not a failure.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace templatefuncs::ext {

// `sha1sum`, `sha256sum`: lower-case hexadecimal digests.
std::string Sha1Sum(std::string_view text);
std::string Sha256Sum(std::string_view text);
std::string Sha512Sum(std::string_view text);
// `adler32sum`: the checksum in decimal.
std::string Adler32Sum(std::string_view text);

// Standard Base64 and Base32 (RFC 4648) with padding.
std::string B64Enc(std::string_view bytes);
std::string B32Enc(std::string_view bytes);

// Strict decoders: line breaks are skipped, anything else out of place is
// "illegal base64 data at input byte N" (or base32).
base::Result<std::string> DecodeBase64(std::string_view text);
base::Result<std::string> DecodeBase32(std::string_view text);

// `b64dec`, `b32dec`: the decoded bytes, or the decoder's message.
std::string B64Dec(std::string_view text);
std::string B32Dec(std::string_view text);

}  // namespace templatefuncs::ext
