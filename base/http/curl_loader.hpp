// Loading of libcurl on first use (see curl_loader.cpp).
#pragma once

#include <string>

#include "base/http/message.hpp"

namespace base::http {

// The shared library that Debian's libcurl package installs.
inline constexpr const char* kCurlLibrary = "libcurl.so.4";

// Loads libcurl unless done already. Fails, of kind TransportError, when the
// library cannot be loaded or lacks a function the sender calls; the outcome
// of the first call stands for the whole process.
Status LoadCurl();

// The library that LoadCurl opens; takes effect only before its first call.
void SetCurlLibraryForTesting(std::string name);

}  // namespace base::http
