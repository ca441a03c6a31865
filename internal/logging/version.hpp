// The program's build identity and the version text made from it.
#pragma once

#include <string>
#include <string_view>

namespace veldra::logging {

struct BuildIdentity {
  // The path of the source module; its last element names the server.
  std::string module_path;
  std::string version;
  std::string revision;
  // When the revision was committed, RFC 3339.
  std::string time;
};

// Fixed when the program was built.
const BuildIdentity& ProgramIdentity();

// The module path and the version; for a version without "-" (a tagged
// build rather than a pseudo-version, which already names its revision)
// also the revision and the time.
std::string VersionText(const BuildIdentity& id);

// The last element of the module path ("veldra-cli").
std::string_view ModuleName(const BuildIdentity& id);

}  // namespace veldra::logging
