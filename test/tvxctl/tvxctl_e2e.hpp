// Running the built tvxctl against the fake service.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "build_info.hpp"
#include "test/harness/fake_service.hpp"
#include "test/harness/runner.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvxctl_e2e {

inline harness::RunResult Tvxctl(std::vector<std::string> args, const std::string& home,
                                 std::map<std::string, std::string> env = {}, std::string stdin_data = "") {
  return harness::Run(
      harness::ProgramPath("tvxctl"),
      {.args = std::move(args), .env = std::move(env), .stdin_data = std::move(stdin_data), .home = home});
}

inline std::string Version() { return build_info::kVersion; }

// The user-agent header that tvxctl sends by default.
inline std::string DefaultUserAgent() { return "app tarvex-cli/" + Version() + "; sdk latest"; }

inline unsigned Mode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The usage that the error exit prints for `command` ("" for the root),
// taken from the command's own help.
inline std::string UsageOf(const std::string& command, const std::string& home) {
  std::vector<std::string> args;
  for (size_t start = 0; start < command.size();) {
    size_t space = command.find(' ', start);
    if (space == std::string::npos) space = command.size();
    args.push_back(command.substr(start, space - start));
    start = space + 1;
  }
  args.push_back("--help");
  std::string help = Tvxctl(args, home).out;
  size_t usage = help.find("Usage:");
  return usage == std::string::npos ? help : help.substr(usage);
}

}  // namespace tvxctl_e2e
