/*
 * Words file errors with their operation and path, cleans and joins paths as text alone, and reads
 * files whole or in pieces under one size limit. Both ways of reading open the file themselves,
 * close it before they look at the outcome, and pass failures through ReadError, so that their
 * messages agree.
 */
#include "internal/files/path.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/format/format.hpp"
#include "base/io/read.hpp"

namespace tvx::files {

std::string PathError::Message() const {
  std::string reason = std::strerror(Errno);
  // The system's texts start with a capital; messages are lower case throughout.
  if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z') {
    // The second letter must be lower case, so a text that opens with an abbreviation in capitals
    // keeps it.
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  }
  return base::Sprintf("%s %s: %s", Op, Path, reason);
}

base::Error NewPathError(std::string_view op, std::string_view path, int errnum) {
  return base::Error::OfKind(PathError{std::string(op), std::string(path), errnum});
}

bool IsNotExist(const base::Error& err) {
  const PathError* p = base::As<PathError>(err);
  return p && p->Errno == ENOENT;
}

bool IsPermission(const base::Error& err) {
  const PathError* p = base::As<PathError>(err);
  return p && (p->Errno == EACCES || p->Errno == EPERM);
}

std::string Clean(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t slash = path.find('/', i);
    std::string_view part =
        path.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i);
    i = slash == std::string_view::npos ? path.size() : slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // "a/b/../.." drops b, then a, and ends as "."; in "../../a" the second ".." finds only
      // another ".." before it and is kept. Under a leading slash there is nothing above the root,
      // so "/../a" becomes "/a".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

std::string Join(std::string_view dir, std::string_view name) {
  if (dir.empty()) return name.empty() ? "" : Clean(name);
  if (name.empty()) return Clean(dir);
  return Clean(std::string(dir) + "/" + std::string(name));
}

namespace {

// A read failure worded with the path; an input beyond the limit as it stands.
base::Error ReadError(std::string_view path, const base::Error& e) {
  if (const base::io::ReadFailure* f = base::As<base::io::ReadFailure>(e))
    return NewPathError("read", path, f->errnum);
  return e;
}

}  // namespace

base::Result<std::string> ReadWholeFile(std::string_view path) {
  // open needs a terminated string, which a string_view does not promise.
  std::string p(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  // errno is taken as an argument here, before building the error could change it.
  if (fd < 0) return base::Fail(NewPathError("open", path, errno));
  base::Result<std::string> out = base::io::ReadAll(fd, kMaxFileBytes, path);
  ::close(fd);
  if (!out) return base::Fail(ReadError(path, out.error()));
  return out;
}

base::Status ReadFileInPieces(std::string_view path,
                              const std::function<base::Status(const ByteSource&)>& consume) {
  std::string p(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::Fail(NewPathError("open", path, errno));
  base::io::BoundedReader reader(fd, kMaxFileBytes, path);
  std::optional<base::Error> failed;
  ByteSource source = [&](char* buf, std::size_t size) -> std::optional<std::size_t> {
    base::Result<std::size_t> n = reader.Read(buf, size);
    if (!n) {
      // A ByteSource can only signal failure with nullopt, so the error itself is kept aside for
      // the end.
      failed = n.error();
      return std::nullopt;
    }
    return *n;
  };
  base::Status done = consume(source);
  // When `consume` gives up early, say on a syntax error in the first piece, the rest is still
  // read to find a read failure or an exceeded limit further on. After a success, or a failure
  // already kept, nothing more is read.
  if (!done && !failed) {
    if (base::Status rest = reader.Drain(); !rest) failed = rest.error();
  }
  ::close(fd);
  // A kept read error wins even when `consume` returned success after the nullopt.
  if (failed) return base::Fail(ReadError(path, *failed));
  return done;
}

}  // namespace tvx::files
