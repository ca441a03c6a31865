// tvxctl's effective configuration, merged from flags, environment and the
// configuration file, and the file itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/command/flags.hpp"
#include "base/errors/errors.hpp"

namespace base::json {
class Writer;
}  // namespace base::json

namespace tvx::config {

struct Config {
  std::string ApiPrefix{};
  std::string Context{};
  std::string Org{};
  std::string App{};
  std::string Env{};
  std::string CurrentDelta{};
  std::string Token{};
  std::string DeviceID{};
  std::string Output{};
  int64_t Verbosity = 0;

  friend bool operator==(const Config&, const Config&) = default;
};

// The record under the file's keys, in field order, empty values left out.
void WriteJson(base::json::Writer& w, const Config& c);

// The name of the configuration file in the home directory.
inline constexpr std::string_view kFileName = ".tvxctl";

// Kind of the failure when a file named explicitly does not exist.
struct FileNotFound {
  std::string path{};
};

// Fills `cfg` from the configuration file (`path` when not empty, else the
// first of the files searched in the home directory), the environment and
// `flags` (the global flags), then derives the context. The file used is
// remembered for readConfigFile. Exits the process with 1 when the home
// directory cannot be determined.
base::Status Load(Config& cfg, std::string_view path, const base::command::FlagSet& flags);

// The file that $TARVEX_CONFIG names, or "" when it names none; read when no
// --config flag is given.
std::string FilePathFromEnvironment();

// Sets Context from Org, App and Env when Org is set.
void loadContext(Config& cfg);

// Checks that the configuration names what a command of `level` ("org",
// "app" or "env") needs; other levels pass.
base::Status EnsureContext(const Config& cfg, std::string_view level);

// An organization ID: lower-case letters and digits, single hyphens between
// them, at least two characters.
base::Status ValidateOrganizationId(std::string_view id);

// The home directory ($HOME), or an error when it is not set.
base::Result<std::string> HomeDir();

}  // namespace tvx::config
