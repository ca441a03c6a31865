// Runs a built program as a child process, the way a user would: arguments,
// a clean environment, standard input, a HOME of its own, and a time limit so
// that a program that hangs fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

struct RunOptions {
  std::vector<std::string> args{};
  // (Every member has an initializer so that designated initializers may
  // leave any of them out.)
  // Added to the clean environment (PATH, HOME, LANG=C.UTF-8, TZ=UTC),
  // replacing a variable of the same name.
  std::map<std::string, std::string> env{};
  std::string stdin_data{};
  // HOME for the run; a fresh temporary directory when empty.
  std::string home{};
  // Working directory; HOME when empty.
  std::string cwd{};
  std::chrono::milliseconds time_limit{30000};
  // Files to connect as standard input or output instead of the pipes
  // ("/dev/zero", "/dev/full"); stdin_data is not sent when stdin_file is set.
  std::string stdin_file{};
  std::string stdout_file{};
  // The program's address-space limit in bytes (as `ulimit -v` sets it); 0
  // for none.
  std::size_t address_space_limit = 0;
};

struct RunResult {
  // The exit status, or -1 when a signal ended the program.
  int exit_code = -1;
  int signal = 0;
  // The program was killed at the time limit (the test has already failed).
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Runs `program` (a path) without a shell and waits for it. A program that
// cannot be started or outlives its time limit fails the running test.
RunResult Run(const std::string& program, const RunOptions& options = {});

// The built program `name` ("tvxctl", "veldra") in the build tree.
std::string ProgramPath(std::string_view name);

}  // namespace harness
