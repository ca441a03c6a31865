/*
 * Reads a whole file, or the input stream for "-", into a string. Operating system failures become
 * errors that carry their errno, so callers can tell a missing file from a forbidden one without
 * matching text.
 */
#include "internal/cmd/file_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>

namespace tvx::cmd {
namespace {

// Lowers the first letter of the system's text so that it reads on after the prefix, as in "open
// x: no such file or directory".
base::Error OsError(std::string_view op, std::string_view path, int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return base::Error::OfKind(FileSystemError{errnum}, base::Sprintf("%s %s: %s", op, path, text));
}

}  // namespace

bool IsNotExist(const base::Error& err) {
  const FileSystemError* e = base::As<FileSystemError>(err);
  return e && e->errnum == ENOENT;
}

bool IsPermission(const base::Error& err) {
  const FileSystemError* e = base::As<FileSystemError>(err);
  return e && (e->errnum == EACCES || e->errnum == EPERM);
}

base::Result<std::string> FileReader::ReadFile(std::string_view path) {
  if (path == "-") {
    std::string out{std::istreambuf_iterator<char>(in_), std::istreambuf_iterator<char>()};
    if (in_.bad()) return base::Fail(base::NewError("read /dev/stdin: input/output error"));
    return out;
  }
  // A string_view need not end in a null byte, which open requires.
  std::string p(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::Fail(OsError("open", path, errno));
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal may interrupt a read before any data arrives; that is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno.
      int errnum = errno;
      ::close(fd);
      return base::Fail(OsError("read", path, errnum));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace tvx::cmd
