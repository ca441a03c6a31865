// Reading files and standard input, and entity documents from files,
// directories and standard input.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/yaml/decode.hpp"
#include "base/yaml/node.hpp"
#include "internal/entities/entity.hpp"

namespace tvx::files {

// A failure to read one path or one document. Its text is Message, then ": "
// and the cause when there is one.
struct FileError {
  std::string Path;
  std::string Message;
  std::optional<base::Error> Err;

  static constexpr std::string_view kTypeName = "*files.FileError";
  const std::optional<base::Error>& Unwrap() const { return Err; }
  std::string Text() const;
};

base::Error NewFileError(std::string path, std::string message, std::optional<base::Error> err);

// Entities read, and the failures met on the way; both in the order met.
struct ReadResult {
  std::vector<entities::EntityPtr> entities;
  std::vector<base::Error> errors;
};

class FileReader {
 public:
  virtual ~FileReader() = default;
  // The whole content of a file, or of the reader's input for "-".
  virtual base::Result<std::string> ReadFile(std::string_view path) = 0;
  // The entity documents of every path in turn: a file, "-", or (when
  // `allowDirs`) a directory's ".yaml" and ".yml" files in name order, one
  // level deep. No failure stops the walk.
  virtual ReadResult ReadYAMLFiles(const std::vector<std::string>& paths, bool allowDirs) = 0;
};

// The reader whose "-" reads `in`, which must outlive it.
std::shared_ptr<FileReader> NewFileReader(std::istream& in);

namespace internal {
// Calls `each` with the root of every YAML document of `content`, in order
// (an empty document's root is a null scalar); the first error stops.
base::Status ForEachDocument(std::string_view content,
                             const std::function<base::Status(const base::yaml::Node&)>& each);
// The same for a file read a piece at a time, with the errors of reading it
// whole (ReadFileInPieces).
base::Status ForEachDocumentOfFile(std::string_view path,
                                   const std::function<base::Status(const base::yaml::Node&)>& each);
// A document as a map: no keys for an empty or null document; a document
// that is not a mapping is an error. What `out` held is replaced (its
// storage used again); after an error it is unspecified.
base::Status ReadYaml(base::yaml::TypedDecoder& d, const base::yaml::Node& root, nlohmann::json& out);
}  // namespace internal

namespace internal {
// Reads a document's root into `value` (whatever it held is replaced).
template <class T>
base::Status ReadDocument(const base::yaml::Node& root, T& value) {
  base::yaml::TypedDecoder d;
  using internal::ReadYaml;
  TRY(ReadYaml(d, root, value));
  return d.Finish();
}

// Reads a document's root into a new T and hands that to `each`.
template <class T, class F>
auto DecodeEach(F& each) {
  return [&each](const base::yaml::Node& root) -> base::Status {
    T value{};
    TRY(ReadDocument(root, value));
    return each(std::move(value));
  };
}

// Reads every document's root into the same map, which `each` gets to read;
// the map's storage serves the next document again.
template <class F>
auto DecodeEachInto(nlohmann::json& value, F& each) {
  return [&value, &each](const base::yaml::Node& root) -> base::Status {
    TRY(ReadDocument(root, value));
    return each(std::as_const(value));
  };
}
}  // namespace internal

// Hands every YAML document of the file, each read into a new T, to `each`
// in order; the first failure (of reading, decoding or `each`) stops. T is a
// map (nlohmann::json), or a record with its own
// `base::Status ReadYaml(base::yaml::TypedDecoder&, const base::yaml::Node&, T&)`.
template <class T, class F>
base::Status ForEachYAMLAs(FileReader& reader, std::string_view path, F&& each) {
  ASSIGN_OR_RETURN(std::string content, reader.ReadFile(path));
  return internal::ForEachDocument(content, internal::DecodeEach<T>(each));
}

// Every YAML document of the file, each into a new T, in order.
template <class T>
base::Result<std::vector<T>> ReadYAMLAs(FileReader& reader, std::string_view path) {
  std::vector<T> out;
  TRY(ForEachYAMLAs<T>(reader, path, [&](T&& value) -> base::Status {
    out.push_back(std::move(value));
    return base::Ok();
  }));
  return out;
}

// Exactly one YAML document of the file.
template <class T>
base::Result<T> ReadSingleYAMLAs(FileReader& reader, std::string_view path) {
  ASSIGN_OR_RETURN(std::vector<T> docs, ReadYAMLAs<T>(reader, path));
  if (docs.size() > 1) {
    return base::Fail(
        base::Errorf("%s is a multi-part YAML document. Must only contain a single document", path));
  }
  if (docs.empty()) return base::Fail(base::Errorf("%s holds no YAML document", path));
  return std::move(docs.front());
}

}  // namespace tvx::files
