/*
 * Hashes passwords with bcrypt for htpasswd lines and derives site passwords from a master
 * password. Htpasswd calls Bcrypt, which wraps BcryptHash and turns its error into text.
 * DerivePassword is deterministic: scrypt makes a key from password and user, HMAC makes a seed
 * from that key, site and counter, and the seed's bytes choose a template and its characters.
 */
#include "templatefuncs/ext/passwords.hpp"

#include <crypt.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <map>
#include <memory>
#include <vector>

#include "templatefuncs/ext/openssl.hpp"

namespace templatefuncs::ext {
namespace {

constexpr size_t kBcryptMaxBytes = 72;

// The algorithm's key scope, and its templates and character classes.
constexpr std::string_view kKeyScope = "com.lyndir.masterpassword";

// A seed byte selects a template by its position, so reordering, adding or removing entries
// changes the passwords derived from the same input.
const std::map<std::string_view, std::vector<std::string_view>>& Templates() {
  static const auto* t = new std::map<std::string_view, std::vector<std::string_view>>{
      {"maximum", {"anoxxxxxxxxxxxxxxxxx", "axxxxxxxxxxxxxxxxxno"}},
      {"long", {"CvcvnoCvcvCvcv", "CvcvCvcvnoCvcv", "CvcvCvcvCvcvno", "CvccnoCvcvCvcv", "CvccCvcvnoCvcv",
                "CvccCvcvCvcvno", "CvcvnoCvccCvcv", "CvcvCvccnoCvcv", "CvcvCvccCvcvno", "CvcvnoCvcvCvcc",
                "CvcvCvcvnoCvcc", "CvcvCvcvCvccno", "CvccnoCvccCvcv", "CvccCvccnoCvcv", "CvccCvccCvcvno",
                "CvcvnoCvccCvcc", "CvcvCvccnoCvcc", "CvcvCvccCvccno", "CvccnoCvcvCvcc", "CvccCvcvnoCvcc",
                "CvccCvcvCvccno"}},
      {"medium", {"CvcnoCvc", "CvcCvcno"}},
      {"short", {"Cvcn"}},
      {"basic", {"aaanaaan", "aannaaan", "aaannaaa"}},
      {"pin", {"nnnn"}},
  };
  return *t;
}

// The order within a class matters as much as its content, since characters are picked by index.
// The default is a single space, so the caller's modulo never divides by zero.
std::string_view CharacterClass(char c) {
  switch (c) {
    case 'V':
      return "AEIOU";
    case 'C':
      return "BCDFGHJKLMNPQRSTVWXYZ";
    case 'v':
      return "aeiou";
    case 'c':
      return "bcdfghjklmnpqrstvwxyz";
    case 'A':
      return "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
    case 'a':
      return "AEIOUaeiouBCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz";
    case 'n':
      return "0123456789";
    case 'o':
      return "@&%?,=[]_:-+*$#!'^~;()/.";
    case 'x':
      return "AEIOUaeiouBCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz0123456789!@#$%^&*()";
    default:
      return " ";
  }
}

// Writes the high byte first whatever the machine's byte order: 258 becomes 00 00 01 02.
void AppendBigEndian32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16 & 0xff);
  out += static_cast<char>(v >> 8 & 0xff);
  out += static_cast<char>(v & 0xff);
}

}  // namespace

base::Result<std::string> BcryptHash(std::string_view password) {
  // Bcrypt uses no more than 72 bytes, so a longer password would match others that share its
  // beginning.
  if (password.size() > kBcryptMaxBytes)
    return base::Fail(base::NewError("bcrypt: password length exceeds 72 bytes"));
  // crypt_r reads a C string and would stop at the NUL, leaving the rest of the password out of
  // the hash.
  if (password.find('\0') != std::string_view::npos) {
    return base::Fail(base::NewError("bcrypt: password contains a NUL byte"));
  }
  ASSIGN_OR_RETURN(std::string random, ossl::RandomBytes(16));
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // The 16 random bytes are bcrypt's full 128-bit salt, and cost 10 means 2^10 rounds.
  if (crypt_gensalt_rn("$2a$", 10, random.data(), static_cast<int>(random.size()), salt, sizeof salt) ==
      nullptr) {
    return base::Fail(base::NewError("bcrypt: cannot make a salt"));
  }
  auto data = std::make_unique<crypt_data>();
  const std::string pw(password);
  const char* hash = crypt_r(pw.c_str(), salt, data.get());
  // Depending on the failure, crypt_r returns null or a string starting with '*'. A good hash
  // points into data, so it is copied before data goes away.
  if (hash == nullptr || hash[0] == '*') return base::Fail(base::NewError("bcrypt: hashing failed"));
  return std::string(hash);
}

std::string Bcrypt(std::string_view password) {
  base::Result<std::string> hash = BcryptHash(password);
  return hash ? *hash : "failed to encrypt string with bcrypt: " + hash.error().Message();
}

std::string Htpasswd(std::string_view user, std::string_view password) {
  // The colon separates user and hash in the line, so a name containing one would be split in the
  // wrong place.
  if (user.find(':') != std::string_view::npos) return "invalid username: " + std::string(user);
  return std::string(user) + ":" + Bcrypt(password);
}

std::string DerivePassword(uint32_t counter, std::string_view kind, std::string_view password,
                           std::string_view user, std::string_view site) {
  const auto it = Templates().find(kind);
  if (it == Templates().end()) return "cannot find password template " + std::string(kind);

  std::string salt(kKeyScope);
  // The length prefix marks where the name begins and ends; "ab" is preceded by 00 00 00 02. The
  // site below gets the same treatment.
  AppendBigEndian32(salt, static_cast<uint32_t>(user.size()));
  salt += user;
  unsigned char key[64];
  // N 32768 and r 8 need 32 MiB, past the library's default ceiling.
  constexpr uint64_t kMaxMem = 64ull << 20;
  if (EVP_PBE_scrypt(password.data(), password.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                     salt.size(), 32768, 8, 2, kMaxMem, key, sizeof key) != 1) {
    return "failed to derive password: " + ossl::LastError();
  }

  std::string message(kKeyScope);
  AppendBigEndian32(message, static_cast<uint32_t>(site.size()));
  message += site;
  AppendBigEndian32(message, counter);
  unsigned char seed[EVP_MAX_MD_SIZE];
  unsigned int seed_len = 0;
  if (HMAC(EVP_sha256(), key, sizeof key, reinterpret_cast<const unsigned char*>(message.data()),
           message.size(), seed, &seed_len) == nullptr) {
    return "failed to derive password: " + ossl::LastError();
  }
  // Wipes the key once the seed exists, as nothing below needs it.
  OPENSSL_cleanse(key, sizeof key);

  const std::vector<std::string_view>& templates = it->second;
  // Byte 0 chooses the template: for "medium", a value of 5 gives 5 % 2 = 1, the second one.
  const std::string_view pattern = templates[seed[0] % templates.size()];
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const std::string_view chars = CharacterClass(pattern[i]);
    // Byte 0 is already spent, hence i + 1. The seed has 32 bytes, so a template may have at most
    // 31 characters. For 'n', a byte of 137 gives 137 % 10 = 7, the digit "7".
    out += chars[seed[i + 1] % chars.size()];
  }
  return out;
}

}  // namespace templatefuncs::ext
