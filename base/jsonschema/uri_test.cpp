/*
 * Checks the identifier helpers against literal expected strings. One table drives resolution over
 * absolute, relative, empty and URN bases, and a second test covers escaping, unescaping and
 * percent decoding, including malformed input.
 */
#include "base/jsonschema/uri.hpp"

#include <gtest/gtest.h>

namespace base::jsonschema::internal {
namespace {

// RFC 3986 itself is tested with base/url; these are the schema cases.
TEST(ResolveUri, Table) {
  struct Case {
    const char* base;
    const char* ref;
    const char* want;
  };
  const Case cases[] = {
      {"http://localhost:1234/draft2020-12/", "baseUriChange/folderInteger.json",
       "http://localhost:1234/draft2020-12/baseUriChange/folderInteger.json"},
      {"http://a/b/c/d", "../g#/$defs/x", "http://a/b/g#/$defs/x"},
      // Relative and empty bases, as the embedded schemas use them.
      {"schemas/application.json", "./application.yaml", "schemas/application.yaml"},
      {"schemas/environment.yaml", "./deployment.yaml", "schemas/deployment.yaml"},
      {"", "/schemas/tarvex-extension.schema.json", "/schemas/tarvex-extension.schema.json"},
      {"", "#/$defs/a", "#/$defs/a"},
      {"schemas/a.json", "../../b.json", "b.json"},
      {"urn:uuid:deadbeef", "#foo", "urn:uuid:deadbeef#foo"},
  };
  for (const Case& c : cases) {
    auto got = ResolveUri(c.base, c.ref);
    // The assertion has to stop the test here, since the next line dereferences the result.
    ASSERT_TRUE(got.has_value()) << c.base << " + " << c.ref;
    EXPECT_EQ(*got, c.want) << c.base << " + " << c.ref;
  }
}

TEST(PointerTokens, EscapeAndPercentDecode) {
  EXPECT_EQ(EscapePointerToken("a/b~c"), "a~1b~0c");
  std::string out;
  EXPECT_TRUE(UnescapePointerToken("a~1b~0c", &out));
  EXPECT_EQ(out, "a/b~c");
  // Both ways an escape can be bad: an unknown digit after '~', and a '~' with nothing after it.
  EXPECT_FALSE(UnescapePointerToken("a~2", &out));
  EXPECT_FALSE(UnescapePointerToken("a~", &out));
  EXPECT_EQ(PercentDecode("percent%25field%22"), "percent%field\"");
  // "%zz" has no hex digits and "%4" ends too early, so both stay as written.
  EXPECT_EQ(PercentDecode("bad%zz%4"), "bad%zz%4");
}

}  // namespace
}  // namespace base::jsonschema::internal
