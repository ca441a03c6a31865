// The date, encoding, cryptographic, version, pattern and URL functions as
// templates call them: argument rules, records, and which failures are
// results and which stop the template.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>

#include "base/timefmt/scoped_tz.hpp"
#include "base/tmpl/template.hpp"
#include "templatefuncs/ext/certs.hpp"
#include "templatefuncs/ext/dates.hpp"
#include "templatefuncs/records.hpp"
#include "templatefuncs/templatefuncs.hpp"

namespace templatefuncs {
namespace {

using base::timefmt::ScopedTz;
using base::tmpl::Value;

enum class Want { kOutput, kMatch, kError };

struct Case {
  const char* name;
  const char* text;
  std::string want;  // the output, a regular expression for it, or the whole error
  Want kind = Want::kOutput;
};

constexpr const char* kAt = "template: t:1:";

base::Result<std::string> Render(const std::string& text, const Value& data) {
  auto t = base::tmpl::Template::Parse("t", text, TxtFuncMap());
  if (!t) return std::unexpected(t.error());
  return t->Execute(data);
}

void RunCases(const std::vector<Case>& cases, const Value& data) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Result<std::string> out = Render(c.text, data);
    if (c.kind == Want::kError) {
      ASSERT_FALSE(out.has_value()) << *out;
      EXPECT_EQ(out.error().Message(), kAt + c.want);
      continue;
    }
    ASSERT_TRUE(out.has_value()) << out.error().Message();
    if (c.kind == Want::kMatch) {
      EXPECT_THAT(*out, testing::MatchesRegex(c.want));
    } else {
      EXPECT_EQ(*out, c.want);
    }
  }
}

// 2024-05-01T11:02:03.5Z
ext::TimeValue May1() { return ext::FromUnixSeconds(1714561323).Add(std::chrono::milliseconds(500)); }

TEST(DateFuncsTest, TimeValuesIntegersAndNow) {
  ScopedTz tz("Europe/Berlin");
  const Value data = Value::Map({{"t", TimeOf(May1())}, {"s", Value::String("2024")}});
  RunCases(
      {
          {"prints", "{{ .t }}|{{ toString .t }}|{{ print .t }}",
           "2024-05-01 13:02:03.5 +0200 CEST|2024-05-01 13:02:03.5 +0200 CEST|2024-05-01 13:02:03.5 +0200 "
           "CEST"},
          {"json", "{{ toJson .t }} {{ toJson (list .t) }}",
           "\"2024-05-01T13:02:03.5+02:00\" [\"2024-05-01T13:02:03.5+02:00\"]"},
          {"types", "{{ typeOf .t }} {{ kindOf .t }} {{ empty .t }}", "time.Time struct false"},
          {"now reads the clock", "{{ now }}",
           R"(20[0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9:]{8}(\.[0-9]+)? \+0[12]00 CES?T m=\+[0-9]+\.[0-9]{9})",
           Want::kMatch},
          {"date of a time", "{{ date \"2006-01-02 15:04:05.000 MST\" .t }}", "2024-05-01 13:02:03.500 CEST"},
          {"date of seconds", "{{ date \"2006-01-02 15:04 MST\" 0 }} {{ date \"15:04\" (int64 1714561323) }}",
           "1970-01-01 01:00 CET 13:02"},
          {"zones",
           "{{ dateInZone \"15:04 MST\" .t \"Asia/Tokyo\" }} {{ date_in_zone \"15:04 MST\" .t \"UTC\" }}",
           "20:02 JST 11:02 UTC"},
          {"unknown zone is UTC", "{{ dateInZone \"15:04 MST\" .t \"No/Such_Zone\" }}", "11:02 UTC"},
          {"html dates", "{{ htmlDateInZone 0 \"UTC\" }} {{ htmlDate .t }} {{ htmlDateInZone -1 \"UTC\" }}",
           "1970-01-01 2024-05-01 1969-12-31"},
          {"another value is now",
           "{{ eq (htmlDate \"yesterday\") (htmlDate now) }} {{ ago .s }} {{ ago nil }}", "true 0s 0s"},
          {"ago", "{{ ago now }} {{ ago (dateModify \"-90m\" now) }}", "0s 1h30m0s"},
          {"modify",
           "{{ dateModify \"1h30m\" .t | date \"15:04\" }} {{ date_modify \"-1.5h\" .t | date \"15:04\" }}",
           "14:32 11:32"},
          {"unreadable duration leaves the time", "{{ dateModify \"soon\" .t | unixEpoch }}", "1714561323"},
          {"must modify fails", "{{ mustDateModify \"soon\" .t }}",
           "3: executing \"t\" at <mustDateModify \"soon\" .t>: error calling mustDateModify: time: invalid "
           "duration "
           "\"soon\"",
           Want::kError},
          {"must_date_modify", "{{ must_date_modify \"2h\" .t | date \"15\" }}", "15"},
          {"modify takes times only", "{{ dateModify \"1h\" .s }}",
           "19: executing \"t\" at <.s>: wrong type for value; expected time.Time; got string", Want::kError},
          {"unixEpoch takes times only", "{{ unixEpoch 5 }}",
           "13: executing \"t\" at <5>: can't handle 5 for arg of type time.Time", Want::kError},
          {"toDate in the local zone", "{{ toDate \"2006-01-02\" \"2024-05-01\" }}",
           "2024-05-01 00:00:00 +0200 CEST"},
          {"toDate falls back to the zero time", "{{ toDate \"2006-01-02\" \"May 1\" }}",
           "0001-01-01 00:00:00 +0000 UTC"},
          {"mustToDate fails", "{{ mustToDate \"2006-01-02\" \"May 1\" }}",
           "3: executing \"t\" at <mustToDate \"2006-01-02\" \"May 1\">: error calling mustToDate: parsing "
           "time "
           "\"May 1\" as \"2006-01-02\": cannot parse \"May 1\" as \"2006\"",
           Want::kError},
          {"unix epoch", "{{ toDate \"2006-01-02 MST\" \"1970-01-02 UTC\" | unixEpoch }}", "86400"},
          {"json refuses years JSON cannot hold",
           "[{{ toJson (dateModify \"-2000000h\" (toDate \"2006\" \"0001\")) }}]", "[]"},
          {"mustToJson says why", "{{ mustToJson (dateModify \"-2000000h\" (toDate \"2006\" \"0001\")) }}",
           "3: executing \"t\" at <mustToJson (dateModify \"-2000000h\" (toDate \"2006\" \"0001\"))>: error "
           "calling "
           "mustToJson: json: error calling MarshalJSON for type time.Time: Time.MarshalJSON: year outside "
           "of "
           "range [0,9999]",
           Want::kError},
      },
      data);
}

TEST(DateFuncsTest, DurationsCountOnly64BitIntegers) {
  RunCases(
      {
          {"duration", "{{ duration 90 }} {{ duration \"90\" }} {{ duration (int64 90) }}", "0s 1m30s 1m30s"},
          {"duration of other values", "{{ duration 1.5 }} {{ duration \"1m\" }} {{ duration nil }}",
           "0s 0s 0s"},
          {"durationRound of texts",
           "{{ durationRound \"2h0m1s\" }} {{ durationRound \"25h\" }} {{ durationRound \"1s\" }}",
           "2h 1d 0s"},
          {"durationRound of nanoseconds",
           "{{ durationRound (int64 3600000000001) }} {{ durationRound 3600000000001 }}", "1h 0s"},
          {"durationRound of a time", "{{ durationRound (toDate \"2006\" \"2000\") }}", "2[0-9]y",
           Want::kMatch},
          {"durationRound drops the sign", "{{ durationRound \"-49h\" }} {{ durationRound \"nonsense\" }}",
           "2d 0s"},
      },
      Value());
}

TEST(EncodingFuncsTest, DecodersGiveTheirErrorAsText) {
  RunCases(
      {
          {"digests", "{{ sha1sum \"hello\" }} {{ adler32sum \"hello\" }}",
           "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d 103547413"},
          {"sha256", "{{ \"hello\" | sha256sum }}",
           "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
          {"round trips",
           "{{ b64enc \"hello\" }} {{ b64enc \"hello\" | b64dec }} {{ b32enc \"hello\" }} {{ b32dec "
           "\"NBSWY3DP\" }}",
           "aGVsbG8= hello NBSWY3DP hello"},
          {"bad base64", "{{ b64dec \"not base64 at all\" }}", "illegal base64 data at input byte 3"},
          {"bad base32", "{{ b32dec \"nbswy3dp\" }}", "illegal base32 data at input byte 0"},
          {"text arguments only", "{{ sha1sum 5 }}", "11: executing \"t\" at <5>: expected string; found 5",
           Want::kError},
      },
      Value());
}

TEST(CryptoFuncsTest, FailuresAsResultsAndArgumentRules) {
  RunCases(
      {
          {"bcrypt", "{{ bcrypt \"secret\" }}", R"(\$2a\$10\$[./A-Za-z0-9]{53})", Want::kMatch},
          {"bcrypt too long",
           "{{ bcrypt \"0123456789012345678901234567890123456789012345678901234567890123456789012\" }}",
           "failed to encrypt string with bcrypt: bcrypt: password length exceeds 72 bytes"},
          {"htpasswd", "{{ htpasswd \"admin\" \"pw\" }}", R"(admin:\$2a\$10\$[./A-Za-z0-9]{53})",
           Want::kMatch},
          {"htpasswd user with colon", "{{ htpasswd \"ad:min\" \"pw\" }}", "invalid username: ad:min"},
          {"genPrivateKey unknown", "{{ genPrivateKey \"foo\" }}", "Unknown type foo"},
          {"genPrivateKey kinds", "{{ genPrivateKey \"ecdsa\" }}{{ genPrivateKey \"ed25519\" }}",
           "-----BEGIN EC PRIVATE KEY-----\n[^-]+-----END EC PRIVATE KEY-----\n"
           "-----BEGIN PRIVATE KEY-----\n[^-]+-----END PRIVATE KEY-----\n",
           Want::kMatch},
          {"derivePassword",
           "{{ derivePassword 1 \"long\" \"banana colored duckling\" \"Robert Lee Mitchell\" "
           "\"masterpasswordapp.com\" }} "
           "{{ derivePassword 4294967295 \"long\" \"banana colored duckling\" \"Robert Lee Mitchell\" "
           "\"masterpasswordapp.com\" }}",
           "Jejr5[RepuSosp XambHoqo6[Peni"},
          {"derivePassword unknown kind", "{{ derivePassword 1 \"phrase\" \"pw\" \"u\" \"s\" }}",
           "cannot find password template phrase"},
          {"derivePassword counter range", "{{ derivePassword -1 \"long\" \"pw\" \"u\" \"s\" }}",
           "3: executing \"t\" at <derivePassword -1 \"long\" \"pw\" \"u\" \"s\">: error calling "
           "derivePassword: "
           "derivePassword: counter -1 is outside 0 to 4294967295",
           Want::kError},
          {"derivePassword counter above 32 bits",
           "{{ derivePassword 4294967296 \"long\" \"pw\" \"u\" \"s\" }}",
           "3: executing \"t\" at <derivePassword 4294967296 \"long\" \"pw\" \"u\" \"s\">: error calling "
           "derivePassword: derivePassword: counter 4294967296 is outside 0 to 4294967295",
           Want::kError},
          {"aes round trip", "{{ encryptAES \"pw\" \"secret text\" | decryptAES \"pw\" }}", "secret text"},
          {"aes random vector", "{{ ne (encryptAES \"pw\" \"t\") (encryptAES \"pw\" \"t\") }}", "true"},
          {"aes empty", "[{{ encryptAES \"pw\" \"\" }}][{{ decryptAES \"pw\" \"\" }}]", "[][]"},
          {"decryptAES fails", "{{ decryptAES \"pw\" \"!!\" }}",
           "3: executing \"t\" at <decryptAES \"pw\" \"!!\">: error calling decryptAES: illegal base64 data "
           "at "
           "input byte 0",
           Want::kError},
          {"randBytes", "{{ randBytes 12 }} {{ len (b64dec (randBytes 12)) }}", "[A-Za-z0-9+/]{16} 12",
           Want::kMatch},
          {"randBytes negative", "{{ randBytes -1 }}",
           "3: executing \"t\" at <randBytes -1>: error calling randBytes: randBytes: count -1 is outside 0 "
           "to "
           "1048576",
           Want::kError},
          {"uuidv4", "{{ uuidv4 }}", "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",
           Want::kMatch},
      },
      Value());
}

TEST(CryptoFuncsTest, CertificateRecords) {
  const base::Result<ext::Certificate> ca = ext::GenCA("fixture", 30);
  ASSERT_TRUE(ca.has_value()) << ca.error().Message();
  const Value data = Value::Map({{"ca", CertificateOf(*ca)},
                                 {"cert", Value::String(ca->cert)},
                                 {"key", Value::String(ca->key)},
                                 {"text", Value::String("ca")}});
  RunCases(
      {
          {"fields",
           "{{ $c := genCA \"my-ca\" 3 }}{{ typeOf $c }} {{ kindOf $c }} {{ $c.Cert | hasPrefix \"-----BEGIN "
           "CERTIFICATE-----\" }} "
           "{{ $c.Key | hasPrefix \"-----BEGIN RSA PRIVATE KEY-----\" }}",
           "templatefuncs.Certificate struct true true"},
          {"prints as its two texts", "{{ eq (print .ca) (printf \"{%s %s}\" .cert .key) }}", "true"},
          {"json object",
           "{{ $j := fromJson (toJson .ca) }}{{ keys $j | sortAlpha }} {{ eq $j.Cert .cert }} {{ eq $j.Key "
           ".key }}",
           "[Cert Key] true true"},
          {"buildCustomCert",
           "{{ $c := buildCustomCert (b64enc .cert) (b64enc .key) }}{{ eq $c.Cert .cert }} {{ deepEqual $c "
           ".ca }}",
           "true true"},
          {"buildCustomCert checks", "{{ buildCustomCert \"!\" (b64enc .key) }}",
           "3: executing \"t\" at <buildCustomCert \"!\" (b64enc .key)>: error calling buildCustomCert: "
           "unable to "
           "decode base64 certificate",
           Want::kError},
          {"with a given key",
           "{{ $k := genPrivateKey \"ecdsa\" }}{{ $c := genSelfSignedCertWithKey \"x\" nil nil 3 $k }}{{ eq "
           "$c.Key $k }}",
           "true"},
          {"unreadable key", "{{ genCAWithKey \"ca\" 3 \"junk\" }}",
           "3: executing \"t\" at <genCAWithKey \"ca\" 3 \"junk\">: error calling genCAWithKey: parsing "
           "private key: "
           "no PEM data in input",
           Want::kError},
          {"ip not a string", "{{ genSelfSignedCert \"x\" (list \"10.0.0.1\" 7) nil 3 }}",
           "3: executing \"t\" at <genSelfSignedCert \"x\" (list \"10.0.0.1\" 7) nil 3>: error calling "
           "genSelfSignedCert: error parsing ip: 7 is not a string",
           Want::kError},
          {"dns name not a string", "{{ genSignedCert \"x\" nil (list \"a.example\" nil) 3 .ca }}",
           "3: executing \"t\" at <genSignedCert \"x\" nil (list \"a.example\" nil) 3 .ca>: error calling "
           "genSignedCert: error processing alternate dns name: <nil> is not a string",
           Want::kError},
          {"ip not an address",
           "{{ genSelfSignedCertWithKey \"x\" (list \"10.0.0.300\") nil 3 (genPrivateKey \"ecdsa\") }}",
           "3: executing \"t\" at <genSelfSignedCertWithKey \"x\" (list \"10.0.0.300\") nil 3 (genPrivateKey "
           "\"ecdsa\")>: error calling genSelfSignedCertWithKey: error parsing ip: 10.0.0.300",
           Want::kError},
          {"authority must be a certificate record", "{{ genSignedCert \"x\" nil nil 3 .text }}",
           "31: executing \"t\" at <.text>: wrong type for value; expected templatefuncs.Certificate; got "
           "string",
           Want::kError},
          {"alternative names must be lists", "{{ genSelfSignedCert \"x\" \"10.0.0.1\" nil 3 }}",
           "25: executing \"t\" at <\"10.0.0.1\">: can't handle \"10.0.0.1\" for arg of type []interface {}",
           Want::kError},
      },
      data);
}

// The certificate that the template makes is issued by the authority it is
// given, for the name and the alternative names it is given.
TEST(CryptoFuncsTest, SignedCertificateComesFromItsArguments) {
  const base::Result<ext::Certificate> ca = ext::GenCA("fixture-ca", 30);
  ASSERT_TRUE(ca.has_value()) << ca.error().Message();
  const Value data = Value::Map({{"ca", CertificateOf(*ca)}});
  base::Result<std::string> out = Render(
      "{{ $k := genPrivateKey \"ecdsa\" }}"
      "{{ $c := genSignedCertWithKey \"srv\" (list \"10.0.0.1\") (splitList \",\" "
      "\"a.example,b.example\") 5 .ca $k }}"
      "{{ $c.Cert }}",
      data);
  ASSERT_TRUE(out.has_value()) << out.error().Message();

  auto read = [](const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    return std::unique_ptr<X509, decltype(&X509_free)>(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  };
  auto cert = read(*out);
  auto issuer = read(ca->cert);
  ASSERT_TRUE(cert && issuer);
  EXPECT_EQ(X509_verify(cert.get(), X509_get0_pubkey(issuer.get())), 1);
  EXPECT_EQ(X509_check_issued(issuer.get(), cert.get()), X509_V_OK);
  char cn[64] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, cn, sizeof cn);
  EXPECT_STREQ(cn, "srv");
  EXPECT_EQ(X509_check_ip_asc(cert.get(), "10.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(cert.get(), "b.example", 0, 0, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_get_base_id(X509_get0_pubkey(cert.get())), EVP_PKEY_EC);
  const ASN1_TIME* not_after = X509_get0_notAfter(cert.get());
  int days = 0;
  int secs = 0;
  ASSERT_EQ(ASN1_TIME_diff(&days, &secs, nullptr, not_after), 1);
  EXPECT_EQ(days + (secs > 0 ? 1 : 0), 5);
}

TEST(SemverFuncsTest, VersionRecords) {
  RunCases(
      {
          {"canonical text",
           "{{ semver \"1.2\" }} {{ (semver \"v1.2.3\").Original }} {{ (semver \"v1.2.3\").String }}",
           "1.2.0 v1.2.3 1.2.3"},
          {"leading zero", "{{ semver \"1.2.3-01\" }}",
           "3: executing \"t\" at <semver \"1.2.3-01\">: error calling semver: Version segment starts with 0",
           Want::kError},
          {"parts",
           "{{ $v := semver \"1.2.3-beta.1+b5\" }}{{ $v.Major }} {{ $v.Minor }} {{ $v.Patch }} {{ "
           "$v.Prerelease }} {{ $v.Metadata }}",
           "1 2 3 beta.1 b5"},
          {"types",
           "{{ typeOf (semver \"1.0.0\") }} {{ kindOf (semver \"1.0.0\") }} {{ typeOf (semver "
           "\"1.0.0\").Major }}",
           "*semver.Version ptr uint64"},
          {"numbers compute", "{{ add1 (semver \"1.9.0\").Minor }}", "10"},
          {"compare",
           "{{ (semver \"1.2.3\").Compare (semver \"1.3.0\") }} {{ (semver \"1.0.0-rc.1\").LessThan (semver "
           "\"1.0.0\") }} "
           "{{ (semver \"2.0.0\").GreaterThan (semver \"10.0.0\") }} {{ (semver \"1.0.0+a\").Equal (semver "
           "\"1.0.0+b\") }}",
           "-1 true false true"},
          {"increments",
           "{{ (semver \"1.2.3\").IncMinor.IncMajor }} {{ (semver \"1.2.3-rc.1\").IncPatch }} {{ (semver "
           "\"1.2.3+m\").IncPatch }}",
           "2.0.0 1.2.3 1.2.4"},
          {"setters", "{{ ((semver \"1.2.3\").SetPrerelease \"rc.1\").SetMetadata \"git.abc\" }}",
           "1.2.3-rc.1+git.abc"},
          {"setter refuses", "{{ (semver \"1.2.3\").SetPrerelease \"01\" }}",
           "19: executing \"t\" at <(semver \"1.2.3\").SetPrerelease>: error calling SetPrerelease: Version "
           "segment starts "
           "with 0",
           Want::kError},
          {"compare takes versions", "{{ (semver \"1.0.0\").Compare \"1.0.0\" }}",
           "28: executing \"t\" at <\"1.0.0\">: can't handle \"1.0.0\" for arg of type *semver.Version",
           Want::kError},
          {"text and json",
           "{{ list (semver \"v1.2\") }} {{ toJson (semver \"v1.2\") }} {{ toString (semver \"1\") }}",
           "[1.2.0] \"1.2.0\" 1.0.0"},
          {"constraints",
           "{{ semverCompare \"^1.2\" \"1.9.0\" }} {{ semverCompare \"^1.2\" \"2.0.0\" }} "
           "{{ semverCompare \"~1.2.3\" \"1.2.9\" }} {{ semverCompare \">= 1.0\" \"1.1.0-beta\" }} "
           "{{ semverCompare \">=1.1.0-alpha\" \"1.1.0-beta\" }}",
           "true false true false true"},
          {"empty constraint", "{{ semverCompare \"\" \"1.0.0\" }}",
           "3: executing \"t\" at <semverCompare \"\" \"1.0.0\">: error calling semverCompare: improper "
           "constraint: ",
           Want::kError},
      },
      Value());
}

TEST(RegexFuncsTest, PlainAndMustForms) {
  RunCases(
      {
          {"replace with groups", "{{ regexReplaceAll \"a(x*)b\" \"-ab-axxb-\" \"${1}W\" }}", "-W-xxW-"},
          {"replace literal", "{{ regexReplaceAllLiteral \"a\" \"banana\" \"$1\" }}", "b$1n$1n$1"},
          {"find", "{{ regexFind \"[0-9]+\" \"ab12cd34\" }}|{{ regexFind \"x\" \"ab\" }}", "12|"},
          {"find all",
           "{{ regexFindAll \"a.\" \"a1a2a3\" 2 }} {{ regexFindAll \"a.\" \"a1a2a3\" -1 }} {{ typeOf "
           "(regexFindAll \"a\" \"a\" 0) }}",
           "[a1 a2] [a1 a2 a3] []string"},
          {"split", "{{ regexSplit \",\" \"a,b,c\" 2 }} {{ regexSplit \",\" \"a,b,c\" -1 | len }}",
           "[a b,c] 3"},
          {"quote meta", "{{ regexQuoteMeta \"1.2*[x]\" }}", "1\\.2\\*\\[x\\]"},
          {"match", "{{ regexMatch \"^a+$\" \"aaa\" }} {{ regexMatch \"a(\" \"a(\" }}", "true false"},
          {"invalid pattern, plain form", "{{ regexFind \"a(\" \"x\" }}",
           "3: executing \"t\" at <regexFind \"a(\" \"x\">: error calling regexFind: regexp: Compile(`a(`): "
           "error "
           "parsing regexp: missing closing ): `a(`",
           Want::kError},
          {"invalid pattern, must form", "{{ mustRegexFind \"a(\" \"x\" }}",
           "3: executing \"t\" at <mustRegexFind \"a(\" \"x\">: error calling mustRegexFind: error parsing "
           "regexp: "
           "missing closing ): `a(`",
           Want::kError},
          {"mustRegexMatch fails", "{{ mustRegexMatch \"a(\" \"x\" }}",
           "3: executing \"t\" at <mustRegexMatch \"a(\" \"x\">: error calling mustRegexMatch: error parsing "
           "regexp: "
           "missing closing ): `a(`",
           Want::kError},
          {"must twins",
           "{{ mustRegexFindAll \"b\" \"abab\" -1 }} {{ mustRegexReplaceAll \"b\" \"ab\" \"$$\" }} "
           "{{ mustRegexReplaceAllLiteral \"b\" \"ab\" \"$$\" }} {{ mustRegexSplit \"b\" \"abab\" -1 }}",
           "[b b] a$ a$$ [a a ]"},
          {"count is an integer", "{{ regexFindAll \"a\" \"aa\" \"2\" }}",
           "25: executing \"t\" at <\"2\">: expected integer; found \"2\"", Want::kError},
      },
      Value());
}

// An empty pattern matches at every position: the result can outgrow its
// inputs many times over, and must stop at the output limit.
TEST(RegexFuncsTest, ReplacementStopsAtTheOutputLimit) {
  auto t = base::tmpl::Template::Parse(
      "t", "{{ regexReplaceAllLiteral \"\" (repeat 1000 \"a\") (repeat 1000 \"b\") }}", TxtFuncMap());
  ASSERT_TRUE(t.has_value());
  base::tmpl::Limits limits;
  limits.max_bytes = 100000;
  base::Result<std::string> out = t->Execute(Value(), limits);
  ASSERT_FALSE(out.has_value());
  EXPECT_THAT(
      out.error().Message(),
      testing::EndsWith("error calling regexReplaceAllLiteral: output exceeds the limit of 100000 bytes"));
}

TEST(UrlFuncsTest, ParseAndJoin) {
  RunCases(
      {
          {"parse",
           "{{ $u := urlParse \"https://user:pw@example.com:8443/p/a?q=1#frag\" }}{{ $u.scheme }} {{ $u.host "
           "}} "
           "{{ $u.hostname }} {{ $u.userinfo }} {{ $u.path }} {{ $u.query }} {{ $u.fragment }} [{{ $u.opaque "
           "}}]",
           "https example.com:8443 example.com user:pw /p/a q=1 frag []"},
          {"opaque", "{{ (urlParse \"mailto:joe@example.com\").opaque }}", "joe@example.com"},
          {"join",
           "{{ urlJoin (dict \"scheme\" \"https\" \"host\" \"example.com\" \"path\" \"/x\" \"query\" "
           "\"a=b\") }}",
           "https://example.com/x?a=b"},
          {"round trip", "{{ urlParse \"http://u@h:1/a%20b?c=d#e\" | urlJoin }}", "http://u@h:1/a%20b?c=d#e"},
          {"missing keys are empty", "{{ urlJoin (dict \"path\" \"/a\" \"hostname\" 5) }}", "/a"},
          {"null value", "{{ urlJoin (dict \"path\" \"/a\" \"query\" nil) }}",
           "3: executing \"t\" at <urlJoin (dict \"path\" \"/a\" \"query\" nil)>: error calling urlJoin: "
           "unable to parse query key, must be of type string, but invalid found",
           Want::kError},
          {"non-string value", "{{ urlJoin (dict \"host\" 5) }}",
           "3: executing \"t\" at <urlJoin (dict \"host\" 5)>: error calling urlJoin: unable to parse host "
           "key, must "
           "be of type string, but int found",
           Want::kError},
          {"bad userinfo", "{{ urlJoin (dict \"host\" \"h\" \"userinfo\" \"a b\") }}",
           "3: executing \"t\" at <urlJoin (dict \"host\" \"h\" \"userinfo\" \"a b\")>: error calling "
           "urlJoin: "
           "unable to parse userinfo in dict: parse \"proto://a b@host\": net/url: invalid userinfo",
           Want::kError},
          {"unparsable url", "{{ urlParse \"http://[::1\" }}",
           "3: executing \"t\" at <urlParse \"http://[::1\">: error calling urlParse: unable to parse url: "
           "parse "
           "\"http://[::1\": missing ']' in host",
           Want::kError},
      },
      Value());
}

}  // namespace
}  // namespace templatefuncs
