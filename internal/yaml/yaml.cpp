/*
 * Resolves a path against a base directory and turns the first YAML document of a file into JSON,
 * with the path named in each failure.
 */
#include "internal/yaml/yaml.hpp"

#include "base/yaml/convert.hpp"
#include "internal/files/path.hpp"

namespace tvx::yaml::internal {

std::string Resolve(std::string_view base_dir, std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  return files::Join(base_dir, path);
}

base::Result<nlohmann::json> ReadFirstDocument(const std::string& path) {
  base::Result<std::string> content = files::ReadWholeFile(path);
  // Wrapping with %w keeps the cause, so callers can still test it with files::IsNotExist.
  if (!content) return base::Fail(base::Errorf("failed to read %s: %w", path, content.error()));
  base::Result<nlohmann::json> doc = base::yaml::FirstDocumentToJson(*content);
  if (!doc) return base::Fail(base::Errorf("failed to unmarshal file: %s: %w", path, doc.error()));
  return doc;
}

}  // namespace tvx::yaml::internal
