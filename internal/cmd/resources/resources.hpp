// The resources command group.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/command/command.hpp"
#include "base/timefmt/clock.hpp"
#include "internal/cmd/tvxctl.hpp"
#include "internal/entities/deployment.hpp"
#include "internal/printer/printer.hpp"

namespace tvx::cmd::resources {

// The holder through which the group reads the shared context.
struct resourcesctl {
  Tvxctl* tvx;
};

// The web console that resource-graph links point into.
inline constexpr std::string_view kConsoleURL = "https://app.tarvex.example";

// Reads the shared context through `holder` when its commands run; `clock`
// dates the deployments of active-resource-usage.
std::unique_ptr<base::command::Command> NewResourcesCmd(
    Tvxctl& holder, const base::timefmt::Clock& clock = base::timefmt::SystemClock());

// One row of active-resource-usage.
struct activeResourceUsage : printer::TablePrintable {
  std::string ResType;
  std::string Class;
  std::string ResID;
  std::string Usage;
  std::shared_ptr<const entities::Deployment> LastReferencingDeployment;
  base::timefmt::Time now;  // for the age column

  base::Result<std::vector<std::string>> GetTableFieldsNames() const override;
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override;
};
void WriteJson(base::json::Writer& w, const activeResourceUsage& row);

// A table row that carries its own column titles.
struct anonymousTableRow : printer::TablePrintable {
  std::vector<std::string> columns;
  std::vector<std::string> values;
  anonymousTableRow(std::vector<std::string> c, std::vector<std::string> v)
      : columns(std::move(c)), values(std::move(v)) {}
  base::Result<std::vector<std::string>> GetTableFieldsNames() const override { return columns; }
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override { return values; }
};
void WriteJson(base::json::Writer& w, const anonymousTableRow& row);

}  // namespace tvx::cmd::resources
