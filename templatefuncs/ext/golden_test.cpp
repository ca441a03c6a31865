// Compares the functions with the outputs of the reference library, recorded
// by tools/oracles/tfuncs2 in golden.txt (its header explains the line
// forms).
#include "tools/oracles/golden.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/format/format.hpp"
#include "templatefuncs/ext/certs.hpp"
#include "templatefuncs/ext/encodings.hpp"
#include "templatefuncs/ext/keys.hpp"
#include "templatefuncs/ext/passwords.hpp"
#include "templatefuncs/ext/regex.hpp"
#include "templatefuncs/ext/secrets.hpp"
#include "templatefuncs/ext/semver.hpp"
#include "templatefuncs/ext/urls.hpp"

namespace templatefuncs::ext {
namespace {

using Args = std::vector<std::string>;
using Call = std::function<base::Result<std::string>(const Args&)>;

// Quotes each element and separates them with one space, so an empty list gives "[]" and an empty
// string inside a list remains visible. The overloads below turn other result types into the same
// Result of a string that Call returns, passing errors on untouched.
std::string Show(const std::vector<std::string>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ' ';
    out += base::Quote(list[i]);
  }
  return out + "]";
}

base::Result<std::string> Show(base::Result<std::vector<std::string>> r) {
  if (!r) return base::Fail(r.error());
  return Show(*r);
}

base::Result<std::string> Show(base::Result<bool> r) {
  if (!r) return base::Fail(r.error());
  return std::string(*r ? "true" : "false");
}

// Drops the first two characters whatever they are and parses the rest, so "xx12" gives 12. A
// shorter argument or one without a number throws, which fails the test.
int64_t Int(const std::string& arg) { return std::stoll(arg.substr(2)); }

RegexForm FormOf(const std::string& name) {
  return name.starts_with("must") ? RegexForm::kMust : RegexForm::kPlain;
}

// Maps a golden function name to an adapter that unpacks the arguments and renders the result as
// text. The map is built on first use and never destroyed, so the returned reference stays valid.
// The adapters index their arguments without a bounds check, so a golden line must supply as many
// as its function takes.
const std::map<std::string, Call>& Calls() {
  static const auto* calls = new std::map<std::string, Call>{
      {"sha1sum", [](const Args& a) -> base::Result<std::string> { return Sha1Sum(a[0]); }},
      {"sha256sum", [](const Args& a) -> base::Result<std::string> { return Sha256Sum(a[0]); }},
      {"adler32sum", [](const Args& a) -> base::Result<std::string> { return Adler32Sum(a[0]); }},
      {"b64enc", [](const Args& a) -> base::Result<std::string> { return B64Enc(a[0]); }},
      {"b32enc", [](const Args& a) -> base::Result<std::string> { return B32Enc(a[0]); }},
      {"b64dec", [](const Args& a) -> base::Result<std::string> { return B64Dec(a[0]); }},
      {"b32dec", [](const Args& a) -> base::Result<std::string> { return B32Dec(a[0]); }},
      {"regexMatch", [](const Args& a) { return Show(RegexMatch(a[0], a[1])); }},
      {"mustRegexMatch", [](const Args& a) { return Show(MustRegexMatch(a[0], a[1])); }},
      {"semver.fields",
       [](const Args& a) -> base::Result<std::string> {
         ASSIGN_OR_RETURN(Version v, ParseVersion(a[0]));
         // Seven values go into one text, so a single comparison covers the parsed parts as well
         // as both spellings of the version.
         return base::Sprintf("%d|%d|%d|%s|%s|%s|%s", v.major, v.minor, v.patch, v.prerelease, v.metadata,
                              v.original, v.String());
       }},
      {"semver.compare",
       [](const Args& a) -> base::Result<std::string> {
         ASSIGN_OR_RETURN(Version v, ParseVersion(a[0]));
         ASSIGN_OR_RETURN(Version o, ParseVersion(a[1]));
         return std::to_string(v.Compare(o));
       }},
      {"semverCompare", [](const Args& a) { return Show(SemverCompare(a[0], a[1])); }},
      {"urlParse",
       [](const Args& a) -> base::Result<std::string> {
         ASSIGN_OR_RETURN(auto parts, UrlParse(a[0]));
         std::string out;
         // The separator is written only between pairs. The order is that in which parts iterates,
         // so the recorded text depends on it.
         for (const auto& [k, v] : parts) out += (out.empty() ? "" : "|") + k + "=" + v;
         return out;
       }},
      {"urlJoin",
       [](const Args& a) {
         // The golden line gives the parts by position, so this order must match the recorded one.
         return UrlJoin({{"scheme", a[0]},
                         {"host", a[1]},
                         {"path", a[2]},
                         {"query", a[3]},
                         {"opaque", a[4]},
                         {"fragment", a[5]},
                         {"userinfo", a[6]}});
       }},
      {"htpasswd", [](const Args& a) -> base::Result<std::string> { return Htpasswd(a[0], a[1]); }},
      {"genPrivateKey", [](const Args& a) -> base::Result<std::string> { return GenPrivateKey(a[0]); }},
      {"derivePassword",
       [](const Args& a) -> base::Result<std::string> {
         // The counter is parsed as 64 bits and then narrowed, so values from 2^32 up would wrap.
         return DerivePassword(static_cast<uint32_t>(Int(a[0])), a[1], a[2], a[3], a[4]);
       }},
      {"decryptAES", [](const Args& a) { return DecryptAES(a[0], a[1]); }},
      {"buildCustomCert",
       [](const Args& a) -> base::Result<std::string> {
         ASSIGN_OR_RETURN(Certificate c, BuildCustomCert(a[0], a[1]));
         return c.cert + " " + c.key;
       }},
      {"regexQuoteMeta", [](const Args& a) -> base::Result<std::string> { return RegexQuoteMeta(a[0]); }},
  };
  return *calls;
}

// Handles the regex functions that take a form, folding both spellings into one name. An unknown
// name gives an empty Call, which the test checks for before calling. The adapters capture the
// form by value because they outlive this function.
Call RegexCall(const std::string& name) {
  const RegexForm form = FormOf(name);
  std::string base = name;
  // Skips "must" and the capital R after it: "mustRegexFind" leaves "egexFind", and the added "r"
  // makes "regexFind".
  if (form == RegexForm::kMust) base = "r" + name.substr(5);
  if (base == "regexFind") return [form](const Args& a) { return RegexFind(a[0], a[1], form); };
  if (base == "regexFindAll")
    return [form](const Args& a) { return Show(RegexFindAll(a[0], a[1], Int(a[2]), form)); };
  if (base == "regexSplit")
    return [form](const Args& a) { return Show(RegexSplit(a[0], a[1], Int(a[2]), form)); };
  if (base == "regexReplaceAll")
    return [form](const Args& a) { return RegexReplaceAll(a[0], a[1], a[2], form); };
  if (base == "regexReplaceAllLiteral") {
    return [form](const Args& a) { return RegexReplaceAllLiteral(a[0], a[1], a[2], form); };
  }
  return nullptr;
}

// Replays each recorded line: the name selects a Call, the fields up to "=>" are its arguments,
// and the last two fields are the expected status and text. An ASSERT ends the whole test, whereas
// an EXPECT reports the mismatch and goes on to the next line.
TEST(Golden, MatchesReferenceLibrary) {
  const auto lines = tvx_golden::ReadGolden("tfuncs2");
  // Keeps an empty or badly truncated recording from passing with hardly anything compared.
  ASSERT_GT(lines.size(), 100u);
  // Deliberately different: RE2 refuses two groups of one name, which the
  // reference accepts.
  const std::set<std::string> departures = {"(?P<a>x)(?P<a>y)"};
  int checked = 0;
  for (const auto& f : lines) {
    std::string trace;
    for (const std::string& s : f) trace += s + " | ";
    SCOPED_TRACE(trace);
    size_t arrow = 1;
    while (arrow < f.size() && f[arrow] != "=>") ++arrow;
    // Exactly two fields must follow the arrow. With a name, one argument, "=>", "ok" and a text,
    // arrow is 2 and the size 5. A line without an arrow fails here, before the fields behind it
    // are read.
    ASSERT_EQ(arrow + 3, f.size());
    const Args args(f.begin() + 1, f.begin() + static_cast<long>(arrow));
    // Only the first argument is compared with the departures, and a skipped line does not count
    // as checked.
    if (!args.empty() && departures.contains(args[0])) continue;
    Call call;
    if (auto it = Calls().find(f[0]); it != Calls().end()) {
      call = it->second;
    } else {
      call = RegexCall(f[0]);
    }
    if (!call) continue;
    base::Result<std::string> got = call(args);
    if (f[arrow + 1] == "ok") {
      // The streamed message is evaluated only when the assertion fails, so error() is not asked
      // of a successful result.
      ASSERT_TRUE(got.has_value()) << got.error().Message();
      EXPECT_EQ(*got, f[arrow + 2]);
    } else {
      ASSERT_FALSE(got.has_value()) << *got;
      EXPECT_EQ(got.error().Message(), f[arrow + 2]);
    }
    ++checked;
  }
  // Allows exactly one line to be skipped: 200 lines need 199 checks. A recorded name that no
  // adapter knows therefore fails here, although the loop passes over it quietly.
  EXPECT_EQ(checked + 1, static_cast<int>(lines.size()));
}

}  // namespace
}  // namespace templatefuncs::ext
