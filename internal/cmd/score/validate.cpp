// score validate: the Score file against the workload schema, its resources
// against the organization's types and classes, and an extension file
// against its schema and the workload profile it names.
#include <set>

#include "apiclient/client/catalogue.hpp"
#include "base/json/parse.hpp"
#include "base/url/escape.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/score/internal.hpp"
#include "internal/config/config.hpp"
#include "internal/files/path.hpp"
#include "internal/reencode/reencode.hpp"
#include "internal/score/schema.hpp"

namespace tvx::cmd::score {
namespace {

namespace api = apiclient::client;
namespace jsonschema = base::jsonschema;

// Used when the extension file names no profile. It goes through the same <org>/<profile-id> split
// as a given one, so it must hold exactly one slash.
constexpr std::string_view kDefaultProfile = "tarvex/default-workload";
// Image sent with the trial conversion, whose answer is only checked here and not deployed.
constexpr std::string_view kTrialImage = "busybox";

// Unknown keys are refused at the top and inside deploy, so a misspelt key there becomes a
// finding. Inside spec any key is accepted; its effect is judged later, when the converted module
// spec meets the profile's own schema.
constexpr std::string_view kExtensionSchema = R"({
  "$schema": "https://json-schema.org/draft/2019-09/schema",
  "$id": "/schemas/tarvex-extension.schema.json",
  "type": "object",
  "properties": {
    "apiVersion": {"type": "string"},
    "profile": {"type": "string"},
    "spec": {"type": "object", "additionalProperties": true},
    "deploy": {
      "type": "object",
      "properties": {
        "success": {"type": "string"},
        "timeout": {"type": "integer"},
        "when": {"type": "string"}
      },
      "additionalProperties": false
    }
  },
  "required": ["apiVersion"],
  "additionalProperties": false
})";

// Walks the error tree depth first and keeps only the leaves, because an inner node merely groups
// its causes. A root with causes A and B, where B has causes C and D, gives A, C, D in that order.
void Collect(const jsonschema::ValidationError& node, std::vector<ValidationError>& out) {
  if (node.causes.empty()) {
    out.emplace_back(jsonschema::DisplayLocation(node.instance_location), std::string(node.message),
                     std::string(kLevelError));
    return;
  }
  for (const jsonschema::ValidationError& c : node.causes) Collect(c, out);
}

// The findings of a failed validation, or the failure when it is not a violation.
base::Result<std::vector<ValidationError>> FindingsOf(const base::Status& st) {
  if (st) return std::vector<ValidationError>{};
  const jsonschema::ValidationError* v = base::As<jsonschema::ValidationError>(st.error());
  // An error of another kind says nothing about the document, so it stays a failure and is not
  // turned into a finding.
  if (v == nullptr) return base::Fail(st.error());
  return extractCauses(*v);
}

// The first YAML document of `text` as an object; an empty document is an empty object.
base::Result<nlohmann::json> FirstObject(std::string_view text) {
  ASSIGN_OR_RETURN(nlohmann::json doc, tvx::score::FirstDocument(text));
  if (doc.is_null()) return nlohmann::json::object();
  // A list or a scalar at the top fails here, so callers can look up keys in the result without
  // checking its kind again.
  if (!doc.is_object()) return base::Fail(base::NewError("the document is not a mapping"));
  return doc;
}

// A list with a single error-level finding, for checks that end at the first problem.
std::vector<ValidationError> One(std::string location, std::string message) {
  std::vector<ValidationError> out;
  out.emplace_back(std::move(location), std::move(message), std::string(kLevelError));
  return out;
}

// Checks an extension file together with its Score file for one run of the command. It keeps a
// reference to the Tvxctl behind the scorectl, so it must not outlive that object.
class Validator {
 public:
  Validator(scorectl& s, base::command::Command& cmd) : tvx_(*s.tvx), ctx_(HttpContext(cmd.context())) {}

  base::Result<std::vector<ValidationError>> doExtensionFileValidation(std::string_view score_text,
                                                                       std::string_view extension_text);

 private:
  Tvxctl& tvx_;
  api::Context ctx_;
};

// Works in stages: the extension against its schema, the profile looked up in the organization, a
// trial conversion of the Score file by the service, and the converted module spec against the
// profile's schema. Problems in the user's input mostly come back as findings; failed calls and
// unusable answers come back as errors.
base::Result<std::vector<ValidationError>> Validator::doExtensionFileValidation(
    std::string_view score_text, std::string_view extension_text) {
  base::Result<nlohmann::json> schema_doc = base::json::Parse(kExtensionSchema);
  if (!schema_doc) return base::Fail(schema_doc.error());
  ASSIGN_OR_RETURN(jsonschema::Schema schema,
                   jsonschema::Compiler().Compile("tarvex-extension.schema.json", *schema_doc));
  base::Result<nlohmann::json> extension = FirstObject(extension_text);
  if (!extension) return base::Fail(base::Errorf("decoding extension file: %w", extension.error()));

  std::vector<ValidationError> findings;
  // A schema violation does not end the check: it is written out at once, kept in findings, and
  // the later stages still run. Any other validation error ends it.
  if (base::Status st = schema.Validate(*extension); !st) {
    if (base::As<jsonschema::ValidationError>(st.error()) == nullptr) return base::Fail(st.error());
    TRY(tvx_.Printer("text")->Write("Error: " + st.error().Message()));
    ASSIGN_OR_RETURN(findings, FindingsOf(st));
  }

  api::ScoreTarvexExtensions record;
  if (base::Status st = reencode::As(*extension, record); !st) {
    return base::Fail(base::Errorf("reencode extension file: %w", st.error()));
  }
  std::string profile = record.Profile.value_or(std::string(kDefaultProfile));

  base::Result<std::vector<api::WorkloadProfileResponse>> profiles =
      listWorkloadProfiles(*tvx_.TvxClient, ctx_, tvx_.Config.Org);
  if (!profiles) return base::Fail(base::Errorf("list workload profiles: %w", profiles.error()));

  size_t slash = profile.find('/');
  // Exactly one slash is accepted: "a/b" passes, "ab" has none, and "a/b/c" is caught by the
  // second search, which starts after the first slash.
  if (slash == std::string::npos || profile.find('/', slash + 1) != std::string::npos) {
    return One("/profile", "The profile must be in the format of <org>/<profile-id>");
  }
  // Both views point into profile, so that string must stay unchanged while they are in use.
  std::string_view org = std::string_view(profile).substr(0, slash);
  std::string_view id = std::string_view(profile).substr(slash + 1);
  // Points into the profiles list, which has to stay alive and unchanged until the profile's
  // schema has been compiled.
  const api::WorkloadProfileResponse* found = nullptr;
  for (const api::WorkloadProfileResponse& p : *profiles) {
    if (p.OrgId == org && p.Id == id) {
      found = &p;
      break;
    }
  }
  if (found == nullptr) {
    return One("/profile",
               base::Sprintf("The profile: %s is not defined in your Tarvex organization", profile));
  }
  // Compiled before the conversion, so a profile whose schema cannot be used fails without a
  // further call to the service.
  base::Result<jsonschema::Schema> profile_schema = CompileProfileSchema(found->SpecSchema.get());
  if (!profile_schema) {
    return base::Fail(base::Errorf("compiling workload profile schema: %w", profile_schema.error()));
  }

  base::Result<nlohmann::json> score_doc = FirstObject(score_text);
  if (!score_doc) return base::Fail(base::Errorf("decoding Score file: %w", score_doc.error()));
  api::ConvertScoreToSetBody body;
  // The optional map has to exist before the loop can fill it. Each top-level key of the Score
  // file, such as metadata or containers, becomes one entry.
  body.Spec.emplace();
  for (const auto& [k, v] : score_doc->items()) body.Spec->emplace(k, v);
  body.Extensions = record;
  body.Image = std::string(kTrialImage);
  base::Result<api::ConvertScoreToSetResponse> rsp =
      tvx_.TvxClient->ConvertScoreToSetWithResponse(ctx_, tvx_.Config.Org, body);
  if (!rsp) return base::Fail(base::Errorf("convert Score to set: %w", rsp.error()));
  // A 400 answer without a decoded error record reports its status like any other unexpected answer.
  if (rsp->StatusCode() == 400 && rsp->JSON400) return One("/", rsp->JSON400->Message);
  if (rsp->StatusCode() != 200) {
    return base::Fail(base::Errorf("convert Score to set: unexpected status code %d", rsp->StatusCode()));
  }
  // The raw body is parsed as plain JSON because the steps below look up modules, the workload's
  // name and spec by key.
  base::Result<nlohmann::json> set = base::json::Parse(rsp->Body);
  if (!set || !set->is_object()) {
    return base::Fail(base::Errorf("unmarshal deployment set: %w",
                                   set ? base::NewError("the answer is not an object") : set.error()));
  }

  // The key is tested first because [] on a non-const JSON object would insert a null metadata
  // entry when there is none.
  const nlohmann::json* metadata = score_doc->contains("metadata") ? &(*score_doc)["metadata"] : nullptr;
  if (metadata == nullptr || !metadata->is_object()) {
    findings.emplace_back("/", "metadata not found in the Score file", std::string(kLevelError));
    return findings;
  }
  auto name = metadata->find("name");
  if (name == metadata->end() || !name->is_string()) {
    findings.emplace_back("/metadata", "name not found in the Score metadata", std::string(kLevelError));
    return findings;
  }
  // Refers to the string inside score_doc, so that document must not change from here on. The name
  // is the key of the module: for "web" the spec is found at modules, web, spec.
  const std::string& workload = name->get_ref<const std::string&>();
  // Gaps in the deployment set are failures and not findings, since the set comes from the service
  // and not from the user's file.
  auto modules = set->find("modules");
  if (modules == set->end() || !modules->is_object()) {
    return base::Fail(base::NewError("modules not found in the deployment set"));
  }
  auto module = modules->find(workload);
  if (module == modules->end() || !module->is_object()) {
    return base::Fail(base::Errorf("module %s not found in the deployment set", workload));
  }
  auto spec = module->find("spec");
  if (spec == module->end() || !spec->is_object()) {
    return base::Fail(base::Errorf("spec not found in the module %s", workload));
  }
  // The checked instance is the converted spec, so these locations are paths inside that spec and
  // not inside the Score file.
  ASSIGN_OR_RETURN(std::vector<ValidationError> spec_findings, FindingsOf(profile_schema->Validate(*spec)));
  findings.insert(findings.end(), spec_findings.begin(), spec_findings.end());
  return findings;
}

// Gathers findings from up to three checks in one list: the static schema, then the resources,
// then the extension file. The list is printed before the exit status is decided, so a failing run
// still shows what was found. Failures of the checks themselves return early and print no list.
base::Status RunValidate(scorectl& s, base::command::Command& cmd, const std::vector<std::string>& args) {
  Tvxctl& tvx = *s.tvx;
  ASSIGN_OR_RETURN(std::string extensions_path, cmd.Flags().GetString("extensions"));
  ASSIGN_OR_RETURN(bool strict, cmd.Flags().GetBool("strict"));
  ASSIGN_OR_RETURN(bool local, cmd.Flags().GetBool("local"));
  std::string path = args.empty() ? "./score.yaml" : args[0];

  // The file is read once; the later readings work on the same bytes.
  base::Result<std::string> text = files::ReadWholeFile(path);
  if (!text) return base::Fail(clierr::NewUnexpectedError(base::Errorf("open Score file: %w", text.error())));

  // Violations of the Score schema become findings here and the run goes on; only a validation
  // that could not be carried out ends it.
  base::Result<std::vector<ValidationError>> findings = FindingsOf(tvx::score::ValidateYamlSpec(*text));
  if (!findings) {
    return base::Fail(
        clierr::NewUnexpectedError(base::Errorf("static validate the Score file: %w", findings.error())));
  }
  base::Result<nlohmann::json> doc = tvx::score::FirstDocument(*text);
  if (!doc)
    return base::Fail(clierr::NewUnexpectedError(base::Errorf("parse the yaml file: %w", doc.error())));
  base::Result<tvx::score::Workload> workload = tvx::score::MapWorkload(*doc);
  // A value of the wrong kind that the schema has already reported must not
  // hide the findings; only the resource check needs the model.
  if (!workload && findings->empty()) {
    return base::Fail(clierr::NewUnexpectedError(base::Errorf("map the yaml file: %w", workload.error())));
  }

  // Skipped with --local, and also when the model could not be mapped, in which case the schema
  // findings already explain why.
  if (!local && workload) {
    // The organization is required only from here on, so a --local run works without one.
    if (base::Status st = config::EnsureContext(tvx.Config, "org"); !st) {
      return base::Fail(clierr::NewInputValidationError("%s", st.error().Message()));
    }
    base::Result<std::vector<availableResourceType>> types =
        getAvailableResourceTypes(*tvx.TvxClient, HttpContext(cmd.context()), tvx.Config.Org);
    if (!types) {
      return base::Fail(
          clierr::NewTarvexApiError(base::Errorf("get available resource types: %w", types.error())));
    }
    // A file without resources is passed on as an empty map and adds no findings.
    std::vector<ValidationError> resource_findings = doResourceValidation(
        workload->Resources.value_or(std::map<std::string, tvx::score::Resource>{}), *types);
    findings->insert(findings->end(), resource_findings.begin(), resource_findings.end());
  }

  // Runs only on an empty list, so even a warning about one resource type skips it. The
  // organization is known to be set by now: an empty list means the model was mapped, and
  // --extensions excludes --local, so the block above has run.
  if (findings->empty() && !extensions_path.empty()) {
    base::Result<std::string> extension_text = files::ReadWholeFile(extensions_path);
    if (!extension_text) {
      return base::Fail(
          clierr::NewUnexpectedError(base::Errorf("open extension file: %w", extension_text.error())));
    }
    Validator v(s, cmd);
    // Assigning over findings loses nothing, because the list was empty on entry to this block.
    findings = v.doExtensionFileValidation(*text, *extension_text);
    if (!findings) {
      return base::Fail(
          clierr::NewUnexpectedError(base::Errorf("validate the extension file: %w", findings.error())));
    }
  }

  std::shared_ptr<printer::Printer> out = tvx.Printer(tvx.Config.Output);
  if (findings->empty()) return out->Write("The Score file validated successfully");
  // If printing fails, that error is returned and the verdict below is not reached.
  TRY(out->Write(*findings));
  // One warning alone passes by default and fails with --strict; a single error-level finding
  // fails either way.
  bool failed = strict || std::any_of(findings->begin(), findings->end(),
                                      [](const ValidationError& f) { return f.Level == kLevelError; });
  if (failed) return base::Fail(clierr::NewScoreValidationError());
  return base::Ok();
}

}  // namespace

// Gives other files the very text that the validator compiles, so a test of it cannot drift from
// what the command uses.
std::string_view ExtensionSchemaText() { return kExtensionSchema; }

// The order must match GetTableFieldsValues, since names and values are paired by position.
base::Result<std::vector<std::string>> ValidationError::GetTableFieldsNames() const {
  return std::vector<std::string>{"Level", "Location", "Message"};
}

base::Result<std::vector<std::string>> ValidationError::GetTableFieldsValues() const {
  return std::vector<std::string>{Level, Location, Message};
}

void WriteJson(base::json::Writer& w, const ValidationError& e) {
  w.BeginObject();
  w.Field("Location", e.Location);
  w.Field("Message", e.Message);
  w.Field("Level", e.Level);
  w.EndObject();
}

// A violation without causes is itself a leaf and gives one finding, so the result is not empty
// for any violation.
std::vector<ValidationError> extractCauses(const jsonschema::ValidationError& violation) {
  std::vector<ValidationError> out;
  Collect(violation, out);
  return out;
}

// Reports resources whose type or class the organization lacks, as warnings, so they fail a run
// only with --strict. Unknown types come before unknown classes, each group in order of resource
// name: if "a" has an unknown class and "b" an unknown type, "b" is listed first.
std::vector<ValidationError> doResourceValidation(
    const std::map<std::string, tvx::score::Resource>& resources,
    const std::vector<availableResourceType>& types) {
  std::vector<ValidationError> unknown_types, unknown_classes;
  for (const auto& [name, resource] : resources) {
    // A resource without a type is looked up as the empty string and so reported like an unknown
    // type, unless the list holds such an entry.
    std::string type = resource.Type.value_or("");
    auto it = std::find_if(types.begin(), types.end(),
                           [&](const availableResourceType& t) { return t.Type == type; });
    if (it == types.end()) {
      unknown_types.emplace_back(
          base::Sprintf("/resources/%s/type", name),
          base::Sprintf("Resource type %s used in the %s resource is not defined in your Tarvex organization",
                        type, name),
          std::string(kLevelWarning));
      // Without a known type there is no set of classes to compare with, so a resource gets at
      // most one warning.
      continue;
    }
    // A resource that names no class is checked as class "default", which the type must then
    // offer.
    std::string klass = resource.Class.value_or("default");
    if (it->Classes.contains(klass)) continue;
    // For a resource "db" of type "postgres" and class "large" the location is
    // /resources/db/type/postgres/class/large.
    unknown_classes.emplace_back(
        base::Sprintf("/resources/%s/type/%s/class/%s", name, type, klass),
        base::Sprintf(
            "Resource class %s used in the %s resource of type %s is not defined in your Tarvex organization",
            klass, name, type),
        std::string(kLevelWarning));
  }
  unknown_types.insert(unknown_types.end(), unknown_classes.begin(), unknown_classes.end());
  return unknown_types;
}

// Follows the page links in the Link header and returns the profiles of all pages in the order
// received. An error on a later page fails the whole call, so a caller does not mistake a partial
// list for the full one.
base::Result<std::vector<api::WorkloadProfileResponse>> listWorkloadProfiles(
    api::ClientWithResponsesInterface& client, const api::Context& ctx, std::string_view org_id) {
  std::vector<api::WorkloadProfileResponse> out;
  std::optional<std::string> token;
  // A service that hands out a token it handed out before would keep the
  // paging going forever.
  std::set<std::string, std::less<>> seen;
  for (;;) {
    api::ListWorkloadProfilesParams params;
    params.Page = token;
    // The first request has no token and passes a null pointer for the parameters; later ones pass
    // the token of the page to fetch.
    base::Result<api::ListWorkloadProfilesResponse> rsp =
        client.ListWorkloadProfilesWithResponse(ctx, org_id, token ? &params : nullptr);
    if (!rsp) return base::Fail(base::Errorf("list workload profiles: %w", rsp.error()));
    if (rsp->StatusCode() != 200) {
      return base::Fail(base::Errorf("list workload profiles: unexpected status code %d", rsp->StatusCode()));
    }
    if (!rsp->JSON200)
      return base::Fail(base::NewError("list workload profiles: the answer holds no JSON list"));
    out.insert(out.end(), rsp->JSON200->begin(), rsp->JSON200->end());

    // A missing HTTP response is treated as an empty header, which ends the paging with what has
    // been gathered.
    std::string link = rsp->HTTPResponse ? rsp->HTTPResponse->headers.Get("Link") : "";
    size_t page = link.find("page=");
    if (page == std::string::npos) return out;
    // Skips the five characters of "page=" and cuts at the ">;" that closes the link. From
    // </x?page=a%2Fb>; rel="next" this leaves a%2Fb, which is then unescaped to a/b. Without a
    // ">;" the rest of the header is taken whole.
    std::string raw = link.substr(page + 5);
    if (size_t end = raw.find(">;"); end != std::string::npos) raw.resize(end);
    base::Result<std::string> next = base::url::PathUnescape(raw);
    if (!next) return base::Fail(base::Errorf("failed to unescape page link. nextPageLink: %s", raw));
    if (!seen.insert(*next).second) {
      return base::Fail(base::Errorf("the service repeated the page token %q", *next));
    }
    // The set has its own copy of the token, so the value can be moved out here.
    token = std::move(*next);
  }
}

base::Result<jsonschema::Schema> CompileProfileSchema(const nlohmann::json& schema) {
  jsonschema::Compiler compiler;
  // With this off, a $ref to a standard meta-schema fails to compile, while $schema may still name
  // a known dialect.
  compiler.SetMetaSchemaReferences(false);
  return compiler.Compile("workload-profile.schema.json", schema);
}

// The run function holds its own shared pointer to the scorectl, which therefore lives as long as
// the command does.
std::unique_ptr<base::command::Command> NewValidateCmd(std::shared_ptr<scorectl> s) {
  auto cmd = std::make_unique<base::command::Command>(base::command::CommandSpec{
      .use = "validate [file] [--extension file] [--strict] [--local]",
      .short_help =
          "Validate the specified score file. If no file is provided, default validation is applied to "
          "\"score.yaml\"",
      .long_help =
          "Validate the given Score file: check its structure and confirm that the resources it designates "
          "are "
          "available in the Tarvex organization.\n\nWithout a file, the default validation is applied to "
          "\"score.yaml\".",
      .args = base::command::MaximumNArgs(1),
      .run = [s](base::command::Command& c, const std::vector<std::string>& args) {
        return RunValidate(*s, c, args);
      }});
  base::command::FlagSet& f = cmd->Flags();
  f.String("extensions", "", "", "The path to the file containing the Score extensions file");
  f.Bool("strict", "", false,
         "The strict mode forces the command to exit with a non-zero status code, even in the presence of "
         "warnings "
         "alone, ensuring a more rigorous validation of the Score file.");
  f.Bool("local", "", false,
         "Only validate the Score file locally, without checking the availability of resources in the Tarvex "
         "organization.");
  // The extension check needs the service for the profiles and the conversion, which --local rules
  // out. RunValidate relies on this exclusion when it uses the organization without checking it
  // again.
  cmd->MarkFlagsMutuallyExclusive({"local", "extensions"});
  return cmd;
}

}  // namespace tvx::cmd::score
