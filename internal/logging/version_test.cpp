/*
 * Checks how a build identity is turned into version text, and that the identity compiled into
 * this test program agrees with the repository it was built from. The first test works on
 * hand-made identities. The second asks git for the commit and is skipped when git cannot answer.
 */
#include "internal/logging/version.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "build_info.hpp"

namespace veldra::logging {
namespace {

TEST(VersionText, TaggedBuildsNameRevisionAndTime) {
  const BuildIdentity tagged{
      .module_path = "x/veldra-cli", .version = "v1.2.0", .revision = "r", .time = "t"};
  EXPECT_EQ(VersionText(tagged), "x/veldra-cli v1.2.0 r t");
  // The copy keeps its revision "r" and time "t", so the expected text shows that this form of
  // version leaves them out.
  BuildIdentity pseudo = tagged;
  pseudo.version = "v0.0.0-20250101-abcdef";
  EXPECT_EQ(VersionText(pseudo), "x/veldra-cli v0.0.0-20250101-abcdef");
  BuildIdentity unrecorded = tagged;
  // Empty parts keep their separators, so the expected text ends in two spaces.
  unrecorded.revision = unrecorded.time = "";
  EXPECT_EQ(VersionText(unrecorded), "x/veldra-cli v1.2.0  ");
  EXPECT_EQ(ModuleName(tagged), "veldra-cli");
  EXPECT_EQ(ModuleName(ProgramIdentity()), "veldra-cli");
}

// The time in the version text is when the recorded revision was committed,
// not when the program happened to be built.
TEST(ProgramIdentity, TheTimeIsTheCommitTimeOfTheRevision) {
  const BuildIdentity& id = ProgramIdentity();
  if (id.revision.empty()) {
    EXPECT_EQ(id.time, "");
    return;
  }
  const std::string command = std::string("cd '") + build_info::kRepository +
                              "' && TZ=UTC git show -s --format=%cd "
                              "--date=format-local:%Y-%m-%dT%H:%M:%SZ " +
                              id.revision + " 2>/dev/null";
  FILE* git = popen(command.c_str(), "r");
  ASSERT_NE(git, nullptr);
  std::string out;
  char buf[128];
  while (fgets(buf, sizeof buf, git)) out += buf;
  // The status is nonzero when the directory cannot be entered or git does not know the revision,
  // for instance in a copy without history. There is then nothing to compare with.
  if (pclose(git) != 0) GTEST_SKIP() << "git cannot show " << id.revision;
  // git ends its output with a newline, which the recorded time lacks.
  EXPECT_EQ(id.time + "\n", out);
}

}  // namespace
}  // namespace veldra::logging
