// Whole reads of files and streams, each under a size limit: input that never
// ends (a device, a pipe fed from /dev/zero) or that is far larger than any
// reader could use gets an error instead of filling memory.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace base::io {

// A failure of the operating system while reading; callers word it in their
// own way ("read PATH: input/output error").
struct ReadFailure {
  int errnum = 0;
  std::string Message() const;
};

// Input beyond its limit: "read NAME: larger than the limit of LIMIT bytes".
struct TooLarge {
  std::string name;
  std::size_t limit = 0;
  std::string Message() const;
};

// Appends `data` to `out`, or gives false when that would take `out` beyond
// `limit` bytes. The buffer grows by half at a time and never beyond the
// limit, so it holds at most what it may, not twice that.
bool AppendBounded(std::string& out, std::string_view data, std::size_t limit);

// Reads `fd` to its end. A regular file is sized first, so that its buffer is
// allocated once.
Result<std::string> ReadAll(int fd, std::size_t limit, std::string_view name);

// Reads `fd` a piece at a time under ReadAll's rules and with its errors, for
// a reader that need not hold the whole input at once.
class BoundedReader {
 public:
  BoundedReader(int fd, std::size_t limit, std::string_view name) : fd_(fd), limit_(limit), name_(name) {}
  // The size of a regular file that is not empty (checked against the limit
  // on the first Read), else 0.
  std::size_t SizeHint();
  // Up to `size` bytes into `buf`; 0 at the end.
  Result<std::size_t> Read(char* buf, std::size_t size);
  // Reads on to the end: the error that a whole read would have met, if any.
  Status Drain();

 private:
  int fd_;
  std::size_t limit_;
  std::string_view name_;
  bool sized_ = false;
  std::size_t size_ = 0;
  std::size_t total_ = 0;
};

// Reads `in` to its end.
Result<std::string> ReadAll(std::istream& in, std::size_t limit, std::string_view name);

}  // namespace base::io
