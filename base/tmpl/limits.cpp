/*
 * Meters output size, work steps and stack depth through thread-local state and throws LimitError
 * once a bound is passed. A LimitScope swaps in limits and a step budget, which the checks consult
 * until its destructor restores the outer values. When StackLow reports little room,
 * RunWithLargeStack takes limits and remaining steps to a helper thread, waits for it, and brings
 * the leftover budget and any exception back.
 */
#include "base/tmpl/limits.hpp"

#include <pthread.h>

#include <exception>

namespace base::tmpl {

namespace {

const Limits kDefaultLimits;
// Null stands for kDefaultLimits. Otherwise it borrows the object given to LimitScope, which must
// outlive that scope.
thread_local const Limits* current_limits = nullptr;
thread_local uint64_t steps_left = kDefaultLimits.max_steps;

struct StackBounds {
  uintptr_t low = 0;
  bool known = false;
};
thread_local StackBounds stack_bounds;

// Keeps this much stack free for the error path and library calls.
constexpr uintptr_t kStackReserve = 256 * 1024;
// Recursion moves to a new stack segment while this much is still free.
constexpr uintptr_t kSegmentThreshold = 1024 * 1024;
// Must stay well above kSegmentThreshold, or a fresh segment would already count as low and
// WithStack would start thread after thread.
constexpr size_t kSegmentStack = size_t{64} << 20;

}  // namespace

const Limits& CurrentLimits() { return current_limits ? *current_limits : kDefaultLimits; }

LimitScope::LimitScope(const Limits& limits) : saved_limits_(current_limits), saved_steps_(steps_left) {
  current_limits = &limits;
  steps_left = limits.max_steps;
}

LimitScope::~LimitScope() {
  current_limits = saved_limits_;
  steps_left = saved_steps_;
}

void CheckBytes(size_t bytes) {
  size_t max = CurrentLimits().max_bytes;
  if (bytes > max) throw LimitError("output exceeds the limit of " + std::to_string(max) + " bytes");
}

void CheckCount(uint64_t count, size_t item_size) {
  size_t max = CurrentLimits().max_bytes;
  if (item_size == 0) item_size = 1;
  // Dividing avoids the overflow that count * item_size could have. With 67108864 bytes and
  // 16-byte items, 4194304 pass and one more throws.
  if (count > max / item_size)
    throw LimitError("output exceeds the limit of " + std::to_string(max) + " bytes");
}

void ChargeSteps(uint64_t units) {
  if (units > steps_left) {
    steps_left = 0;
    throw LimitError("execution exceeds the limit of " + std::to_string(CurrentLimits().max_steps) +
                     " steps");
  }
  steps_left -= units;
}

namespace {
uintptr_t StackLowBound() {
  if (!stack_bounds.known) {
    // Set before the query, so a failure is not retried; low then stays 0 and both stack checks
    // are off.
    stack_bounds.known = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0)
        stack_bounds.low = reinterpret_cast<uintptr_t>(addr);
      pthread_attr_destroy(&attr);
    }
  }
  return stack_bounds.low;
}
}  // namespace

void CheckStack() {
  uintptr_t low = StackLowBound();
  if (low == 0) return;
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < low + kStackReserve) throw LimitError("nesting too deep for the stack");
}

bool StackLow() {
  uintptr_t low = StackLowBound();
  if (low == 0) return false;
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here < low + kSegmentThreshold;
}

namespace {
struct ThreadCall {
  void (*fn)(void*);
  void* arg;
  const Limits* limits;
  uint64_t steps;
  std::exception_ptr error;
};

void* ThreadMain(void* p) {
  auto* call = static_cast<ThreadCall*>(p);
  current_limits = call->limits;
  steps_left = call->steps;
  try {
    call->fn(call->arg);
  } catch (...) {
    // An exception leaving the thread's start routine would end the process, so it is kept for the
    // caller to rethrow.
    call->error = std::current_exception();
  }
  call->steps = steps_left;
  return nullptr;
}
}  // namespace

void RunWithLargeStack(void (*fn)(void*), void* arg) {
  ThreadCall call{fn, arg, current_limits, steps_left, nullptr};
  pthread_attr_t attr;
  pthread_t thread;
  bool started = false;
  if (pthread_attr_init(&attr) == 0) {
    if (pthread_attr_setstacksize(&attr, kSegmentStack) == 0 &&
        pthread_create(&thread, &attr, ThreadMain, &call) == 0) {
      started = true;
    }
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    // No thread to be had: run here; the stack guard still turns depth into an error.
    fn(arg);
    return;
  }
  // The helper uses call on this stack, so the join must come before it is read or goes away.
  // Steps are copied before the rethrow, so work done by a failing fn stays charged.
  pthread_join(thread, nullptr);
  steps_left = call.steps;
  if (call.error) std::rethrow_exception(call.error);
}

}  // namespace base::tmpl
