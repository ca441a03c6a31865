// deploy: a delta, a set, the set of an earlier deployment or the set of
// another environment, to an environment; or the changes that would make.
#include <nlohmann/json.hpp>

#include "base/url/escape.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/cmd/create.hpp"
#include "internal/cmd/kinds.hpp"
#include "internal/cmd/pipelines.hpp"
#include "internal/entities/application.hpp"
#include "internal/tarvex/convert.hpp"
#include "internal/tarvex/errors.hpp"
#include "internal/tarvex/ids.hpp"

namespace tvx::cmd {
namespace {

namespace api = apiclient::client;
using base::command::Command;
using base::command::CommandSpec;

// Filled by the flag parser through the addresses given in NewDeployCmd and read once per run by
// doDeployCmd. An empty string means that the flag was left out, so an explicitly empty message
// adds no comment either.
struct DeployFlags {
  std::string message;
  std::string values_version;
  // Tested before the deployment document is built, so when this and `wait` are both set, nothing
  // is created and there is nothing to wait for.
  bool show_changes = false;
  bool wait = false;
};

// The result is a bare pointer read from the entity behind `e`. Callers in this file hold the
// EntityPtr in a local variable for as long as they use it.
base::Result<const entities::Environment*> EnvironmentOf(const entities::EntityPtr& e) {
  return tarvex::ToSpecificEntity<entities::Environment>(*e);
}

// Reduces the requested deployment to one target set, then prints how that set differs from the
// one the environment last deployed. With environment set "s1" and delta "d7", it reads deltas/d7,
// posts it to sets/s1, takes the set ID in the answer, say "s2", and diffs s2 against s1. The
// comment and value set version in `fields` play no part.
base::Status showChangesOnDeploy(Tvxctl& tvx, const std::string& env_full_id,
                                 const entities::DeploymentEntity& fields) {
  ASSIGN_OR_RETURN(entities::EntityPtr got, tvx.TvxCrudApi->GetObject(env_full_id, "Environment"));
  ASSIGN_OR_RETURN(const entities::Environment* env, EnvironmentOf(got));
  // An environment without a status or a last deployment has no set of its own to compare with, so
  // set "0" serves as the base.
  std::string base_set = "0";
  if (env->Status && env->Status->LastDeploy) base_set = env->Status->LastDeploy->Entity.SetId.value_or("");
  // Deltas and sets are addressed below the application, so the environment part of the ID has to
  // go before the request paths are built.
  ASSIGN_OR_RETURN(std::string app_path, tarvex::StripContextTo("Application", env_full_id));

  std::string target;
  if (fields.DeltaId) {
    const std::string& delta = *fields.DeltaId;
    ASSIGN_OR_RETURN(
        rest::Response read,
        tvx.RestClient.SimpleRequest("GET", app_path + "/deltas/" + base::url::EscapePathSegment(delta), {}));
    // An HTTP error status comes back as an ordinary response, not as a failed Result, so
    // ASSIGN_OR_RETURN lets it through and the status has to be tested here. The same holds for
    // the POST below.
    if (read.StatusCode >= 300) {
      return base::Fail(
          tarvex::NewAPIError(base::Sprintf("Unable to fetch delta \"%s\" in app \"%s\".", delta, app_path),
                              read.StatusCode, read.Data.value_or(nullptr)));
    }
    // Posted back as it was read: its integers keep their exact value.
    base::json::Value body = read.Data.value_or(nullptr);
    ASSIGN_OR_RETURN(
        rest::Response applied,
        tvx.RestClient.SimpleRequest("POST", app_path + "/sets/" + base::url::EscapePathSegment(base_set),
                                     rest::Payload::Of(body)));
    if (applied.StatusCode >= 300) {
      return base::Fail(
          tarvex::NewAPIError(base::Sprintf("Unable to apply delta \"%s\" to set \"%s\" in app \"%s\"", delta,
                                            base_set, app_path),
                              applied.StatusCode, applied.Data.value_or(nullptr)));
    }
    base::json::Value answer = applied.Data.value_or(nullptr);
    // The type is checked before get<std::string>(), which throws on any other JSON type. An
    // answer without a body has become null above and ends here as well.
    if (!answer.is_string()) {
      return base::Fail(
          clierr::NewUnexpectedError(base::Errorf("unable to parse response from applying delta \"%s\" to "
                                                  "set \"%s\" in app \"%s\". Got %T, expected string",
                                                  delta, base_set, app_path, answer)));
    }
    target = answer.get<std::string>();
  } else if (fields.SetId) {
    target = *fields.SetId;
  } else {
    return base::Fail(clierr::NewInputValidationError("either delta id or set id must be set"));
  }
  // Guards both branches: an empty string answered by the service, and an empty set ID in the
  // fields. Without it the diff path would end in "/sets/" and name no set.
  if (target.empty()) {
    return base::Fail(
        clierr::NewUnexpectedError(base::NewError("cannot compute delta for supplied deployment. Deployment "
                                                  "requires either a Delta or Set to be specific")));
  }
  // The target goes first and the environment's set second; swapping them would reverse the
  // direction of the diff. IDs are passed unescaped because the callee escapes the last segments
  // itself.
  return doDeploymentSetDiffCmd(tvx, app_path + "/sets/" + target, app_path + "/sets/" + base_set);
}

// Fills the set or the delta of the deployment from the source of `kind`.
base::Status SourceOf(Tvxctl& tvx, const std::string& kind, const std::string& source,
                      entities::DeploymentEntity& fields) {
  // Sets and deltas are taken by the last segment of their full ID without being fetched, so a
  // mistyped ID shows up at the first request that uses it.
  if (kind == "Set") {
    fields.SetId = LastSegmentOfID(source);
  } else if (kind == "Delta") {
    fields.DeltaId = LastSegmentOfID(source);
  } else if (kind == "Deployment") {
    // The source may be an offset such as +1 as well as an ID, so the lookup goes through
    // getDeploysByOffsets. One source is passed, hence front().
    ASSIGN_OR_RETURN(auto deploys, getDeploysByOffsets(tvx, {source}));
    const entities::Deployment& found = *deploys.front();
    if (!found.Entity.SetId) {
      return base::Fail(clierr::NewUnexpectedError(
          base::Errorf("unable to read set_id property in deploy \"%s\"", found.GetFullID())));
    }
    // The earlier deployment's set is reused, not its delta. That is what makes a rollback work:
    // the result doesn't depend on what the target environment runs now.
    fields.SetId = found.Entity.SetId;
  } else if (kind == "Environment") {
    ASSIGN_OR_RETURN(entities::EntityPtr got, tvx.TvxCrudApi->GetObject(source, "Environment"));
    ASSIGN_OR_RETURN(const entities::Environment* env, EnvironmentOf(got));
    if (!env->Status || !env->Status->LastDeploy) {
      return base::Fail(clierr::NewEnvironmentWithoutDeploymentError(env->Metadata.Id));
    }
    fields.SetId = env->Status->LastDeploy->Entity.SetId;
  } else {
    return base::Fail(clierr::NewInputValidationError(
        "deploy requires the type to be one of Deployment, Delta, Environment or Set."));
  }
  return base::Ok();
}

// Follows the deployment's pipeline run, in the target environment's
// organization and application.
base::Status WaitForDeployment(Command& cmd, Tvxctl& tvx, const entities::Deployment& deploy) {
  // The command's stop token is handed to both calls below, so that cancelling the command can end
  // the wait. No deadline is set here.
  api::Context ctx{.stop = cmd.context().StopToken(), .deadline = {}};
  std::string org = deploy.Metadata.OrgId.value_or(""), app = deploy.Metadata.AppId.value_or("");
  // The run's IDs are read from `Pipeline` further down without another test, so the selection
  // must accept only deployments that have one.
  auto has_pipeline = [](const api::DeploymentResponse& d) { return d.Pipeline.has_value(); };
  ASSIGN_OR_RETURN(api::DeploymentResponse running,
                   selectDeployment(ctx, *tvx.TvxClient, org, app, has_pipeline,
                                    deploy.Metadata.EnvId.value_or(""), deploy.Metadata.Id.value_or("")));
  std::ostream& out = cmd.OutOrStdout();
  TRY(PrintPipelineLogs(ctx, *tvx.TvxClient, out, org, app, running.Pipeline->Id, running.Pipeline->RunId));
  out << "---\n" << std::flush;
  return base::Ok();
}

base::Status doDeployCmd(Command& cmd, Tvxctl& tvx, const std::vector<std::string>& args,
                         const DeployFlags& f) {
  // NormalizeKind's own error is dropped in favour of one that quotes the type as the user typed
  // it.
  base::Result<std::string> normalized = NormalizeKind(args[0]);
  if (!normalized) return base::Fail(clierr::NewInputValidationError("Unknown object type \"%s\"", args[0]));
  std::string kind = *normalized;
  // The current environment's deployed set.
  if (kind == "Set" && args[1] == ".") kind = "Environment";
  // Expansion depends on the kind, so the switch from Set to Environment must come first. For
  // `deploy set . staging`, "." expands to the current environment, and SourceOf then reads the
  // set of its last deployment.
  ASSIGN_OR_RETURN(std::string source, ExpandToFullID(tvx, args[1], kind));
  ASSIGN_OR_RETURN(std::string target_env, ExpandToFullID(tvx, args[2], "Environment"));

  entities::DeploymentEntity fields;
  // Both an empty value and "." leave ValueSetVersionId unset. Anything else must have the form of
  // an ID; whether such a version exists isn't checked here.
  if (!f.values_version.empty() && f.values_version != ".") {
    if (!tarvex::IsValidAsID(f.values_version)) {
      return base::Fail(
          clierr::NewInputValidationError("\"%s\" is not a valid value version ", f.values_version));
    }
    fields.ValueSetVersionId = f.values_version;
  }
  // Must run before the show-changes branch and the creation, since both take the set or delta
  // from `fields`.
  TRY(SourceOf(tvx, kind, source, fields));
  if (!f.message.empty()) fields.Comment = f.message;
  if (f.show_changes) return showChangesOnDeploy(tvx, target_env, fields);

  auto deployment = NewDocument<entities::Deployment>("Deployment");
  deployment->Entity = fields;
  // The full ID stops at the collection, as in ".../envs/staging/deploys", because the deployment
  // has no ID yet. WaitForDeployment therefore needs the created entity, not this document.
  deployment->SetFullID(target_env + "/deploys");
  base::Result<entities::EntityPtr> created = tvx.TvxCrudApi->CreateObject(*deployment);
  if (!created)
    return base::Fail(clierr::NewTarvexApiError(base::Errorf("create deployment: %w", created.error())));
  if (f.wait) {
    // The concrete type is needed just for waiting, so a response of another type fails only with
    // --wait. By then the deployment has already been requested.
    base::Result<const entities::Deployment*> deploy =
        tarvex::ToSpecificEntity<entities::Deployment>(**created);
    if (!deploy) {
      return base::Fail(clierr::NewUnexpectedError(
          base::Errorf("unable to parse deployment response: %w", deploy.error())));
    }
    TRY(WaitForDeployment(cmd, tvx, **deploy));
  }
  return PrintResult(tvx, *created);
}

}  // namespace

std::unique_ptr<Command> NewDeployCmd(Tvxctl& tvx) {
  // The flag set stores raw pointers into this object while the run callback shares its ownership,
  // so the values stay valid as long as the command holds the callback. `tvx` is captured by
  // reference and must outlive the command.
  auto f = std::make_shared<DeployFlags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "deploy TYPE ID ENVID [(-m|--message)MESSAGE] [--wait]",
      .short_help = "Deploys an object to the specified environment",
      .long_help =
          "Deploys an object to the specified environment.\n\n"
          "TYPE must be one of Deployment, Delta, Environment or Set.\n"
          "ID is the ID of the object to deploy, expanded with the context: a deployment ID or an offset "
          "such as +1 counting back from the active deployment, a delta, an environment (its current set) or "
          "a set.\n"
          "ENVID is the ID of the environment to deploy to, expanded with the context.\n"
          "A message can be attached with -m, and a value set version chosen with --values-version.",
      .example = "# Deploy a delta to an environment\n"
                 "tvxctl deploy delta 0123abcd /orgs/my-org/apps/my-app/envs/staging\n\n"
                 "# Deploy the current delta to the current environment with a message\n"
                 "tvxctl deploy delta . . -m \"Roll out the new API\"\n\n"
                 "# Roll back to the previous deployment of the current environment\n"
                 "tvxctl deploy deploy +1 .",
      .args = base::command::ExactArgs(3),
      .run = [&tvx, f](Command& cmd, const std::vector<std::string>& args) {
        return doDeployCmd(cmd, tvx, args, *f);
      }});
  base::command::FlagSet& flags = cmd->Flags();
  flags.StringVar(&f->message, "message", "m", "", "The message to include with the deployment.");
  flags.StringVar(
      &f->values_version, "values-version", "", "",
      "The value set version ID for the deployment. Using \".\" will expand to the current version.");
  flags.BoolVar(
      &f->show_changes, "show-changes", "s", false,
      "Does not perform the deployment. Instead returns the effective Delta describing that would be "
      "generated if deployed.");
  flags.BoolVar(&f->wait, "wait", "", false,
                "Wait for the deployment to be finished and logs the pipeline output.");
  return cmd;
}

}  // namespace tvx::cmd
