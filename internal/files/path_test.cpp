/*
 * Pins the cleaning and joining of paths, the wording of path errors, and how their kind is
 * recognised, both on errors made by hand and on one from a real failed open.
 */
#include "internal/files/path.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace tvx::files {
namespace {

TEST(Clean, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The cases cover ".." that can be resolved, that must stay in a relative path, and that
  // vanishes at the root, and also results that would be empty and turn into ".".
  for (const Case& c : std::initializer_list<Case>{{"", "."},
                                                   {"./a/../b.yaml", "b.yaml"},
                                                   {"conf//x.yaml", "conf/x.yaml"},
                                                   {"/tmp/./x.yaml", "/tmp/x.yaml"},
                                                   {"../../a", "../../a"},
                                                   {"/../a", "/a"},
                                                   {"a/b/../..", "."},
                                                   {"dir/", "dir"},
                                                   {"//", "/"}}) {
    EXPECT_EQ(Clean(c.in), c.out) << c.in;
  }
  EXPECT_EQ(Join("conf", "x.yaml"), "conf/x.yaml");
  // Joined first as "././a/../b.yaml", then cleaned as one path.
  EXPECT_EQ(Join(".", "./a/../b.yaml"), "b.yaml");
  EXPECT_EQ(Join("dir/", "a.yml"), "dir/a.yml");
  EXPECT_EQ(Join("", "a"), "a");
}

TEST(PathError, TextAndKind) {
  base::Error missing = NewPathError("open", "conf/x.yaml", ENOENT);
  EXPECT_EQ(missing.Message(), "open conf/x.yaml: no such file or directory");
  // The error is wrapped through %w, so its kind must be found beneath the outer text.
  EXPECT_TRUE(IsNotExist(base::Errorf("failed to read %s: %w", "conf/x.yaml", missing)));
  EXPECT_FALSE(IsNotExist(NewPathError("open", "x", EACCES)));
  base::Result<std::string> read = ReadWholeFile("/nonexistent/dir/file.yaml");
  ASSERT_FALSE(read);
  EXPECT_TRUE(IsNotExist(read.error()));
}

}  // namespace
}  // namespace tvx::files
