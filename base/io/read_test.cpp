/*
 * Checks the limit from both sides: on endless input, on a file and a stream at and beyond it, and
 * on a buffer filled piece by piece. The file cases share one temporary file and rewind it before
 * each read. Refusals of whole reads are matched by message where the wording matters to callers.
 */
#include "base/io/read.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace base::io {
namespace {

TEST(ReadAllTest, EndlessInputStopsAtTheLimit) {
  int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The device has no size to go by, so the limit is met by counting: with full reads of 64 KiB,
  // 16 make up the 1048576 bytes and the 17th goes over.
  Result<std::string> got = ReadAll(fd, 1 << 20, "/dev/zero");
  ::close(fd);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "read /dev/zero: larger than the limit of 1048576 bytes");
  ASSERT_NE(As<TooLarge>(got.error()), nullptr);
}

TEST(ReadAllTest, FilesUpToTheLimitAreReadWhole) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::string data(1000, 'x');
  std::fwrite(data.data(), 1, data.size(), f);
  // The reads go through the descriptor, so the bytes must leave the FILE's own buffer first.
  std::fflush(f);
  struct Case {
    std::size_t limit;
    bool ok;
  };
  // At 999 the file's size already refuses it, before a byte is read.
  for (Case c : {Case{1000, true}, Case{999, false}, Case{100000, true}}) {
    ::lseek(fileno(f), 0, SEEK_SET);
    Result<std::string> got = ReadAll(fileno(f), c.limit, "f");
    ASSERT_EQ(got.has_value(), c.ok) << c.limit;
    if (c.ok) {
      EXPECT_EQ(*got, data);
    }
  }
  std::fclose(f);

  std::istringstream in(data);
  EXPECT_EQ(ReadAll(in, 1000, "-").value(), data);
  std::istringstream more(data + "y");
  Result<std::string> over = ReadAll(more, 1000, "/dev/stdin");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().Message(), "read /dev/stdin: larger than the limit of 1000 bytes");
}

TEST(AppendBoundedTest, BufferNeverGrowsPastTheLimit) {
  constexpr std::size_t kLimit = 3'000'000;
  std::string out;
  std::string piece(4096, 'a');
  while (AppendBounded(out, piece, kLimit)) ASSERT_LE(out.capacity(), kLimit);
  // 732 pieces of 4096 make 2998272 bytes and another would pass 3000000; the 1728 bytes left are
  // then filled exactly.
  EXPECT_LE(out.size(), kLimit);
  EXPECT_GT(out.size() + piece.size(), kLimit);
  EXPECT_TRUE(AppendBounded(out, std::string(kLimit - out.size(), 'b'), kLimit));
  EXPECT_FALSE(AppendBounded(out, "c", kLimit));
  EXPECT_EQ(out.size(), kLimit);
}

}  // namespace
}  // namespace base::io
