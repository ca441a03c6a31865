// Shell completion: the `completion` command that writes bash, zsh and fish
// scripts, and the hidden request command those scripts call back, which
// lists the sub-commands or flags that can follow a partial command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/command/command.hpp"

namespace base::command {

// The hidden command the scripts run: `<program> __complete <words...> <partial>`.
// It prints one candidate a line ("name\tdescription"), then ":<directive>",
// where 4 asks the shell not to fall back to file names and 0 allows it.
inline constexpr std::string_view kCompleteRequestCommand = "__complete";

// Adds `completion` with `bash`, `zsh` and `fish` to a root that has
// sub-commands and no `completion` of its own.
void AddCompletionCommands(Command& root);
void AddCompleteRequestCommand(Command& root);
// The action of the request command.
Status RunCompletion(Command& cmd, const std::vector<std::string>& args);

std::string BashCompletionScript(std::string_view program);
std::string ZshCompletionScript(std::string_view program);
std::string FishCompletionScript(std::string_view program);

}  // namespace base::command
