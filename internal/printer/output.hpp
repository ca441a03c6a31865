// Where printers write: a byte sink that tells how much of a write it took.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace tvx::printer {

struct WriteResult {
  size_t written = 0;
  // Set when not every byte was written.
  std::optional<base::Error> error;
};

class Output {
 public:
  virtual ~Output() = default;
  // Writes all of `data`, or as much as it can and the reason it stopped.
  virtual WriteResult Write(std::string_view data) = 0;
};

// A file descriptor; `name` words its errors ("write /dev/stdout: ...").
class FdOutput final : public Output {
 public:
  FdOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  WriteResult Write(std::string_view data) override;

 private:
  int fd_;
  std::string name_;
};

// Standard output. Output buffered in std::cout goes out first, so that the
// two never cross.
Output& Stdout();

// A C++ stream, taken as all or nothing.
class StreamOutput final : public Output {
 public:
  explicit StreamOutput(std::ostream& out) : out_(out) {}
  WriteResult Write(std::string_view data) override;

 private:
  std::ostream& out_;
};

}  // namespace tvx::printer
