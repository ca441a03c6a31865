/*
 * Runs both built programs once and checks exit code 0 and their name in the output, which shows
 * that ProgramPath() finds them.
 */
#include <gtest/gtest.h>

#include "test/harness/runner.hpp"

namespace {

TEST(Programs, StartFromTheBuildTree) {
  harness::RunResult r = harness::Run(harness::ProgramPath("tvxctl"), {.args = {"version"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("tvxctl version ")) << r.out;

  r = harness::Run(harness::ProgramPath("veldra"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("veldra"), std::string::npos);
}

}  // namespace
