// Keys and certificates are read back with the openssl command line, as
// any other consumer would read them.
#include <crypt.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "templatefuncs/ext/certs.hpp"
#include "templatefuncs/ext/encodings.hpp"
#include "templatefuncs/ext/keys.hpp"
#include "templatefuncs/ext/passwords.hpp"
#include "templatefuncs/ext/secrets.hpp"

namespace templatefuncs::ext {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/tfuncs2-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string p = path_ + "/" + name;
    std::ofstream(p) << text;
    return p;
  }

 private:
  std::string path_;
};

// Runs an openssl command line (arguments are our own file names) and
// gives its output, with the exit status appended as "exit=N".
std::string Openssl(const std::string& args) {
  const std::string cmd = "openssl " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  const int status = pclose(pipe.release());
  return out + "exit=" + std::to_string(WEXITSTATUS(status));
}

TEST(Keys, GeneratedKeysReadBack) {
  TempDir dir;
  struct Case {
    const char* type;
    const char* block;
    const char* text;  // what `openssl pkey -text` shows of the key
  };
  const Case cases[] = {
      {"", "RSA PRIVATE KEY", "Private-Key: (4096 bit, 2 primes)"},
      {"rsa", "RSA PRIVATE KEY", "Private-Key: (4096 bit, 2 primes)"},
      {"ecdsa", "EC PRIVATE KEY", "NIST CURVE: P-256"},
      {"ed25519", "PRIVATE KEY", "ED25519 Private-Key:"},
      {"dsa", "DSA PRIVATE KEY", "Private-Key: (2048 bit)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string pem = GenPrivateKey(c.type);
    ASSERT_THAT(pem, StartsWith("-----BEGIN " + std::string(c.block) + "-----\n"));
    const std::string out = Openssl("pkey -noout -text -in " + dir.Write("key.pem", pem));
    EXPECT_THAT(out, HasSubstr(c.text));
    EXPECT_THAT(out, HasSubstr("exit=0"));
    // The certificate functions read every form back, and write it unchanged.
    base::Result<ossl::Key> key = ParsePrivateKeyPem(pem);
    ASSERT_TRUE(key.has_value()) << key.error().Message();
    EXPECT_EQ(KeyPem(key->get()).value(), pem);
  }
  // A DSA key holds version 0, P, Q (256 bits), G, Y and X.
  const std::string dsa = GenPrivateKey("dsa");
  const std::string asn1 = Openssl("asn1parse -in " + dir.Write("dsa.pem", dsa));
  EXPECT_EQ(std::count(asn1.begin(), asn1.end(), '\n'), 7) << asn1;
  EXPECT_THAT(asn1, HasSubstr("INTEGER           :00\n"));
  EXPECT_EQ(GenPrivateKey("foo"), "Unknown type foo");
}

TEST(Keys, RefusedKeyTexts) {
  struct Case {
    std::string pem;
    std::string want;
  };
  const Case cases[] = {
      {"not pem", "no PEM data in input"},
      {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
       "no private key data in PEM block of type CERTIFICATE"},
      {"-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n",
       "invalid private key type OPENSSH PRIVATE KEY"},
      {"-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n",
       "parsing RSA private key from PEM: "},
      {"-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", "decoding PEM as PKCS#8: "},
  };
  for (const Case& c : cases) {
    base::Result<ossl::Key> key = ParsePrivateKeyPem(c.pem);
    ASSERT_FALSE(key.has_value()) << c.pem;
    EXPECT_THAT(key.error().Message(), StartsWith(c.want));
  }
}

TEST(Certs, AuthorityAndSignedCertificateVerify) {
  TempDir dir;
  base::Result<Certificate> ca = GenCA("tarvex-ca", 30);
  ASSERT_TRUE(ca.has_value()) << ca.error().Message();
  const std::string ca_file = dir.Write("ca.pem", ca->cert);
  const std::string ca_text = Openssl("x509 -noout -text -in " + ca_file);
  for (const char* want :
       {"Version: 3 (0x2)", "Subject: CN = tarvex-ca", "Issuer: CN = tarvex-ca", "Public-Key: (2048 bit)",
        "X509v3 Basic Constraints: critical\n                CA:TRUE",
        "Digital Signature, Key Encipherment, Certificate Sign",
        "TLS Web Server Authentication, TLS Web Client Authentication", "X509v3 Subject Key Identifier",
        "sha256WithRSAEncryption", "exit=0"}) {
    EXPECT_THAT(ca_text, HasSubstr(want));
  }
  EXPECT_THAT(ca->key, StartsWith("-----BEGIN RSA PRIVATE KEY-----"));

  const CertSubject subject{"svc.example.com", {"10.0.0.1", "::1"}, {"svc.example.com", "svc"}, 7};
  base::Result<Certificate> cert = GenSignedCert(subject, *ca);
  ASSERT_TRUE(cert.has_value()) << cert.error().Message();
  const std::string cert_file = dir.Write("cert.pem", cert->cert);
  const std::string text = Openssl("x509 -noout -text -in " + cert_file);
  for (const char* want :
       {"Issuer: CN = tarvex-ca", "Subject: CN = svc.example.com",
        "DNS:svc.example.com, DNS:svc, IP Address:10.0.0.1, IP Address:0:0:0:0:0:0:0:1", "CA:FALSE",
        "Digital Signature, Key Encipherment\n", "X509v3 Authority Key Identifier", "exit=0"}) {
    EXPECT_THAT(text, HasSubstr(want));
  }
  EXPECT_THAT(Openssl("verify -CAfile " + ca_file + " " + cert_file), HasSubstr(": OK\nexit=0"));

  // Seven days of validity, from now.
  const std::string dates = Openssl("x509 -noout -checkend 518000 -in " + cert_file);
  EXPECT_THAT(dates, HasSubstr("will not expire"));
  EXPECT_THAT(Openssl("x509 -noout -checkend 605800 -in " + cert_file), HasSubstr("will expire"));

  // Serial numbers are random and below 2^128.
  const std::string serial = Openssl("x509 -noout -serial -in " + cert_file);
  const std::string hex = serial.substr(serial.find('=') + 1, serial.find('\n') - serial.find('=') - 1);
  EXPECT_LE(hex.size(), 32u) << serial;
  EXPECT_NE(Openssl("x509 -noout -serial -in " + ca_file), serial);

  // A certificate signed by another authority does not verify against this one.
  base::Result<Certificate> other = GenCA("other", 1);
  ASSERT_TRUE(other.has_value());
  base::Result<Certificate> stranger = GenSignedCert({"x", {}, {}, 1}, *other);
  ASSERT_TRUE(stranger.has_value());
  EXPECT_THAT(Openssl("verify -CAfile " + ca_file + " " + dir.Write("s.pem", stranger->cert)),
              Not(HasSubstr(": OK\n")));
}

TEST(Certs, WithGivenKeys) {
  TempDir dir;
  for (const char* type : {"ecdsa", "ed25519", "rsa"}) {
    SCOPED_TRACE(type);
    const std::string key = type == std::string("rsa") ? GenCA("k", 1)->key : GenPrivateKey(type);
    base::Result<Certificate> ca = GenCAWithKey("given-ca", 10, key);
    ASSERT_TRUE(ca.has_value()) << ca.error().Message();
    EXPECT_EQ(ca->key, key);
    base::Result<Certificate> self =
        GenSelfSignedCertWithKey({"self", {"192.168.1.2"}, {"self.test"}, 3}, key);
    ASSERT_TRUE(self.has_value()) << self.error().Message();
    const std::string self_file = dir.Write("self.pem", self->cert);
    EXPECT_THAT(Openssl("x509 -noout -text -in " + self_file),
                HasSubstr("DNS:self.test, IP Address:192.168.1.2"));
    EXPECT_THAT(Openssl("verify -CAfile " + self_file + " " + self_file), HasSubstr("exit="));
    base::Result<Certificate> signed_cert =
        GenSignedCertWithKey({"leaf", {}, {"leaf.test"}, 3}, *ca, GenPrivateKey("ecdsa"));
    ASSERT_TRUE(signed_cert.has_value()) << signed_cert.error().Message();
    EXPECT_THAT(Openssl("verify -CAfile " + dir.Write("ca.pem", ca->cert) + " " +
                        dir.Write("leaf.pem", signed_cert->cert)),
                HasSubstr(": OK\nexit=0"));
  }
  base::Result<Certificate> self = GenSelfSignedCert({"plain", {}, {}, 1});
  ASSERT_TRUE(self.has_value());
  EXPECT_THAT(Openssl("x509 -noout -text -in " + dir.Write("p.pem", self->cert)),
              Not(HasSubstr("Subject Alternative Name")));
}

TEST(Certs, Failures) {
  base::Result<Certificate> ca = GenCA("ca", 1);
  ASSERT_TRUE(ca.has_value());
  struct Case {
    base::Result<Certificate> got;
    std::string want;
  };
  Case cases[] = {
      {GenSelfSignedCert({"x", {"300.1.1.1"}, {}, 1}), "error parsing ip: 300.1.1.1"},
      {GenSelfSignedCert({"x", {"fe80::1%eth0"}, {}, 1}), "error parsing ip: fe80::1%eth0"},
      {GenCAWithKey("x", 1, "junk"), "parsing private key: no PEM data in input"},
      {GenSignedCert({"x", {}, {}, 1}, Certificate{"junk", ca->key}), "unable to decode certificate"},
      {GenSignedCert({"x", {}, {}, 1},
                     Certificate{"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", ca->key}),
       "error parsing certificate: decodedSignerCert.Bytes: "},
      {GenSignedCert({"x", {}, {}, 1}, Certificate{ca->cert, "junk"}),
       "error parsing private key: no PEM data in input"},
      {GenSignedCert({"x", {}, {}, 1}, Certificate{ca->cert, GenPrivateKey("ecdsa")}),
       "error creating certificate: x509: provided PrivateKey doesn't match parent's PublicKey"},
      {GenSelfSignedCert({"x", {}, {}, 4'000'000}), "error creating certificate: validity out of range"},
      {BuildCustomCert("x", B64Enc(ca->key)), "unable to decode base64 certificate"},
      {BuildCustomCert(B64Enc(ca->cert), "x"), "unable to decode base64 private key"},
      {BuildCustomCert(B64Enc(ca->cert), B64Enc("junk")), "error parsing private key: no PEM data in input"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.got.has_value()) << c.want;
    EXPECT_THAT(c.got.error().Message(), StartsWith(c.want));
  }
  EXPECT_EQ(IpNotString("1").Message(), "error parsing ip: 1 is not a string");
  EXPECT_EQ(DnsNameNotString("true").Message(), "error processing alternate dns name: true is not a string");

  base::Result<Certificate> custom = BuildCustomCert(B64Enc(ca->cert), B64Enc(ca->key));
  ASSERT_TRUE(custom.has_value());
  EXPECT_EQ(custom->cert, ca->cert);
  EXPECT_EQ(custom->key, ca->key);
}

bool BcryptVerifies(const std::string& password, const std::string& hash) {
  auto data = std::make_unique<crypt_data>();
  const char* again = crypt_r(password.c_str(), hash.c_str(), data.get());
  return again != nullptr && hash == again;
}

TEST(Passwords, BcryptAndHtpasswd) {
  const std::string hash = Bcrypt("secret");
  EXPECT_TRUE(std::regex_match(hash, std::regex(R"(\$2a\$10\$[./A-Za-z0-9]{53})"))) << hash;
  EXPECT_TRUE(BcryptVerifies("secret", hash));
  EXPECT_FALSE(BcryptVerifies("secreT", hash));
  EXPECT_NE(Bcrypt("secret"), hash);  // a new salt each time

  const std::string longest(72, 'a');
  EXPECT_TRUE(BcryptVerifies(longest, Bcrypt(longest)));
  // Past 72 bytes bcrypt would silently hash only the first 72.
  EXPECT_EQ(Bcrypt(longest + "b"),
            "failed to encrypt string with bcrypt: bcrypt: password length exceeds 72 bytes");
  EXPECT_EQ(Bcrypt(std::string("a\0b", 3)),
            "failed to encrypt string with bcrypt: bcrypt: password contains a NUL byte");

  const std::string line = Htpasswd("admin", "pw");
  ASSERT_THAT(line, StartsWith("admin:$2a$10$"));
  EXPECT_TRUE(BcryptVerifies("pw", line.substr(6)));
  EXPECT_EQ(Htpasswd("ad:min", "pw"), "invalid username: ad:min");
}

// The published test vectors of the Master Password algorithm, version 3.
TEST(Passwords, DerivePasswordPublishedVectors) {
  struct Case {
    uint32_t counter;
    const char* kind;
    const char* user;
    const char* want;
  };
  const Case cases[] = {
      {1, "long", "Robert Lee Mitchell", "Jejr5[RepuSosp"},
      {1, "maximum", "Robert Lee Mitchell", "W6@692^B1#&@gVdSdLZ@"},
      {1, "medium", "Robert Lee Mitchell", "Jej2$Quv"},
      {1, "short", "Robert Lee Mitchell", "Jej2"},
      {1, "basic", "Robert Lee Mitchell", "WAo2xIg6"},
      {1, "pin", "Robert Lee Mitchell", "7662"},
      {4294967295, "long", "Robert Lee Mitchell", "XambHoqo6[Peni"},
      {1, "long", "\xe2\x9b\x84", "NopaDajh8=Fene"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DerivePassword(c.counter, c.kind, "banana colored duckling", c.user, "masterpasswordapp.com"),
              c.want)
        << c.kind << " " << c.counter;
  }
  EXPECT_EQ(DerivePassword(1, "phrase", "pw", "u", "s"), "cannot find password template phrase");
}

TEST(Secrets, AesRoundTripAndMends) {
  for (const std::string& text : {std::string("hello"), std::string(16, 'x'), std::string("\0\xff", 2)}) {
    base::Result<std::string> sealed = EncryptAES("pw", text);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(DecryptAES("pw", *sealed).value(), text);
    EXPECT_NE(EncryptAES("pw", text).value(), *sealed);  // a random vector each time
    EXPECT_EQ(DecodeBase64(*sealed)->size(), 16 + (text.size() / 16 + 1) * 16);
  }
  EXPECT_EQ(EncryptAES("pw", "").value(), "");
  EXPECT_EQ(DecryptAES("pw", "").value(), "");

  // A wrong password leaves padding that is almost never valid; the last
  // byte is checked instead of trusted.
  int refused = 0;
  for (int i = 0; i < 40; ++i) {
    base::Result<std::string> wrong = DecryptAES("other", EncryptAES("pw", "some text").value());
    if (!wrong) {
      ++refused;
      EXPECT_EQ(wrong.error().Message(), "crypto/cipher: invalid padding (wrong password or damaged text)");
    }
  }
  EXPECT_GT(refused, 20);

  const std::string iv_only = B64Enc(std::string(16, 'i'));
  const std::string ragged = B64Enc(std::string(40, 'i'));
  for (const auto& [text, want] : {std::pair{std::string("!!"), "illegal base64 data at input byte 0"},
                                   std::pair{iv_only, "crypto/cipher: ciphertext too short"},
                                   std::pair{ragged, "crypto/cipher: input not full blocks"}}) {
    base::Result<std::string> got = DecryptAES("pw", text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().Message(), want);
  }
}

TEST(Secrets, RandomValues) {
  EXPECT_EQ(RandBytes(0).value(), "");
  EXPECT_EQ(DecodeBase64(RandBytes(24).value())->size(), 24u);
  EXPECT_NE(RandBytes(16).value(), RandBytes(16).value());
  EXPECT_FALSE(RandBytes(-1).has_value());
  EXPECT_FALSE(RandBytes(kMaxRandBytes + 1).has_value());

  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = Uuidv4().value();
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace templatefuncs::ext
