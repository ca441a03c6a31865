// X.509 version 3 certificates for templates: certificate authorities,
// self-signed certificates and certificates signed by an authority, each
// with its private key as PEM text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace templatefuncs::ext {

// The certificate record: `Cert` the PEM certificate, `Key` the PEM private
// key.
struct Certificate {
  std::string cert;
  std::string key;
};

// What a certificate is for: its common name, its alternative names and
// how many days from now it is valid.
struct CertSubject {
  std::string name;
  std::vector<std::string> ips;
  std::vector<std::string> dns_names;
  int64_t days = 0;
};

// `genCA` and `genCAWithKey`: a self-signed certificate authority for a new
// 2048-bit RSA key or the given PEM key ("parsing private key: %s").
base::Result<Certificate> GenCA(std::string_view name, int64_t days);
base::Result<Certificate> GenCAWithKey(std::string_view name, int64_t days, std::string_view key_pem);

// `genSelfSignedCert` and `genSelfSignedCertWithKey`.
base::Result<Certificate> GenSelfSignedCert(const CertSubject& subject);
base::Result<Certificate> GenSelfSignedCertWithKey(const CertSubject& subject, std::string_view key_pem);

// `genSignedCert` and `genSignedCertWithKey`: issued and signed by `ca`.
base::Result<Certificate> GenSignedCert(const CertSubject& subject, const Certificate& ca);
base::Result<Certificate> GenSignedCertWithKey(const CertSubject& subject, const Certificate& ca,
                                               std::string_view key_pem);

// `buildCustomCert`: a certificate record from a Base64-encoded PEM
// certificate and a Base64-encoded PEM key, both checked.
base::Result<Certificate> BuildCustomCert(std::string_view cert_b64, std::string_view key_b64);

// The failures for alternative names that are not strings, with the value
// as printed.
base::Error IpNotString(std::string_view printed);
base::Error DnsNameNotString(std::string_view printed);

}  // namespace templatefuncs::ext
