#include "base/jsonschema/uri.hpp"

#include <gtest/gtest.h>

namespace base::jsonschema::internal {
namespace {

TEST(ResolveUri, Table) {
  struct Case {
    const char* base;
    const char* ref;
    const char* want;
  };
  const Case cases[] = {
      // RFC 3986 section 5.4.
      {"http://a/b/c/d;p?q", "g:h", "g:h"},
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      {"http://a", "g", "http://a/g"},
      // Relative and empty bases, as the embedded schemas use them.
      {"schemas/application.json", "./application.yaml", "schemas/application.yaml"},
      {"schemas/environment.yaml", "./deployment.yaml", "schemas/deployment.yaml"},
      {"", "/schemas/tarvex-extension.schema.json", "/schemas/tarvex-extension.schema.json"},
      {"", "#/$defs/a", "#/$defs/a"},
      {"schemas/a.json", "../../b.json", "b.json"},
      {"urn:uuid:deadbeef", "#foo", "urn:uuid:deadbeef#foo"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveUri(c.base, c.ref), c.want) << c.base << " + " << c.ref;
}

TEST(PointerTokens, EscapeAndPercentDecode) {
  EXPECT_EQ(EscapePointerToken("a/b~c"), "a~1b~0c");
  std::string out;
  EXPECT_TRUE(UnescapePointerToken("a~1b~0c", &out));
  EXPECT_EQ(out, "a/b~c");
  EXPECT_FALSE(UnescapePointerToken("a~2", &out));
  EXPECT_FALSE(UnescapePointerToken("a~", &out));
  EXPECT_EQ(PercentDecode("percent%25field%22"), "percent%field\"");
  EXPECT_EQ(PercentDecode("bad%zz%4"), "bad%zz%4");
}

}  // namespace
}  // namespace base::jsonschema::internal
