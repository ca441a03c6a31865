// Bounds that keep a template from exhausting the machine: produced bytes,
// work steps and stack depth. Exceeding one throws LimitError, which the
// executor turns into an ordinary execution error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace base::tmpl {

struct Limits {
  // Largest output of one execution, and largest text or list one call may build.
  size_t max_bytes = size_t{64} << 20;
  // Work units of one execution: actions, loop turns, and elements handled by functions.
  uint64_t max_steps = 20'000'000;
};

class LimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The limits in force on this thread (those of the running execution, else the defaults).
const Limits& CurrentLimits();

// Installs `limits` and a fresh step budget on this thread for the object's lifetime.
class LimitScope {
 public:
  explicit LimitScope(const Limits& limits);
  ~LimitScope();
  LimitScope(const LimitScope&) = delete;
  LimitScope& operator=(const LimitScope&) = delete;

 private:
  const Limits* saved_limits_;
  uint64_t saved_steps_;
};

// Throws LimitError when a text or list of `bytes` would exceed the limit.
void CheckBytes(size_t bytes);
// Throws LimitError when `count` items of `item_size` bytes would exceed the limit.
void CheckCount(uint64_t count, size_t item_size);
// Spends `units` of the step budget.
void ChargeSteps(uint64_t units);
// Throws LimitError when the thread's stack is nearly used up.
void CheckStack();
// Whether deep recursion should move to a fresh stack before going on.
bool StackLow();

// Runs `fn` on a new thread with a stack of its own, so that deep but bounded
// recursion (nested template calls) goes on where the current stack ends.
// Limits and the step budget carry over; exceptions travel back.
void RunWithLargeStack(void (*fn)(void*), void* arg);

template <class F>
void RunWithLargeStack(F& f) {
  RunWithLargeStack([](void* p) { (*static_cast<F*>(p))(); }, &f);
}

// Runs `f` here, or on a fresh stack when this one is running low.
template <class F>
void WithStack(F&& f) {
  if (StackLow()) {
    RunWithLargeStack(f);
  } else {
    f();
  }
}

}  // namespace base::tmpl
