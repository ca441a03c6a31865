/*
 * Checks the process runner against /bin/sh scripts: captured streams, exit codes and signals, the
 * clean environment, the temporary HOME, and the failures it raises itself. Shell() passes a
 * script through Run(), and the tests examine the returned result.
 */
#include "test/harness/runner.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "test/harness/temp_dir.hpp"

namespace harness {
namespace {

// The script goes in front of options.args, so arguments given by a caller become the script's $0,
// $1 and so on.
RunResult Shell(const std::string& script, RunOptions options = {}) {
  options.args.insert(options.args.begin(), {"-c", script});
  return Run("/bin/sh", options);
}

TEST(Run, CapturesOutputErrorsAndExitCode) {
  RunResult r = Shell("printf out; printf err >&2; cat; exit 3", {.stdin_data = "in"});
  EXPECT_EQ(r.out, "outin");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_FALSE(r.timed_out);

  // More than a pipe holds, in both directions at once.
  std::string big(3 << 20, 'x');
  // 3 << 20 is 3145728 bytes. Writing all of it before reading would deadlock, because `cat` stops
  // reading once its own output pipe is full.
  r = Shell("cat; cat >&2 </dev/null", {.stdin_data = big});
  EXPECT_EQ(r.out.size(), big.size());
  EXPECT_EQ(r.exit_code, 0);

  r = Shell("kill -TERM $$");
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_EQ(r.signal, SIGTERM);
}

TEST(Run, CleanEnvironmentAndOwnHome) {
  // Set in the test process itself; the empty first field of "|given|Europe/Paris" shows that it
  // did not reach the child.
  setenv("TVX_LEAK", "leaked", 1);
  RunResult r = Shell("echo \"$TVX_LEAK|$EXTRA|$TZ\"; pwd; ls -A \"$HOME\" | wc -l; touch \"$HOME/made\"",
                      {.env = {{"EXTRA", "given"}, {"TZ", "Europe/Paris"}}});
  unsetenv("TVX_LEAK");
  std::istringstream lines(r.out);
  std::string vars, cwd, count;
  std::getline(lines, vars);
  std::getline(lines, cwd);
  std::getline(lines, count);
  EXPECT_EQ(vars, "|given|Europe/Paris");
  EXPECT_TRUE(cwd.find("tvx-test-") != std::string::npos) << cwd;
  EXPECT_EQ(count, "0");
  EXPECT_FALSE(std::filesystem::exists(cwd)) << "the run's own HOME is removed";

  TempDir home;
  home.Write(".tvxctl", "token: t\n");
  r = Shell("cat \"$HOME/.tvxctl\"; echo new > \"$HOME/out\"", {.home = home.path()});
  EXPECT_EQ(r.out, "token: t\n");
  EXPECT_EQ(home.Read("out"), "new\n");
}

TEST(Run, TimeLimitAndMissingProgramFailTheTest) {
  RunResult r;
  auto start = std::chrono::steady_clock::now();
  // The macro expects exactly one non-fatal failure with this text and absorbs it, so the outer
  // test can pass.
  EXPECT_NONFATAL_FAILURE(r = Shell("sleep 30", {.time_limit = std::chrono::milliseconds(200)}),
                          "still running");
  EXPECT_TRUE(r.timed_out);
  // The 200 ms limit plus at most 2 s of draining stays well below 10 s, while an unkilled sleep
  // would take 30.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  EXPECT_NONFATAL_FAILURE(r = harness::Run("/nonexistent/program"), "cannot run /nonexistent/program");
  EXPECT_EQ(r.exit_code, 127);
}

}  // namespace
}  // namespace harness
