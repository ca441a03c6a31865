// The records that template functions return: time values, version records
// and certificate records, with the members, text and JSON forms that
// templates see.
#pragma once

#include "base/tmpl/funcs.hpp"
#include "base/tmpl/value.hpp"
#include "templatefuncs/ext/certs.hpp"
#include "templatefuncs/ext/dates.hpp"
#include "templatefuncs/ext/semver.hpp"

namespace templatefuncs {

// Type names, as typeOf shows them and argument checks name them.
inline constexpr const char* kTimeType = "time.Time";
inline constexpr const char* kVersionType = "*semver.Version";
inline constexpr const char* kCertificateType = "templatefuncs.Certificate";

// A time value: prints as "2024-05-01 13:02:03.5 +0200 CEST" (with " m=..."
// for a clock reading), JSON as RFC 3339 with nanoseconds.
base::tmpl::Value TimeOf(ext::TimeValue t);
// The time held by `v`, or null when `v` is no time value.
const ext::TimeValue* AsTime(const base::tmpl::Value& v);
// A parameter that takes time values only.
base::tmpl::Param TimeParam();

// A version record: Major, Minor, Patch, Prerelease, Metadata, Original,
// String, Compare, LessThan, GreaterThan, Equal, IncMajor, IncMinor,
// IncPatch, SetPrerelease and SetMetadata; prints and writes as JSON in its
// canonical text.
base::tmpl::Value VersionOf(ext::Version v);

// A certificate record: the fields Cert and Key; prints as "{CERT KEY}",
// JSON as an object with the keys Cert and Key.
base::tmpl::Value CertificateOf(ext::Certificate c);
const ext::Certificate* AsCertificate(const base::tmpl::Value& v);
base::tmpl::Param CertificateParam();

}  // namespace templatefuncs
