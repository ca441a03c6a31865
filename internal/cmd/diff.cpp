// diff sets: the difference between two deployment sets, as the service
// computes it.
#include "base/url/escape.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/cmd/create.hpp"
#include "internal/cmd/kinds.hpp"
#include "internal/entities/application.hpp"
#include "internal/tarvex/convert.hpp"
#include "internal/tarvex/errors.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

// Both failures on the way to the environment get the same "get environment" prefix. An
// environment that was never deployed gets its own error, because it has no set to compare.
base::Result<std::string> getSetIDFromEnv(Tvxctl& tvx, const std::string& env_full_id) {
  base::Result<entities::EntityPtr> got = tvx.TvxCrudApi->GetObject(env_full_id, "Environment");
  if (!got) return base::Fail(clierr::NewTarvexApiError(base::Errorf("get environment: %w", got.error())));
  base::Result<const entities::Environment*> read = tarvex::ToSpecificEntity<entities::Environment>(**got);
  if (!read) return base::Fail(clierr::NewTarvexApiError(base::Errorf("get environment: %w", read.error())));
  const entities::Environment* env = *read;
  if (!env->Status || !env->Status->LastDeploy) {
    return base::Fail(clierr::NewEnvironmentWithoutDeploymentError(env->Metadata.Id));
  }
  return env->Status->LastDeploy->Entity.SetId.value_or("");
}

// `set` refers into the list held by `deploys`, so the ID is copied out on return. The full ID may
// end in an offset, which getDeploysByOffsets resolves.
base::Result<std::string> getSetIDFromDeployment(Tvxctl& tvx, const std::string& deploy_full_id) {
  auto deploys = getDeploysByOffsets(tvx, {deploy_full_id});
  if (!deploys)
    return base::Fail(clierr::NewTarvexApiError(base::Errorf("get deployments: %w", deploys.error())));
  const std::optional<std::string>& set = deploys->front()->Entity.SetId;
  if (!set) {
    return base::Fail(
        clierr::NewUnexpectedError(base::Errorf("deployment %s doesn't contain set", deploy_full_id)));
  }
  return *set;
}

}  // namespace

// Turns one side of the diff into a set ID by counting slashes. With none, the text is itself a
// set ID and is returned unchecked, except for "."; with one, the part before it selects the
// lookup, so "env/staging" reads the last deployed set of staging; with two or more it is refused,
// which rules out full IDs such as "/orgs/o/apps/a/sets/s".
base::Result<std::string> extractSetId(Tvxctl& tvx, const std::string& arg) {
  size_t slash = arg.find('/');
  if (slash == std::string::npos) {
    // "." is the set the current environment runs, as get set . reads it.
    if (arg != ".") return arg;
    // Expanding "." as a Set doesn't give the final ID yet; resolveFullIDs turns the expanded form
    // into the set that is returned.
    ASSIGN_OR_RETURN(std::string full_id, ExpandToFullID(tvx, ".", "Set"));
    return resolveFullIDs(tvx, full_id);
  }
  if (arg.find('/', slash + 1) != std::string::npos) {
    return base::Fail(base::NewError(base::Sprintf("id \"%s\" is invalid", arg)));
  }
  // With "deploy/+1", prefix is "deploy" and id is "+1". The id is expanded by the kind the prefix
  // stands for, so "." after the slash means the current object of that kind.
  std::string prefix = arg.substr(0, slash), id = arg.substr(slash + 1);
  if (prefix == "deploy") {
    base::Result<std::string> full_id = ExpandToFullID(tvx, id, "Deployment");
    if (!full_id) return base::Fail(base::Errorf("failed to expand deployment id: %w", full_id.error()));
    base::Result<std::string> set = getSetIDFromDeployment(tvx, *full_id);
    if (!set) return base::Fail(base::Errorf("failed to extract set id from deployment: %w", set.error()));
    return set;
  }
  if (prefix == "env") {
    base::Result<std::string> full_id = ExpandToFullID(tvx, id, "Environment");
    if (!full_id) return base::Fail(base::Errorf("failed to expand environment id: %w", full_id.error()));
    base::Result<std::string> set = getSetIDFromEnv(tvx, *full_id);
    if (!set) return base::Fail(base::Errorf("failed to extract set id from environment: %w", set.error()));
    return set;
  }
  return base::Fail(base::NewError(base::Sprintf("unknown prefix \"%s\"", prefix)));
}

// Accepts bare set IDs, as `diff sets` mostly passes them, as well as full ones, as the deploy
// command does, because both sides are expanded first. The source names the resource requested,
// and the destination goes into the diff parameter.
base::Status doDeploymentSetDiffCmd(Tvxctl& tvx, const std::string& source, const std::string& destination) {
  ASSIGN_OR_RETURN(std::string source_full, ExpandToFullID(tvx, source, "Set"));
  ASSIGN_OR_RETURN(std::string destination_full, ExpandToFullID(tvx, destination, "Set"));
  // Both sets are compared in the source's application.
  std::string sets_path;
  // Copies the source ID up to, but not including, its fifth slash. For "/orgs/o/apps/a/sets/s1"
  // that slash stands before "sets", which leaves "/orgs/o/apps/a"; an ID with fewer slashes would
  // be copied whole.
  size_t pieces = 0;
  for (size_t i = 0; i < source_full.size() && pieces < 5; ++i) {
    if (source_full[i] == '/' && ++pieces == 5) break;
    sets_path += source_full[i];
  }
  sets_path += "/sets";
  // Only the last segment of the destination is used, so its own organization and application are
  // dropped. For sets s1 and s2 the request becomes "/orgs/o/apps/a/sets/s1?diff=s2".
  std::string source_id = LastSegmentOfID(source_full), destination_id = LastSegmentOfID(destination_full);
  std::string path = sets_path + "/" + base::url::EscapePathSegment(source_id) +
                     "?diff=" + base::url::QueryEscape(destination_id);
  ASSIGN_OR_RETURN(rest::Response rsp, tvx.RestClient.SimpleRequest("GET", path, {}));
  if (rsp.StatusCode >= 300) {
    return base::Fail(
        tarvex::NewAPIError(base::Sprintf("Failed to diff two sets: %s and %s", source_id, destination_id),
                            rsp.StatusCode, rsp.Data.value_or(nullptr)));
  }
  return PrintResult(tvx, rsp.Data);
}

std::unique_ptr<Command> NewDiffCmd(Tvxctl& tvx) {
  auto cmd = std::make_unique<Command>(
      CommandSpec{.use = "diff",
                  .short_help = "Diff two objects",
                  .long_help = "Displays the difference between two objects.\n\n"
                               "See the subcommands for the kinds of objects that can be compared."});
  // Carries the two resolved IDs from pre_run to run. Both callbacks share ownership of the pair,
  // and run ignores its arguments, so it depends on pre_run having filled both halves.
  auto sets = std::make_shared<std::pair<std::string, std::string>>();
  cmd->AddCommand(CommandSpec{
      .use = "sets <source> <destination>",
      .short_help = "diff two deployment sets",
      .long_help =
          "Returns the diff between two deployment sets.\n\n"
          "A side is a set ID, \"env/\" followed by an environment ID (the set it runs) or \"deploy/\" "
          "followed by a deployment ID or an offset such as +1 (the set it deployed). A source or "
          "destination of a single period (.) expands to the best ID for that type from the current "
          "context.",
      .example = "# Compare the latest deployed sets of two environments\n"
                 "tvxctl diff sets env/development env/staging\n\n"
                 "# Compare the active deployment with the previous one\n"
                 "tvxctl diff sets deploy/+1 deploy/.\n\n"
                 "# Compare two sets\n"
                 "tvxctl diff sets 0123abcd 4567efgh\n\n"
                 "# Compare the set of an environment with a set\n"
                 "tvxctl diff sets env/development 0123abcd",
      .args = base::command::ExactArgs(2),
      .pre_run = [&tvx, sets](Command&, const std::vector<std::string>& args) -> base::Status {
        // Pairs each argument with the half of the pair it fills. The source is resolved first, so
        // when both sides are bad, the source's error is the one returned.
        for (auto [arg, out] : {std::pair{&args[0], &sets->first}, std::pair{&args[1], &sets->second}}) {
          base::Result<std::string> id = extractSetId(tvx, *arg);
          if (!id) return base::Fail(base::Errorf("failed to extract set id: %w", id.error()));
          *out = std::move(*id);
        }
        return base::Ok();
      },
      .run =
          [&tvx, sets](Command&, const std::vector<std::string>&) {
            return doDeploymentSetDiffCmd(tvx, sets->first, sets->second);
          }});
  return cmd;
}

}  // namespace tvx::cmd
