// File paths and the operating system's file errors, in the forms that
// messages show them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace tvx::files {

// A failed file operation: "open x.yaml: no such file or directory".
struct PathError {
  std::string Op;
  std::string Path;
  int Errno = 0;

  static constexpr std::string_view kTypeName = "*fs.PathError";
  std::string Message() const;
};

base::Error NewPathError(std::string_view op, std::string_view path, int errnum);

// True when `err` is or wraps the failure of a path that does not exist.
bool IsNotExist(const base::Error& err);
// True when `err` is or wraps a refused permission.
bool IsPermission(const base::Error& err);

// The shortest path that names the same file by purely lexical processing:
// duplicate slashes and "." segments dropped, ".." resolved where it can be;
// "" becomes ".".
std::string Clean(std::string_view path);

// `dir` and `name` joined with a slash and cleaned; empty parts are left out.
std::string Join(std::string_view dir, std::string_view name);

// The most that a document or body file may hold.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// The whole content of a file, up to kMaxFileBytes.
base::Result<std::string> ReadWholeFile(std::string_view path);

// Fills up to the given number of bytes and gives how many it filled (0 at
// the end), or nullopt when reading failed.
using ByteSource = std::function<std::optional<std::size_t>(char*, std::size_t)>;

// Hands `consume` the file's content a piece at a time, so that it need not
// be held whole, under ReadWholeFile's limit and with its errors: a failure to
// read comes back in place of `consume`'s own failure, also when it lies
// beyond the point where `consume` stopped, as a whole read would meet it first.
base::Status ReadFileInPieces(std::string_view path,
                              const std::function<base::Status(const ByteSource&)>& consume);

}  // namespace tvx::files
