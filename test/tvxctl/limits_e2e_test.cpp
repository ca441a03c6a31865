// Input without end or beyond any use, and output that cannot be written,
// through the real binary: each ends with its error and exit code, never by
// abort, also under the memory limit of a small machine.
#include <gtest/gtest.h>

#include "test/harness/raw_service.hpp"
#include "test/tvxctl/tvxctl_e2e.hpp"

namespace tvxctl_e2e {
namespace {

using harness::RawService;

// `ulimit -v` of 1.5 GB.
constexpr std::size_t kAddressSpace = std::size_t{1536} << 20;

// Caps the address space of the child process, so that a reader which buffered without end would
// fail an allocation rather than pass. The expected error and exit code can then appear only if
// reading stops in time.
harness::RunResult Limited(std::vector<std::string> args, const std::string& home,
                           std::string stdin_file = "") {
  return harness::Run(harness::ProgramPath("tvxctl"), {.args = std::move(args),
                                                       .env = {{"TARVEX_TOKEN", "t"}},
                                                       .home = home,
                                                       .stdin_file = std::move(stdin_file),
                                                       .address_space_limit = kAddressSpace});
}

// The chunked answer never says how long it is, so its limit has to be kept while reading. The
// other one announces 2147483648 bytes, more than the 1610612736 bytes of address space, so
// setting aside the announced length at once would fail as well. Both must stop at 67108864 bytes,
// which is 64 * 1048576.
TEST(LimitsTest, AnswersBeyondTheLimitFailAsRequests) {
  harness::TempDir home;
  RawService endless(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
      RawService::EndlessChunks());
  RawService announced(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2147483648\r\n\r\n",
      RawService::EndlessChunks());
  for (const RawService* service : {&endless, &announced}) {
    // The raw client and the generated one.
    for (std::vector<std::string> args : {std::vector<std::string>{"api", "get", "/orgs/my-org"},
                                          std::vector<std::string>{"get", "org", "my-org"}}) {
      // The loop variable is a copy, so the prefix of one service is not carried into the next
      // run.
      args.insert(args.end(), {"--api-prefix", service->Url()});
      harness::RunResult r = Limited(args, home.path());
      EXPECT_EQ(r.exit_code, 21) << args[0] << "\n" << r.err;
      EXPECT_NE(r.err.find(service->Url() + "/orgs/my-org: response body exceeds 67108864 bytes\n"),
                std::string::npos)
          << r.err;
    }
  }
}

// Reading /dev/zero never reaches an end of file, so only a size limit can end these runs. The
// exit code depends on the command that reads: 20 for apply, 22 for api and 1 for the
// configuration, whose limit is 64 times smaller.
TEST(LimitsTest, EndlessFilesStopAtTheirLimit) {
  harness::TempDir home;
  struct Case {
    std::vector<std::string> args;
    std::string stdin_file;
    int exit_code;
    // Held without its line end. The check appends one, so the message must close a line, while
    // other text may stand before it.
    std::string message;
  } cases[] = {
      {{"apply", "-f", "/dev/zero"},
       "",
       20,
       "failed to read: read /dev/zero: larger than the limit of 67108864 bytes"},
      {{"apply", "-f", "-"},
       "/dev/zero",
       20,
       "failed to read: read /dev/stdin: larger than the limit of 67108864 bytes"},
      {{"api", "POST", "/orgs", "-f", "/dev/zero"},
       "",
       22,
       "read /dev/zero: larger than the limit of 67108864 bytes"},
      {{"--config", "/dev/zero", "config", "view"},
       "",
       1,
       "read /dev/zero: larger than the limit of 1048576 bytes"},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Limited(c.args, home.path(), c.stdin_file);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << r.err;
  }
}

// Writing to /dev/full fails with "no space left on device". The error output is compared whole,
// so nothing but this one line may be printed.
TEST(LimitsTest, OutputThatCannotBeWrittenFails) {
  harness::TempDir home;
  for (std::vector<std::string> args :
       {std::vector<std::string>{"version"}, std::vector<std::string>{"--help"}}) {
    harness::RunResult r = harness::Run(harness::ProgramPath("tvxctl"),
                                        {.args = args, .home = home.path(), .stdout_file = "/dev/full"});
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_EQ(r.err, "write /dev/stdout: no space left on device\n");
  }
}

}  // namespace
}  // namespace tvxctl_e2e
