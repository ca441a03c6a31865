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
  if (data.size() > limit || out.size() > limit - data.size()) return false;
  std::size_t need = out.size() + data.size();
  if (need > out.capacity()) {
    std::size_t step = std::max(out.capacity() / 2, kChunk);
    Grow(out, std::min(limit, std::max(need, out.capacity() + step)));
  }
  out.append(data);
  return true;
}

Result<std::string> ReadAll(int fd, std::size_t limit, std::string_view name) {
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (static_cast<std::size_t>(st.st_size) > limit) return Fail(TooLargeError(name, limit));
    out.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[kChunk];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Error::OfKind(ReadFailure{errno}));
    if (n == 0) return out;
    if (!AppendBounded(out, std::string_view(buf, static_cast<std::size_t>(n)), limit)) {
      return Fail(TooLargeError(name, limit));
    }
  }
}

Result<std::string> ReadAll(std::istream& in, std::size_t limit, std::string_view name) {
  std::string out;
  char buf[kChunk];
  while (in) {
    in.read(buf, sizeof buf);
    std::size_t n = static_cast<std::size_t>(in.gcount());
    if (n > 0 && !AppendBounded(out, std::string_view(buf, n), limit))
      return Fail(TooLargeError(name, limit));
  }
  if (in.bad()) return Fail(Error::OfKind(ReadFailure{EIO}));
  return out;
}

}  // namespace base::io
