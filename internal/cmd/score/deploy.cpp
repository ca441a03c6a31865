// score deploy: Score workloads converted by the service into one delta,
// which a pipeline run of the environment deploys.
#include <iostream>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/pipelines.hpp"
#include "base/json/decode.hpp"
#include "base/url/url.hpp"
#include "base/yaml/convert.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/score/internal.hpp"
#include "internal/config/config.hpp"
#include "internal/entities/score_deploy_config.hpp"
#include "internal/files/path.hpp"
#include "internal/reencode/reencode.hpp"
#include "internal/yaml/yaml.hpp"
#include "schemas/schemas.hpp"

namespace tvx::cmd::score {
namespace {

namespace api = apiclient::client;
using entities::ScoreDeployConfig;
using entities::ScoreDeployConfigWorkloadsElem;

// Paths into the workload that the conversion applies; the dots of the
// annotation keys' domain are escaped so that each key stays one segment.
constexpr std::string_view kManagedByKey = "metadata.annotations.tarvex\\.example/managed-by";
constexpr std::string_view kWorkloadSourceKey = "metadata.annotations.tarvex\\.example/workload-source";
// Pause before createPipelineRun repeats a request that was answered with 409.
constexpr std::chrono::seconds kRetryAfterConflict{5};

// One workload ready for conversion.
struct scoreArtefact {
  nlohmann::json Spec;
  std::optional<api::ScoreTarvexExtensions> Extensions;
  // The parsed overrides file, kept apart from the PropertyOverrides below; left unset, it is not
  // put into the request at all.
  std::optional<nlohmann::json> Overrides;
  std::optional<std::string> Image;
  // A flat map whose keys are paths into the workload, with the annotations added by Annotate
  // among them.
  nlohmann::json PropertyOverrides;
};

// The row printed after a pipeline run was created. The table takes names and values from two
// separate lists, so their order must agree; the JSON keys are set by WriteJson below.
struct deploy final : printer::TablePrintable {
  std::string DeltaID, PipelineID, PipelineRunID, PipelineRunStatus;
  base::Result<std::vector<std::string>> GetTableFieldsNames() const override {
    return std::vector<std::string>{"Delta ID", "Pipeline ID", "Pipeline Run ID", "Pipeline Run Status"};
  }
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override {
    return std::vector<std::string>{DeltaID, PipelineID, PipelineRunID, PipelineRunStatus};
  }
};
void WriteJson(base::json::Writer& w, const deploy& d) {
  w.BeginObject();
  w.Field("DeltaID", d.DeltaID);
  w.Field("PipelineID", d.PipelineID);
  w.Field("PipelineRunID", d.PipelineRunID);
  w.Field("PipelineRunStatus", d.PipelineRunStatus);
  w.EndObject();
}

// Printed in place of deploy when no pipeline run is started, so it has just the delta to report.
struct deployDryRun final : printer::TablePrintable {
  std::string DeltaID;
  bool DryRun = true;
  base::Result<std::vector<std::string>> GetTableFieldsNames() const override {
    return std::vector<std::string>{"Dry Run", "Delta ID"};
  }
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override {
    return std::vector<std::string>{DryRun ? "true" : "false", DeltaID};
  }
};
void WriteJson(base::json::Writer& w, const deployDryRun& d) {
  w.BeginObject();
  w.Field("DeltaID", d.DeltaID);
  w.Field("DryRun", d.DryRun);
  w.EndObject();
}

// Anything that is not an object gives an empty map, so a null or a list is dropped without an
// error.
std::map<std::string, api::AnyValue> ToMap(const nlohmann::json& object) {
  std::map<std::string, api::AnyValue> out;
  if (object.is_object()) {
    for (const auto& [k, v] : object.items()) out.emplace(k, v);
  }
  return out;
}

// The way back from ToMap, used to turn the service's modules and shared entries into plain JSON
// again.
nlohmann::json ToObject(const std::map<std::string, api::AnyValue>& m) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : m) out[k] = v.get();
  return out;
}

// "cfg/deploy.yaml" gives "cfg", "deploy.yaml" gives ".", and "/deploy.yaml" gives "/". The result
// is a base for the files named in the deploy config, so it is not left empty.
std::string DirOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// The prefix's address with `spec_file` appended as path segments, "." and
// ".." resolved.
base::Result<std::string> JoinURL(std::string_view prefix, std::string_view spec_file) {
  // Works on the path alone and leaves the rest of the address as parsed. With the prefix path
  // /repo/main/ and the file ./svc/../score.yaml, the slash at the end is cut, the parts are
  // joined and cleaned, and /repo/main/score.yaml remains.
  base::Result<base::url::Url> u = base::url::Parse(prefix);
  if (!u) return base::Fail(base::Errorf("join URLs (%s and %s): %w", prefix, spec_file, u.error()));
  std::string path = u->path;
  while (path.ends_with('/')) path.pop_back();
  // Noted before cleaning, so that a slash at the end of the file's path can be put back
  // afterwards.
  bool trailing = spec_file.ends_with('/');
  path = files::Clean(path + "/" + std::string(spec_file));
  if (!path.starts_with('/')) path = "/" + path;
  if (trailing && path != "/") path += "/";
  u->path = path;
  return u->String();
}

// `--property` values are YAML: 3 a number, true a boolean, [a] a list.
base::Result<nlohmann::json> ParsePropertyOverrides(const std::map<std::string, std::string>& pairs) {
  // Each key stays whole, dots included, so a.b is one entry named "a.b" and not a nested map. The
  // first value that is not valid YAML ends the parsing with an input error that names the pair.
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : pairs) {
    base::Result<nlohmann::json> v = base::yaml::FirstDocumentToJson(value);
    if (!v) {
      return base::Fail(
          clierr::NewInputValidationError("parse property override (%s, %s): %w", key, value, v.error()));
    }
    out[key] = std::move(*v);
  }
  return out;
}

// Runs after the user's overrides are in place and replaces entries with the same keys, so
// managed-by cannot be set from outside. Without a source address, a workload-source entry the
// user supplied stays.
void Annotate(nlohmann::json& overrides, const std::string& source_url) {
  if (!overrides.is_object()) overrides = nlohmann::json::object();
  overrides[std::string(kManagedByKey)] = "Score";
  if (!source_url.empty()) overrides[std::string(kWorkloadSourceKey)] = source_url;
}

// Both ways of calling the command end in this form: a list of workloads, and the directory
// against which their files are resolved.
struct Settled {
  ScoreDeployConfig config;
  std::string base_dir;
};

// With --deploy-config the workloads come from that file, and --file, --extensions, --overrides
// and --property are not looked at. Otherwise those flags describe a single workload. Later steps
// need not know which way was taken.
base::Result<Settled> SettleDeployConfig(base::command::FlagSet& f) {
  ASSIGN_OR_RETURN(std::string deploy_config, f.GetString("deploy-config"));
  ASSIGN_OR_RETURN(std::string image, f.GetString("image"));
  ASSIGN_OR_RETURN(std::string source_url, f.GetString("workload-source-url"));
  Settled out;
  if (!deploy_config.empty()) {
    ASSIGN_OR_RETURN(std::string prefix, f.GetString("workload-source-url-prefix"));
    // The config's own path is taken from the working directory, while the files it names are
    // resolved from the config's directory; for cfg/deploy.yaml and a spec file a.yaml that is
    // cfg/a.yaml.
    base::Result<nlohmann::json> doc = tvx::yaml::ReadAndParseYamlFile<nlohmann::json>(".", deploy_config);
    if (!doc) return base::Fail(clierr::NewInputValidationError("%s", doc.error().Message()));
    // The document is checked against the schema as it is converted, and a mismatch is reported as
    // the user's input error.
    base::Result<ScoreDeployConfig> config =
        schemas::ValidateAndConvert<ScoreDeployConfig>(schemas::ScoreDeployConfigSchema(), *doc);
    if (!config) return base::Fail(clierr::NewInputValidationError("%s", config.error().Message()));
    out.config = std::move(*config);
    out.base_dir = DirOf(deploy_config);
    for (ScoreDeployConfigWorkloadsElem& w : out.config.Workloads) {
      // An image in the config takes precedence; --image fills in for workloads that have none.
      if (!w.Image) w.Image = image;
      // Starts from the address shared by the workloads; a prefix replaces it with one of the
      // workload's own, built from its spec file.
      std::string url = source_url;
      if (!prefix.empty()) {
        base::Result<std::string> joined = JoinURL(prefix, w.SpecFile);
        if (!joined) return base::Fail(clierr::NewInputValidationError("%s", joined.error().Message()));
        url = std::move(*joined);
      }
      Annotate(w.PropertyOverrides, url);
    }
    return out;
  }
  ASSIGN_OR_RETURN(std::string file, f.GetString("file"));
  ASSIGN_OR_RETURN(std::string extensions, f.GetString("extensions"));
  ASSIGN_OR_RETURN(std::string overrides, f.GetString("overrides"));
  ASSIGN_OR_RETURN(auto pairs, f.GetStringToString("property"));
  // Optional files and the image are set only when their flag is not empty, which keeps "not
  // given" apart from an empty string.
  ScoreDeployConfigWorkloadsElem w;
  w.SpecFile = file;
  if (!extensions.empty()) w.ExtensionsFile = extensions;
  if (!overrides.empty()) w.OverridesFile = overrides;
  if (!image.empty()) w.Image = image;
  // Must precede Annotate, because the assignment replaces the whole map and would wipe the
  // annotations.
  ASSIGN_OR_RETURN(w.PropertyOverrides, ParsePropertyOverrides(pairs));
  Annotate(w.PropertyOverrides, source_url);
  // Set by hand, since this config is built in code and does not go through the schema conversion.
  out.config.Kind.value = "ScoreDeployConfig";
  out.config.Workloads.push_back(std::move(w));
  out.base_dir = ".";
  return out;
}

// Everything for one workload is read relative to base_dir, and the spec is normalised before it
// is stored. The steps stop at the first failure, with a message that tells which of the three
// files was at fault.
base::Result<scoreArtefact> ReadWorkload(const ScoreDeployConfigWorkloadsElem& w,
                                         const std::string& base_dir) {
  base::Result<nlohmann::json> doc = tvx::yaml::ReadAndParseYamlFile<nlohmann::json>(base_dir, w.SpecFile);
  if (!doc) return base::Fail(base::Errorf("failed to read and parse score file: %w", doc.error()));
  base::Result<nlohmann::json> spec = tvx::score::NormalizeScoreSpec(*doc, base_dir);
  if (!spec) return base::Fail(base::Errorf("failed to normalize score spec: %w", spec.error()));
  auto extensions =
      tvx::yaml::OptReadAndParseYamlFile<api::ScoreTarvexExtensions>(base_dir, w.ExtensionsFile);
  if (!extensions)
    return base::Fail(base::Errorf("failed to read and parse extensions file: %w", extensions.error()));
  auto overrides = tvx::yaml::OptReadAndParseYamlFile<nlohmann::json>(base_dir, w.OverridesFile);
  if (!overrides)
    return base::Fail(base::Errorf("failed to read and parse overrides file: %w", overrides.error()));
  return scoreArtefact{.Spec = std::move(*spec),
                       .Extensions = std::move(*extensions),
                       .Overrides = std::move(*overrides),
                       .Image = w.Image,
                       .PropertyOverrides = w.PropertyOverrides};
}

// Holds what the API steps share. The methods form a chain: deployConfigToDelta yields the delta's
// id, createPipelineRun takes it and yields the run, and waitAndPrintPipelineLogs follows that
// run. The object keeps references to the scorectl and its config, so it must not outlive them.
class Deployer {
 public:
  Deployer(scorectl& s, base::command::Command& cmd)
      : s_(s), tvx_(*s.tvx), cfg_(s.tvx->Config), cmd_ctx_(cmd.context()), ctx_(HttpContext(cmd.context())) {}

  base::Result<std::string> deployConfigToDelta(const Settled& settled, bool remove);
  base::Result<api::PipelineRun> createPipelineRun(const std::string& delta_id, const std::string& message);
  base::Status waitAndPrintPipelineLogs(const api::PipelineRun& run);

 private:
  base::Result<std::string> scoreToDelta(const std::vector<scoreArtefact>& workloads, bool remove);

  scorectl& s_;
  Tvxctl& tvx_;
  const config::Config& cfg_;
  // Used for the pause between attempts, while ctx_, derived from the same command context, goes
  // with the API requests.
  base::command::Context cmd_ctx_;
  api::Context ctx_;
};

// Reads the files of all workloads before the first request, so a broken file in the last one is
// found before the service is asked for anything.
base::Result<std::string> Deployer::deployConfigToDelta(const Settled& settled, bool remove) {
  std::vector<scoreArtefact> workloads;
  for (const ScoreDeployConfigWorkloadsElem& w : settled.config.Workloads) {
    ASSIGN_OR_RETURN(scoreArtefact a, ReadWorkload(w, settled.base_dir));
    workloads.push_back(std::move(a));
  }
  base::Result<std::string> delta = scoreToDelta(workloads, remove);
  if (!delta) return base::Fail(base::Errorf("failed to convert score to delta: %w", delta.error()));
  return delta;
}

// Converts the workloads one by one, in their given order, then merges the sets into one delta.
// That order matters to setsToDeltaRequest, where later sets win. If any conversion fails, no
// delta is created.
base::Result<std::string> Deployer::scoreToDelta(const std::vector<scoreArtefact>& workloads, bool remove) {
  std::vector<api::WorkloadArtefactVersionDeploymentSet> sets;
  for (const scoreArtefact& a : workloads) {
    api::ConvertScoreToSetBody body;
    body.Spec = ToMap(a.Spec);
    body.Extensions = a.Extensions;
    // The map is wrapped in an optional explicitly; without an overrides file the field stays
    // unset.
    if (a.Overrides) body.Overrides = std::optional(ToMap(*a.Overrides));
    body.Image = a.Image;
    body.PropertyOverrides = std::optional(ToMap(a.PropertyOverrides));
    base::Result<api::ConvertScoreToSetResponse> rsp =
        tvx_.TvxClient->ConvertScoreToSetWithResponse(ctx_, cfg_.Org, body);
    if (!rsp) return base::Fail(base::Errorf("failed to make convert score request: %w", rsp.error()));
    // A 200 answer whose set was not decoded (no JSON content type) is as unexpected as any other status.
    if (rsp->StatusCode() != 200 || !rsp->JSON200) {
      return base::Fail(base::Errorf("unexpected api response when converting score workload: %d, %s",
                                     rsp->StatusCode(), rsp->Body));
    }
    sets.push_back(std::move(*rsp->JSON200));
  }
  base::Result<api::DeltaRequest> req = setsToDeltaRequest(sets, cfg_.Env, remove);
  if (!req) return base::Fail(base::Errorf("failed to convert sets to delta request: %w", req.error()));
  base::Result<api::CreateDeltaResponse> rsp =
      tvx_.TvxClient->CreateDeltaWithResponse(ctx_, cfg_.Org, cfg_.App, *req);
  if (!rsp) return base::Fail(base::Errorf("failed to create delta: %w", rsp.error()));
  if (rsp->StatusCode() != 200) {
    return base::Fail(
        base::Errorf("unexpected api response when creating delta: %d, %s", rsp->StatusCode(), rsp->Body));
  }
  // The answer is decoded here from the raw body, so a body that is not the expected JSON shows up
  // as a failure of its own after the status check.
  api::DeltaResponse delta;
  if (base::Status st = base::json::Unmarshal(rsp->Body, delta); !st) {
    return base::Fail(base::Errorf("failed to unmarshal delta response: %w", st.error()));
  }
  return delta.Id;
}

// Repeats the request for as long as the service answers 409, with a pause of 5 seconds in
// between. A transport failure or any other status ends the loop at once.
base::Result<api::PipelineRun> Deployer::createPipelineRun(const std::string& delta_id,
                                                           const std::string& message) {
  api::PipelineRunCreateByDeploymentRequestCriteriaBody variant;
  variant.EnvId = cfg_.Env;
  variant.DeltaId = delta_id;
  variant.Comment = message;
  api::CreatePipelineRunByTriggerCriteriaParams params{};
  for (;;) {
    // Built anew for each attempt from the unchanged variant.
    api::PipelineRunCreateByTriggerCriteriaBody body;
    if (base::Status st = body.FromPipelineRunCreateByDeploymentRequestCriteriaBody(variant); !st) {
      return base::Fail(
          base::Errorf("failed to convert to pipeline run create by trigger criteria body: %w", st.error()));
    }
    base::Result<api::CreatePipelineRunByTriggerCriteriaResponse> rsp =
        tvx_.TvxClient->CreatePipelineRunByTriggerCriteriaWithResponse(ctx_, cfg_.Org, cfg_.App, &params,
                                                                       body);
    if (!rsp) return base::Fail(base::Errorf("failed to create deployment: %w", rsp.error()));
    if (rsp->StatusCode() == 409) {
      // The pause goes through the seams, so a caller can put its own sleep in place, and it gets
      // the command's context.
      s_.seams.sleep(cmd_ctx_, kRetryAfterConflict);
      continue;
    }
    // A 201 without a decoded run is treated as unexpected too, since the caller needs the run's
    // ids.
    if (rsp->StatusCode() == 201 && rsp->JSON201) return std::move(*rsp->JSON201);
    return base::Fail(base::Errorf("unexpected api response when creating deployment: %d, %s",
                                   rsp->StatusCode(), rsp->Body));
  }
}

// Prints the logs first and then waits for a completion time, as the end of the logs alone does
// not give the final status. The ids come from the run itself and not from the config.
base::Status Deployer::waitAndPrintPipelineLogs(const api::PipelineRun& run) {
  std::ostream& out = s_.seams.logs ? *s_.seams.logs : std::cout;
  base::Status logs = PrintPipelineLogs(ctx_, *tvx_.TvxClient, out, run.OrgId, run.AppId, run.PipelineId,
                                        run.Id, s_.seams.timing);
  // If the logs could not be printed, the wait is skipped and that error takes the place of the
  // result.
  base::Result<api::PipelineRun> done =
      logs ? SelectPipelineRun(
                 ctx_, *tvx_.TvxClient, run.OrgId, run.AppId,
                 [](const api::PipelineRun& r) { return r.CompletedAt.has_value(); }, run.PipelineId, run.Id,
                 s_.seams.timing)
           : base::Result<api::PipelineRun>(
                 base::Fail(base::Errorf("failed to print pipeline logs: %w", logs.error())));
  if (!done) {
    // The log error already carries its own wording, so the wait's wording is added just when the
    // wait is what failed.
    base::Error cause =
        logs ? base::Errorf("failed to wait for pipeline run to complete: %w", done.error()) : done.error();
    // Log text still in the buffer is written out before the error is returned, so it is not
    // printed after the error message.
    out.flush();
    return base::Fail(clierr::NewTarvexApiError(base::Errorf("wait for pipeline run complete: %w", cause)));
  }
  out << base::Sprintf("\nPipeline run %s  %s \n\n", done->Id, done->Status) << std::flush;
  // Completion is not success: a run that ended with any other status makes the command fail,
  // although the wait itself went well.
  if (done->Status != "succeeded")
    return base::Fail(clierr::NewUnexpectedError(base::NewError("deploy failed")));
  return base::Ok();
}

// Settles the context and the flags before the first request, then creates the delta, the run and,
// if asked, waits. Config and flag problems found here or in SettleDeployConfig are input errors,
// while failures while building the delta or starting the run are wrapped as unexpected ones.
base::Status RunDeploy(scorectl& s, base::command::Command& cmd) {
  Tvxctl& tvx = *s.tvx;
  if (base::Status st = config::EnsureContext(tvx.Config, "env"); !st) {
    return base::Fail(clierr::NewInputValidationError("%s", st.error().Message()));
  }
  base::command::FlagSet& f = cmd.Flags();
  ASSIGN_OR_RETURN(std::string message, f.GetString("message"));
  ASSIGN_OR_RETURN(bool dry_run, f.GetBool("dry-run"));
  ASSIGN_OR_RETURN(bool remove, f.GetBool("remove"));
  ASSIGN_OR_RETURN(bool wait, f.GetBool("wait"));
  ASSIGN_OR_RETURN(Settled settled, SettleDeployConfig(f));

  Deployer d(s, cmd);
  // Happens in a dry run too: the delta is really created on the service, and what --dry-run
  // leaves out is the pipeline run.
  base::Result<std::string> delta = d.deployConfigToDelta(settled, remove);
  if (!delta) return base::Fail(clierr::NewUnexpectedError(delta.error()));
  std::shared_ptr<printer::Printer> out = tvx.Printer(tvx.Config.Output);
  if (dry_run) {
    deployDryRun row;
    row.DeltaID = *delta;
    return out->Write(row);
  }
  base::Result<api::PipelineRun> run = d.createPipelineRun(*delta, message);
  if (!run) return base::Fail(clierr::NewUnexpectedError(run.error()));
  deploy row;
  row.DeltaID = *delta;
  row.PipelineID = run->PipelineId;
  row.PipelineRunID = run->Id;
  row.PipelineRunStatus = run->Status;
  // Printed before the wait, so the ids are known even when the wait fails. The status shown is
  // the one at creation, not the final one.
  if (base::Status st = out->Write(row); !st) return base::Fail(clierr::NewUnexpectedError(st.error()));
  if (!wait) return base::Ok();
  return d.waitAndPrintPipelineLogs(*run);
}

}  // namespace

// Merges the converted sets into one request that either adds or removes, not both. An empty list
// of sets still gives a request with its metadata and an empty Add or Remove.
base::Result<api::DeltaRequest> setsToDeltaRequest(
    const std::vector<api::WorkloadArtefactVersionDeploymentSet>& sets, const std::string& env_id,
    bool remove) {
  api::DeltaRequest req;
  req.Metadata.emplace();
  req.Metadata->EnvId = env_id;
  req.Modules.emplace();
  if (remove) {
    std::vector<std::string> names;
    for (const auto& set : sets) {
      if (!set.Modules) continue;
      // Module names are all a removal needs. Shared entries are left out of the request, so
      // removing workloads does not touch shared resources.
      for (const auto& [name, module] : *set.Modules) names.push_back(name);
    }
    req.Modules->Remove = std::move(names);
    return req;
  }
  std::map<std::string, std::optional<api::ModuleRequest>> add;
  std::vector<api::UpdateActionRequest> shared;
  for (const auto& set : sets) {
    if (set.Modules) {
      for (const auto& [name, module] : *set.Modules) {
        api::ModuleRequest m;
        // The service returns modules as loose key and value maps; going through JSON turns them
        // into the typed form the request needs, and a module that does not fit stops the merge
        // with its name.
        if (base::Status st = reencode::As(ToObject(module), m); !st) {
          return base::Fail(base::Errorf("failed to reencode module: %s, %w", name, st.error()));
        }
        // If two sets have a module of the same name, the later set's version replaces the earlier
        // one.
        add.insert_or_assign(name, std::move(m));
      }
    }
    if (set.Shared) {
      // Shared entries become update actions: the key dns gives op "add" with path "/dns". Unlike
      // modules they are not merged, so a key found in two sets gives two actions in the order of
      // the sets.
      for (const auto& [key, value] : *set.Shared) {
        api::UpdateActionRequest action;
        action.Op = "add";
        action.Path = "/" + key;
        action.Value = api::AnyValue(ToObject(value));
        shared.push_back(std::move(action));
      }
    }
  }
  req.Modules->Add = std::move(add);
  req.Shared = std::move(shared);
  return req;
}

// The callback holds its own share of s, so the scorectl stays alive as long as the command does.
std::unique_ptr<base::command::Command> NewDeployCmd(std::shared_ptr<scorectl> s) {
  auto cmd = std::make_unique<base::command::Command>(base::command::CommandSpec{
      .use = "deploy",
      .short_help = "Deploy a score file",
      .long_help = "Deploy a score file to an environment.",
      .args = base::command::NoArgs(),
      .run = [s](base::command::Command& c, const std::vector<std::string>&) { return RunDeploy(*s, c); }});
  base::command::FlagSet& f = cmd->Flags();
  f.String("message", "m", "tvxctl score deploy", "Deployment message");
  f.String("file", "f", "./score.yaml", "Source SCORE file");
  f.String("image", "i", "", "Image to use for the current image, signified by \".\"");
  f.String("overrides", "", "", "Overrides file");
  f.String("extensions", "", "", "Extensions file");
  // May be given as key and value pairs; ParsePropertyOverrides reads the values as YAML, so a
  // string that looks like a number needs YAML quotes.
  f.StringToString("property", "p", {}, "Overrides selected property value");
  f.String("workload-source-url", "", "", "URL of file that is managing the tarvex workload");
  f.String("artefact-name", "", "tvxctl score deploy", "Name of the artefact to create");
  f.Bool("dry-run", "", false, "Dry run");
  f.Bool("remove", "", false, "Remove the workloads instead of adding them");
  f.Bool("wait", "", false, "Wait for the deployment to be completed.");
  f.String("deploy-config", "", "", "Score deploy config");
  f.String("workload-source-url-prefix", "", "",
           "URL prefix for the files that are managing the tarvex workloads");
  return cmd;
}

}  // namespace tvx::cmd::score
