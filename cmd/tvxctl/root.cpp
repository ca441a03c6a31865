/*
 * Assembles the tvxctl program: the constructor makes the long-lived parts and the command tree,
 * and Run executes one command line and turns its outcome into an exit code. Between the two,
 * BeforeCommand runs as the root's hook; it loads the configuration, checks it and only then
 * builds the API client. The commands hold a reference to the shared Tvxctl object, so they find
 * there the clients that the hook has just stored. The configuration is shared in the same way,
 * and the request loggers read it at the time they run.
 */
#include "cmd/tvxctl/root.hpp"

#include <chrono>
#include <cstdlib>
#include <ostream>

#include "base/http/curl_doer.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/cmd/loggers.hpp"
#include "internal/cmd/resources/resources.hpp"
#include "internal/cmd/score/score.hpp"
#include "internal/tarvex/tarvex.hpp"

namespace tvx::tvxctl {
namespace {

using base::command::Command;
using base::command::CommandSpec;

// The formats that results may be printed in, in the order the help names them.
constexpr std::string_view kOutputFormats[] = {"json", "yaml", "table"};
// Goes to the CurlDoer that BeforeCommand builds for the client library; the raw client made in
// the constructor is not given it.
constexpr std::chrono::seconds kClientTimeout{15};

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char may hold for bytes above 127,
  // hence the cast to unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string JoinedFormats() {
  std::string out;
  // The separator goes before each name but the first, which gives "json, yaml, table".
  for (std::string_view f : kOutputFormats) out += (out.empty() ? "" : ", ") + std::string(f);
  return out;
}

}  // namespace

std::string UserAgentName(std::string_view version) {
  const char* custom = std::getenv("TARVEX_OVERRIDE_USER_AGENT");
  // The override replaces the whole string, the "tarvex-cli/" prefix included.
  if (custom && *custom) return custom;
  return "tarvex-cli/" + std::string(version);
}

App::App(std::string version, std::string app_name, printer::Output& out, std::istream& in, std::ostream& err)
    : app_name_(std::move(app_name)), err_(err) {
  // The order matters: NewTvxctl takes the raw client by reference, and the commands registered
  // further down refer to the object in tvx_. The members are declared in this order too, so the
  // command tree is destroyed before what it refers to.
  rest_client_ = std::make_unique<rest::RawClient>(config_, app_name_, err_);
  tvx_ = cmd::NewTvxctl(config_, *rest_client_, files::NewFileReader(in), printer::CreatePrinterFactory(out));

  // The hook captures this, so an App has to stay at the address where it was constructed.
  root_ = std::make_unique<Command>(CommandSpec{
      .use = "tvxctl [verb]",
      .short_help = "tvxctl is the CLI tool for Tarvex",
      .long_help = "tvxctl is the CLI to interact with the Tarvex Ombrix.\n\nFind more information at " +
                   std::string(cmd::kDocsURL),
      .persistent_pre_run = [this](Command& cmd,
                                   const std::vector<std::string>&) { return BeforeCommand(cmd); },
  });
  root_->SetIn(&in);
  root_->SetErr(&err);
  // BeforeCommand reads this same set by name ("config", "verbose") and passes it to config::Load,
  // so renaming a flag here means changing its readers as well.
  base::command::FlagSet& flags = root_->PersistentFlags();
  // The help text and the check in BeforeCommand both come from kOutputFormats, so a format added
  // there shows up in both.
  flags.String("output", "o", "table", base::Sprintf("The output format. One of: (%s).", JoinedFormats()));
  flags.String(
      "token", "", "",
      "The Tarvex authentication token to use for requests. It is recommended to use the TARVEX_TOKEN "
      "environment variable instead.");
  flags.String("api-prefix", "", std::string(kDefaultApiPrefix),
               "The Tarvex API prefix for use with on-prem Tarvex setups.");
  flags.String("org", "", "",
               "The Tarvex org to use. Overrides the config file and TARVEX_ORG environment variable.");
  flags.String("app", "", "",
               "The Tarvex app to use. Overrides the config file and TARVEX_APP environment variable.");
  flags.String(
      "env", "", "",
      "The Tarvex environment to use. Overrides the config file and TARVEX_ENV environment variable.");
  flags.Int32("verbose", "v", 0, "Number for the log level verbosity, from 0 (low) to 9 (high).");
  flags.String("config", "", "", "Path to the tvxctl config file to use.");

  // A flag the command does not know, or a value it cannot read, is the user's input.
  root_->SetFlagErrorFunc(
      [](Command&, const base::Error& err) { return clierr::NewInputValidationError("%w", err); });

  // Each command is built when the command line names it (or help lists them all).
  cmd::Tvxctl& tvx = *tvx_;
  // The factories outlive this constructor. What they capture as tvx is the object owned by tvx_,
  // not a local, so it remains valid for as long as the App does.
  auto add = [this](std::string name, auto make) {
    root_->AddLazyCommand(std::move(name), {}, std::move(make));
  };
  add("get", [&tvx] { return cmd::NewGetCmd(tvx); });
  add("create", [&tvx] { return cmd::NewCreateCmd(tvx); });
  add("apply", [&tvx] { return cmd::NewApplyCmd(tvx); });
  add("delete", [&tvx] { return cmd::NewDeleteCmd(tvx); });
  add("deploy", [&tvx] { return cmd::NewDeployCmd(tvx); });
  add("diff", [&tvx] { return cmd::NewDiffCmd(tvx); });
  add("update", [&tvx] { return cmd::NewUpdateCmd(tvx); });
  // The parameter is moved into the factory here, so no later line of the constructor may read it.
  add("version", [version = std::move(version)] { return cmd::NewVersionCmd(version); });
  add("api", [&tvx] { return cmd::NewApiCmd(tvx); });
  add("config", [&tvx] { return cmd::NewConfigCmd(tvx); });
  add("login", [&tvx] { return cmd::NewLoginCmd(tvx); });
  add("score", [&tvx] { return cmd::score::NewScoreCmd(tvx); });
  add("resources", [&tvx] { return cmd::resources::NewResourcesCmd(tvx); });
}

// Any failure returned here ends the run before the command's own code starts. The configuration
// has to be loaded first, because the format check, the token, the URL and the logging all read
// it.
base::Status App::BeforeCommand(Command& cmd) {
  cmd::Tvxctl& tvx = *tvx_;
  // Replaces the reader made in the constructor, so that file input follows the stream set on the
  // command that is running.
  tvx.FileReader = files::NewFileReader(cmd.InOrStdin());

  base::command::FlagSet& flags = root_->PersistentFlags();
  std::string path;
  // Only a --config given on the command line counts; otherwise the environment decides the path.
  if (flags.Changed("config")) {
    ASSIGN_OR_RETURN(path, flags.GetString("config"));
  } else {
    path = config::FilePathFromEnvironment();
  }
  if (base::Status loaded = config::Load(config_, path, flags); !loaded) {
    // A missing file is reported anew with its path; other load errors are passed on unchanged.
    if (base::As<config::FileNotFound>(loaded.error())) {
      return base::Fail(base::Errorf("unable to load specified config file: %s", path));
    }
    return loaded;
  }
  ASSIGN_OR_RETURN(int32_t verbosity, flags.GetInt32("verbose"));
  // Set after Load, so the flag's value stands whatever Load did with this field. The loggers
  // below pick it up through their reference.
  config_.Verbosity = verbosity;

  bool supported = false;
  // The loaded value is checked, not the flag, and case is ignored: "JSON" passes. config_.Output
  // itself keeps the spelling it was given.
  for (std::string_view f : kOutputFormats) supported = supported || Lower(config_.Output) == f;
  if (!supported) {
    return base::Fail(
        clierr::NewInputValidationError("Chosen output format (%s) is not supported", config_.Output));
  }

  auto http = std::make_shared<base::http::CurlDoer>(base::http::CurlOptions{.timeout = kClientTimeout});
  // The logging callbacks capture references to the App's config_ and to the error stream, not
  // copies, so both have to outlive the client, and a later change of verbosity takes effect at
  // once.
  const config::Config& cfg = config_;
  std::ostream& log = err_;
  client_config_ = apiclient::Config{
      .Token = cfg.Token,
      .URL = cfg.ApiPrefix,
      .RequestLogger =
          [&cfg, &log](const apiclient::RequestDetails& r) {
            cmd::LogRequest(log, cfg.Verbosity, r.Method, r.URL.String(), r.Body);
          },
      .ResponseLogger =
          [&cfg, &log](const apiclient::ResponseDetails& r) {
            cmd::LogResponse(log, cfg.Verbosity, r.StatusCode, r.Body);
          },
      .LogWanted = [&cfg] { return cmd::LogsAt(cfg.Verbosity); },
      .Client = http,
      .SkipInitialTokenCheck = true,
      .InternalApp = app_name_,
  };
  // SkipInitialTokenCheck keeps a missing token from failing here; the first request fails
  // instead. Commands that send none, such as version, therefore work without a token.
  base::Result<std::shared_ptr<apiclient::Client>> client = apiclient::NewClient(client_config_);
  if (!client) return base::Fail(base::Errorf("failed to initialize tarvex client: %w", client.error()));
  tvx.TvxClient = std::move(*client);
  // The resource API is built on the client just stored, so this line has to follow the one above.
  tvx.TvxCrudApi = tarvex::NewTarvexAPI(tvx.TvxClient);
  return base::Ok();
}

int App::Run(std::vector<std::string> args) {
  root_->SetArgs(std::move(args));
  // ExecuteC returns the command along with the status, and ErrorExit needs it to print the right
  // usage text.
  return ErrorExit(root_->ExecuteC(), err_);
}

int ErrorExit(const base::command::ExecuteResult& result, std::ostream& err) {
  if (result.status) return 0;
  const base::Error& e = result.status.error();
  // The text is put together in a fixed order, message, cause, usage, and written in one go. The
  // command may be null, in which case the usage is left out even if the error asks for it.
  if (const clierr::CliError* c = base::As<clierr::CliError>(e)) {
    std::string text = c->DisplayMessage + "\n";
    if (c->ShowErr) text += base::Sprintf("%+v\n", c->Err);
    if (c->ShowUsage && result.command) text += result.command->UsageString();
    err << text << std::flush;
    return static_cast<int>(c->ExitCode);
  }
  err << base::Sprintf("%+v\n", e) << std::flush;
  return 1;
}

}  // namespace tvx::tvxctl
