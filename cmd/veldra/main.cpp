// veldra: a Model Context Protocol server for the Ombrix service.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/io/process.hpp"
#include "cmd/veldra/commands.hpp"
#include "internal/mcp/tools/pages.hpp"

int main(int argc, char** argv) {
  // A client that goes away closes the pipes: a write to them must fail (and
  // end the session with its error, or be dropped for a log line) rather
  // than kill the program.
  std::signal(SIGPIPE, SIG_IGN);
  base::io::KeepStandardDescriptorsOpen();
  base::io::ReportEscapedExceptions("Error: ");
  // The page templates are chosen once, before any command runs.
  const char* home = std::getenv("HOME");
  veldra::tools::ChoosePageTemplatesOnFirstUse(
      home != nullptr && *home != '\0' ? std::optional<std::filesystem::path>(home) : std::nullopt);
  std::unique_ptr<base::command::Command> root = veldra::cmd::NewRootCommand(argc > 0 ? argv[0] : "veldra");
  root->SetArgs(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  const base::Status run = root->ExecuteContextC(base::command::Context::Background()).status;
  const base::Status flushed = base::io::FlushStandardOutput();
  // Chosen rather than assigned: g++ 12 takes an assignment of one status to
  // another for a read of uninitialised memory in optimised builds.
  const base::Status& st = run ? flushed : run;
  if (!st) {
    const std::string line = "Error: " + st.error().Message() + "\n";
    std::cerr << line << std::flush;
    // Threads of an ended session may still wait on their input.
    std::_Exit(1);
  }
  std::_Exit(0);
}
