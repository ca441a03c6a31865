// Private keys as PEM text (RFC 7468): generating them, and reading the
// forms that the certificate functions accept.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "templatefuncs/ext/openssl.hpp"

namespace templatefuncs::ext {

// `genPrivateKey`: "rsa" or "" a 4096-bit RSA key (PKCS #1, "RSA PRIVATE
// KEY"), "dsa" a DSA key with 2048-bit L and 256-bit N ("DSA PRIVATE KEY":
// the sequence of version 0, P, Q, G, Y and X), "ecdsa" a P-256 key (SEC 1,
// "EC PRIVATE KEY"), "ed25519" an Ed25519 key (PKCS #8, "PRIVATE KEY").
// Another type gives "Unknown type " and the type; a failure "failed to
// generate private key: %s" or "failed to generate dsa params: %s".
std::string GenPrivateKey(std::string_view type);

// A new key of that kind ("rsa" with `bits`, "dsa", "ecdsa", "ed25519").
base::Result<ossl::Key> GenerateKey(std::string_view type, int bits = 4096);

// The key in the PEM form that GenPrivateKey writes for its kind.
base::Result<std::string> KeyPem(EVP_PKEY* key);

// Reads the first PEM block of `pem` as a private key: "PRIVATE KEY"
// (PKCS #8), "RSA PRIVATE KEY" (PKCS #1), "EC PRIVATE KEY" (SEC 1) or "DSA
// PRIVATE KEY". Fails with "no PEM data in input", "invalid private key type
// %s" or "no private key data in PEM block of type %s", or with the reading
// error of that form.
base::Result<ossl::Key> ParsePrivateKeyPem(std::string_view pem);

// The first PEM block of `text`: its type and bytes; nullopt when there is
// none.
struct PemBlock {
  std::string type;
  std::string bytes;
};
std::optional<PemBlock> DecodePem(std::string_view text);

}  // namespace templatefuncs::ext
