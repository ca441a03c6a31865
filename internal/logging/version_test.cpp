#include "internal/logging/version.hpp"

#include <gtest/gtest.h>

namespace veldra::logging {
namespace {

TEST(VersionText, TaggedBuildsNameRevisionAndTime) {
  const BuildIdentity tagged{
      .module_path = "x/veldra-cli", .version = "v1.2.0", .revision = "r", .time = "t"};
  EXPECT_EQ(VersionText(tagged), "x/veldra-cli v1.2.0 r t");
  BuildIdentity pseudo = tagged;
  pseudo.version = "v0.0.0-20250101-abcdef";
  EXPECT_EQ(VersionText(pseudo), "x/veldra-cli v0.0.0-20250101-abcdef");
  BuildIdentity unrecorded = tagged;
  unrecorded.revision = unrecorded.time = "";
  EXPECT_EQ(VersionText(unrecorded), "x/veldra-cli v1.2.0  ");
  EXPECT_EQ(ModuleName(tagged), "veldra-cli");
  EXPECT_EQ(ModuleName(ProgramIdentity()), "veldra-cli");
}

}  // namespace
}  // namespace veldra::logging
