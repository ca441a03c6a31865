/*
 * Builds the score command group around one scorectl, which holds a pointer to the caller's Tvxctl
 * and the seams. The four subcommands share ownership of it, but the Tvxctl itself must outlive
 * the returned command. HttpContext passes a command's stop token on to API calls and sets no
 * deadline for them.
 */
#include "internal/cmd/score/score.hpp"

#include "internal/cmd/score/internal.hpp"

namespace tvx::cmd::score {

Seams DefaultSeams() { return {.sleep = sleepWithContext, .timing = {}, .logs = nullptr}; }

apiclient::client::Context HttpContext(const base::command::Context& ctx) {
  return apiclient::client::Context{.stop = ctx.StopToken(), .deadline = std::nullopt};
}

void sleepWithContext(const base::command::Context& ctx, std::chrono::milliseconds d) { ctx.WaitFor(d); }

std::unique_ptr<base::command::Command> NewScoreCmd(Tvxctl& holder, Seams seams) {
  auto s = std::make_shared<scorectl>(scorectl{.tvx = &holder, .seams = std::move(seams)});
  auto group = std::make_unique<base::command::Command>(base::command::CommandSpec{
      .use = "score",
      .short_help = "Commands to operate on score files",
      .long_help = "Commands to operate on score files.\nMore info: https://score.dev"});
  group->AddCommand(NewAvailableResourceTypesCmd(s));
  group->AddCommand(NewDeployCmd(s));
  group->AddCommand(NewInitCmd(s));
  group->AddCommand(NewValidateCmd(s));
  return group;
}

}  // namespace tvx::cmd::score
