// update delta and update value; the resource subcommands are in
// update_resources.cpp.
#include <nlohmann/json.hpp>

#include "base/yaml/convert.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/cmd/create.hpp"
#include "internal/cmd/kinds.hpp"
#include "internal/entities/delta.hpp"
#include "internal/entities/value.hpp"
#include "internal/tarvex/convert.hpp"
#include "internal/tarvex/ids.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

// "/" and the pieces from `from` on, joined with "/".
std::string PathFrom(const std::vector<std::string>& pieces, size_t from) {
  // With "/shared/db/host" split into pieces, from = 2 gives "/db/host"; with
  // "/modules/web/spec/image", from = 3 gives "/spec/image". When nothing is left the result is
  // "/", not an empty path.
  std::string out;
  for (size_t i = from; i < pieces.size(); ++i) out += "/" + pieces[i];
  return out.empty() ? "/" : out;
}

// The type a YAML value has when read as any value, as the messages name it.
std::string YamlTypeName(const nlohmann::json& v) {
  // Signed and unsigned integers are stored as different kinds but are one type to the user, so
  // both read as "int". The only caller has already ruled out objects.
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "<nil>";
    case nlohmann::json::value_t::boolean:
      return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "int";
    case nlohmann::json::value_t::number_float:
      return "float64";
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::array:
      return "[]interface {}";
    default:
      return "map[string]interface {}";
  }
}

// A null value leaves the "value" key out altogether, which gives a remove its two-field form,
// such as {"op": "remove", "path": "/spec/image"}.
nlohmann::json JsonPatch(const std::string& op, const std::string& path, const nlohmann::json& value) {
  nlohmann::json patch = {{"op", op}, {"path", path}};
  if (!value.is_null()) patch["value"] = value;
  return patch;
}

// Turns one action, path and value into a delta document and sends it. Input is checked in that
// order, before the service is called. The path and action then choose one of four shapes: a patch
// list for shared entries, the ID of a removed module, a whole module, or patches inside one
// module.
base::Status doUpdateDeltaCmd(Tvxctl& tvx, const std::string& delta_id, const std::string& action_text,
                              const std::string& path, const std::string& value_text) {
  // Lowered once, so that "ADD" is accepted and the patch below carries the same spelling that was
  // checked.
  std::string action = Lower(action_text);
  if (action != "add" && action != "remove" && action != "replace") {
    return base::Fail(clierr::NewInputValidationError(
        "\"%s\" is not a valid action. Expected one of \"add\", \"remove\" or \"replace\"", action));
  }
  std::vector<std::string> pieces = Split(path, '/');
  // The leading "/" makes the first piece empty: "/modules/web" splits into "", "modules" and
  // "web", so three pieces are the least that name an ID. The size test has to come first, because
  // the others index the pieces.
  if (pieces.size() < 3 || !pieces[0].empty() || (pieces[1] != "modules" && pieces[1] != "shared") ||
      !tarvex::IsValidAsID(pieces[2])) {
    return base::Fail(clierr::NewInputValidationError(
        "\"%s\" is an invalid path. Expected to start with \"/modules/{id}\" or \"/shared/{id}\".", path));
  }
  // Integers keep their exact value: the value is never read as a float.
  base::Result<nlohmann::json> value = base::yaml::FirstDocumentToJson(value_text);
  if (!value)
    return base::Fail(clierr::NewInputValidationError("Value is not valid YAML: %v", value.error()));

  auto delta = NewDocument<entities::Delta>("Delta");
  delta->Metadata.OrgId = tvx.Config.Org;
  delta->Metadata.AppId = tvx.Config.App;
  delta->Metadata.Id = delta_id;
  const std::string& id = pieces[2];
  // For shared entries the ID stays part of the patch path: "/shared/db/host" becomes a patch on
  // "/db/host".
  if (pieces[1] == "shared") {
    delta->Entity.Shared = std::vector<nlohmann::json>{JsonPatch(action, PathFrom(pieces, 2), *value)};
  } else if (pieces.size() == 3 && action == "remove") {
    // A whole module is removed by its ID alone, as in {"remove": ["web"]}.
    delta->Entity.Modules = {{"remove", nlohmann::json::array({id})}};
  } else if (pieces.size() == 3) {
    // Only an object can stand for a whole module; VALUE 12, for example, is refused with "Got int
    // instead."
    if (!value->is_object()) {
      return base::Fail(
          clierr::NewInputValidationError("VALUE must be an object. Got %s instead.", YamlTypeName(*value)));
    }
    // Add and replace of a whole module both end as {"add": {"web": {...}}}.
    delta->Entity.Modules = {{"add", nlohmann::json::object({{id, *value}})}};
  } else {
    // Here the ID leaves the path and becomes the key: "/modules/web/spec/image" gives {"update":
    // {"web": [patch]}} with the patch path "/spec/image". A remove passes null, so its patch has
    // no value.
    nlohmann::json patch = JsonPatch(action, PathFrom(pieces, 3), action == "remove" ? nullptr : *value);
    delta->Entity.Modules = {{"update", nlohmann::json::object({{id, nlohmann::json::array({patch})}})}};
  }
  base::Result<entities::EntityPtr> updated = tvx.TvxCrudApi->UpdateObject(*delta);
  if (!updated) return base::Fail(base::Errorf("failed to update a delta: %w", updated.error()));
  return PrintResult(tvx, *updated);
}

// Settles the delta ID and the number of arguments, then hands over to doUpdateDeltaCmd. args[0]
// exists because the command demands one argument; the others are counted here so that each gap
// gets its own message.
base::Status RunUpdateDelta(Tvxctl& tvx, const std::vector<std::string>& args) {
  std::string delta_id = args[0];
  if (delta_id == ".") {
    delta_id = tvx.Config.CurrentDelta;
    // One message serves both a missing and a malformed current delta.
    if (!tarvex::IsValidAsID(delta_id)) {
      return base::Fail(clierr::NewInputValidationError(
          "Current delta is not specified or invalid. Update the current delta with: tvxctl config set "
          "current-delta DELTA_ID"));
    }
  }
  if (args.size() < 3) {
    return base::Fail(clierr::NewInputValidationError("Expected ACTION and PATH to be supplied."));
  }
  std::string value_text;
  // A remove needs no VALUE, and a fourth argument given with it is ignored. Every other word
  // enters this branch, so a misspelt action with only three arguments is answered with the
  // missing VALUE before its name is checked.
  if (Lower(args[1]) != "remove") {
    if (args.size() < 4) {
      return base::Fail(
          clierr::NewInputValidationError("Expected VALUE to be supplied if action is not remove"));
    }
    value_text = args[3];
  }
  return doUpdateDeltaCmd(tvx, delta_id, args[1], args[2], value_text);
}

// Reads the stored value, changes the given fields and sends the whole entity back. An absent
// optional keeps the stored field; one that holds an empty string overwrites the field with it.
base::Status doUpdateSharedValueCmd(Tvxctl& tvx, std::ostream& out, const std::string& key,
                                    const std::optional<std::string>& value,
                                    const std::optional<std::string>& description) {
  if (!value && !description) {
    return base::Fail(clierr::NewInputValidationError(
        "One of value or description must be set - otherwise nothing to update!"));
  }
  base::Result<std::string> full_id = ExpandToFullID(tvx, key, "Value");
  if (!full_id) {
    out << "Error expanding key to full ID\n" << std::flush;
    return base::Fail(full_id.error());
  }
  base::Result<entities::EntityPtr> got = tvx.TvxCrudApi->GetObject(*full_id, "Value");
  if (!got)
    return base::Fail(
        clierr::NewTarvexApiError(base::Errorf("get %s %s: %w", "Value", *full_id, got.error())));
  base::Result<const entities::Value*> stored = tarvex::ToSpecificEntity<entities::Value>(**got);
  if (!stored) {
    return base::Fail(
        clierr::NewTarvexApiError(base::Errorf("get %s %s: %w", "Value", *full_id, stored.error())));
  }
  // The fetched entity is reached through a pointer to const, so the changes go into a copy;
  // fields not set below go back as they came.
  entities::Value changed = **stored;
  if (value) changed.Entity.Value = *value;
  if (description) changed.Entity.Description = *description;
  base::Result<entities::EntityPtr> updated = tvx.TvxCrudApi->UpdateObject(changed);
  if (!updated) {
    return base::Fail(
        clierr::NewTarvexApiError(base::Errorf("update %s %s: %w", "Value", *full_id, updated.error())));
  }
  return PrintResult(tvx, *updated);
}

// The handler holds tvx by reference and reads it only when it runs. The command can therefore be
// built while the clients are still null, but tvx must outlive it.
std::unique_ptr<Command> NewUpdateDeltaCmd(Tvxctl& tvx) {
  return std::make_unique<Command>(CommandSpec{
      .use = "delta ID ACTION PATH [OBJ]",
      .short_help = "Update a delta",
      .long_help =
          "Update the delta with the action given.\n\n"
          "ACTION is one of \"add\", \"remove\" or \"replace\"; \"add\" and \"replace\" need OBJ.\n"
          "PATH is the full JSON path within the deployment set and starts with /modules/ or /shared/.\n"
          "OBJ is the object to add or replace, given as a valid YAML object. YAML reads unquoted scalars as "
          "booleans, numbers or strings, so a text such as 1234 must be quoted within the shell's own quotes "
          "to stay a string, as in '\"1234\"'.\n"
          "An ID of a single period (.) is the current delta.",
      .example =
          "# Add a variable to the main container of a workload\n"
          "tvxctl update delta 0123abcd add /modules/my-workload/containers/main/variables/MY_VAR "
          "'\"Hello World\"'\n\n"
          "# Remove that variable\n"
          "tvxctl update delta 0123abcd remove /modules/my-workload/containers/main/variables/MY_VAR\n\n"
          "# Add a new workload to the current delta\n"
          "tvxctl update delta . add /modules/new-workload '\n"
          "profile: default-module\n"
          "spec:\n"
          "  containers:\n"
          "    main:\n"
          "      image: registry.example.com/new-workload:1.0.0\n"
          "'\n\n"
          "# Remove a workload\n"
          "tvxctl update delta 0123abcd remove /modules/old-workload",
      .args = base::command::MinimumNArgs(1),
      .run = [&tvx](Command&, const std::vector<std::string>& args) { return RunUpdateDelta(tvx, args); }});
}

std::unique_ptr<Command> NewUpdateValueCmd(Tvxctl& tvx) {
  // The flag parser writes into this string through a raw pointer. The shared pointer captured by
  // the handler keeps the string alive after this function returns.
  auto description = std::make_shared<std::string>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "value KEY [VALUE] [-d|--description DESC]",
      .aliases = AliasesOf("Value", "value"),
      .short_help = "Update a shared value",
      .long_help = "Update the value and/or the description of a shared value.\n\n"
                   "KEY is the fully qualified ID of the key or just the key name, completed from the "
                   "context.\n"
                   "VALUE is the new value.\n"
                   "DESC is the new description.",
      .example =
          "# Set a value\n"
          "tvxctl update value API_URL https://api.example.com\n\n"
          "# Set a value to the empty string\n"
          "tvxctl update value API_URL \"\"\n\n"
          "# Set the description of a value of an environment\n"
          "tvxctl update value /orgs/my-org/apps/my-app/envs/dev/values/API_URL -d \"The API's address\"",
      .args = base::command::MinimumNArgs(1),
      .run = [&tvx, description](Command& cmd, const std::vector<std::string>& args) {
        // A second argument of "" sets the empty string, while a missing second argument leaves
        // the value alone.
        std::optional<std::string> value =
            args.size() > 1 ? std::optional<std::string>(args[1]) : std::nullopt;
        // The string is empty both without the flag and with -d "", so only Changed can tell the
        // two apart.
        std::optional<std::string> desc =
            cmd.Flags().Changed("description") ? std::optional<std::string>(*description) : std::nullopt;
        return doUpdateSharedValueCmd(tvx, cmd.OutOrStdout(), args[0], value, desc);
      }});
  cmd->Flags().StringVar(description.get(), "description", "d", "", "The new description.");
  return cmd;
}

}  // namespace

std::unique_ptr<Command> NewUpdateCmd(Tvxctl& tvx) {
  auto cmd = std::make_unique<Command>(CommandSpec{.use = "update [subcommand]",
                                                   .short_help = "Update an existing object",
                                                   .long_help = "Update an existing object."});
  cmd->AddCommand(NewUpdateDeltaCmd(tvx));
  cmd->AddCommand(NewUpdateValueCmd(tvx));
  cmd->AddCommand(NewUpdateDefinitionVersionCmd(tvx));
  cmd->AddCommand(NewUpdateActiveResourceCmd(tvx));
  return cmd;
}

}  // namespace tvx::cmd
