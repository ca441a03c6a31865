/*
 * Encrypts and decrypts template text with AES through OpenSSL and makes random values. EncryptAES
 * pads the text, runs it through Cbc under a random vector and encodes vector and ciphertext
 * together; DecryptAES undoes these steps in reverse, so the two must agree on AesKey, the
 * vector's place and the padding.
 */
#include "templatefuncs/ext/secrets.hpp"

#include <uuid/uuid.h>

#include <climits>

#include "templatefuncs/ext/encodings.hpp"
#include "templatefuncs/ext/openssl.hpp"

namespace templatefuncs::ext {
namespace {

constexpr size_t kBlock = 16;

// Exactly 32 bytes, since the cipher reads that many from the bare pointer it is given.
std::string AesKey(std::string_view password) {
  std::string key(password.substr(0, 32));
  key.resize(32, '\0');
  return key;
}

// One pass of AES-256-CBC over whole blocks, without padding.
base::Result<std::string> Cbc(bool encrypt, const std::string& key, std::string_view iv,
                              std::string_view in) {
  ossl::CipherCtx ctx(EVP_CIPHER_CTX_new());
  // OpenSSL takes the length as an int, hence the bound.
  if (!ctx || in.size() > INT_MAX ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                        reinterpret_cast<const unsigned char*>(key.data()),
                        reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return base::Fail(base::NewError("crypto/aes: " + ossl::LastError()));
  }
  // With padding off and whole blocks given, the update writes as many bytes as it reads, so no
  // final call is needed.
  std::string out(in.size(), '\0');
  int n = 0;
  if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                       reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1) {
    return base::Fail(base::NewError("crypto/aes: " + ossl::LastError()));
  }
  return out;
}

}  // namespace

base::Result<std::string> EncryptAES(std::string_view password, std::string_view text) {
  if (text.empty()) return std::string();
  std::string content(text);
  // Between 1 and 16, never 0: 20 bytes get 12 more, and 32 bytes get a full block, so the last
  // byte can tell DecryptAES how much to remove.
  const size_t pad = kBlock - content.size() % kBlock;
  content.append(pad, static_cast<char>(pad));
  ASSIGN_OR_RETURN(std::string iv, ossl::RandomBytes(kBlock));
  ASSIGN_OR_RETURN(std::string sealed, Cbc(true, AesKey(password), iv, content));
  return B64Enc(iv + sealed);
}

base::Result<std::string> DecryptAES(std::string_view password, std::string_view text) {
  if (text.empty()) return std::string();
  ASSIGN_OR_RETURN(std::string raw, DecodeBase64(text));
  // Leaves at least one block after the vector, so plain.back() below has a byte to read.
  if (raw.size() < 2 * kBlock) {
    return base::Fail(base::NewError("crypto/cipher: ciphertext too short"));
  }
  if (raw.size() % kBlock != 0) return base::Fail(base::NewError("crypto/cipher: input not full blocks"));
  const std::string_view iv = std::string_view(raw).substr(0, kBlock);
  ASSIGN_OR_RETURN(std::string plain, Cbc(false, AesKey(password), iv, std::string_view(raw).substr(kBlock)));
  const size_t pad = static_cast<unsigned char>(plain.back());
  if (pad == 0 || pad > kBlock || pad > plain.size()) {
    return base::Fail(base::NewError("crypto/cipher: invalid padding (wrong password or damaged text)"));
  }
  plain.resize(plain.size() - pad);
  return plain;
}

base::Result<std::string> RandBytes(int64_t count) {
  // Tested before the cast to size_t, which would turn a negative count into a huge one.
  if (count < 0 || count > kMaxRandBytes) {
    return base::Fail(base::NewError("randBytes: count " + std::to_string(count) + " is outside 0 to " +
                                     std::to_string(kMaxRandBytes)));
  }
  ASSIGN_OR_RETURN(std::string bytes, ossl::RandomBytes(static_cast<size_t>(count)));
  return B64Enc(bytes);
}

base::Result<std::string> Uuidv4() {
  ASSIGN_OR_RETURN(std::string bytes, ossl::RandomBytes(16));
  uuid_t uu;
  for (size_t i = 0; i < 16; ++i) uu[i] = static_cast<unsigned char>(bytes[i]);
  uu[6] = static_cast<unsigned char>((uu[6] & 0x0f) | 0x40);  // version 4
  uu[8] = static_cast<unsigned char>((uu[8] & 0x3f) | 0x80);  // RFC 4122 variant
  // Room for 36 characters and the terminating NUL.
  char text[37];
  uuid_unparse_lower(uu, text);
  return std::string(text);
}

}  // namespace templatefuncs::ext
