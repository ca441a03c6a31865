// Reading one YAML file, given relative to a base directory, into a record
// or map by way of JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/errors/errors.hpp"
#include "base/json/decode.hpp"

namespace tvx::yaml {

namespace internal {
// The path read: `path` joined to `base_dir` and cleaned, unless absolute.
std::string Resolve(std::string_view base_dir, std::string_view path);
// The file's first YAML document as JSON (null for an empty file).
base::Result<nlohmann::json> ReadFirstDocument(const std::string& path);
}  // namespace internal

// The first YAML document of the file as a T (a map, or a record with JSON
// key names); keys that T does not know are ignored, an empty file gives an
// empty T.
template <class T>
base::Result<T> ReadAndParseYamlFile(std::string_view base_dir, std::string_view path) {
  std::string resolved = internal::Resolve(base_dir, path);
  ASSIGN_OR_RETURN(nlohmann::json doc, internal::ReadFirstDocument(resolved));
  T out{};
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    if (doc.is_null()) doc = nlohmann::json::object();
  }
  if (base::Status st = base::json::Decode(doc, out); !st) {
    return base::Fail(base::Errorf("failed to unmarshal file: %s: %w", resolved, st.error()));
  }
  return out;
}

// Nothing, and no error, without a path; else as above.
template <class T>
base::Result<std::optional<T>> OptReadAndParseYamlFile(std::string_view base_dir,
                                                       const std::optional<std::string>& path) {
  if (!path) return std::optional<T>();
  ASSIGN_OR_RETURN(T out, ReadAndParseYamlFile<T>(base_dir, *path));
  return std::optional<T>(std::move(out));
}

}  // namespace tvx::yaml
