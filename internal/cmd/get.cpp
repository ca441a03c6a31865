/*
 * Fetches one object or a collection from the service and hands it to the configured printer. The
 * type word becomes a kind, the optional ID is completed from the context, and placeholders in the
 * result are resolved before the request is made. Whether the ID names a collection decides
 * between a list request and a single get.
 */
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/cmd/kinds.hpp"
#include "internal/tarvex/ids.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

std::string GetExample() {
  std::string out =
      "# A fully qualified ID prints a single object; an omitted or partial ID prints a list, possibly "
      "empty.\n"
      "# \".\" is expanded to the best ID for the type from the current context.\n\n"
      "# The current environment\n"
      "tvxctl get env .\n\n"
      "# All environments of the current application\n"
      "tvxctl get env\n\n"
      "# The deployment two before the active one\n"
      "tvxctl get deploy +2\n\n"
      "# A deployment by its fully qualified ID\n"
      "tvxctl get deploy /orgs/my-org/apps/my-app/envs/development/deploys/0123456789abcdef\n\n"
      "# The errors of the deployment two before the active one\n"
      "tvxctl get deploy-errors +2\n\n"
      "The following object types can be used with this command:\n";
  // The same words serve as the command's valid arguments, so the help text and the accepted list
  // stay in step.
  for (const std::string& word : KindCommandWords()) out += "  " + word + "\n";
  return out;
}

// Expects at least one argument, which the command's MinimumNArgs(1) ensures before this runs.
base::Status RunGet(Tvxctl& tvx, const std::vector<std::string>& args) {
  base::Result<std::string> kind = NormalizeKind(args[0]);
  if (!kind) return base::Fail(clierr::NewInputValidationError("Unknown object type \"%s\"", args[0]));
  std::string id = args.size() > 1 ? args[1] : "";

  // An omitted ID means the whole collection, and so does one that stops short of naming an object
  // of this kind.
  bool list = id.empty() || tvx::tarvex::IsValidIDSuffixForKind(id, *kind, 1);
  std::string target;
  if (list) {
    ASSIGN_OR_RETURN(target, ExpandToCategory(tvx, id, *kind));
  } else {
    ASSIGN_OR_RETURN(target, ExpandToFullID(tvx, id, *kind));
    // Expansion can itself yield a collection: "." for deployment errors becomes
    // ".../deploys/+0/errors/:list", which has to go to the list request.
    list = target.ends_with("/:list");
  }
  // Offsets such as "+2" and the ":unknown" set mean nothing as object IDs, so they are replaced
  // here, possibly at the cost of extra requests.
  ASSIGN_OR_RETURN(target, resolveFullIDs(tvx, target));

  std::shared_ptr<printer::Printer> out = tvx.Printer(tvx.Config.Output);
  if (list) {
    base::Result<std::vector<entities::EntityPtr>> objects = tvx.TvxCrudApi->ListObjects(target, *kind);
    if (!objects)
      return base::Fail(clierr::NewTarvexApiError(base::Errorf("get or list object: %w", objects.error())));
    return out->Write(*objects);
  }
  base::Result<entities::EntityPtr> object = tvx.TvxCrudApi->GetObject(target, *kind);
  if (!object)
    return base::Fail(clierr::NewTarvexApiError(base::Errorf("get or list object: %w", object.error())));
  return out->Write(*object);
}

}  // namespace

std::unique_ptr<Command> NewGetCmd(Tvxctl& tvx) {
  // The run callback keeps a reference to tvx, so tvx must outlive the command.
  return std::make_unique<Command>(CommandSpec{
      .use = "get [(-o|--output=)json|yaml] TYPE [ID]",
      .short_help = "Output one or more objects",
      .long_help = "Output one or more objects.",
      .example = GetExample(),
      .valid_args = KindCommandWords(),
      .args = base::command::MinimumNArgs(1),
      .run = [&tvx](Command&, const std::vector<std::string>& args) { return RunGet(tvx, args); }});
}

}  // namespace tvx::cmd
