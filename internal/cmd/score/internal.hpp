// The pieces of the score commands that their tests reach.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/client.hpp"
#include "base/command/command.hpp"
#include "base/jsonschema/jsonschema.hpp"
#include "internal/cmd/score/score.hpp"
#include "internal/printer/printer.hpp"
#include "internal/score/workload.hpp"

namespace tvx::cmd::score {

// The context that every subcommand reads.
struct scorectl {
  Tvxctl* tvx;
  Seams seams;
};

// The API calls' view of a command's context.
apiclient::client::Context HttpContext(const base::command::Context& ctx);

std::unique_ptr<base::command::Command> NewInitCmd(std::shared_ptr<scorectl> s);
std::unique_ptr<base::command::Command> NewAvailableResourceTypesCmd(std::shared_ptr<scorectl> s);
std::unique_ptr<base::command::Command> NewValidateCmd(std::shared_ptr<scorectl> s);
std::unique_ptr<base::command::Command> NewDeployCmd(std::shared_ptr<scorectl> s);

// The starter file that init writes, in one write.
base::Status initScoreFile(printer::Output& out);

// A resource type that a workload of the organization can request, with its
// classes by ID.
struct availableResourceType {
  std::string Category;
  nlohmann::json InputsSchema;
  std::string Name;
  nlohmann::json OutputsSchema;
  std::string Type;
  std::map<std::string, std::string> Classes;
};
void WriteJson(base::json::Writer& w, const availableResourceType& t);

struct availableResourceTypeTableEntry final : printer::TablePrintable {
  std::string Name, Type, Category, Class, Description;
  base::Result<std::vector<std::string>> GetTableFieldsNames() const override;
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override;
};
void WriteJson(base::json::Writer& w, const availableResourceTypeTableEntry& e);

// The two built-in types, then every type of use "direct" that a definition
// with matching criteria provides.
base::Result<std::vector<availableResourceType>> getAvailableResourceTypes(
    apiclient::client::ClientWithResponsesInterface& client, const apiclient::client::Context& ctx,
    std::string_view org_id);

// One finding of score validate.
struct ValidationError final : printer::TablePrintable {
  std::string Location, Message, Level;
  ValidationError(std::string location, std::string message, std::string level)
      : Location(std::move(location)), Message(std::move(message)), Level(std::move(level)) {}
  base::Result<std::vector<std::string>> GetTableFieldsNames() const override;
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override;
  friend bool operator==(const ValidationError& a, const ValidationError& b) {
    return a.Location == b.Location && a.Message == b.Message && a.Level == b.Level;
  }
};
void WriteJson(base::json::Writer& w, const ValidationError& e);

inline constexpr std::string_view kLevelError = "ERROR";
inline constexpr std::string_view kLevelWarning = "WARNING";

// The leaves of a violation's cause tree as findings of level ERROR.
std::vector<ValidationError> extractCauses(const base::jsonschema::ValidationError& violation);

std::vector<ValidationError> doResourceValidation(
    const std::map<std::string, tvx::score::Resource>& resources,
    const std::vector<availableResourceType>& types);

// Every workload profile of the organization, page after page.
base::Result<std::vector<apiclient::client::WorkloadProfileResponse>> listWorkloadProfiles(
    apiclient::client::ClientWithResponsesInterface& client, const apiclient::client::Context& ctx,
    std::string_view org_id);

// The schema of extension files, as text.
std::string_view ExtensionSchemaText();

// Compiles a workload profile's schema; its references reach nothing outside it.
base::Result<base::jsonschema::Schema> CompileProfileSchema(const nlohmann::json& schema);

// The one delta of all the workloads' deployment sets.
base::Result<apiclient::client::DeltaRequest> setsToDeltaRequest(
    const std::vector<apiclient::client::WorkloadArtefactVersionDeploymentSet>& sets,
    const std::string& env_id, bool remove);

// Waits `d`, or less when `ctx` ends first.
void sleepWithContext(const base::command::Context& ctx, std::chrono::milliseconds d);

}  // namespace tvx::cmd::score
