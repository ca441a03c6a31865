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
std::unique_ptr<base::command::Command> NewGetCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewApplyCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewCreateCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewDeleteCmd(Tvxctl& tvx);

// What the file-driven procedure does with each document.
enum class FilesAction { kCreateOrUpdate, kCreate, kDelete };

// Reads every document of `paths`, settles and checks all their IDs, then
// applies them one by one; failures are reported together at the end.
base::Status doOnlyFilesCrudCmd(Tvxctl& tvx, const std::vector<std::string>& paths, FilesAction action);

// Deletes the one object that a kind alias and an ID name.
base::Status doDeleteCmd(Tvxctl& tvx, std::string_view kind, std::string_view id, bool force);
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

std::unique_ptr<base::command::Command> NewDeployCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewDiffCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewUpdateCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewUpdateDefinitionVersionCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewUpdateActiveResourceCmd(Tvxctl& tvx);

// The set that one side of a set comparison names: a set ID, "." (the set the
// current environment runs), "env/ID" or "deploy/REF".
base::Result<std::string> extractSetId(Tvxctl& tvx, const std::string& arg);

// Writes the service's comparison of two sets, both taken in the source's
// application.
base::Status doDeploymentSetDiffCmd(Tvxctl& tvx, const std::string& source, const std::string& destination);

}  // namespace tvx::cmd
