/*
 * Checks that cancellation reaches descendants but not ancestors, and that a repeated key gives
 * the closest value.
 */
#include "base/command/context.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace base::command {
namespace {

TEST(Context, CancellationFlowsDownNotUp) {
  Context bg = Context::Background();
  auto [parent, cancel_parent] = bg.WithCancel();
  auto [child, cancel_child] = parent.WithValue("k", 1).WithCancel();
  EXPECT_FALSE(child.Done());
  cancel_child();
  EXPECT_TRUE(child.Done());
  EXPECT_FALSE(parent.Done());

  auto [other, cancel_other] = parent.WithCancel();
  Context valued = other.WithValue("k", 2);
  // The thread may cancel before or after Wait begins; a stop already requested makes Wait return
  // at once, so both orders pass.
  std::thread t([cancel = cancel_parent] { cancel(); });
  valued.Wait();  // ends through the parent
  t.join();
  EXPECT_TRUE(other.Done());
  ASSERT_TRUE(valued.Err());
  EXPECT_EQ(valued.Err()->Message(), "context canceled");
  EXPECT_TRUE(Is(*valued.Err(), ErrCanceled()));
  (void)cancel_other;

  EXPECT_FALSE(bg.Done());
  EXPECT_FALSE(bg.WaitFor(std::chrono::milliseconds(1)));
  EXPECT_FALSE(bg.Err());
}

TEST(Context, ValuesResolveNearestFirst) {
  // The walk for "a" meets 3 before it can reach 1, while "b" is found one step further up.
  Context c = Context::Background().WithValue("a", 1).WithValue("b", 2).WithValue("a", 3);
  EXPECT_EQ(std::any_cast<int>(*c.Value("a")), 3);
  EXPECT_EQ(std::any_cast<int>(*c.Value("b")), 2);
  EXPECT_EQ(c.Value("c"), nullptr);
}

}  // namespace
}  // namespace base::command
