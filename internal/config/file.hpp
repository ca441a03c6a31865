// Reading and rewriting the configuration file.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/errors/errors.hpp"
#include "base/json/value.hpp"
#include "internal/config/config.hpp"

namespace tvx::config {

// The configuration file as read for rewriting.
struct ConfigFile {
  // The file's own values (not merged with flags or environment).
  Config record;
  std::string path;
  // The file's mapping as it was read, keys that the record lacks included,
  // so that a rewrite keeps them.
  base::json::Value document;
  // Held from the read until the record is dropped, so that concurrent
  // rewrites follow one another and none is lost.
  std::shared_ptr<const void> lock;
};

// Reads the file that Load used, else .tvxctl in the home directory (created
// empty, mode 0600, when it does not exist), under an exclusive lock on the
// file "<file>.lock" beside it (links followed). Anything but a regular file
// is refused.
base::Result<ConfigFile> readConfigFile();

// Replaces the file at `path` with `record` (keys with values only), keeping
// the keys of `kept` that the record does not have. The whole file is written
// to a temporary file of mode 0600 in the same folder, then renamed over the
// old one; links are followed, and only a regular file or a missing one is
// replaced.
base::Status writeConfigFile(const std::string& path, const Config& record, const base::json::Value& kept);
base::Status writeConfigFile(const std::string& path, const Config& record);

// The file that tvxctl reads when no --config flag is given: $TARVEX_CONFIG
// when it is set, else the first of the files searched in `home`; "" when
// there is none. Other programs that need tvxctl's values (its token) find the
// file this way, so that they read what tvxctl wrote.
std::string DefaultFilePath(const std::string& home);

// The file's own values. A file that does not exist fails with the kind
// FileNotFound, one whose text does not give the values with ParseFailure,
// any other read failure with a plain error.
struct ParseFailure {};
base::Result<Config> ReadFileValues(const std::string& path);

}  // namespace tvx::config
