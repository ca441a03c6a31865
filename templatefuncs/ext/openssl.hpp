// Owning handles for OpenSSL objects and the text of its errors, for the
// cryptographic functions of this folder.
#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace templatefuncs::ext::ossl {

struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
  void operator()(GENERAL_NAMES* p) const { GENERAL_NAMES_free(p); }
  void operator()(ASN1_INTEGER* p) const { ASN1_INTEGER_free(p); }
};

using Key = std::unique_ptr<EVP_PKEY, Free>;
using KeyCtx = std::unique_ptr<EVP_PKEY_CTX, Free>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Free>;
using Bio = std::unique_ptr<BIO, Free>;
using Bignum = std::unique_ptr<BIGNUM, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Extension = std::unique_ptr<X509_EXTENSION, Free>;
using Names = std::unique_ptr<GENERAL_NAMES, Free>;
using Integer = std::unique_ptr<ASN1_INTEGER, Free>;

// The reason of the oldest error in OpenSSL's queue (which is emptied), or
// `fallback` when there is none.
std::string LastError(std::string_view fallback = "unknown error");

// `n` bytes from the cryptographically secure generator.
base::Result<std::string> RandomBytes(size_t n);

// A memory BIO over `data`, and the bytes written to a memory BIO.
Bio ReadBio(std::string_view data);
std::string BioText(BIO* bio);

}  // namespace templatefuncs::ext::ossl
