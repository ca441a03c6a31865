// apigen: writes the C++ of the client library from the API description.
//
//   apigen --out DIR FILE...
//
// FILE paths are named in the banners as given. Files whose content has not
// changed are left untouched, so that the build recompiles only what moved.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/apigen/emit.hpp"
#include "tools/apigen/load.hpp"

namespace {

// Binary mode keeps the bytes as they are on disk, which the exact comparison in WriteIfChanged
// relies on.
base::Result<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Fail(base::Errorf("cannot read %s", path));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes to a sibling file first and renames it over the target, so a failed write leaves the old
// target in place.
base::Status WriteIfChanged(const std::filesystem::path& path, const std::string& content) {
  // A target that cannot be read, as on a first run, counts as changed and is written.
  if (base::Result<std::string> old = ReadFile(path.string()); old && *old == content) return base::Ok();
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    // The inner scope destroys the stream, flushing and closing the file before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) return base::Fail(base::Errorf("cannot write %s", tmp.string()));
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) return base::Fail(base::Errorf("cannot write %s: %s", path.string(), ec.message()));
  return base::Ok();
}

base::Status Run(int argc, char** argv) {
  std::string out_dir;
  std::vector<apigen::SourceFile> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A trailing --out with no value falls through to the unknown flag error; if repeated, the
    // last directory wins.
    if (arg == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (arg.starts_with("-")) {
      return base::Fail(base::Errorf("unknown flag %s", arg));
    } else {
      ASSIGN_OR_RETURN(std::string text, ReadFile(arg));
      files.push_back({arg, std::move(text)});
    }
  }
  if (out_dir.empty() || files.empty()) return base::Fail(base::NewError("usage: apigen --out DIR FILE..."));
  // Loading and emitting both finish before the output directory is touched, so a bad description
  // changes nothing on disk.
  ASSIGN_OR_RETURN(apigen::Description d, apigen::LoadDescription(files));
  ASSIGN_OR_RETURN(auto generated, apigen::Emit(d));
  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  if (ec) return base::Fail(base::Errorf("cannot create %s: %s", out_dir, ec.message()));
  // The first failure ends the run, but files already replaced stay replaced.
  for (const auto& [name, content] : generated)
    TRY(WriteIfChanged(std::filesystem::path(out_dir) / name, content));
  return base::Ok();
}

}  // namespace

int main(int argc, char** argv) {
  base::Status s = Run(argc, argv);
  if (!s) {
    std::fprintf(stderr, "apigen: %s\n", s.error().Message().c_str());
    return 1;
  }
  return 0;
}
