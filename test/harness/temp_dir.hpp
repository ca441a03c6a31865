// A directory of its own for one test, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

namespace harness {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes `content` to `relative` (parent folders made as needed) and
  // returns the file's full path.
  std::string Write(std::string_view relative, std::string_view content) const;
  // The content of `relative`; fails the test when it cannot be read.
  std::string Read(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace harness
