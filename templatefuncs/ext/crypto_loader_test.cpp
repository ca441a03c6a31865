#include "templatefuncs/ext/crypto_loader.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "templatefuncs/ext/encodings.hpp"

namespace templatefuncs::ext {
namespace {

// The library is opened once per process, so these cases have a program of
// their own, and run in this order.
TEST(CryptoLoader, TheProgramDoesNotMapTheLibraryBeforeTheFirstCall) {
  EXPECT_EQ(dlopen(kCryptoLibrary, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(CryptoLoader, AMissingLibraryEndsTheProgramWithItsName) {
  EXPECT_EXIT(
      {
        SetCryptoLibraryForTesting("libcrypto-absent.so.3");
        Sha256Sum("x");
      },
      testing::ExitedWithCode(1), "cannot load libcrypto-absent.so.3: ");
}

TEST(CryptoLoader, TheFirstCallLoadsTheLibraryAndGetsItsResult) {
  EXPECT_EQ(Sha256Sum("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_NE(dlopen(kCryptoLibrary, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
}  // namespace templatefuncs::ext
