/*
 * Builds the resources command group and carries out its subcommands: a usage report of active
 * resources, links to the resource graph, and checks of cluster connectivity and cloud accounts.
 * NewResourcesCmd only wires flags and callbacks; the shared context is read when a command runs.
 * The callbacks here first check that the context is deep enough, then do their work, turn failed
 * requests into clierr errors and write through a printer. Report rows supply their own titles and
 * values for tables, with WriteJson overloads for JSON.
 */
#include "internal/cmd/resources/resources.hpp"

#include "apiclient/client/apps.hpp"
#include "apiclient/client/catalogue.hpp"
#include "apiclient/client/resources.hpp"
#include "base/timefmt/duration.hpp"
#include "base/url/escape.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/resources/test_definition.hpp"
#include "internal/entities/resources.hpp"
#include "internal/login/opener.hpp"

namespace tvx::cmd::resources {
namespace {

using base::Errorf;
using base::Fail;
using base::command::Command;
using base::command::CommandSpec;

// The level names how far the context must be filled: org for the account check, app for a graph
// by environment and env for the others here. The message goes in as an argument to %s, so a
// percent sign in it is not taken as a format.
base::Status CheckContext(const Tvxctl& tvx, std::string_view level) {
  base::Status st = config::EnsureContext(tvx.Config, level);
  if (!st) return Fail(clierr::NewInputValidationError("%s", st.error().Message()));
  return base::Ok();
}

const apiclient::client::Context& Background() {
  static const apiclient::client::Context ctx = apiclient::client::Context::Background();
  return ctx;
}

// p is the position in the deployment list, with 0 as the current one: 1 gives "1 deploy ago" and
// 3 gives "3 deploys ago".
std::string UsageText(size_t p) {
  if (p == 0) return "current deploy";
  if (p == 1) return "1 deploy ago";
  return base::Sprintf("%d deploys ago", p);
}

// Joins two lists: an active resource names a deployment ID, and the position of that ID in the
// deployment list becomes the usage text. Both requests come before any output, so a failure of
// either prints no rows.
base::Status RunActiveResourceUsage(Tvxctl& tvx, const base::timefmt::Clock& clock, Command& cmd) {
  TRY(CheckContext(tvx, "env"));
  ASSIGN_OR_RETURN(std::string deploy, cmd.Flags().GetString("deploy"));
  base::Result<std::vector<entities::EntityPtr>> resources =
      tvx.TvxCrudApi->ListObjects(tvx.Config.Context, "ActiveResource");
  if (!resources)
    return Fail(clierr::NewTarvexApiError(Errorf("list active resources: %w", resources.error())));
  base::Result<std::vector<entities::EntityPtr>> deploys =
      tvx.TvxCrudApi->ListObjects(tvx.Config.Context, "Deployment");
  if (!deploys) return Fail(clierr::NewTarvexApiError(Errorf("list deployments: %w", deploys.error())));
  // Must come before the first element is read for ".". It applies without the flag too, so an
  // environment with no deployments gives an error rather than an empty report.
  if (deploys->empty()) return Fail(clierr::NewUnexpectedError(base::NewError("no deployments found")));
  if (deploy == ".") deploy = (*deploys)[0]->GetID();

  // Read once, so that the ages in all rows are measured from the same instant.
  base::timefmt::Time now = clock.Now();
  std::vector<activeResourceUsage> rows;
  for (const entities::EntityPtr& e : *resources) {
    auto res = std::dynamic_pointer_cast<const entities::ActiveResource>(e);
    if (!res) continue;
    std::string deploy_id = res->Status ? res->Status->DeployId : "";
    // An empty flag lets all resources through. A resource without a Status has an empty ID, so it
    // appears in the full report but matches no given deployment.
    if (!deploy.empty() && deploy_id != deploy) continue;
    activeResourceUsage row;
    row.ResType = res->Metadata.Type;
    row.Class = res->Status ? res->Status->Class : "";
    row.ResID = res->Metadata.ResId;
    // Stands unless the loop below finds the ID, so it also covers a resource without a Status and
    // one whose deployment is not in the list.
    row.Usage = "never used";
    row.now = now;
    // With deployments d3, d2, d1 and a resource that names d2, the match is at p = 1 and the row
    // says "1 deploy ago".
    for (size_t p = 0; p < deploys->size(); ++p) {
      if ((*deploys)[p]->GetID() != deploy_id) continue;
      row.Usage = UsageText(p);
      row.LastReferencingDeployment = std::dynamic_pointer_cast<const entities::Deployment>((*deploys)[p]);
      break;
    }
    rows.push_back(std::move(row));
  }
  return tvx.Printer(tvx.Config.Output)->Write(rows);
}

// The console page of an environment's resource graph, and of one graph in
// it when `graph` is given. Each value stands in the link as one path
// segment, whatever it holds.
std::string GraphLink(std::string_view org, std::string_view app, std::string_view env,
                      std::optional<std::string_view> graph) {
  using base::url::EscapePathSegment;
  // For acme, shop, dev and graph g1 the path is /orgs/acme/apps/shop/envs/dev/resource-graph/g1;
  // without a graph it ends at resource-graph. Values are escaped before they are joined, so a
  // slash inside one cannot add a segment.
  std::string link = std::string(kConsoleURL) + "/orgs/" + EscapePathSegment(org) + "/apps/" +
                     EscapePathSegment(app) + "/envs/" + EscapePathSegment(env) + "/resource-graph";
  if (graph) link += "/" + EscapePathSegment(*graph);
  return link;
}

// The link is printed before the browser is tried, so the user still has it when opening fails.
// The text printer is used whatever output format is configured.
base::Status PrintAndOpen(Tvxctl& tvx, Command& cmd, const std::string& link) {
  TRY(tvx.Printer("text")->Write(link));
  ASSIGN_OR_RETURN(bool open, cmd.Flags().GetBool("open"));
  if (open) TRY(login::OpenURL(link));
  return base::Ok();
}

std::unique_ptr<Command> NewGraphCmd(Tvxctl& tvx) {
  auto graph =
      std::make_unique<Command>(CommandSpec{.use = "graph", .short_help = "Displays the resource graph"});
  graph->PersistentFlags().Bool("open", "i", true, "Opens the graph in a default browser.");
  // Makes the two commands that differ only in name and help. Their callbacks outlive this helper,
  // but the reference they hold is bound to the Tvxctl itself, not to the helper's capture.
  auto by_id = [&tvx](const char* use, const char* short_help) {
    return std::make_unique<Command>(
        CommandSpec{.use = use,
                    .short_help = short_help,
                    .args = base::command::ExactArgs(1),
                    .run = [&tvx](Command& cmd, const std::vector<std::string>& args) -> base::Status {
                      TRY(CheckContext(tvx, "env"));
                      const config::Config& c = tvx.Config;
                      return PrintAndOpen(tvx, cmd, GraphLink(c.Org, c.App, c.Env, args[0]));
                    }});
  };
  graph->AddCommand(by_id("graph", "Displays the resource graph by graph ID"));
  graph->AddCommand(by_id("deploy", "Displays the resource graph by deploy ID"));
  graph->AddCommand(std::make_unique<Command>(CommandSpec{
      .use = "env",
      .short_help = "Displays the resource graph by environment ID",
      .args = base::command::ExactArgs(1),
      .run = [&tvx](Command& cmd, const std::vector<std::string>& args) -> base::Status {
        // The app level is enough, as the environment comes from the argument and the one in the
        // context is not used.
        TRY(CheckContext(tvx, "app"));
        return PrintAndOpen(tvx, cmd, GraphLink(tvx.Config.Org, tvx.Config.App, args[0], std::nullopt));
      }}));
  return graph;
}

// Rows printed as a table; nothing at all for none.
base::Status PrintRows(Tvxctl& tvx, const std::vector<anonymousTableRow>& rows) {
  return tvx.Printer("table")->Write(rows);
}

// Settles the environment type, requests the check, prints the report and only then turns an
// unsuccessful result into an error, so the findings are shown along with the non-zero exit code.
base::Status RunCheckConnectivity(Tvxctl& tvx, Command& cmd) {
  TRY(CheckContext(tvx, "env"));
  const config::Config& c = tvx.Config;
  ASSIGN_OR_RETURN(std::string env_type, cmd.Flags().GetString("env-type"));
  // A type given by flag skips this lookup, which is how an environment that does not exist yet
  // can be tested.
  if (env_type.empty()) {
    base::Result<apiclient::client::GetEnvironmentResponse> env =
        tvx.TvxClient->GetEnvironmentWithResponse(Background(), c.Org, c.App, c.Env);
    if (!env) {
      return Fail(
          clierr::NewUnexpectedError(Errorf("failed to make get environment request: %w", env.error())));
    }
    // Tested before the general case, which a 404 would also meet, so that the user is pointed to
    // --env-type instead of getting a bare status code.
    if (env->JSON404) {
      return Fail(clierr::MakeCliError(
          {.Err = base::NewError("404"),
           .DisplayMessage = "The target environment does not exist, please provide the --env-type "
                             "flag to complete the context",
           .ShowUsage = true,
           .ExitCode = 1}));
    }
    if (!env->JSON200) {
      return Fail(clierr::NewUnexpectedError(
          Errorf("unexpected status code when retrieving env: %d: %s", env->StatusCode(), env->Body)));
    }
    env_type = env->JSON200->Type;
  }
  apiclient::client::ClusterConnectionCheckRequest body{
      .AppId = c.App, .EnvId = c.Env, .EnvType = env_type, .ExpectedDefinitions = std::nullopt};
  base::Result<apiclient::client::CheckClusterConnectivityResponse> rsp =
      tvx.TvxClient->CheckClusterConnectivityWithResponse(Background(), c.Org, body);
  if (!rsp) return Fail(clierr::NewUnexpectedError(Errorf("failed to make check request: %w", rsp.error())));
  if (!rsp->JSON200) {
    return Fail(clierr::NewUnexpectedError(
        Errorf("unexpected status code when testing: %d: %s", rsp->StatusCode(), rsp->Body)));
  }
  const apiclient::client::ClusterConnectionCheckResult& result = *rsp->JSON200;
  if (c.Output == "table") {
    auto text = tvx.Printer("text");
    if (result.Success) TRY(text->Write("Connectivity test successful."));
    TRY(text->Write("Resources:"));
    std::vector<anonymousTableRow> rows;
    // An absent list counts as empty. value_or returns a new vector, which the range-for keeps
    // alive for the whole loop.
    for (const auto& s : result.ResourceSummaries.value_or(
             std::vector<apiclient::client::ClusterConnectionCheckResourceSummary>{})) {
      rows.emplace_back(std::vector<std::string>{"type", "class", "id", "definition_id", "driver_type"},
                        std::vector<std::string>{s.Type, s.Class, s.ResId, s.DefId, s.DriverType});
    }
    TRY(PrintRows(tvx, rows));
    TRY(text->Write(""));
    TRY(text->Write("Conditions:"));
    // The vector is reused; without the clear the resource rows would be printed again under
    // Conditions.
    rows.clear();
    for (const auto& cond : result.Conditions.value_or(
             std::vector<apiclient::client::ClusterConnectionCheckResultCondition>{})) {
      rows.emplace_back(std::vector<std::string>{"type", "status", "message"},
                        std::vector<std::string>{cond.Type, cond.Status, cond.Message});
    }
    TRY(PrintRows(tvx, rows));
  } else {
    TRY(tvx.Printer(c.Output)->Write(result));
  }
  if (result.Success) return base::Ok();
  return Fail(clierr::MakeCliError({.Err = base::NewError("connectivity check is not successful"),
                                    .DisplayMessage = "Connectivity check failed",
                                    .ExitCode = 1}));
}

// Sorts the reply into a rejected check (400), a result (200), an unknown account (404) and
// anything else. The first and third show the user a plain message; the last reports the status
// code and the body.
base::Status RunCheckAccount(Tvxctl& tvx, const std::string& account) {
  TRY(CheckContext(tvx, "org"));
  const config::Config& c = tvx.Config;
  base::Result<apiclient::client::CheckResourceAccountResponse> rsp =
      tvx.TvxClient->CheckResourceAccountWithResponse(Background(), c.Org, account);
  if (!rsp) return Fail(clierr::NewUnexpectedError(Errorf("failed to make check request: %w", rsp.error())));
  if (rsp->JSON400) {
    std::string display =
        base::Sprintf("Account check failed: %s: %s", rsp->JSON400->Error, rsp->JSON400->Message);
    return Fail(
        clierr::MakeCliError({.Err = base::NewError(display), .DisplayMessage = display, .ExitCode = 1}));
  }
  if (rsp->JSON200) {
    const apiclient::client::CheckResourceAccountData& data = *rsp->JSON200;
    // Other formats get the whole reply as one object, warnings included, without the text
    // headings.
    if (c.Output != "table") return tvx.Printer(c.Output)->Write(data);
    auto text = tvx.Printer("text");
    TRY(text->Write("Account test successful."));
    TRY(text->Write("Identity Fields:"));
    std::vector<anonymousTableRow> rows;
    for (const auto& f :
         data.IdentityFields.value_or(std::vector<apiclient::client::CheckResourceAccountField>{})) {
      rows.emplace_back(std::vector<std::string>{"id", "value", "description"},
                        std::vector<std::string>{f.Id, f.Value, f.Description});
    }
    TRY(PrintRows(tvx, rows));
    if (data.Warnings && !data.Warnings->empty()) {
      TRY(text->Write(""));
      TRY(text->Write("Warnings:"));
      for (const std::string& w : *data.Warnings) TRY(text->Write(w));
    }
    return base::Ok();
  }
  if (rsp->StatusCode() == 404) {
    std::string display = base::Sprintf("Account '%s' does not exist", account);
    return Fail(
        clierr::MakeCliError({.Err = base::NewError(display), .DisplayMessage = display, .ExitCode = 1}));
  }
  return Fail(clierr::NewUnexpectedError(
      Errorf("unexpected status code when testing: %d: %s", rsp->StatusCode(), rsp->Body)));
}

constexpr std::string_view kCheckConnectivityLong =
    R"(Tests, without performing a deployment, whether the Ombrix can connect to the cluster of an
environment. The test resolves the resource graph, provisions ephemeral resources for the
cluster and the namespace, tests the installation of the agent or operator and returns a report
of its findings. A failed test ends with a non-zero exit code.

The current environment context is tested by default. An environment that does not exist yet
needs --env-type for the resolution of the graph.)";

}  // namespace

// Names and values are matched by position, so a column added or moved here needs the same change
// in GetTableFieldsValues.
base::Result<std::vector<std::string>> activeResourceUsage::GetTableFieldsNames() const {
  return std::vector<std::string>{"ResType",
                                  "Class",
                                  "ResID",
                                  "Usage",
                                  "Last referencing deployment",
                                  "Last referencing deployment created ago"};
}

base::Result<std::vector<std::string>> activeResourceUsage::GetTableFieldsValues() const {
  std::string id = "-";
  std::string ago = "-";
  // Without a matching deployment both cells keep the dash. The age uses the time stored in the
  // row, not a clock, so it does not depend on when the row is printed.
  if (LastReferencingDeployment) {
    id = LastReferencingDeployment->GetID();
    base::timefmt::Time created;
    if (LastReferencingDeployment->Status) created = LastReferencingDeployment->Status->CreatedAt;
    ago = base::timefmt::FormatDuration(now.Sub(created));
  }
  return std::vector<std::string>{ResType, Class, ResID, Usage, id, ago};
}

void WriteJson(base::json::Writer& w, const activeResourceUsage& row) {
  w.BeginObject();
  w.Field("ResType", row.ResType);
  w.Field("Class", row.Class);
  w.Field("ResID", row.ResID);
  w.Field("Usage", row.Usage);
  // The key is written in either case, with null when no deployment matched. JSON gets the
  // deployment as a whole where the table shows only its ID and age; the row's now is left out.
  w.Key("LastReferencingDeployment");
  if (row.LastReferencingDeployment) {
    row.LastReferencingDeployment->WriteJsonTo(w);
  } else {
    w.Null();
  }
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const anonymousTableRow& row) {
  w.BeginObject();
  w.Field("columns", row.columns);
  w.Field("values", row.values);
  w.EndObject();
}

std::unique_ptr<Command> NewResourcesCmd(Tvxctl& holder, const base::timefmt::Clock& clock) {
  resourcesctl ctl{&holder};
  // Bound to the holder, not to the local ctl, which is gone when this function returns. The
  // callbacks below keep this reference and the clock's, so both objects must outlive the returned
  // command.
  Tvxctl& tvx = *ctl.tvx;
  auto group = std::make_unique<Command>(CommandSpec{.use = "resources",
                                                     .short_help = "Commands to managed your resources",
                                                     .long_help = "Commands to managed your resources."});

  auto usage = std::make_unique<Command>(
      CommandSpec{.use = "active-resource-usage",
                  .short_help = "Displays the current resource graph of an environment",
                  .run = [&tvx, &clock](Command& cmd, const std::vector<std::string>&) {
                    return RunActiveResourceUsage(tvx, clock, cmd);
                  }});
  // The flag has to be registered before the command is moved into the group, since usage is null
  // afterwards. The empty default means no filter.
  usage->Flags().String(
      "deploy", "", "",
      "Only return the active resources that were used last in the given deployment. \".\" stands "
      "for the current deployment.");
  group->AddCommand(std::move(usage));

  group->AddCommand(NewGraphCmd(tvx));

  auto connectivity = std::make_unique<Command>(CommandSpec{
      .use = "check-connectivity",
      .short_help = "Tests the ability for the Ombrix to connect to the cluster for a given environment",
      .long_help = std::string(kCheckConnectivityLong),
      .example =
          "tvxctl resources check-connectivity --org my-org --app my-app --env my-env\n"
          "tvxctl resources check-connectivity --org my-org --app my-app --env my-env --env-type development",
      .args = base::command::NoArgs(),
      .run = [&tvx](Command& cmd, const std::vector<std::string>&) {
        return RunCheckConnectivity(tvx, cmd);
      }});
  connectivity->Flags().String("env-type", "", "", "Set the environment type for graph resolution");
  group->AddCommand(std::move(connectivity));

  group->AddCommand(std::make_unique<Command>(CommandSpec{
      .use = "check-account ACCOUNT_ID",
      .short_help = "Tests the ability for the Ombrix to use a Cloud Account",
      .long_help =
          "Tests whether the Ombrix can authenticate with the given cloud account. The output holds the "
          "identity fields\nthat the test extracted and any warnings about the account's credential.",
      .example = "tvxctl resources check-account my-account",
      .args = base::command::ExactArgs(1),
      .run = [&tvx](Command&, const std::vector<std::string>& args) {
        return RunCheckAccount(tvx, args[0]);
      }}));

  group->AddCommand(newTestDefinitionCmd(tvx));
  return group;
}

}  // namespace tvx::cmd::resources
