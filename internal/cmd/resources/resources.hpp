// The resources command group.
#pragma once

#include <memory>

#include "base/command/command.hpp"
#include "internal/cmd/tvxctl.hpp"

namespace tvx::cmd::resources {

// Reads the shared context through `holder` when its commands run.
std::unique_ptr<base::command::Command> NewResourcesCmd(Tvxctl& holder);

}  // namespace tvx::cmd::resources
