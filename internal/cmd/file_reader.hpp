// Reading files and standard input for the commands.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace tvx::cmd {

// Kind of a failure to open or read a file: the operating system's reason.
struct FileSystemError {
  int errnum = 0;
};
bool IsNotExist(const base::Error& err);
bool IsPermission(const base::Error& err);

class FileReader {
 public:
  // "-" names `in`.
  explicit FileReader(std::istream& in) : in_(in) {}
  // The whole of a file, or of the input for "-".
  base::Result<std::string> ReadFile(std::string_view path);

 private:
  std::istream& in_;
};

}  // namespace tvx::cmd
