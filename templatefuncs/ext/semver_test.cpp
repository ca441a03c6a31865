#include "templatefuncs/ext/semver.hpp"

#include <gtest/gtest.h>

namespace templatefuncs::ext {
namespace {

Version V(std::string_view text) {
  base::Result<Version> v = ParseVersion(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Version{});
}

TEST(Semver, Increments) {
  struct Case {
    const char* from;
    Version (Version::*inc)() const;
    const char* string;
    const char* original;
  };
  const Case cases[] = {
      {"v1.2.3-beta+m", &Version::IncMajor, "2.0.0", "v2.0.0"},
      {"1.2.3-beta+m", &Version::IncMinor, "1.3.0", "1.3.0"},
      {"1.2.3", &Version::IncPatch, "1.2.4", "1.2.4"},
      {"v1.2.3-beta+m", &Version::IncPatch, "1.2.3", "v1.2.3"},
  };
  for (const Case& c : cases) {
    const Version v = (V(c.from).*c.inc)();
    EXPECT_EQ(v.String(), c.string) << c.from;
    EXPECT_EQ(v.original, c.original) << c.from;
  }
}

TEST(Semver, SettersAndOrder) {
  const Version v = V("v1.2.3");
  EXPECT_EQ(v.SetPrerelease("rc.1")->String(), "1.2.3-rc.1");
  EXPECT_EQ(v.SetPrerelease("rc.1")->original, "v1.2.3-rc.1");
  EXPECT_EQ(v.SetMetadata("b.7")->String(), "1.2.3+b.7");
  EXPECT_EQ(V("1.2.3-rc").SetPrerelease("")->String(), "1.2.3");
  EXPECT_EQ(v.SetPrerelease("a_b").error().Message(), "Invalid Prerelease string");
  EXPECT_EQ(v.SetPrerelease("01").error().Message(), "Version segment starts with 0");
  EXPECT_EQ(v.SetMetadata("a+b").error().Message(), "Invalid Metadata string");

  EXPECT_TRUE(V("1.2.3").LessThan(V("1.10.0")));
  EXPECT_TRUE(V("1.0.0").GreaterThan(V("1.0.0-rc.1")));
  EXPECT_TRUE(V("1.0.0+a").Equal(V("1.0.0+b")));
  EXPECT_TRUE(V("1.0.0-2").LessThan(V("1.0.0-10")));
  EXPECT_TRUE(V("1.0.0-10").LessThan(V("1.0.0-a")));
}

}  // namespace
}  // namespace templatefuncs::ext
