#include "internal/cmd/score/score.hpp"

namespace tvx::cmd::score {

std::unique_ptr<base::command::Command> NewScoreCmd(Tvxctl& holder) {
  (void)holder;
  return std::make_unique<base::command::Command>(
      base::command::CommandSpec{.use = "score", .short_help = "Commands to operate on score files"});
}

}  // namespace tvx::cmd::score
