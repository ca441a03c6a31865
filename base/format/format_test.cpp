#include "base/format/format.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Format, Verbs) {
  struct Case {
    std::string got, want;
  };
  Case cases[] = {
      {Sprintf("%s=%d", "a", 5), "a=5"},
      {Sprintf("%q", "a\"b\n"), "\"a\\\"b\\n\""},
      {Sprintf("%v", 1.5), "1.5"},
      {Sprintf("%v", 1e21), "1e+21"},
      {Sprintf("%T", 3), "int"},
      {Sprintf("%5d|%-4s|", 42, "x"), "   42|x   |"},
      {Sprintf("%x", 255), "ff"},
      {Sprintf("100%%"), "100%"},
      {Sprintf("%d", "x"), "%!d(string=x)"},
      {Sprintf("%s"), "%!s(MISSING)"},
      {Sprintf("%v", std::vector<std::string>{"a", "b"}), "[a b]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace base
