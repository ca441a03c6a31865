// tvxctl's root command, its global flags, the hook that runs before every
// command, and the error exit.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "apiclient/apiclient.hpp"
#include "base/command/command.hpp"
#include "internal/cmd/tvxctl.hpp"
#include "internal/config/config.hpp"
#include "internal/printer/output.hpp"
#include "internal/rest/raw_client.hpp"

namespace tvx::tvxctl {

// The default of --api-prefix: the service's public endpoint.
inline constexpr std::string_view kDefaultApiPrefix = "https://api.tarvex.example";

// "tarvex-cli/VERSION", or TARVEX_OVERRIDE_USER_AGENT when it is set and not empty.
std::string UserAgentName(std::string_view version);

// Everything a run of tvxctl holds, from start to exit.
class App {
 public:
  // Results go to `out`, logs and errors to `err`; `in` is standard input.
  App(std::string version, std::string app_name, printer::Output& out, std::istream& in, std::ostream& err);

  base::command::Command& root() { return *root_; }
  cmd::Tvxctl& tvxctl() { return *tvx_; }

  // Runs `args` (the words after the program's name) and applies the error
  // exit: writes what the failure asks for to `err` and returns the exit code.
  int Run(std::vector<std::string> args);

 private:
  base::Status BeforeCommand(base::command::Command& cmd);

  std::string app_name_;
  std::ostream& err_;
  config::Config config_;
  std::unique_ptr<rest::RawClient> rest_client_;
  std::unique_ptr<cmd::Tvxctl> tvx_;
  // The client library refers to it for as long as the client lives.
  apiclient::Config client_config_;
  std::unique_ptr<base::command::Command> root_;
};

// The error exit: nothing for success (0); a CliError's display message,
// cause and usage as it asks, and its exit code; anything else as "%+v" and 1.
int ErrorExit(const base::command::ExecuteResult& result, std::ostream& err);

}  // namespace tvx::tvxctl
