/*
 * Gathers the build's constants into one identity and derives the version text and the short name
 * from it.
 */
#include "internal/logging/version.hpp"

#include "build_info.hpp"

#ifndef VELDRA_MODULE_PATH
#define VELDRA_MODULE_PATH "tarvex/veldra-cli"
#endif

namespace veldra::logging {

const BuildIdentity& ProgramIdentity() {
  static const BuildIdentity id{.module_path = VELDRA_MODULE_PATH,
                                .version = build_info::kVersion,
                                .revision = build_info::kRevision,
                                .time = build_info::kCommitTime};
  return id;
}

std::string VersionText(const BuildIdentity& id) {
  std::string text = id.module_path + " " + id.version;
  // A version "1.2.0" gets revision and time appended; "1.2.0-x" doesn't.
  if (id.version.find('-') == std::string::npos) text += " " + id.revision + " " + id.time;
  return text;
}

// The result points into id.module_path, so id must outlive it. A path without a slash is returned
// whole.
std::string_view ModuleName(const BuildIdentity& id) {
  std::string_view path = id.module_path;
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace veldra::logging
