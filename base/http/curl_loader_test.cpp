#include "base/http/curl_loader.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "base/http/curl_doer.hpp"

namespace base::http {
namespace {

// The library is opened once per process, so this case has a program of its own.
TEST(CurlLoader, AMissingLibraryFailsTheRequestWithItsName) {
  SetCurlLibraryForTesting("libcurl-absent.so.4");
  CurlDoer doer;
  Request request;
  request.method = "GET";
  request.url = "http://127.0.0.1:1/";
  Result<Response> response = doer.Do(request);
  ASSERT_FALSE(response);
  EXPECT_NE(As<TransportError>(response.error()), nullptr);
  EXPECT_EQ(response.error().Message().rfind("cannot load libcurl-absent.so.4: ", 0), 0u)
      << response.error().Message();
  // The outcome stands: a second request fails the same way.
  EXPECT_FALSE(doer.Do(request));
}

TEST(CurlLoader, TheProgramDoesNotMapTheLibraryBeforeTheFirstRequest) {
  EXPECT_EQ(dlopen(kCurlLibrary, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
}  // namespace base::http
