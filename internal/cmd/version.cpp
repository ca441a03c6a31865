/*
 * Builds the command that prints the version text it was given to the command's output, whatever
 * arguments follow it.
 */
#include <ostream>

#include "internal/cmd/commands.hpp"

namespace tvx::cmd {

std::unique_ptr<base::command::Command> NewVersionCmd(std::string version) {
  // The handler captures its own copy of the text, so it stays valid after this function returns.
  return std::make_unique<base::command::Command>(base::command::CommandSpec{
      .use = "version",
      .short_help = "Display version of tvxctl",
      .long_help = "Display version of tvxctl",
      .example = "# Output the current version\ntvxctl version",
      .args = base::command::ArbitraryArgs(),
      .run = [version](base::command::Command& cmd, const std::vector<std::string>&) -> base::Status {
        cmd.OutOrStdout() << "tvxctl version " << version << "\n";
        return base::Ok();
      }});
}

}  // namespace tvx::cmd
