// Loading of libcrypto on first use (see crypto_loader.cpp).
#pragma once

#include <string>

namespace templatefuncs::ext {

// The shared library that Debian's OpenSSL package installs.
inline constexpr const char* kCryptoLibrary = "libcrypto.so.3";

// The library that the first call of one of its functions opens; takes
// effect only before that call. A library that cannot be opened, or lacks a
// function, ends the program with "cannot load <library>: <reason>" and exit
// code 1.
void SetCryptoLibraryForTesting(std::string name);

}  // namespace templatefuncs::ext
