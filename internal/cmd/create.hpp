// Helpers shared by the commands that build one object from the command line,
// and the create subcommands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/command/command.hpp"
#include "internal/cmd/tvxctl.hpp"
#include "internal/entities/entity.hpp"

namespace tvx::cmd {

// A new entity document of `kind`, with the program's apiVersion.
template <class T>
std::shared_ptr<T> NewDocument(std::string_view kind) {
  auto e = std::make_shared<T>();
  e->ApiVersion = std::string(entities::kApiVersion);
  e->Kind = std::string(kind);
  return e;
}

// The kind table's aliases of `kind`, less the command's own `name`.
std::vector<std::string> AliasesOf(std::string_view kind, std::string_view name);

// Writes a result in the configured output format. A printer that cannot
// write it fails the command: the user would otherwise see success and
// nothing.
base::Status PrintResult(Tvxctl& tvx, const printer::Printable& value);

// Creates `e` and writes what the service made of it; a failure to create is
// reported as `fail` turns it.
base::Status CreateAndPrint(Tvxctl& tvx, const entities::Entity& e,
                            const std::function<base::Error(const base::Error&)>& fail);

std::unique_ptr<base::command::Command> NewCreateValueCmd(Tvxctl& tvx);
std::unique_ptr<base::command::Command> NewCreateArtefactVersionCmd(Tvxctl& tvx);

// application, environment, environment-type, delta, value and
// artefact-version, in this order.
void AddCreateSubcommands(base::command::Command& create, Tvxctl& tvx);

}  // namespace tvx::cmd
