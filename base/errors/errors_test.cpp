#include "base/errors/errors.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

struct NotFound {
  int code = 404;
};

const Error kSentinel = NewError("object not found");

Result<int> Half(int v) {
  if (v % 2) return Fail(Errorf("odd value %d", v));
  return v / 2;
}

Result<int> Quarter(int v) {
  ASSIGN_OR_RETURN(int h, Half(v));
  ASSIGN_OR_RETURN(h, Half(h));
  return h;
}

TEST(Errors, WrapKeepsTextAndCause) {
  Error inner = kSentinel;
  Error outer = Errorf("failed to get an environment: %w", inner);
  EXPECT_EQ(outer.Message(), "failed to get an environment: object not found");
  EXPECT_TRUE(Is(outer, kSentinel));
  EXPECT_FALSE(Is(outer, NewError("object not found")));  // identity, not text
  Error twice = Errorf("outer: %w", outer);
  EXPECT_TRUE(Is(twice, kSentinel));
  Error flat = Errorf("no wrap: %v", inner);
  EXPECT_FALSE(Is(flat, kSentinel));
}

TEST(Errors, KindsAndAs) {
  Error e = Error::OfKind(NotFound{}, "missing");
  Error w = Errorf("context: %w", e);
  ASSERT_NE(As<NotFound>(w), nullptr);
  EXPECT_EQ(As<NotFound>(w)->code, 404);
  EXPECT_EQ(As<int>(w), nullptr);
}

TEST(Errors, JoinAndMacros) {
  auto j = Join({NewError("a"), kSentinel});
  ASSERT_TRUE(j);
  EXPECT_EQ(j->Message(), "a\nobject not found");
  EXPECT_TRUE(Is(*j, kSentinel));
  EXPECT_FALSE(Join({}));
  EXPECT_EQ(Quarter(8).value(), 2);
  EXPECT_EQ(Quarter(6).error().Message(), "odd value 3");
}

}  // namespace
}  // namespace base
