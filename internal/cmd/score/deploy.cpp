// score deploy (stub until its own change).
#include "internal/cmd/score/internal.hpp"

namespace tvx::cmd::score {

std::unique_ptr<base::command::Command> NewDeployCmd(std::shared_ptr<scorectl> s) {
  (void)s;
  return std::make_unique<base::command::Command>(
      base::command::CommandSpec{.use = "deploy", .short_help = "Deploy a score file", .hidden = true});
}

}  // namespace tvx::cmd::score
