// The score command group: init, available-resource-types, validate and deploy.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

#include "base/command/command.hpp"
#include "base/command/context.hpp"
#include "internal/cmd/pipelines.hpp"
#include "internal/cmd/tvxctl.hpp"

namespace tvx::cmd::score {

// What the group waits with and where followed logs go; tests replace them.
struct Seams {
  // Waits `d`, or less when `ctx` ends first.
  std::function<void(const base::command::Context& ctx, std::chrono::milliseconds d)> sleep;
  // How deploy --wait follows the run.
  PipelineTiming timing;
  // Standard output unless set.
  std::ostream* logs = nullptr;
};
Seams DefaultSeams();

// Reads the shared context through `holder` when its commands run.
std::unique_ptr<base::command::Command> NewScoreCmd(Tvxctl& holder, Seams seams = DefaultSeams());

}  // namespace tvx::cmd::score
