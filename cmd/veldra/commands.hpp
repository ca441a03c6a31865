// veldra's command tree: the root with its persistent flags and version, and
// the commands install, mcp and rpc.
#pragma once

#include <memory>
#include <string>

#include "base/command/command.hpp"
#include "internal/rpc/handler.hpp"

namespace veldra::cmd {

// The logging middleware outermost, then recovery, then the method table of
// a fresh tool table.
base::Result<std::shared_ptr<rpc::Handler>> NewSessionHandler();

// `argv0` is the program's first command-line word, the fallback when the
// running executable cannot be found.
std::unique_ptr<base::command::Command> NewRootCommand(std::string argv0);

}  // namespace veldra::cmd
