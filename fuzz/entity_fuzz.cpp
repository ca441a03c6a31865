// Full IDs typed by users and entity documents read from files: any input
// gives an ID or an error, documents or failures, never a crash or a hang.
// The first line is an ID, the second a context; the whole input is also
// read as a stream of entity documents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "internal/files/reader.hpp"
#include "internal/tarvex/ids.hpp"

namespace {

constexpr std::string_view kKinds[] = {
    "Organization",    "Application",    "Environment",    "EnvironmentType", "Deployment",
    "DeploymentError", "Account",        "Definition",     "Delta",           "Set",
    "ResourceType",    "ResourceDriver", "ActiveResource", "Value",           "ArtefactVersion"};

std::string_view Line(std::string_view& text) {
  size_t nl = text.find('\n');
  std::string_view line = text.substr(0, nl);
  text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view rest = text;
  std::string_view id = Line(rest);
  std::string_view context = Line(rest);
  for (std::string_view kind : kKinds) {
    (void)tvx::tarvex::IsValidIDSuffixForKind(id, kind, 1);
    base::Result<std::string> full = tvx::tarvex::ExpandWithContext(id, kind, context);
    // A completed ID is absolute, and completing it again changes nothing
    // (a value's ID shape depends on the ID itself, errors' on their collection,
    // and a trailing slash is dropped when an ID is split).
    if (full && (full->empty() || (*full)[0] != '/')) std::abort();
    if (full && !full->ends_with('/') && kind != "DeploymentError" && kind != "Value") {
      base::Result<std::string> again = tvx::tarvex::ExpandWithContext(*full, kind, "");
      if (!again || *again != *full) std::abort();
    }
  }
  std::istringstream in{std::string(text)};
  auto reader = tvx::files::NewFileReader(in);
  tvx::files::ReadResult read = reader->ReadYAMLFiles({"-"}, true);
  for (const auto& e : read.entities) {
    (void)e->GetFullID();
    (void)e->GetTableFieldsValues();
    if (!base::json::Marshal(*e)) std::abort();
  }
  return 0;
}
