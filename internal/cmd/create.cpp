// The create subcommands that build one object from arguments and flags.
#include "internal/cmd/create.hpp"

#include "internal/clierr/clierr.hpp"
#include "internal/cmd/kinds.hpp"
#include "internal/entities/application.hpp"
#include "internal/entities/delta.hpp"
#include "internal/tarvex/convert.hpp"
#include "internal/tarvex/ids.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

// Fills in an Application document and hands it to CreateAndPrint. The organization comes from the
// active configuration, not from an argument.
base::Status doCreateAppCmd(Tvxctl& tvx, const std::string& id, const std::string& name, bool skip_env) {
  auto app = NewDocument<entities::Application>("Application");
  app->Metadata.Id = id;
  app->Metadata.OrgId = tvx.Config.Org;
  // The annotations are set even when skip_env is false, so the document carries an explicit false
  // rather than no annotation.
  app->Metadata.Annotations = entities::ApplicationMetadataAnnotations{.SkipEnvironmentCreation = skip_env};
  // An application without a name shows its ID: "my-app" with no --name gets the name "my-app".
  app->Entity.Name = name.empty() ? id : name;
  return CreateAndPrint(tvx, *app, [](const base::Error& e) {
    return clierr::NewTarvexApiError(base::Errorf("create application: %w", e));
  });
}

// The ID of the last deployment of the environment that `from` names.
base::Result<std::string> LastDeployOf(Tvxctl& tvx, const std::string& from) {
  // The name is completed to a full ID first, because GetObject below is asked by full ID. A
  // failure here happens before the environment is fetched and so is not wrapped as an API error.
  base::Result<std::string> full_id = ExpandToFullID(tvx, from, "Environment");
  if (!full_id) return base::Fail(base::Errorf("expand source environment id: %w", full_id.error()));
  base::Result<entities::EntityPtr> got = tvx.TvxCrudApi->GetObject(*full_id, "Environment");
  if (!got) {
    return base::Fail(
        clierr::NewTarvexApiError(base::Errorf("fetch the \"from\" environment: %w", got.error())));
  }
  // GetObject returns a general entity, so it is converted to an Environment before its status can
  // be read; a failed conversion ends the command.
  ASSIGN_OR_RETURN(const entities::Environment* env, tarvex::ToSpecificEntity<entities::Environment>(**got));
  // Both levels are optional and are tested from the outside in, since reading LastDeploy through
  // an absent Status would be undefined. An environment that was never deployed gets its own
  // error, as there is nothing to start the new one from.
  if (!env->Status || !env->Status->LastDeploy) {
    return base::Fail(clierr::NewEnvironmentWithoutDeploymentError(from));
  }
  std::string deploy = env->Status->LastDeploy->GetID();
  // An empty ID must not be returned: the caller would store it as a present FromDeploy, which
  // differs from leaving the field unset.
  if (deploy.empty()) {
    return base::Fail(clierr::NewUnexpectedError(
        base::Errorf("unable to determine the ID for the last deployment in environment %s", from)));
  }
  return deploy;
}

// Checks the context and the ID, resolves the source deployment if one is asked for, and only then
// builds and sends the document. With this order, bad input costs no request and a source that
// can't be resolved creates nothing.
base::Status doCreateEnvCmd(Tvxctl& tvx, const std::string& id, const std::string& name,
                            const std::string& type, const std::string& from) {
  // The new environment's path is built from the configuration and the ID:
  // an empty level or a path as the ID would send it elsewhere.
  if (base::Status st = config::EnsureContext(tvx.Config, "app"); !st) {
    return base::Fail(
        clierr::NewInputValidationError("There is no enough context to create Environment: %w", st.error()));
  }
  if (!tarvex::IsValidAsID(id))
    return base::Fail(clierr::NewInputValidationError("ID \"%s\" is not a valid Tarvex ID.", id));
  // Stays unset when no source is given, which tells a new environment without a base apart from
  // one based on a deployment.
  std::optional<std::string> from_deploy;
  if (!from.empty()) {
    // Assigns to the variable declared outside the block, so that the ID is still there when the
    // document is filled in below. On failure the function returns with the error of LastDeployOf
    // as it is.
    ASSIGN_OR_RETURN(from_deploy, LastDeployOf(tvx, from));
  }
  auto env = NewDocument<entities::Environment>("Environment");
  env->Metadata.OrgId = tvx.Config.Org;
  env->Metadata.AppId = tvx.Config.App;
  env->Metadata.Id = id;
  env->Entity.Name = name.empty() ? id : name;
  env->Entity.Type = type;
  env->Entity.FromDeploy = from_deploy;
  // Capturing by reference is fine here because CreateAndPrint calls the function before it
  // returns, while id is still alive.
  return CreateAndPrint(tvx, *env, [&](const base::Error& e) {
    return clierr::NewTarvexApiError(base::Errorf("create an environment %s: %w", id, e));
  });
}

// The type belongs to the organization alone, so no application is set. An empty description is
// passed on as an empty text, not left out.
base::Status doCreateEnvTypeCmd(Tvxctl& tvx, const std::string& id, const std::string& description) {
  auto type = NewDocument<entities::EnvironmentType>("EnvironmentType");
  type->Metadata.Id = id;
  type->Metadata.OrgId = tvx.Config.Org;
  type->Entity.Description = description;
  return CreateAndPrint(tvx, *type, [&](const base::Error& e) {
    return clierr::NewTarvexApiError(base::Errorf("create environment type (%s): %w", id, e));
  });
}

base::Status doCreateDeltaCmd(Tvxctl& tvx, const std::string& name, const std::string& env_id) {
  // The environment is given by its bare ID, because the delta's organization and application come
  // from the configuration; a path could name other ones.
  if (!tarvex::IsValidAsID(env_id)) {
    return base::Fail(clierr::NewInputValidationError("ID \"%s\" is not a valid Tarvex ID.", env_id));
  }
  auto delta = NewDocument<entities::Delta>("Delta");
  delta->Metadata.OrgId = tvx.Config.Org;
  delta->Metadata.AppId = tvx.Config.App;
  delta->Entity.Name = name;
  delta->Entity.EnvId = env_id;
  return CreateAndPrint(tvx, *delta, [&](const base::Error& e) {
    return clierr::NewTarvexApiError(base::Errorf("create delta %s: %w", env_id, e));
  });
}

std::unique_ptr<Command> NewCreateAppCmd(Tvxctl& tvx) {
  struct Flags {
    std::string name;
    bool skip = false;
  };
  // Shared ownership keeps the flag variables alive after this function returns: the flag set
  // holds plain pointers into them, and the run function stored in the command holds the owning
  // copy. A local struct would leave those pointers dangling.
  auto f = std::make_shared<Flags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "application ID [(-n|--name=)NAME)",
      .aliases = AliasesOf("Application", "application"),
      .short_help = "Create a new Application",
      .long_help = "Create a new Application in the current organization.\n\n"
                   "ID becomes the new application's ID as given; NAME is its human friendly name (the ID "
                   "when left out).",
      .example = "# Create an application in the current organization\n"
                 "tvxctl create app my-app --name \"My Application\"\n\n"
                 "# Without the default development environment\n"
                 "tvxctl create app my-app --skip-environment-creation",
      .args = base::command::ExactArgs(1),
      .run = [&tvx, f](Command&, const std::vector<std::string>& args) {
        // The flags are read here, when the command runs, and not when it is built, at which time
        // they still hold their defaults.
        return doCreateAppCmd(tvx, args[0], f->name, f->skip);
      }});
  cmd->Flags().StringVar(&f->name, "name", "n", "", "The Human friendly name of the Application.");
  cmd->Flags().BoolVar(&f->skip, "skip-environment-creation", "", false,
                       "Skip the creation of the default development environment for the application.");
  return cmd;
}

std::unique_ptr<Command> NewCreateEnvCmd(Tvxctl& tvx) {
  struct Flags {
    std::string name, type, from;
  };
  // Shared with the run function for the same reason as in NewCreateAppCmd: the pointers given to
  // StringVar below must stay valid until the command runs.
  auto f = std::make_shared<Flags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "environment ID (-t|--type=)ENVTYPE (-r|--from=)FROMENV [(-n|--name=)NAME]",
      .aliases = AliasesOf("Environment", "environment"),
      .short_help = "Create a new Environment",
      .long_help = "Create a new Environment in the current application.\n\n"
                   "ID is the ID of the new environment.\n"
                   "FROMENV is the ID of the environment to base the new one on; it must be in the same "
                   "application. Its last deployment becomes the new environment's first.\n"
                   "ENVTYPE is the ID of an existing environment type.\n"
                   "NAME is an optional human friendly name (the ID when left out).",
      .example = "# Create a staging environment based on development\n"
                 "tvxctl create env staging --type staging --from development\n\n"
                 "# Based on the current environment, with a name\n"
                 "tvxctl create env staging --type staging --from . --name \"Staging\"",
      .args = base::command::ExactArgs(1),
      .run = [&tvx, f](Command&, const std::vector<std::string>& args) {
        return doCreateEnvCmd(tvx, args[0], f->name, f->type, f->from);
      }});
  cmd->Flags().StringVar(&f->name, "name", "n", "", "The human friendly name of the Environment.");
  cmd->Flags().StringVar(&f->type, "type", "t", "", "The Type of the Environment.");
  cmd->Flags().StringVar(&f->from, "from", "r", "",
                         "The ID of the Environment to base the new Environment on.");
  (void)cmd->MarkFlagRequired("type");
  return cmd;
}

std::unique_ptr<Command> NewCreateEnvTypeCmd(Tvxctl& tvx) {
  // A single flag needs no struct, but the string still has to outlive this function, so it is
  // shared with the run function, and StringVar gets the plain pointer.
  auto description = std::make_shared<std::string>();
  auto cmd = std::make_unique<Command>(
      CommandSpec{.use = "environment-type ID [(-d|--description=)DESC]",
                  .aliases = AliasesOf("EnvironmentType", "environment-type"),
                  .short_help = "Create a new Environment Type",
                  .long_help = "Create a new Environment Type in the current organization.\n\n"
                               "ID is the ID of the new environment type.\n"
                               "DESC is an optional description.",
                  .example = "# Create a staging environment type\n"
                             "tvxctl create env-type staging --description \"Environments for staging\"",
                  .args = base::command::ExactArgs(1),
                  .run = [&tvx, description](Command&, const std::vector<std::string>& args) {
                    return doCreateEnvTypeCmd(tvx, args[0], *description);
                  }});
  cmd->Flags().StringVar(description.get(), "description", "d", "",
                         "An optional description for the Environment Type");
  return cmd;
}

std::unique_ptr<Command> NewCreateDeltaCmd(Tvxctl& tvx) {
  struct Flags {
    std::string name, env;
  };
  auto f = std::make_shared<Flags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "delta [(-n|--name=)NAME] [(-e|--env=)ENVID]",
      .aliases = AliasesOf("Delta", "delta"),
      .short_help = "Create a new Deployment Delta",
      .long_help = "Create a new Deployment Delta inside the current context.\n\n"
                   "A context without an application is an error. The command returns the new delta, "
                   "with its ID.",
      .example = "# Create a delta for the development environment\n"
                 "tvxctl create delta --name \"Add a workload\" --env development\n\n"
                 "# Show it\n"
                 "tvxctl get delta DELTA_ID",
      .args = base::command::ExactArgs(0),
      .run = [&tvx, f](Command&, const std::vector<std::string>&) {
        // The environment comes from this command's own flag and is passed on as an argument;
        // tvx.Config.Env is not read.
        return doCreateDeltaCmd(tvx, f->name, f->env);
      }});
  cmd->Flags().StringVar(&f->name, "name", "n", "", "The Human friendly name of the Delta.");
  // Shadows the global --env: it names the delta's environment only.
  cmd->Flags().StringVar(&f->env, "env", "e", "",
                         "The ID of the Environment the Delta should be associated with.");
  (void)cmd->MarkFlagRequired("env");
  return cmd;
}

}  // namespace

// Goes through the whole table without stopping at a match, so if a kind had several rows their
// aliases would be joined in table order. A kind that is not in the table gives an empty list.
std::vector<std::string> AliasesOf(std::string_view kind, std::string_view name) {
  std::vector<std::string> out;
  for (const KindAliases& k : KindTable()) {
    if (k.kind != kind) continue;
    for (std::string_view a : k.aliases) {
      // The comparison is exact, so name must be spelled as in the table for it to be dropped.
      // With the name "delta", an alias "delta" is left out and the others are kept.
      if (a != name) out.emplace_back(a);
    }
  }
  return out;
}

// The entity is only read, and fail is called at most once and before the return, so callers may
// pass lambdas that refer to their locals.
base::Status CreateAndPrint(Tvxctl& tvx, const entities::Entity& e,
                            const std::function<base::Error(const base::Error&)>& fail) {
  base::Result<entities::EntityPtr> created = tvx.TvxCrudApi->CreateObject(e);
  if (!created) return base::Fail(fail(created.error()));
  // Prints the entity that the service returned and not the one sent, so what the service filled
  // in, such as an assigned ID, is shown.
  return PrintResult(tvx, *created);
}

// The printer is made at each call from the output format then in force, so nothing needs to be
// set up beforehand.
base::Status PrintResult(Tvxctl& tvx, const printer::Printable& value) {
  return tvx.Printer(tvx.Config.Output)->Write(value);
}

// The create command takes ownership of each subcommand, while tvx is only referred to by them and
// must outlive it.
void AddCreateSubcommands(Command& create, Tvxctl& tvx) {
  create.AddCommand(NewCreateAppCmd(tvx));
  create.AddCommand(NewCreateEnvCmd(tvx));
  create.AddCommand(NewCreateEnvTypeCmd(tvx));
  create.AddCommand(NewCreateDeltaCmd(tvx));
  create.AddCommand(NewCreateValueCmd(tvx));
  create.AddCommand(NewCreateArtefactVersionCmd(tvx));
}

}  // namespace tvx::cmd
