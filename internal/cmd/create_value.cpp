// create value and create artefact-version.
#include "base/yaml/convert.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/create.hpp"
#include "internal/entities/artefact_version.hpp"
#include "internal/entities/value.hpp"
#include "internal/files/path.hpp"
#include "internal/tarvex/ids.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

// Turns an unset configuration level into an absent ID, so that the later check sees a missing
// level and not an ID with no text.
entities::OptId Configured(const std::string& id) {
  return id.empty() ? entities::OptId() : entities::OptId(id);
}

// An empty text leaves an optional field out.
std::optional<std::string> toPtrOmitEmpty(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

// Filled in by the flag set through plain pointers and read when the command runs. The content
// itself is not here: it comes from the second argument, the file or standard input.
struct ValueFlags {
  std::string file;
  bool stdin = false;
  bool is_secret = false;
  bool is_secret_ref = false;
  // Like version, read only when is_secret_ref is set.
  std::string store;
  std::string version;
  std::string description;
};

// Returns the content from its single source, or an error when there is none or more than one.
// Nothing is read until the count has been checked, so a refused call does not wait on standard
// input.
base::Result<std::string> ValueContent(Tvxctl& tvx, const std::vector<std::string>& args,
                                       const ValueFlags& f) {
  // Each source adds one: "KEY v --stdin" gives 1 + 0 + 1 = 2 and is refused, and "KEY" alone
  // gives 0 and is refused too. The argument is counted by its presence, so an empty VALUE counts
  // as a source, whereas an empty file name does not.
  int sources = (args.size() > 1) + !f.file.empty() + f.stdin;
  if (sources != 1) {
    return base::Fail(
        clierr::NewInputValidationError("Exactly one of VALUE, FILE or --stdin must be specified."));
  }
  if (args.size() > 1) return args[1];
  if (!f.file.empty()) {
    // A file name of "-" arrives here and makes the same call as --stdin does below. The content
    // is passed on as read: nothing here trims a closing line break.
    base::Result<std::string> read = tvx.FileReader->ReadFile(f.file);
    if (!read)
      return base::Fail(clierr::NewInputValidationError("Unable to read file %s: %w", f.file, read.error()));
    return read;
  }
  base::Result<std::string> read = tvx.FileReader->ReadFile("-");
  if (!read)
    return base::Fail(clierr::NewInputValidationError("Unable to read from stdin: %w", read.error()));
  return read;
}

// Sets the key and the IDs of the levels the value lives at. A key alone
// lives where the configuration points; a path names its own levels (completed
// from the context), so that the value is never written into an application
// other than the one the path names.
base::Status PlaceValue(Tvxctl& tvx, const std::string& id, entities::Value& value) {
  const config::Config& cfg = tvx.Config;
  // The slash alone decides between the two forms: "API_URL" is a key, while anything with a "/"
  // is taken as a path and expanded.
  if (id.find('/') == std::string::npos) {
    value.Metadata.Key = id;
    // Levels that are not configured stay absent, so without an environment the value is placed in
    // the application. ValidateIds, called after this function, judges whether the levels present
    // are enough.
    value.Metadata.OrgId = Configured(cfg.Org);
    value.Metadata.AppId = Configured(cfg.App);
    value.Metadata.EnvId = Configured(cfg.Env);
    return base::Ok();
  }
  base::Result<std::string> full_id = tarvex::ExpandWithContext(id, "Value", cfg.Context);
  if (!full_id) {
    return base::Fail(clierr::NewInputValidationError("There is no enough context to create %s: %w", "Value",
                                                      full_id.error()));
  }
  // In this branch the key and the levels are taken from the expanded path alone. Mixing in
  // cfg.App or cfg.Env here could place the value at a level that the path does not name.
  value.Metadata.Key = entities::extractParam(*full_id, "values");
  value.Metadata.OrgId = entities::extractParamPtr(*full_id, "orgs");
  value.Metadata.AppId = entities::extractParamPtr(*full_id, "apps");
  value.Metadata.EnvId = entities::extractParamPtr(*full_id, "envs");
  return base::Ok();
}

// Gets the content, places the value, stores the content in the field that its form calls for,
// checks the IDs and creates it. Each step returns at once on failure, so only a complete value is
// sent.
base::Status doCreateSharedValueCmd(Tvxctl& tvx, const std::vector<std::string>& args, const ValueFlags& f) {
  ASSIGN_OR_RETURN(std::string content, ValueContent(tvx, args, f));
  auto value = NewDocument<entities::Value>("Value");
  TRY(PlaceValue(tvx, args[0], *value));
  if (f.is_secret) {
    // A secret goes into SecretRef and leaves Entity.Value unset, so the content is not also sent
    // as a plain value. The emplace is needed because SecretRef starts out absent.
    value->Entity.SecretRef.emplace().Value = content;
  } else if (f.is_secret_ref) {
    entities::ValueEntitySecretRef& ref = value->Entity.SecretRef.emplace();
    // Here the content is the reference to a secret and not the secret itself, so it goes into Ref
    // and not into Value.
    ref.Ref = content;
    ref.Store = toPtrOmitEmpty(f.store);
    ref.Version = toPtrOmitEmpty(f.version);
  } else {
    value->Entity.Value = content;
  }
  // Set for both secret forms, although only one of them carries the secret's own text.
  value->Entity.IsSecret = f.is_secret || f.is_secret_ref;
  value->Entity.Description = f.description;
  // Must come after PlaceValue, which sets the IDs being checked. Doing it before the create call
  // turns a missing level into a message about the context instead of a failed request.
  if (base::Status st = value->ValidateIds(); !st) {
    return base::Fail(
        clierr::NewInputValidationError("There is no enough context to create %s: %w", "Value", st.error()));
  }
  // Unlike the other create commands, a refusal is reported as the user's input.
  return CreateAndPrint(tvx, *value, [&](const base::Error& e) {
    return clierr::NewInputValidationError("Cannot create %s %s: %w", "Value", value->GetFullID(), e);
  });
}

// The flags of create artefact-version as typed. An empty text stands for a flag not given, which
// is what the checks by type below rely on.
struct ArtefactFlags {
  std::string type, name, version, spec, ref, commit, digest, extensions, overrides;
};

// A Score file as an object; `what` names it in the messages ("Score",
// "Score extensions", "Score overrides").
base::Result<nlohmann::json> ReadScoreFile(const std::string& path, const std::string& what,
                                           const std::string& lower) {
  // A file that can't be read is reported as the user's input, unlike a file that is read but
  // can't be used, which is reported further down as an unexpected error.
  base::Result<std::string> content = files::ReadWholeFile(path);
  if (!content) {
    return base::Fail(
        clierr::NewInputValidationError("Failed to read input %s file %s: %w", what, path, content.error()));
  }
  base::Result<nlohmann::json> doc = base::yaml::FirstDocumentToJson(*content);
  // An empty document parses to null and counts as an object without fields. This must come before
  // the next test, which would refuse null as it is not an object.
  if (doc && doc->is_null()) return nlohmann::json::object();
  if (doc && !doc->is_object()) {
    // Replaces the parsed result with a failure, so that a document of the wrong shape takes the
    // same way out as one that does not parse. A file holding only the list "- a" thus ends as
    // "unmarshal Score file: document is not a mapping".
    doc = base::Fail(base::NewError("document is not a mapping"));
  }
  if (!doc)
    return base::Fail(clierr::NewUnexpectedError(base::Errorf("unmarshal %s file: %w", lower, doc.error())));
  return doc;
}

// Fills in the fields common to both types first, then checks and reads what the type calls for.
// The document stays local until CreateAndPrint, so an early return leaves nothing behind at the
// service.
base::Status doCreateArtefactVersionCmd(Tvxctl& tvx, const ArtefactFlags& f) {
  auto av = NewDocument<entities::ArtefactVersion>("ArtefactVersion");
  av->Entity.Type = f.type;
  av->Entity.Name = f.name;
  // Optional texts are left out when empty, while the type and name above are copied as they are
  // because their flags are required.
  av->Entity.Version = toPtrOmitEmpty(f.version);
  av->Entity.Ref = toPtrOmitEmpty(f.ref);
  av->Entity.Commit = toPtrOmitEmpty(f.commit);
  av->Entity.Digest = toPtrOmitEmpty(f.digest);
  av->Metadata.OrgId = Configured(tvx.Config.Org);
  // Done before the files are read, so a missing organization is reported ahead of any trouble
  // with the Score files.
  if (base::Status st = av->ValidateIds(); !st) {
    return base::Fail(clierr::NewInputValidationError("There is no enough context to create %s: %v",
                                                      "ArtefactVersion", st.error().Message()));
  }
  if (f.type == "workload") {
    if (!f.digest.empty()) {
      return base::Fail(
          clierr::NewInputValidationError("digest is not supported when Artefact type is 'workload"));
    }
    // The digest and the spec are checked before any file is opened, so wrong flags are reported
    // even if the files named are unreadable too.
    if (f.spec.empty()) {
      return base::Fail(
          clierr::NewInputValidationError("Score spec file is required when Artefact type is 'workload'"));
    }
    ASSIGN_OR_RETURN(av->Entity.ScoreSpec, ReadScoreFile(f.spec, "Score spec", "Score"));
    // An empty path leaves the field unset. This differs from naming an empty file, which
    // ReadScoreFile turns into an object without fields.
    if (!f.extensions.empty()) {
      ASSIGN_OR_RETURN(av->Entity.ScoreExtensions,
                       ReadScoreFile(f.extensions, "Score extensions", "Score extensions"));
    }
    if (!f.overrides.empty()) {
      ASSIGN_OR_RETURN(av->Entity.ScoreOverrides,
                       ReadScoreFile(f.overrides, "Score overrides", "Score overrides"));
    }
  } else if (f.type == "container") {
    // Pairs each path with the name used in its message. The pointers refer to members of f, which
    // outlives the loop. The order decides which flag is named when several are given: with a spec
    // and overrides, the message is about the Score spec.
    const std::pair<const std::string*, const char*> rejected[] = {
        {&f.spec, "Score spec"}, {&f.extensions, "Score extensions"}, {&f.overrides, "Score overrides"}};
    for (const auto& [path, what] : rejected) {
      if (!path->empty()) {
        return base::Fail(clierr::NewInputValidationError(
            "%s file is not supported when Artefact type is 'container'", what));
      }
    }
  }
  return CreateAndPrint(tvx, *av, [&](const base::Error& e) {
    return clierr::NewTarvexApiError(base::Errorf("create %s %s: %w", "ArtefactVersion", av->GetFullID(), e));
  });
}

}  // namespace

std::unique_ptr<Command> NewCreateValueCmd(Tvxctl& tvx) {
  // Shared by the pre_run and run functions, which keep it alive for as long as the command holds
  // them; the flag set below only has plain pointers into it.
  auto f = std::make_shared<ValueFlags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "value ID (VALUE | (--file | -f) FILE | --stdin) ((--is-secret | -s) | --is-secret-ref) "
             "(--secret-store STORE) (--secret-version VERSION) [(--description | -d) DESC]",
      .aliases = AliasesOf("Value", "value"),
      .short_help = "Create a new Shared Value",
      .long_help = "Create a new Shared Value.\n\n"
                   "ID is the key of the value, alone or as a path naming its application (and "
                   "environment); a key alone is created in the current environment when the context "
                   "names one, else in the current application.\n"
                   "Exactly one of VALUE, FILE or the --stdin switch must be supplied.\n"
                   "The value can be saved as a secret, or as a reference to a secret in a secret store, "
                   "and given a description.",
      .example = "# Create a value with a description\n"
                 "tvxctl create value API_URL https://api.example.com -d \"The API's address\"\n\n"
                 "# Create a secret value read from a file\n"
                 "tvxctl create value TLS_KEY -f ./tls.key --is-secret\n\n"
                 "# Create a secret value read from standard input\n"
                 "echo -n \"s3cr3t\" | tvxctl create value DB_PASSWORD --stdin --is-secret",
      .args = base::command::RangeArgs(1, 2),
      .pre_run = [f](Command& cmd, const std::vector<std::string>&) -> base::Status {
        // The store is required only for a reference, which is not known until the flags have been
        // parsed, so the mark can't be set with the others while the command is being built.
        if (f->is_secret_ref) TRY(cmd.MarkFlagRequired("secret-store"));
        return base::Ok();
      },
      .run = [&tvx, f](
                 Command&,
                 const std::vector<std::string>& args) { return doCreateSharedValueCmd(tvx, args, *f); }});
  base::command::FlagSet& flags = cmd->Flags();
  flags.StringVar(&f->file, "file", "f", "",
                  "A file to read the value from. (File is read as text.) Use - to indicate standard-input.");
  flags.BoolVar(&f->stdin, "stdin", "", false, "Read the value from stdin.");
  flags.BoolVar(&f->is_secret, "is-secret", "s", false, "Saves the value as a secret.");
  flags.BoolVar(&f->is_secret_ref, "is-secret-ref", "", false, "Saves the value as a secret reference.");
  flags.StringVar(&f->version, "secret-version", "", "", "Version of the secret reference");
  flags.StringVar(&f->store, "secret-store", "", "", "Secret store to which save secret");
  flags.StringVar(&f->description, "description", "d", "", "The description for the value.");
  // Covers the two flags only. VALUE is an argument and not a flag, so ValueContent still has to
  // count the sources to catch it beside a file or --stdin.
  cmd->MarkFlagsMutuallyExclusive({"file", "stdin"});
  cmd->MarkFlagsMutuallyExclusive({"is-secret", "is-secret-ref"});
  // The store and the version describe a reference and have no place in a secret whose text is
  // given directly, so each is paired with --is-secret in turn. One group of all three would also
  // forbid using the store and version together.
  cmd->MarkFlagsMutuallyExclusive({"is-secret", "secret-version"});
  cmd->MarkFlagsMutuallyExclusive({"is-secret", "secret-store"});
  return cmd;
}

std::unique_ptr<Command> NewCreateArtefactVersionCmd(Tvxctl& tvx) {
  // Needs shared ownership as the value command does: the run function keeps the texts alive that
  // the flag set writes to through plain pointers.
  auto f = std::make_shared<ArtefactFlags>();
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "artefact-version (-t|--type)=TYPE (-n|--name)=NAME [--version=VERSION] [--spec=SCORE-SPEC] "
             "[--ref=REF] [--commit=COMMIT] [--digest=DIGEST] [--extensions=SCORE-EXTENSIONS-FILE] "
             "[--overrides=SCORE-OVERRIDES-FILE]",
      .aliases = AliasesOf("ArtefactVersion", "artefact-version"),
      .short_help = "Create a new Artefact Version",
      .long_help = "Create a new Artefact Version in the current organization; the service assigns its ID.",
      .example = "# Create a container artefact version\n"
                 "tvxctl create artefact-version --type container --name registry.example.com/shop/api "
                 "--version 1.0.3 --ref refs/heads/main --commit 0123abc\n\n"
                 "# Create a workload artefact version from a Score file\n"
                 "tvxctl create artefact-version --type workload --name shop-api --version 1.0.3 "
                 "--spec ./score.yaml",
      .args = base::command::ArbitraryArgs(),
      .run = [&tvx, f](Command&, const std::vector<std::string>&) {
        // The arguments are not passed on, since this command takes its whole input from flags.
        // The rules that depend on the type, such as the spec that a workload needs, are checked
        // in the call and not by flag marks.
        return doCreateArtefactVersionCmd(tvx, *f);
      }});
  base::command::FlagSet& flags = cmd->Flags();
  flags.StringVar(&f->type, "type", "t", "", "The Artefact Version type (container or workload).");
  flags.StringVar(&f->name, "name", "n", "",
                  "The Artefact name. For container Artefacts this is the image name including registry, for "
                  "workload Artefacts this is a suitable name for the workload unique to your Organization.");
  flags.StringVar(&f->spec, "spec", "", "",
                  "The Score yaml file for workload Artefacts. This is required for workload Artefacts and "
                  "rejected for container Artefacts.");
  flags.StringVar(&f->extensions, "extensions", "", "",
                  "The Score yaml extensions file. This is optional for workload Artefacts and rejected for "
                  "container Artefacts.");
  flags.StringVar(&f->overrides, "overrides", "", "",
                  "The Score yaml overrides file. This is optional for workload Artefacts and rejected for "
                  "container Artefacts.");
  flags.StringVar(
      &f->version, "version", "", "",
      "The Artefact Version. For container Artefacts, this is the image tag, for workload Artefacts "
      "this is any relevant version number or tag.");
  flags.StringVar(&f->ref, "ref", "", "",
                  "The optional ref the Artefact Version was built from. This is a reference to the source "
                  "branch or channel in version control.");
  flags.StringVar(&f->commit, "commit", "", "",
                  "The optional commit ID in version control that the Artefact Version was built from.");
  flags.StringVar(&f->digest, "digest", "", "",
                  "The optional Artefact Version digest. For container Artefacts this is the image digest.");
  (void)cmd->MarkFlagRequired("type");
  (void)cmd->MarkFlagRequired("name");
  return cmd;
}

}  // namespace tvx::cmd
