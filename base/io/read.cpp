/*
 * Reads descriptors and streams to their end while holding the input to a byte limit.
 * BoundedReader refuses a regular file by its size before reading, and also counts the bytes as
 * they come, which catches pipes, devices and files that grow meanwhile. ReadAll collects the
 * pieces through AppendBounded. Input of exactly the limit passes; one byte more is an error.
 */
#include "base/io/read.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>

namespace base::io {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

Error TooLargeError(std::string_view name, std::size_t limit) {
  return Error::OfKind(TooLarge{std::string(name), limit});
}

// A fresh string reserves exactly what it is asked for; growing one in place
// may double it instead.
void Grow(std::string& out, std::size_t capacity) {
  std::string bigger;
  bigger.reserve(capacity);
  bigger.append(out);
  out.swap(bigger);
}

}  // namespace

std::string ReadFailure::Message() const { return std::strerror(errnum); }

std::string TooLarge::Message() const {
  return Sprintf("read %s: larger than the limit of %d bytes", name, limit);
}

bool AppendBounded(std::string& out, std::string_view data, std::size_t limit) {
  // The first test keeps limit - data.size() from wrapping below zero, and once both have passed,
  // the sum of the sizes cannot overflow.
  if (data.size() > limit || out.size() > limit - data.size()) return false;
  std::size_t need = out.size() + data.size();
  if (need > out.capacity()) {
    // From a full 200000 bytes, one byte more gives max(200001, 300000) = 300000, or 250000 under
    // a limit of 250000. A small buffer grows by at least 64 KiB if the limit allows.
    std::size_t step = std::max(out.capacity() / 2, kChunk);
    Grow(out, std::min(limit, std::max(need, out.capacity() + step)));
  }
  out.append(data);
  return true;
}

std::size_t BoundedReader::SizeHint() {
  // Asked of the system once. 0 stands alike for a pipe, a device, an empty file or a failed
  // fstat, so it does not mean that there is nothing to read.
  if (!sized_) {
    sized_ = true;
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
      size_ = static_cast<std::size_t>(st.st_size);
  }
  return size_;
}

Result<std::size_t> BoundedReader::Read(char* buf, std::size_t size) {
  if (SizeHint() > limit_) return Fail(TooLargeError(name_, limit_));
  for (;;) {
    ssize_t n = ::read(fd_, buf, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Error::OfKind(ReadFailure{errno}));
    total_ += static_cast<std::size_t>(n);
    if (total_ > limit_) return Fail(TooLargeError(name_, limit_));
    return static_cast<std::size_t>(n);
  }
}

Status BoundedReader::Drain() {
  char buf[kChunk];
  for (;;) {
    ASSIGN_OR_RETURN(std::size_t n, Read(buf, sizeof buf));
    if (n == 0) return Ok();
  }
}

Result<std::string> ReadAll(int fd, std::size_t limit, std::string_view name) {
  BoundedReader reader(fd, limit, name);
  std::string out;
  if (std::size_t size = reader.SizeHint(); size > 0 && size <= limit) out.reserve(size);
  char buf[kChunk];
  for (;;) {
    ASSIGN_OR_RETURN(std::size_t n, reader.Read(buf, sizeof buf));
    if (n == 0) return out;
    if (!AppendBounded(out, std::string_view(buf, n), limit)) return Fail(TooLargeError(name, limit));
  }
}

Result<std::string> ReadAll(std::istream& in, std::size_t limit, std::string_view name) {
  std::string out;
  char buf[kChunk];
  while (in) {
    in.read(buf, sizeof buf);
    // A short last read sets the stream's fail state but still delivers gcount bytes, so they are
    // appended before the loop looks at the state again.
    std::size_t n = static_cast<std::size_t>(in.gcount());
    if (n > 0 && !AppendBounded(out, std::string_view(buf, n), limit))
      return Fail(TooLargeError(name, limit));
  }
  if (in.bad()) return Fail(Error::OfKind(ReadFailure{EIO}));
  return out;
}

}  // namespace base::io
