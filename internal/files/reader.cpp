#include "internal/files/reader.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <istream>
#include <iterator>

#include "base/format/format.hpp"
#include "base/io/read.hpp"
#include "base/yaml/reader.hpp"
#include "internal/files/document.hpp"
#include "internal/files/path.hpp"

namespace tvx::files {

std::string FileError::Text() const { return Err ? Message + ": " + Err->Message() : Message; }

base::Error NewFileError(std::string path, std::string message, std::optional<base::Error> err) {
  FileError e{std::move(path), std::move(message), std::move(err)};
  std::string text = e.Text();
  return base::Error::OfKind(std::move(e), std::move(text));
}

namespace internal {

namespace {

base::Status EachDocument(base::yaml::Reader& reader,
                          const std::function<base::Status(const base::yaml::Node&)>& each) {
  while (true) {
    ASSIGN_OR_RETURN(std::optional<base::yaml::Document> doc, reader.Next());
    if (!doc) return base::Ok();
    TRY(each(doc->Root()));
  }
}

}  // namespace

base::Status ForEachDocument(std::string_view content,
                             const std::function<base::Status(const base::yaml::Node&)>& each) {
  base::yaml::Reader reader(content);
  return EachDocument(reader, each);
}

base::Status ForEachDocumentOfFile(std::string_view path,
                                   const std::function<base::Status(const base::yaml::Node&)>& each) {
  return ReadFileInPieces(path, [&](const ByteSource& source) {
    base::yaml::Reader reader(source);
    return EachDocument(reader, each);
  });
}

base::Status ReadYaml(base::yaml::TypedDecoder& d, const base::yaml::Node& root, nlohmann::json& out) {
  if (!d.AnyInto(root, out)) return base::Ok();
  if (out.is_null()) {
    out = nlohmann::json::object();
  } else if (!out.is_object()) {
    // Only to record the mismatch in the reader's own words.
    d.Record(root, "map[string]interface {}",
             [](const std::string&, const base::yaml::Node&) { return true; });
  }
  return base::Ok();
}

}  // namespace internal

namespace {

bool IsYamlName(std::string_view name) { return name.ends_with(".yaml") || name.ends_with(".yml"); }

class fileReader final : public FileReader {
 public:
  explicit fileReader(std::istream& in) : stdin_(in) {}

  base::Result<std::string> ReadFile(std::string_view path) override {
    if (path != "-") return ReadWholeFile(path);
    base::Result<std::string> out = base::io::ReadAll(stdin_, kMaxFileBytes, "/dev/stdin");
    if (!out && base::As<base::io::ReadFailure>(out.error())) {
      return base::Fail(base::NewError("read /dev/stdin: input/output error"));
    }
    return out;
  }

  ReadResult ReadYAMLFiles(const std::vector<std::string>& paths, bool allowDirs) override {
    ReadResult result;
    for (const std::string& path : paths) ReadPath(path, allowDirs, result);
    return result;
  }

 private:
  void ReadPath(const std::string& path, bool allowDirs, ReadResult& result) {
    if (path != "-") {
      std::error_code ec;
      std::filesystem::file_status st = std::filesystem::status(path, ec);
      if (ec) {
        result.errors.push_back(NewFileError(path, path, NewPathError("stat", path, ec.value())));
        return;
      }
      if (std::filesystem::is_directory(st)) {
        if (allowDirs) ReadDirectory(path, result);
        return;
      }
    }
    // Each document is converted as soon as it is read, so that only one
    // parsed document is held at a time; a file that fails to decode
    // anywhere still loses all its documents.
    ReadResult file;
    size_t i = 0;
    auto convert = [&](const nlohmann::json& doc) -> base::Status {
      size_t index = i++;
      if (doc.empty()) return base::Ok();
      base::Result<entities::EntityPtr> entity = asTarvexEntity(doc);
      if (!entity) {
        file.errors.push_back(
            NewFileError(path, base::Sprintf("%s, document %d", path, index), entity.error()));
      } else {
        file.entities.push_back(std::move(*entity));
      }
      return base::Ok();
    };
    // Each document is read into the tree of the one before: documents of a
    // file mostly share their shape, and the tree's nodes are used again.
    nlohmann::json doc;
    auto each = internal::DecodeEachInto(doc, convert);
    // A file is read a piece at a time: only the documents it holds are kept.
    auto read_input = [&]() -> base::Status {
      ASSIGN_OR_RETURN(std::string content, ReadFile(path));
      return internal::ForEachDocument(content, each);
    };
    base::Status read = path == "-" ? read_input() : internal::ForEachDocumentOfFile(path, each);
    if (!read) {
      // Named, so that among several -f paths the user knows which to fix.
      result.errors.push_back(NewFileError(path, path + ": failed to read", read.error()));
      return;
    }
    Append(std::move(file), result);
  }

  // Into an empty list the other list moves whole: a second list as long as
  // a large file's would only add to the peak.
  template <class T>
  static void Append(std::vector<T>&& from, std::vector<T>& to) {
    if (to.empty()) {
      to = std::move(from);
      return;
    }
    std::move(from.begin(), from.end(), std::back_inserter(to));
  }
  static void Append(ReadResult&& from, ReadResult& to) {
    Append(std::move(from.entities), to.entities);
    Append(std::move(from.errors), to.errors);
  }

  void ReadDirectory(const std::string& dir, ReadResult& result) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    std::vector<std::string> names;
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      std::error_code type_ec;
      if (it->symlink_status(type_ec).type() == std::filesystem::file_type::directory) continue;
      std::string name = it->path().filename().string();
      if (IsYamlName(name)) names.push_back(std::move(name));
    }
    if (ec) {
      result.errors.push_back(NewFileError(dir, dir, NewPathError("open", dir, ec.value())));
      return;
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> files;
    for (const std::string& name : names) files.push_back(Join(dir, name));
    Append(ReadYAMLFiles(files, false), result);
  }

  std::istream& stdin_;
};

}  // namespace

std::shared_ptr<FileReader> NewFileReader(std::istream& in) { return std::make_shared<fileReader>(in); }

}  // namespace tvx::files
