/*
 * Builds the config command, which prints settings, and its set subcommand, which changes one
 * setting in the configuration file. Both lower the key as typed and look it up in one table that
 * ties spellings to Config members; the verbosity is handled apart, being a number. Showing reads
 * the active configuration held by the shared Tvxctl, while setting loads the file's own record,
 * checks and alters it, and writes it back, leaving the active configuration as it was. The Tvxctl
 * is held by reference and must outlive the commands.
 */
#include <nlohmann/json.hpp>

#include "base/command/value.hpp"
#include "base/http/check.hpp"
#include "internal/clierr/clierr.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/config/file.hpp"
#include "internal/rest/mask.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;
using config::Config;

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The text fields by the key a user types, and the name a confirmation uses.
struct TextKey {
  // Must be in lower case: lookups compare it with a lowered key, so a capital here would never
  // match.
  std::string_view typed;
  std::string Config::*field;
  std::string_view reported;  // empty: the key as typed
};

// Two spellings may share a member: "API-Prefix" lowers to "api-prefix", finds ApiPrefix and is
// confirmed as apiPrefix. The verbosity is absent because a number does not fit the string member
// pointer.
constexpr TextKey kTextKeys[] = {
    {"app", &Config::App, ""},
    {"env", &Config::Env, ""},
    {"org", &Config::Org, ""},
    {"token", &Config::Token, ""},
    {"output", &Config::Output, ""},
    {"context", &Config::Context, ""},
    {"apiprefix", &Config::ApiPrefix, "apiPrefix"},
    {"api-prefix", &Config::ApiPrefix, "apiPrefix"},
    {"currentdelta", &Config::CurrentDelta, "currentDelta"},
    {"current-delta", &Config::CurrentDelta, "currentDelta"},
};

// The result points into the static table, so it stays valid; null means that no text key matches.
// Callers test "verbose" before coming here.
const TextKey* FindTextKey(std::string_view lower) {
  for (const TextKey& k : kTextKeys) {
    if (k.typed == lower) return &k;
  }
  return nullptr;
}

base::Error UnknownKey(std::string_view key) {
  return clierr::NewInputValidationError("Unknown configuration key \"%s\".", key);
}

bool IsSupportedOutput(std::string_view output) {
  std::string lower = Lower(output);
  return lower == "json" || lower == "yaml" || lower == "table";
}

// Decimal digits with an optional sign, as a user types a number.
bool ParseDecimal(std::string_view text, int64_t& out) {
  // One sign at most is dropped for the digit check: "-12" leaves "12" and passes, "+-5" leaves
  // "-5" and a lone "-" leaves nothing, so both are refused. ParseInt still gets the text with its
  // sign.
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  base::Result<int64_t> n = base::command::ParseInt(text, 64);
  // A number that ParseInt refuses leaves out untouched.
  if (!n) return false;
  out = *n;
  return true;
}

base::Status ShowConfig(Tvxctl& tvx, const std::vector<std::string>& args) {
  auto printer = tvx.Printer(tvx.Config.Output);
  std::string key = args.empty() ? "view" : args[0];
  std::string lower = Lower(key);
  if (lower == "view") {
    // Masking works on a copy; changing tvx.Config itself would replace the real token for the
    // rest of the run.
    Config shown = tvx.Config;
    if (!shown.Token.empty()) shown.Token = std::string(rest::kMask);
    shown.ApiPrefix = base::http::RedactUrl(shown.ApiPrefix);
    return printer->Write(shown);
  }
  if (lower == "verbose") return printer->Write(tvx.Config.Verbosity);
  if (const TextKey* k = FindTextKey(lower)) return printer->Write(tvx.Config.*k->field);
  return base::Fail(UnknownKey(key));
}

base::Status SetConfig(Tvxctl& tvx, bool del, const std::vector<std::string>& args) {
  // Made from the active configuration, so the confirmation keeps the current format even when
  // this call changes "output".
  auto printer = tvx.Printer(tvx.Config.Output);
  std::string key, value;
  if (del) {
    key = args[0];
  } else {
    if (args.size() != 2) return base::Fail(clierr::NewInputValidationError("Invalid number of arguments."));
    key = args[0];
    value = args[1];
  }
  base::Result<config::ConfigFile> file = config::readConfigFile();
  if (!file) return base::Fail(clierr::NewUnexpectedError(file.error()));
  // The change goes into the file's record and not into tvx.Config, so values that came from
  // environment variables or switches do not end up in the file.
  Config& record = file->record;

  std::string lower = Lower(key);
  std::string reported = key;
  std::string shown = value;
  if (lower == "verbose") {
    // Deleting leaves the value empty, so removing "verbose" stores 0 and confirms 0. Both
    // variables must change, as one is parsed and the other is printed.
    if (value.empty()) value = shown = "0";
    if (!ParseDecimal(value, record.Verbosity)) {
      return base::Fail(clierr::NewInputValidationError("Invalid value for \"verbose\". Must be an integer"));
    }
  } else if (const TextKey* k = FindTextKey(lower)) {
    // Deleting needs no check: only values being set must be valid.
    if (lower == "org" && !del) TRY(config::ValidateOrganizationId(value));
    // A format that every later start would refuse is refused now.
    if (lower == "output" && !value.empty() && !IsSupportedOutput(value)) {
      return base::Fail(clierr::NewInputValidationError("Chosen output format (%s) is not supported", value));
    }
    record.*k->field = value;
    if (!k->reported.empty()) reported = k->reported;
    // The token is confirmed without being shown.
    if (lower == "token" && !value.empty()) shown = std::string(rest::kMask);
    // So is a password in the API prefix.
    if (k->field == &Config::ApiPrefix) shown = base::http::RedactUrl(value);
  } else {
    return base::Fail(UnknownKey(key));
  }

  // Reached only once the checks above have passed, so a refused key or value leaves the file
  // unwritten.
  base::Status written = config::writeConfigFile(file->path, record, file->document);
  if (!written) return base::Fail(clierr::NewUnexpectedError(written.error()));
  return printer->Write(base::Sprintf("Configuration key %s set successfully to %s", reported, shown));
}

}  // namespace

std::unique_ptr<Command> NewConfigCmd(Tvxctl& tvx) {
  auto config_cmd = std::make_unique<Command>(CommandSpec{
      .use = "config [KEY]",
      .short_help = "Show the value of a particular config key",
      .long_help =
          "Show the value of a particular config key\n\n"
          "KEY must be one of the configuration keys. Without KEY, the entire configuration is output "
          "as YAML.\n"
          "This helps to find out what the CLI understands of its environment: the command returns the "
          "active configuration, a combination of the configuration file, the environment variables and "
          "the command-line switches.",
      .example = "# Show the current context\ntvxctl config context\n\n# Show the entire configuration\n"
                 "tvxctl config view",
      .args = base::command::MaximumNArgs(1),
      .run = [&tvx](Command&, const std::vector<std::string>& args) { return ShowConfig(tvx, args); }});

  auto set_cmd = std::make_unique<Command>(CommandSpec{
      .use = "set ID [value]",
      .short_help = "Set configuration key",
      .long_help =
          "Set configuration key\n\n"
          "The configuration key ID is updated to the value specified. KEY must be one of the "
          "configuration keys.\n"
          "Only the keys in the specified config file are updated, or in the default configuration file "
          ".tvxctl in the home directory. Configuration set in the environment variables is not "
          "affected.",
      .example = "# Use a custom API address\ntvxctl config set apiPrefix https://api.tarvex.internal\n\n"
                 "# Set the organization\ntvxctl config set org my-org",
      .args = base::command::RangeArgs(1, 2),
      .run = [&tvx](Command& cmd, const std::vector<std::string>& args) -> base::Status {
        ASSIGN_OR_RETURN(bool del, cmd.Flags().GetBool("delete"));
        return SetConfig(tvx, del, args);
      }});
  set_cmd->Flags().Bool("delete", "d", false, "If the key should be deleted from the tvxctl config file.");
  // The flag has to be added before this move, which leaves set_cmd null.
  config_cmd->AddCommand(std::move(set_cmd));
  return config_cmd;
}

}  // namespace tvx::cmd
