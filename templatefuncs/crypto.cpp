/*
 * Registers the cryptographic template functions: each entry declares its parameter kinds and a
 * small lambda that unpacks the arguments, calls the ext implementation and wraps the outcome as a
 * value. Certificate functions share Subject for their leading arguments, Authority for a signing
 * certificate and CertOrFail for the result. Failures take one of two ways: some functions return
 * them as ordinary text, the others as an error that stops the template.
 */
#include <cstdint>
#include <limits>

#include "base/tmpl/fmt.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/ext/certs.hpp"
#include "templatefuncs/ext/keys.hpp"
#include "templatefuncs/ext/passwords.hpp"
#include "templatefuncs/ext/secrets.hpp"
#include "templatefuncs/internal.hpp"
#include "templatefuncs/records.hpp"

namespace templatefuncs {
namespace {

using base::Result;
using Args = std::span<const Value>;

Result<Value> CertOrFail(Result<ext::Certificate> c) {
  // The error is moved through unchanged, so the template reports the wording of the ext function.
  if (!c) return std::unexpected(std::move(c.error()));
  return CertificateOf(std::move(*c));
}

// The alternative names of a certificate: a list (or nothing) of strings.
Result<std::vector<std::string>> NameList(const Value& list, base::Error (*not_string)(std::string_view)) {
  std::vector<std::string> out;
  // Nil counts as an empty list; it has to be caught before items() is called.
  if (list.IsNil()) return out;
  out.reserve(list.items().size());
  for (const Value& e : list.items()) {
    // The first element that is not a string ends the conversion. The caller supplies the wording,
    // so a number among the IPs and one among the DNS names give different messages.
    if (e.kind() != Kind::kString) return base::Fail(not_string(base::tmpl::Printed(e)));
    out.push_back(e.str());
  }
  return out;
}

// NAME IPS DNSNAMES DAYS, the leading arguments of the certificate functions.
Result<ext::CertSubject> Subject(Args a) {
  ext::CertSubject s;
  s.name = a[0].str();
  ASSIGN_OR_RETURN(s.ips, NameList(a[1], ext::IpNotString));
  ASSIGN_OR_RETURN(s.dns_names, NameList(a[2], ext::DnsNameNotString));
  s.days = a[3].integer();
  return s;
}

// The engine has checked the type name; this checks the class behind it.
Result<ext::Certificate> Authority(const Value& v) {
  // Returns a copy, so the signing code does not depend on the lifetime of the template value.
  if (const ext::Certificate* c = AsCertificate(v)) return *c;
  return base::Fail(Fail("wrong type for value; expected " + std::string(kCertificateType)));
}

}  // namespace

// The lambdas index their arguments directly, so a declared parameter list and the positions used
// in its lambda must change together.
void AddCryptoFuncs(base::tmpl::FuncMap& m) {
  const auto S = base::tmpl::StringParam();
  const auto I = base::tmpl::IntParam();
  const auto L = base::tmpl::ListParam();
  const auto C = CertificateParam();

  // These give their failures as the result's text.
  m.Add("bcrypt", {S}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::String(ext::Bcrypt(a[0].str())); });
  m.Add("htpasswd", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::String(ext::Htpasswd(a[0].str(), a[1].str())); });
  m.Add("genPrivateKey", {S}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::String(ext::GenPrivateKey(a[0].str())); });
  // The counter is a 32-bit unsigned number; one outside that range is a
  // wrong argument, not a password failure.
  m.Add("derivePassword", {I, S, S, S, S}, std::nullopt, [](Args a) -> Result<Value> {
    const int64_t counter = a[0].integer();
    // Both ends are allowed: 0 and 4294967295 pass, -1 and 4294967296 fail. The test has to come
    // before the cast below, which would turn 4294967296 into 0 and derive a password for the
    // wrong counter.
    if (counter < 0 || counter > std::numeric_limits<uint32_t>::max()) {
      return base::Fail(Fail("derivePassword: counter " + std::to_string(counter) + " is outside 0 to " +
                             std::to_string(std::numeric_limits<uint32_t>::max())));
    }
    return Value::String(
        ext::DerivePassword(static_cast<uint32_t>(counter), a[1].str(), a[2].str(), a[3].str(), a[4].str()));
  });

  m.Add("buildCustomCert", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return CertOrFail(ext::BuildCustomCert(a[0].str(), a[1].str())); });
  m.Add("genCA", {S, I}, std::nullopt,
        [](Args a) -> Result<Value> { return CertOrFail(ext::GenCA(a[0].str(), a[1].integer())); });
  m.Add("genCAWithKey", {S, I, S}, std::nullopt, [](Args a) -> Result<Value> {
    return CertOrFail(ext::GenCAWithKey(a[0].str(), a[1].integer(), a[2].str()));
  });
  m.Add("genSelfSignedCert", {S, L, L, I}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::CertSubject s, Subject(a));
    return CertOrFail(ext::GenSelfSignedCert(s));
  });
  m.Add("genSelfSignedCertWithKey", {S, L, L, I, S}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::CertSubject s, Subject(a));
    // Position 4 holds the key text here; in the signed forms the same position holds the
    // authority.
    return CertOrFail(ext::GenSelfSignedCertWithKey(s, a[4].str()));
  });
  m.Add("genSignedCert", {S, L, L, I, C}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::CertSubject s, Subject(a));
    // Runs after Subject, so with a bad name list and a bad authority the list is reported.
    ASSIGN_OR_RETURN(ext::Certificate ca, Authority(a[4]));
    return CertOrFail(ext::GenSignedCert(s, ca));
  });
  m.Add("genSignedCertWithKey", {S, L, L, I, C, S}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::CertSubject s, Subject(a));
    ASSIGN_OR_RETURN(ext::Certificate ca, Authority(a[4]));
    // The key comes last, after the authority.
    return CertOrFail(ext::GenSignedCertWithKey(s, ca, a[5].str()));
  });

  // From here on the functions return text through TextOrFail, so a failure stops the template and
  // cannot be mistaken for a result.
  m.Add("encryptAES", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return TextOrFail(ext::EncryptAES(a[0].str(), a[1].str())); });
  m.Add("decryptAES", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return TextOrFail(ext::DecryptAES(a[0].str(), a[1].str())); });
  m.Add("randBytes", {I}, std::nullopt,
        [](Args a) -> Result<Value> { return TextOrFail(ext::RandBytes(a[0].integer())); });
  m.Add("uuidv4", {}, std::nullopt, [](Args) -> Result<Value> { return TextOrFail(ext::Uuidv4()); });
}

}  // namespace templatefuncs
