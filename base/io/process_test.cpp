/*
 * Tries the start and end helpers in child processes, which EXPECT_EXIT starts for each block and
 * whose exit code and standard error it checks. The blocks can therefore close descriptors,
 * replace the terminate handler or exit without disturbing the test program. IsDevNull compares
 * device numbers to tell what a descriptor is open on.
 */
#include "base/io/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <new>
#include <stdexcept>
#include <thread>

namespace base::io {
namespace {

bool IsDevNull(int fd) {
  struct stat a, b;
  return ::fstat(fd, &a) == 0 && ::stat("/dev/null", &b) == 0 && S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

TEST(ProcessTest, ClosedStandardDescriptorsAreHeldByDevNull) {
  EXPECT_EXIT(
      {
        ::close(0);
        ::close(1);
        KeepStandardDescriptorsOpen();
        int fd = ::open("/dev/zero", O_RDONLY);
        std::_Exit(fd > 2 && IsDevNull(0) && IsDevNull(1) && !IsDevNull(2) ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ProcessTest, EscapedExceptionsEndWithALineAndExitOne) {
  EXPECT_EXIT(
      {
        ReportEscapedExceptions("Error: ");
        std::thread([] { throw std::bad_alloc(); }).join();
      },
      ::testing::ExitedWithCode(1), "^Error: out of memory\n$");
  EXPECT_EXIT(
      {
        ReportEscapedExceptions("");
        std::thread([] { throw std::runtime_error("broken"); }).join();
      },
      ::testing::ExitedWithCode(1), "^unexpected failure: broken\n$");
}

TEST(ProcessTest, OutputThatCannotBeWrittenIsAnError) {
  // Writes to /dev/full fail with ENOSPC, and the helper lowers the first letter of the system's
  // text for it. The dup2 happens in the child, so the last call below still finds the parent's
  // own stdout.
  EXPECT_EXIT(
      {
        int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, 1);
        std::cout << "tvxctl version 1\n";
        Status st = FlushStandardOutput();
        std::fputs(st ? "ok\n" : (st.error().Message() + "\n").c_str(), stderr);
        std::_Exit(st ? 0 : 1);
      },
      ::testing::ExitedWithCode(1), "^write /dev/stdout: no space left on device\n$");
  EXPECT_TRUE(FlushStandardOutput());
}

}  // namespace
}  // namespace base::io
