#include "internal/cmd/resources/resources.hpp"

namespace tvx::cmd::resources {

std::unique_ptr<base::command::Command> NewResourcesCmd(Tvxctl& holder) {
  (void)holder;
  return std::make_unique<base::command::Command>(
      base::command::CommandSpec{.use = "resources", .short_help = "Commands to managed your resources"});
}

}  // namespace tvx::cmd::resources
