/*
 * Sends bytes to a file descriptor or a C++ stream and reports how many were taken, repeating
 * descriptor writes until all are out or one fails.
 */
#include "internal/printer/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace tvx::printer {

WriteResult FdOutput::Write(std::string_view data) {
  if (fd_ == STDOUT_FILENO) std::cout.flush();
  WriteResult r;
  while (r.written < data.size()) {
    ssize_t n = ::write(fd_, data.data() + r.written, data.size() - r.written);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, or the loop would never end.
    if (n <= 0) {
      std::string text = n < 0 ? std::strerror(errno) : "short write";
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      r.error = base::Errorf("write %s: %s", name_, text);
      return r;
    }
    r.written += static_cast<size_t>(n);
  }
  return r;
}

Output& Stdout() {
  static FdOutput* out = new FdOutput(STDOUT_FILENO, "/dev/stdout");
  return *out;
}

WriteResult StreamOutput::Write(std::string_view data) {
  out_.write(data.data(), static_cast<std::streamsize>(data.size()));
  out_.flush();
  if (out_) return {data.size(), std::nullopt};
  // The stream does not tell how much it took, so a failure reports 0 bytes.
  return {0, base::NewError("write failed")};
}

}  // namespace tvx::printer
