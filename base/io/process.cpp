/*
 * Guards the two ends of a program's run: descriptors and uncaught exceptions at the start,
 * unwritten output at the end. ReportEscapedExceptions stores its prefix and installs OnTerminate,
 * which reads it back when the program dies. FlushStandardOutput belongs after the last output,
 * since it can report only failures up to its own call.
 */
#include "base/io/process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>

namespace base::io {
namespace {

// Held on the heap and not deleted, so a termination during static destruction can still read it.
std::string& Prefix() {
  static std::string* prefix = new std::string;
  return *prefix;
}

std::string Lowered(int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

[[noreturn]] void OnTerminate() {
  std::string what = "unexpected failure";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      what = "out of memory";
    } catch (const std::exception& x) {
      what += ": " + std::string(x.what());
    } catch (...) {
    }
  }
  std::string line = Prefix() + what + "\n";
  // Whatever state the streams are in, the line goes out in one write.
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
  std::_Exit(1);
}

}  // namespace

void KeepStandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, so going upward it normally lands on fd itself; otherwise
    // dup2 moves it there.
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

void ReportEscapedExceptions(std::string_view prefix) {
  Prefix() = std::string(prefix);
  std::set_terminate(OnTerminate);
}

Status FlushStandardOutput() {
  // Cleared so that an old errno is not reported. If cout had failed before this call, errno can
  // stay 0, and EIO is used.
  errno = 0;
  std::cout.flush();
  bool failed = !std::cout;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) failed = true;
  if (!failed) return Ok();
  int errnum = errno != 0 ? errno : EIO;
  return Fail(Errorf("write /dev/stdout: %s", Lowered(errnum)));
}

}  // namespace base::io
