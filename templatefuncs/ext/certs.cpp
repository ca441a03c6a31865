/*
 * Issues X.509 certificates through OpenSSL and checks ones supplied by the caller. The generating
 * functions obtain a key, new or parsed from PEM, and hand it to a single routine that fills in,
 * signs and encodes the certificate. For a certificate signed by an authority, the authority's
 * certificate and key are parsed first and lent to that routine; without them the certificate is
 * its own issuer. Errors come back as results whose text names the step that failed.
 */
#include "templatefuncs/ext/certs.hpp"

#include <arpa/inet.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <climits>
#include <cstring>

#include "templatefuncs/ext/encodings.hpp"
#include "templatefuncs/ext/keys.hpp"
#include "templatefuncs/ext/openssl.hpp"

namespace templatefuncs::ext {
namespace {

base::Error Creating(std::string_view why) {
  return base::NewError("error creating certificate: " + std::string(why));
}

// An IP address as the bytes the certificate holds: 4 for IPv4 (IPv4-mapped
// IPv6 included), 16 for IPv6.
std::optional<std::string> IpBytes(const std::string& text) {
  unsigned char buf[16];
  if (inet_pton(AF_INET, text.c_str(), buf) == 1) return std::string(reinterpret_cast<char*>(buf), 4);
  if (inet_pton(AF_INET6, text.c_str(), buf) != 1) return std::nullopt;
  // inet_pton writes a mapped address as ten zero bytes, two 0xff bytes and the four IPv4 bytes,
  // so the part from buf + 12 is kept.
  static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(buf, kMapped, 12) == 0) return std::string(reinterpret_cast<char*>(buf + 12), 4);
  return std::string(reinterpret_cast<char*>(buf), 16);
}

base::Status AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  // `value` is in OpenSSL's configuration syntax, and values such as "hash" and "keyid" are worked
  // out from the certificates in `ctx`. X509_add_ext stores a copy, so `ext` is still freed here;
  // -1 appends it at the end.
  ossl::Extension ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) return base::Fail(Creating(ossl::LastError()));
  return base::Ok();
}

base::Status AddAltNames(X509* cert, const CertSubject& subject, const std::vector<std::string>& ips) {
  // Without names the extension is left out altogether instead of being added empty.
  if (subject.dns_names.empty() && ips.empty()) return base::Ok();
  ossl::Names names(GENERAL_NAMES_new());
  // DNS names first, then addresses.
  for (const std::string& dns : subject.dns_names) {
    GENERAL_NAME* gn = GENERAL_NAME_new();
    ASN1_IA5STRING* s = ASN1_IA5STRING_new();
    ASN1_STRING_set(s, dns.data(), static_cast<int>(dns.size()));
    // Ownership moves inwards: `gn` takes over `s`, and the push below hands `gn` to `names`. Only
    // `names` is freed at the end, and freeing either of the others here would free it twice.
    GENERAL_NAME_set0_value(gn, GEN_DNS, s);
    sk_GENERAL_NAME_push(names.get(), gn);
  }
  for (const std::string& ip : ips) {
    GENERAL_NAME* gn = GENERAL_NAME_new();
    ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(s, reinterpret_cast<const unsigned char*>(ip.data()), static_cast<int>(ip.size()));
    GENERAL_NAME_set0_value(gn, GEN_IPADD, s);
    sk_GENERAL_NAME_push(names.get(), gn);
  }
  // The names are encoded into the certificate, so `names` stays owned by this function. The 0
  // marks the extension as not critical.
  if (X509_add1_ext_i2d(cert, NID_subject_alt_name, names.get(), 0, X509V3_ADD_DEFAULT) != 1) {
    return base::Fail(Creating(ossl::LastError()));
  }
  return base::Ok();
}

// The digest that signs with this key (none for Ed25519, which hashes
// itself); EC keys take the digest of their curve's size.
const EVP_MD* DigestFor(EVP_PKEY* key) {
  const int id = EVP_PKEY_get_base_id(key);
  if (id == EVP_PKEY_ED25519 || id == EVP_PKEY_ED448) return nullptr;
  if (id == EVP_PKEY_EC) {
    // Larger sizes are tested first: a 521-bit curve takes SHA-512, a 384-bit one SHA-384, and a
    // 256-bit one falls through to SHA-256, as RSA keys do.
    const int bits = EVP_PKEY_get_bits(key);
    if (bits > 384) return EVP_sha512();
    if (bits > 256) return EVP_sha384();
  }
  return EVP_sha256();
}

// Makes and signs the certificate for `subject_key`; `issuer` and
// `issuer_key` are null for a self-signed one.
base::Result<Certificate> Create(const CertSubject& subject, bool is_ca, EVP_PKEY* subject_key, X509* issuer,
                                 EVP_PKEY* issuer_key) {
  std::vector<std::string> ips;
  // Addresses are converted before any certificate exists, so a malformed one ends the call early
  // with its own message.
  for (const std::string& ip : subject.ips) {
    std::optional<std::string> bytes = IpBytes(ip);
    if (!bytes) return base::Fail(base::NewError("error parsing ip: " + ip));
    ips.push_back(std::move(*bytes));
  }
  // OpenSSL takes the day count as an int, and the cast further down would silently change a
  // larger value.
  if (subject.days < INT_MIN || subject.days > INT_MAX) return base::Fail(Creating("validity out of range"));

  ossl::Cert cert(X509_new());
  if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1)
    return base::Fail(Creating(ossl::LastError()));

  // A random serial number below 2^128.
  ASSIGN_OR_RETURN(std::string serial_bytes, ossl::RandomBytes(16));
  ossl::Bignum serial(BN_bin2bn(reinterpret_cast<const unsigned char*>(serial_bytes.data()), 16, nullptr));
  // A failed conversion to a big number is passed on as null, so the single check below covers
  // both steps. The certificate copies the serial number, and both temporaries are freed here.
  ossl::Integer serial_int(serial ? BN_to_ASN1_INTEGER(serial.get(), nullptr) : nullptr);
  if (!serial_int || X509_set_serialNumber(cert.get(), serial_int.get()) != 1) {
    return base::Fail(Creating(ossl::LastError()));
  }

  // This points at the name inside `cert`, which keeps owning it. An empty common name leaves the
  // subject without entries.
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (!subject.name.empty() &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(subject.name.data()),
                                 static_cast<int>(subject.name.size()), -1, 0) != 1) {
    return base::Fail(Creating(ossl::LastError()));
  }
  // A self-signed certificate copies its own subject as issuer, so the subject must be complete by
  // now.
  if (X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) != 1) {
    return base::Fail(Creating(ossl::LastError()));
  }
  // Both times are offsets from the current time: 0 seconds for the start, and `days` days for the
  // end.
  if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) ||
      !X509_time_adj_ex(X509_getm_notAfter(cert.get()), static_cast<int>(subject.days), 0, nullptr)) {
    return base::Fail(Creating("validity out of range"));
  }
  // The key must be set before the extensions, because the "hash" identifier below is computed
  // from it.
  if (X509_set_pubkey(cert.get(), subject_key) != 1) {
    return base::Fail(base::NewError("error retrieving public key from signee key: " + ossl::LastError()));
  }

  X509V3_CTX ctx;
  // A self-signed certificate stands on both sides of the context, as issuer and as subject.
  X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  // Only an authority may sign other certificates, so keyCertSign and CA:TRUE go together; both
  // depend on `is_ca` alone.
  TRY(AddExtension(cert.get(), &ctx, NID_key_usage,
                   is_ca ? "critical,digitalSignature,keyEncipherment,keyCertSign"
                         : "critical,digitalSignature,keyEncipherment"));
  TRY(AddExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth,clientAuth"));
  TRY(AddExtension(cert.get(), &ctx, NID_basic_constraints,
                   is_ca ? "critical,CA:TRUE" : "critical,CA:FALSE"));
  // An authority names its key, so that the certificates it signs can point
  // to it.
  if (is_ca) TRY(AddExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash"));
  // "keyid" copies the issuer's subject key identifier, so the extension is added only when the
  // issuer has one. The search starts at -1, meaning from the beginning, and returns a negative
  // number when nothing is found.
  if (issuer && X509_get_ext_by_NID(issuer, NID_subject_key_identifier, -1) >= 0) {
    TRY(AddExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid"));
  }
  TRY(AddAltNames(cert.get(), subject, ips));

  EVP_PKEY* signer = issuer_key ? issuer_key : subject_key;
  // A signature made with a key that doesn't belong to the issuer's certificate could not be
  // verified against it.
  if (issuer && X509_check_private_key(issuer, issuer_key) != 1) {
    return base::Fail(Creating("x509: provided PrivateKey doesn't match parent's PublicKey"));
  }
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's size, hence the test for zero or less.
  if (X509_sign(cert.get(), signer, DigestFor(signer)) <= 0) return base::Fail(Creating(ossl::LastError()));

  ossl::Bio bio(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_X509(bio.get(), cert.get()) != 1) {
    return base::Fail(base::NewError("error pem-encoding certificate: " + ossl::LastError()));
  }
  Certificate out;
  out.cert = ossl::BioText(bio.get());
  // The record carries the key of the new certificate, not the key of the authority that signed
  // it.
  ASSIGN_OR_RETURN(out.key, KeyPem(subject_key));
  return out;
}

base::Result<ossl::Key> NewRsaKey() {
  base::Result<ossl::Key> key = GenerateKey("rsa", 2048);
  if (!key) return base::Fail(base::NewError("error generating rsa key: " + key.error().Message()));
  return key;
}

base::Result<ossl::Key> GivenKey(std::string_view pem) {
  base::Result<ossl::Key> key = ParsePrivateKeyPem(pem);
  if (!key) return base::Fail(base::NewError("parsing private key: " + key.error().Message()));
  return key;
}

base::Result<ossl::Cert> ParseCertDer(const std::string& der) {
  // d2i_X509 moves the pointer it is given past what it reads, so it gets a separate one. The
  // returned certificate belongs to the caller and is wrapped at once.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (cert == nullptr) return base::Fail(base::NewError(ossl::LastError()));
  return ossl::Cert(cert);
}

base::Result<Certificate> Signed(const CertSubject& subject, const Certificate& ca, EVP_PKEY* key) {
  std::optional<PemBlock> block = DecodePem(ca.cert);
  if (!block) return base::Fail(base::NewError("unable to decode certificate"));
  base::Result<ossl::Cert> issuer = ParseCertDer(block->bytes);
  if (!issuer) {
    return base::Fail(
        base::NewError("error parsing certificate: decodedSignerCert.Bytes: " + issuer.error().Message()));
  }
  base::Result<ossl::Key> issuer_key = ParsePrivateKeyPem(ca.key);
  if (!issuer_key)
    return base::Fail(base::NewError("error parsing private key: " + issuer_key.error().Message()));
  // `issuer` and `issuer_key` keep ownership and outlive the call, which only borrows their
  // pointers. The false means that a certificate signed here is never an authority itself.
  return Create(subject, false, key, issuer->get(), issuer_key->get());
}

// The alternative names stay empty, so an authority's certificate gets no such extension.
CertSubject Authority(std::string_view name, int64_t days) {
  CertSubject s;
  s.name = std::string(name);
  s.days = days;
  return s;
}

}  // namespace

base::Result<Certificate> GenCA(std::string_view name, int64_t days) {
  ASSIGN_OR_RETURN(ossl::Key key, NewRsaKey());
  // The two nulls make the authority its own issuer, signed with the key it certifies.
  return Create(Authority(name, days), true, key.get(), nullptr, nullptr);
}

base::Result<Certificate> GenCAWithKey(std::string_view name, int64_t days, std::string_view key_pem) {
  ASSIGN_OR_RETURN(ossl::Key key, GivenKey(key_pem));
  return Create(Authority(name, days), true, key.get(), nullptr, nullptr);
}

base::Result<Certificate> GenSelfSignedCert(const CertSubject& subject) {
  ASSIGN_OR_RETURN(ossl::Key key, NewRsaKey());
  return Create(subject, false, key.get(), nullptr, nullptr);
}

base::Result<Certificate> GenSelfSignedCertWithKey(const CertSubject& subject, std::string_view key_pem) {
  ASSIGN_OR_RETURN(ossl::Key key, GivenKey(key_pem));
  return Create(subject, false, key.get(), nullptr, nullptr);
}

base::Result<Certificate> GenSignedCert(const CertSubject& subject, const Certificate& ca) {
  // The new key is made before `ca` is looked at, so a bad authority is reported only after key
  // generation.
  ASSIGN_OR_RETURN(ossl::Key key, NewRsaKey());
  return Signed(subject, ca, key.get());
}

base::Result<Certificate> GenSignedCertWithKey(const CertSubject& subject, const Certificate& ca,
                                               std::string_view key_pem) {
  ASSIGN_OR_RETURN(ossl::Key key, GivenKey(key_pem));
  return Signed(subject, ca, key.get());
}

base::Result<Certificate> BuildCustomCert(std::string_view cert_b64, std::string_view key_b64) {
  base::Result<std::string> cert = DecodeBase64(cert_b64);
  if (!cert) return base::Fail(base::NewError("unable to decode base64 certificate"));
  base::Result<std::string> key = DecodeBase64(key_b64);
  if (!key) return base::Fail(base::NewError("unable to decode base64 private key"));
  std::optional<PemBlock> block = DecodePem(*cert);
  if (!block) return base::Fail(base::NewError("unable to decode certificate"));
  // The parsed certificate, like the parsed key below, serves only as a check and is dropped at
  // once.
  if (base::Result<ossl::Cert> parsed = ParseCertDer(block->bytes); !parsed) {
    return base::Fail(
        base::NewError("error parsing certificate: decodedCert.Bytes: " + parsed.error().Message()));
  }
  if (base::Result<ossl::Key> parsed = ParsePrivateKeyPem(*key); !parsed) {
    return base::Fail(base::NewError("error parsing private key: " + parsed.error().Message()));
  }
  // The result is the decoded PEM text as supplied, not a fresh encoding of what was parsed.
  return Certificate{std::move(*cert), std::move(*key)};
}

base::Error IpNotString(std::string_view printed) {
  return base::NewError("error parsing ip: " + std::string(printed) + " is not a string");
}

base::Error DnsNameNotString(std::string_view printed) {
  return base::NewError("error processing alternate dns name: " + std::string(printed) + " is not a string");
}

}  // namespace templatefuncs::ext
