/*
 * Generates private keys, writes them as PEM and reads them back through OpenSSL. GenPrivateKey
 * chains GenerateKey and KeyPem and turns an error of either into its returned text. In the other
 * direction, ParsePrivateKeyPem takes the block found by DecodePem and picks a DER reader by the
 * block's type. Keys travel in owning handles, and failure texts come from OpenSSL's error queue,
 * so LastError has to run before another OpenSSL call disturbs it.
 */
#include "templatefuncs/ext/keys.hpp"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/pem.h>

namespace templatefuncs::ext {
namespace {

// DSA takes two stages: the first context generates the domain parameters, and a second one, made
// from them, generates the key. Each stage has its own error text.
base::Result<ossl::Key> GenerateDsa() {
  auto params_failed = [] {
    return base::Fail(base::NewError("failed to generate dsa params: " + ossl::LastError()));
  };
  ossl::KeyCtx pctx(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr));
  if (!pctx || EVP_PKEY_paramgen_init(pctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_dsa_paramgen_bits(pctx.get(), 2048) <= 0 ||
      EVP_PKEY_CTX_set_dsa_paramgen_q_bits(pctx.get(), 256) <= 0) {
    return params_failed();
  }
  EVP_PKEY* raw_params = nullptr;
  if (EVP_PKEY_paramgen(pctx.get(), &raw_params) <= 0) return params_failed();
  // Takes ownership at once, so the parameters are freed on each later return. They are needed
  // only until the key exists.
  ossl::Key params(raw_params);
  ossl::KeyCtx kctx(EVP_PKEY_CTX_new_from_pkey(nullptr, params.get(), nullptr));
  EVP_PKEY* key = nullptr;
  if (!kctx || EVP_PKEY_keygen_init(kctx.get()) <= 0 || EVP_PKEY_keygen(kctx.get(), &key) <= 0) {
    return base::Fail(base::NewError("failed to generate private key: " + ossl::LastError()));
  }
  return ossl::Key(key);
}

// Reads DER of one key type; OpenSSL's decoders do the work.
base::Result<ossl::Key> ParseDer(int type, const std::string& der, std::string_view form) {
  // The d2i functions advance the pointer they are given, so they get a local copy.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  EVP_PKEY* key = d2i_PrivateKey(type, nullptr, &p, static_cast<long>(der.size()));
  if (key == nullptr) {
    return base::Fail(
        base::NewError("parsing " + std::string(form) + " private key from PEM: " + ossl::LastError()));
  }
  return ossl::Key(key);
}

}  // namespace

std::optional<PemBlock> DecodePem(std::string_view text) {
  ossl::Bio bio = ossl::ReadBio(text);
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  const int ok = bio ? PEM_read_bio(bio.get(), &name, &header, &data, &len) : 0;
  // A text without a PEM block leaves an error in the queue. As LastError reports the oldest
  // entry, it would otherwise turn up in the message of a later, unrelated failure.
  ERR_clear_error();
  if (ok != 1) return std::nullopt;
  // Copies the type and the bytes, which OpenSSL allocated, before they are freed below. The bytes
  // may contain NULs, hence the explicit length.
  PemBlock block{name, std::string(reinterpret_cast<char*>(data), static_cast<size_t>(len))};
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  return block;
}

// Only "rsa" uses bits; the other kinds have fixed sizes. The branches that call OpenSSL directly
// share the null check at the end.
base::Result<ossl::Key> GenerateKey(std::string_view type, int bits) {
  EVP_PKEY* key = nullptr;
  if (type == "rsa") {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits));
  } else if (type == "dsa") {
    return GenerateDsa();
  } else if (type == "ecdsa") {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  } else if (type == "ed25519") {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  } else {
    return base::Fail(base::NewError("Unknown type " + std::string(type)));
  }
  if (key == nullptr)
    return base::Fail(base::NewError("failed to generate private key: " + ossl::LastError()));
  return ossl::Key(key);
}

// Borrows the key, which remains the caller's. The null cipher and password arguments mean that
// the PEM is written unencrypted.
base::Result<std::string> KeyPem(EVP_PKEY* key) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  const int id = EVP_PKEY_get_base_id(key);
  // RSA, EC and DSA keys in their own forms, the others in PKCS #8.
  const bool own_form = id == EVP_PKEY_RSA || id == EVP_PKEY_EC || id == EVP_PKEY_DSA;
  const int ok =
      own_form ? PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
               : PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  if (ok != 1) return base::Fail(base::NewError("error pem-encoding key: " + ossl::LastError()));
  return ossl::BioText(bio.get());
}

std::string GenPrivateKey(std::string_view type) {
  base::Result<ossl::Key> key = GenerateKey(type.empty() ? "rsa" : type);
  if (!key) return key.error().Message();
  base::Result<std::string> pem = KeyPem(key->get());
  return pem ? *pem : pem.error().Message();
}

base::Result<ossl::Key> ParsePrivateKeyPem(std::string_view pem) {
  std::optional<PemBlock> block = DecodePem(pem);
  if (!block) return base::Fail(base::NewError("no PEM data in input"));
  // Has to be handled before the suffix test: kSuffix starts with a space, so the bare "PRIVATE
  // KEY" does not end with it.
  if (block->type == "PRIVATE KEY") {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(block->bytes.data());
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(block->bytes.size()));
    EVP_PKEY* key = info ? EVP_PKCS82PKEY(info) : nullptr;
    // The converted key does not depend on info, which is freed on success and failure alike;
    // freeing null does nothing.
    PKCS8_PRIV_KEY_INFO_free(info);
    if (key == nullptr) return base::Fail(base::NewError("decoding PEM as PKCS#8: " + ossl::LastError()));
    return ossl::Key(key);
  }
  constexpr std::string_view kSuffix = " PRIVATE KEY";
  if (!std::string_view(block->type).ends_with(kSuffix)) {
    return base::Fail(base::NewError("no private key data in PEM block of type " + block->type));
  }
  // "RSA PRIVATE KEY" has 15 characters and the suffix 12, which leaves "RSA". "ENCRYPTED PRIVATE
  // KEY" also gets this far but matches no kind, so it ends in the last error.
  const std::string kind = block->type.substr(0, block->type.size() - kSuffix.size());
  if (kind == "RSA") return ParseDer(EVP_PKEY_RSA, block->bytes, "RSA");
  if (kind == "EC") return ParseDer(EVP_PKEY_EC, block->bytes, "EC");
  if (kind == "DSA") return ParseDer(EVP_PKEY_DSA, block->bytes, "DSA");
  return base::Fail(base::NewError("invalid private key type " + block->type));
}

}  // namespace templatefuncs::ext
