// tvxctl: the command-line client of the Ombrix service.
#include <cstdio>
#include <iostream>

#include "base/io/process.hpp"
#include "build_info.hpp"
#include "cmd/tvxctl/root.hpp"
#include "internal/featureflags/featureflags.hpp"

int main(int argc, char** argv) {
  base::io::KeepStandardDescriptorsOpen();
  base::io::ReportEscapedExceptions("");
  if (base::Status flags = tvx::featureflags::ReadFeatureFlags(); !flags) {
    std::printf("%s\n", flags.error().Message().c_str());
    return 1;
  }
  std::string app_name = tvx::tvxctl::UserAgentName(build_info::kVersion);
  // Never destroyed: the process ends right after its one command, and
  // tearing the command tree and the clients down would only cost time (a
  // static holds it, so that leak checkers see it as reachable).
  static auto* app =
      new tvx::tvxctl::App(build_info::kVersion, app_name, tvx::printer::Stdout(), std::cin, std::cerr);
  int code = app->Run(std::vector<std::string>(argv + 1, argv + argc));
  if (base::Status out = base::io::FlushStandardOutput(); !out) {
    std::cerr << out.error().Message() << "\n" << std::flush;
    if (code == 0) code = 1;
  }
  return code;
}
