// The few functions of the C math library the programs call, loaded with
// their first call instead of at every start: mapping libm and resolving it
// cost a short command a tenth of its time, and most commands (help,
// version, config, requests) compute nothing with it. Each function below
// forwards to libm's own, so every result is the library's, bit for bit.
// The list is every libm function the programs' code, ICU and the C++
// runtime call in any build; a new one brings libm back at start-up, which
// bench/startup.sh shows.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// X(result, name, parameters, arguments, symbol version)
#define MATH_FUNCTIONS(X)                                                \
  X(double, pow, (double x, double y), (x, y), "GLIBC_2.29")             \
  X(double, log, (double x), (x), "GLIBC_2.29")                          \
  X(double, fmod, (double x, double y), (x, y), "GLIBC_2.2.5")           \
  X(double, round, (double x), (x), "GLIBC_2.2.5")                       \
  X(double, floor, (double x), (x), "GLIBC_2.2.5")                       \
  X(double, ceil, (double x), (x), "GLIBC_2.2.5")                        \
  X(double, trunc, (double x), (x), "GLIBC_2.2.5")                       \
  X(double, frexp, (double x, int* exp), (x, exp), "GLIBC_2.2.5")        \
  X(double, ldexp, (double x, int exp), (x, exp), "GLIBC_2.2.5")         \
  X(double, modf, (double x, double* whole), (x, whole), "GLIBC_2.2.5")  \
  X(int, fegetround, (), (), "GLIBC_2.2.5")                              \
  X(int, fesetround, (int mode), (mode), "GLIBC_2.2.5")

namespace {

constexpr const char* kLibrary = "libm.so.6";

struct Functions {
#define SLOT(result, name, params, args, version) result(*name) params;
  MATH_FUNCTIONS(SLOT)
#undef SLOT
};

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "cannot load %s: %s\n", kLibrary, why);
  std::abort();
}

Functions LoadAll() {
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    Fail(why != nullptr ? why : "unknown reason");
  }
  Functions f{};
#define BIND(result, name, params, args, version)                              \
  f.name = reinterpret_cast<decltype(f.name)>(dlvsym(lib, #name, version)); \
  if (f.name == nullptr) Fail("it has no " #name "@" version);
  MATH_FUNCTIONS(BIND)
#undef BIND
  return f;
}

const Functions& Lib() {
  static const Functions fns = LoadAll();
  return fns;
}

}  // namespace

extern "C" {
#define FORWARD(result, name, params, args, version) \
  result name params noexcept { return Lib().name args; }
MATH_FUNCTIONS(FORWARD)
#undef FORWARD
}
