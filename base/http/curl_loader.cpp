// libcurl is loaded when the first request is made, not when the program
// starts: it brings some thirty shared libraries with it, and most commands
// (help, version, config, local tests) never send anything. The program links
// against the functions below instead of the library; each forwards to the
// library's own function once LoadCurl has found it.
#define CURL_DISABLE_TYPECHECK 1
#include "base/http/curl_loader.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <string>

namespace base::http {
namespace {

struct CurlFunctions {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*free)(void*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
};

std::string library_name = kCurlLibrary;
CurlFunctions fns;
std::once_flag loaded;
Status load_status;

template <class F>
bool Bind(void* lib, const char* name, F& slot, std::string& missing) {
  slot = reinterpret_cast<F>(dlsym(lib, name));
  if (slot == nullptr && missing.empty()) missing = name;
  return slot != nullptr;
}

Status Load() {
  void* lib = dlopen(library_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    return Fail(Error::OfKind(
        TransportError{}, "cannot load " + library_name + ": " + (why != nullptr ? why : "unknown reason")));
  }
  std::string missing;
  Bind(lib, "curl_global_init", fns.global_init, missing);
  Bind(lib, "curl_easy_init", fns.easy_init, missing);
  Bind(lib, "curl_easy_cleanup", fns.easy_cleanup, missing);
  Bind(lib, "curl_easy_reset", fns.easy_reset, missing);
  Bind(lib, "curl_easy_setopt", fns.easy_setopt, missing);
  Bind(lib, "curl_easy_perform", fns.easy_perform, missing);
  Bind(lib, "curl_easy_getinfo", fns.easy_getinfo, missing);
  Bind(lib, "curl_easy_strerror", fns.easy_strerror, missing);
  Bind(lib, "curl_free", fns.free, missing);
  Bind(lib, "curl_slist_append", fns.slist_append, missing);
  Bind(lib, "curl_slist_free_all", fns.slist_free_all, missing);
  Bind(lib, "curl_url", fns.url, missing);
  Bind(lib, "curl_url_cleanup", fns.url_cleanup, missing);
  Bind(lib, "curl_url_get", fns.url_get, missing);
  Bind(lib, "curl_url_set", fns.url_set, missing);
  if (!missing.empty()) {
    dlclose(lib);
    fns = {};
    return Fail(Error::OfKind(TransportError{}, "cannot load " + library_name + ": it has no " + missing));
  }
  return {};
}

}  // namespace

Status LoadCurl() {
  std::call_once(loaded, [] { load_status = Load(); });
  return load_status;
}

void SetCurlLibraryForTesting(std::string name) { library_name = std::move(name); }

}  // namespace base::http

using base::http::fns;

// Every caller has loaded the library through LoadCurl before it gets here.
extern "C" {

CURLcode curl_global_init(long flags) { return fns.global_init(flags); }
CURL* curl_easy_init() { return fns.easy_init(); }
void curl_easy_cleanup(CURL* h) { fns.easy_cleanup(h); }
void curl_easy_reset(CURL* h) { fns.easy_reset(h); }
CURLcode curl_easy_perform(CURL* h) { return fns.easy_perform(h); }
const char* curl_easy_strerror(CURLcode code) { return fns.easy_strerror(code); }
void curl_free(void* p) { fns.free(p); }
curl_slist* curl_slist_append(curl_slist* list, const char* s) { return fns.slist_append(list, s); }
void curl_slist_free_all(curl_slist* list) { fns.slist_free_all(list); }
CURLU* curl_url() { return fns.url(); }
void curl_url_cleanup(CURLU* u) { fns.url_cleanup(u); }
CURLUcode curl_url_get(CURLU* u, CURLUPart what, char** part, unsigned int flags) {
  return fns.url_get(u, what, part, flags);
}
CURLUcode curl_url_set(CURLU* u, CURLUPart what, const char* part, unsigned int flags) {
  return fns.url_set(u, what, part, flags);
}

// The one argument after the option has the type that the option's number
// range says, as the library itself reads it.
CURLcode curl_easy_setopt(CURL* h, CURLoption option, ...) {
  va_list ap;
  va_start(ap, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = fns.easy_setopt(h, option, va_arg(ap, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = fns.easy_setopt(h, option, va_arg(ap, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = fns.easy_setopt(h, option, va_arg(ap, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = fns.easy_setopt(h, option, va_arg(ap, curl_off_t));
  } else {
    rc = fns.easy_setopt(h, option, va_arg(ap, void*));
  }
  va_end(ap);
  return rc;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* h, CURLINFO info, ...) {
  va_list ap;
  va_start(ap, info);
  void* out = va_arg(ap, void*);
  va_end(ap);
  return fns.easy_getinfo(h, info, out);
}

}  // extern "C"
