// The local test of resource definitions: placeholders resolved from an
// inputs file, and a driver without side effects run on this machine.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/command/command.hpp"
#include "base/errors/errors.hpp"
#include "drivers/drivers.hpp"
#include "internal/cmd/tvxctl.hpp"
#include "internal/entities/resources.hpp"

namespace tvx::cmd::resources {

// The inputs file; every key is optional.
struct testDefinitionInputs {
  nlohmann::json Placeholders = nlohmann::json::object();
  nlohmann::json Resource = nlohmann::json::object();
  nlohmann::json Cookie;
  nlohmann::json SecretRefs = nlohmann::json::object();
};
void WriteJson(base::json::Writer& w, const testDefinitionInputs& in);

std::unique_ptr<base::command::Command> newTestDefinitionCmd(Tvxctl& tvx);

// The driver's inputs from the definition and the inputs file, whose
// placeholders already hold the context defaults.
base::Result<drivers::Inputs> prepareDriverInputs(const entities::ResourceDefinition& def,
                                                  const testDefinitionInputs& in);

// The skeleton inputs file that the definition needs.
base::Result<testDefinitionInputs> generateDestDefinitionInputs(const entities::ResourceDefinition& def);

}  // namespace tvx::cmd::resources
