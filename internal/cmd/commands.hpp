// The commands of tvxctl that live in this folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/command/command.hpp"
#include "internal/cmd/tvxctl.hpp"
#include "internal/login/ticker.hpp"

namespace tvx::cmd {

// The documentation of the command line.
inline constexpr std::string_view kDocsURL = "https://docs.tarvex.example/cli";

std::unique_ptr<base::command::Command> NewVersionCmd(std::string version);
std::unique_ptr<base::command::Command> NewConfigCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewApiCmd(Tvxctl& tvx);

// What the login waits with and opens the browser with; tests replace them.
struct LoginSeams {
  std::function<std::unique_ptr<login::Ticker>()> ticker;
  std::function<base::Status(const std::string& url)> open_url;
  std::function<std::string()> new_device_id;
  std::function<void()> start_spinner;
  std::function<void()> stop_spinner;
};
LoginSeams DefaultLoginSeams();
std::unique_ptr<base::command::Command> NewLoginCmd(Tvxctl& tvx, LoginSeams seams = DefaultLoginSeams());

// The device login itself, with `open` for --open.
base::Status RunLogin(Tvxctl& tvx, bool open, LoginSeams& seams);

}  // namespace tvx::cmd
