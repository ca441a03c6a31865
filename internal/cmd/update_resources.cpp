// Promoting and archiving resource definition versions, and pinning active
// resources, through single actions of the service.
#include "apiclient/client/resources.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/cmd/create.hpp"

namespace tvx::cmd {
namespace {

namespace api = apiclient::client;
using base::command::Command;
using base::command::CommandSpec;

// Ties a service call to the command through its stop token, so that a stop requested for the
// command reaches the call as well. No deadline is set here.
api::Context ContextOf(const Command& cmd) {
  return api::Context{.stop = cmd.context().StopToken(), .deadline = {}};
}

// A failure that shows only `message` and ends with exit 1. The error wraps
// nothing: its text is the message itself, so that every place that prints
// or wraps it has one.
base::Error DisplayOnlyError(std::string message) {
  // NewError has to get the text before the next line moves it away; in the other order the error
  // would be built from a moved-from string.
  base::Error err = base::NewError(message);
  return clierr::MakeCliError({.Err = std::move(err), .DisplayMessage = std::move(message), .ExitCode = 1});
}

// The flag values of one promote or archive command, written by its flag parser and read by its
// handler.
struct VersionFlags {
  std::string definition, definition_version, version;
  bool unarchive = false;
  // The longer flag wins when both are given: definition_version "v2" and version "v1" yield "v2".
  // With neither the result is empty, which the flag rules in NewVersionActionCmd prevent.
  std::string VersionID() const { return definition_version.empty() ? version : definition_version; }
};

// Makes a version the active one of its definition. Three outcomes are kept apart: a call that
// fails becomes an API error, a status other than 204 becomes a plain message with exit 1, and 204
// is success.
base::Status doPromoteResourceDefinitionVersion(Command& cmd, Tvxctl& tvx, const std::string& def,
                                                const std::string& version) {
  base::Result<api::PromoteResourceDefinitionVersionResponse> rsp =
      tvx.TvxClient->PromoteResourceDefinitionVersionWithResponse(ContextOf(cmd), tvx.Config.Org, def,
                                                                  version);
  if (!rsp) return base::Fail(clierr::NewTarvexApiError(rsp.error()));
  // Reached only with a response in hand, so the status can be read; the test on rsp above must
  // stay first.
  if (rsp->StatusCode() != 204) {
    return base::Fail(DisplayOnlyError(base::Sprintf(
        "Unable to promote resource definition version %s of resource definition %s. Unexpected "
        "status code: %d",
        version, def, rsp->StatusCode())));
  }
  // The promotion happened; a result that cannot be shown does not undo it.
  (void)PrintResult(tvx, base::Sprintf("successfully promoted the resource definition version %s of resource "
                                       "definition %s to active",
                                       version, def));
  // Success even when PrintResult failed: an error here would tell a script that the promotion had
  // not taken place.
  return base::Ok();
}

// Archives or unarchives through the same request, with the outcomes sorted as in
// doPromoteResourceDefinitionVersion: 204 alone counts as done, and a failure to print the result
// is dropped.
base::Status doArchiveResourceDefinitionVersion(Command& cmd, Tvxctl& tvx, const std::string& def,
                                                const std::string& version, bool unarchive) {
  // The body names the wanted state and is no toggle: without --unarchive it holds true, with it
  // false.
  api::ArchiveDefinitionVersionRequest body{.Archived = !unarchive};
  base::Result<api::ArchiveResourceDefinitionVersionResponse> rsp =
      tvx.TvxClient->ArchiveResourceDefinitionVersionWithResponse(ContextOf(cmd), tvx.Config.Org, def,
                                                                  version, body);
  if (!rsp) return base::Fail(clierr::NewTarvexApiError(rsp.error()));
  // Both verbs end in "e", so the success text only appends "d" to get "archived" or "unarchived".
  const char* verb = unarchive ? "unarchive" : "archive";
  if (rsp->StatusCode() != 204) {
    return base::Fail(DisplayOnlyError(
        base::Sprintf("Unable to %s version %s of resource definition %s. Unexpected status code: %d", verb,
                      version, def, rsp->StatusCode())));
  }
  (void)PrintResult(
      tvx, base::Sprintf("successfully %sd version %s of resource definition %s", verb, version, def));
  return base::Ok();
}

// Builds the archive command when archive is true, else the promote command. They share the
// definition and version flags and differ in their texts, in --unarchive and in whether the two
// version flags exclude each other.
std::unique_ptr<Command> NewVersionActionCmd(Tvxctl& tvx, bool archive) {
  // The flags are bound to raw pointers into this object. The handler captures the shared pointer,
  // which keeps the object alive for as long as the command holds its handler.
  auto f = std::make_shared<VersionFlags>();
  CommandSpec spec{.args = base::command::ExactArgs(0),
                   .run = [&tvx, f, archive](Command& cmd, const std::vector<std::string>&) -> base::Status {
                     // Both actions take only the organization from the configuration, so the
                     // "org" level is enough. A missing or malformed one ends the command before a
                     // request is made.
                     TRY(config::EnsureContext(tvx.Config, "org"));
                     if (archive)
                       return doArchiveResourceDefinitionVersion(cmd, tvx, f->definition, f->VersionID(),
                                                                 f->unarchive);
                     return doPromoteResourceDefinitionVersion(cmd, tvx, f->definition, f->VersionID());
                   }};
  if (archive) {
    spec.use =
        "archive --resource-definition=RESOURCE_DEFINITION_ID --(resource-definition-version | "
        "version)=RESOURCE_DEFINITION_VERSION [--unarchive]";
    spec.short_help = "Archive or unarchive a resource definition version";
    spec.long_help =
        "Archive a version of a resource definition, or unarchive it with --unarchive. When both "
        "--resource-definition-version and --version are given, --resource-definition-version is used.";
    spec.example =
        "# Archive a version\n"
        "tvxctl update resource-definition-version archive --resource-definition my-def --version "
        "0123abcd\n\n"
        "# Unarchive it\n"
        "tvxctl update resource-definition-version archive --resource-definition my-def --version 0123abcd "
        "--unarchive";
  } else {
    spec.use =
        "promote --resource-definition=RESOURCE_DEFINITION_ID --(resource-definition-version | "
        "version)=RESOURCE_DEFINITION_VERSION";
    spec.short_help = "Promote a resource definition version to active";
    spec.long_help = "Promote a version of a resource definition to be its active version.";
    spec.example =
        "tvxctl update resource-definition-version promote --resource-definition my-def --version 0123abcd";
  }
  auto cmd = std::make_unique<Command>(std::move(spec));
  base::command::FlagSet& flags = cmd->Flags();
  flags.StringVar(&f->definition, "resource-definition", "", "", "Resource definition ID");
  flags.StringVar(&f->definition_version, "resource-definition-version", "", "",
                  "Resource definition version");
  flags.StringVar(&f->version, "version", "", "", "Resource definition version");
  // The promote command does not know --unarchive, so its f->unarchive keeps the initial false.
  if (archive) flags.BoolVar(&f->unarchive, "unarchive", "", false, "Archive the resource definition");
  (void)cmd->MarkFlagRequired("resource-definition");
  // Neither version flag is required by itself, but one of them has to be there for VersionID() to
  // have something to return.
  cmd->MarkFlagsOneRequired({"resource-definition-version", "version"});
  // The archive command accepts both flags and leaves the choice to VersionID(), as its help text
  // promises; promote refuses the pair.
  if (!archive) cmd->MarkFlagsMutuallyExclusive({"resource-definition-version", "version"});
  return cmd;
}

// The resource type (with its class, when one is written) and the resource ID.
base::Result<std::pair<std::string, std::string>> getResourceTypeIdFromFqid(const std::string& fqid) {
  // Exactly one "#" is accepted. "k8s-cluster.production#k8s-cluster" has it at index 22 and
  // splits into the type "k8s-cluster.production" and the ID "k8s-cluster"; "a" and "a#b#c" are
  // both refused. The class is not split off, so it travels as part of the type.
  size_t hash = fqid.find('#');
  if (hash == std::string::npos || fqid.find('#', hash + 1) != std::string::npos) {
    return base::Fail(
        clierr::NewInputValidationError("invalid fully qualified resource id. fqid must be of format "
                                        "<resource_type>.<class>#<resource_id> or "
                                        "<resource_type>#<resource_id>."));
  }
  return std::pair{fqid.substr(0, hash), fqid.substr(hash + 1)};
}

// Pins and unpins through one client call, told apart by whether the body names a version. A 200
// alone is not taken as success: the version in the answer is compared with what was asked for,
// and a mismatch is an unexpected error.
base::Status doPinActiveResource(Command& cmd, Tvxctl& tvx, const std::string& type, const std::string& id,
                                 const std::string& version, bool pin) {
  api::ActiveResourceTargetDefinitionRequest body;
  // An unpin leaves the field as a new body has it; the version argument is then not used at all.
  if (pin) body.TargetDefVersionId = version;
  const config::Config& cfg = tvx.Config;
  base::Result<api::PinActiveResourceResponse> rsp =
      tvx.TvxClient->PinActiveResourceWithResponse(ContextOf(cmd), cfg.Org, cfg.App, cfg.Env, type, id, body);
  if (!rsp) return base::Fail(clierr::NewTarvexApiError(rsp.error()));
  // Unlike the version actions, which expect 204, this one needs 200, because the answer's body is
  // read below.
  if (rsp->StatusCode() != 200) {
    base::Error err = pin ? base::Errorf(
                                "unable to pin active resource of type \"%s\" id \"%s\" to version \"%s\". "
                                "Unexpected status code: %d",
                                type, id, version, rsp->StatusCode())
                          : base::Errorf(
                                "unable to unpin active resource of type \"%s\" id \"%s\". Unexpected status "
                                "code: %d",
                                type, id, rsp->StatusCode());
    return base::Fail(clierr::NewUnexpectedError(err));
  }
  // An answer that could not be decoded names no version: for a pin that is
  // a mismatch, and for an unpin nothing shows that it happened either.
  std::optional<std::string> actual = rsp->JSON200 ? rsp->JSON200->TargetDefVersionId : std::nullopt;
  if (pin) {
    // Asked for "v2", an answer of "v1" fails and names both versions; an answer without a version
    // fails with an empty actual version.
    if (!actual || *actual != version) {
      return base::Fail(clierr::NewUnexpectedError(base::Errorf(
          "unable to pin active resource of type \"%s\" id \"%s\". expected version: \"%s\" actual version: "
          "\"%s\"",
          type, id, version, actual.value_or(""))));
    }
    // The status of the print is returned here, so a result that cannot be shown fails the command
    // although the pin is in place.
    return PrintResult(
        tvx, base::Sprintf("successfully pinned active resource of type %s id %s to version %s", type, id,
                           version));
  }
  // An unpin is proven only by a decoded answer that names no version. actual alone cannot show
  // this, as it is also empty when nothing was decoded, hence the separate test on JSON200.
  if (!rsp->JSON200 || actual) {
    return base::Fail(clierr::NewUnexpectedError(
        base::Errorf("unable to unpin active resource of type \"%s\" id \"%s\". actual version: \"%s\"", type,
                     id, actual.value_or(""))));
  }
  return PrintResult(tvx, base::Sprintf("successfully unpinned active resource of type %s id %s", type, id));
}

}  // namespace

// Groups the two version actions under one name. It has no handler itself; the work is in the
// subcommands that NewVersionActionCmd builds.
std::unique_ptr<Command> NewUpdateDefinitionVersionCmd(Tvxctl& tvx) {
  auto cmd =
      std::make_unique<Command>(CommandSpec{.use = "resource-definition-version",
                                            .aliases = AliasesOf("Definition", "resource-definition-version"),
                                            .short_help = "Update a resource definition version"});
  // The second argument selects the action: false builds promote, true builds archive.
  cmd->AddCommand(NewVersionActionCmd(tvx, false));
  cmd->AddCommand(NewVersionActionCmd(tvx, true));
  return cmd;
}

// Builds the pin and unpin command. The flag rules at the end settle which combinations reach the
// handler, which then checks the context, the version text and the resource ID, in that order,
// before it calls the service.
std::unique_ptr<Command> NewUpdateActiveResourceCmd(Tvxctl& tvx) {
  struct Flags {
    std::string version;
    bool pin = false, unpin = false;
  };
  // Shared between the flag parser, which writes through raw pointers, and the handler, whose copy
  // of the pointer keeps the values alive.
  auto f = std::make_shared<Flags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "active-resource FULLY_QUALIFIED_RESOURCE_ID (--pin "
             "--version=TARGET_RESOURCE_DEFINITION_VERSION_ID | "
             "--unpin)",
      .aliases = AliasesOf("ActiveResource", "active-resource"),
      .short_help = "Pin or unpin an active resource",
      .long_help = "Pin the active resource to the given resource definition version ID, or unpin it.\n\n"
                   "The fully qualified resource ID is the resource type, \".\", the class, \"#\" and the "
                   "resource ID; the class may be left out for the default class.\n"
                   "The version ID is the resource definition version to pin against.",
      .example =
          "# Pin a resource to a version\n"
          "tvxctl update active-resource k8s-cluster.production#k8s-cluster --pin --version 0123abcd\n\n"
          "# Unpin it\n"
          "tvxctl update active-resource k8s-cluster.production#k8s-cluster --unpin",
      .args = base::command::ExactArgs(1),
      .run = [&tvx, f](Command& cmd, const std::vector<std::string>& args) -> base::Status {
        // The request names the organization, the application and the environment, and level "env"
        // demands all three.
        TRY(config::EnsureContext(tvx.Config, "env"));
        // The flag rules see only that --version was given, so --version "" passes them and has to
        // be caught here.
        if (f->pin && f->version.empty()) {
          return base::Fail(clierr::NewInputValidationError("version cannot be an empty string"));
        }
        // A malformed ID returns its validation error from here, before a request is made.
        ASSIGN_OR_RETURN(auto type_id, getResourceTypeIdFromFqid(args[0]));
        return doPinActiveResource(cmd, tvx, type_id.first, type_id.second, f->version, f->pin);
      }});
  base::command::FlagSet& flags = cmd->Flags();
  flags.StringVar(&f->version, "version", "", "", "Target resource version ID");
  flags.BoolVar(&f->pin, "pin", "", false, "Flag to pin the resource");
  flags.BoolVar(&f->unpin, "unpin", "", false, "Flag to unpin the resource");
  // Together the four rules leave two forms: --pin with --version, and --unpin alone. --version
  // alone fails the first rule, --pin with --unpin the second, --unpin with --version the third,
  // and --pin alone the last.
  cmd->MarkFlagsOneRequired({"pin", "unpin"});
  cmd->MarkFlagsMutuallyExclusive({"pin", "unpin"});
  cmd->MarkFlagsMutuallyExclusive({"unpin", "version"});
  cmd->MarkFlagsRequiredTogether({"pin", "version"});
  return cmd;
}

}  // namespace tvx::cmd
