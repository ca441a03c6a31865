// The floor of apply's HTTP path: the same GET, N times over one kept-alive
// connection, sent either with bare libcurl (one handle, the URL, a body
// callback and the header lines that tvxctl sends, set once) or through
// base::http::CurlDoer. bench/apply/http_floor.sh counts the instructions of
// each, so that what is ours and what is curl's shows apart.
//
//   http_floor bare|ours N URL
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/http/curl_doer.hpp"
#include "base/http/curl_loader.hpp"

namespace {

constexpr const char* kToken = "Bearer T0";
constexpr const char* kAgent = "app tarvex-cli/0.1.0; sdk tarvex-autogen/latest";

size_t Keep(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

int Bare(int n, const std::string& url) {
  CURL* h = curl_easy_init();
  if (h == nullptr) return 1;
  curl_slist* lines = nullptr;
  lines = curl_slist_append(lines, (std::string("Authorization: ") + kToken).c_str());
  lines = curl_slist_append(lines, (std::string("Tarvex-User-Agent: ") + kAgent).c_str());
  lines = curl_slist_append(lines, "Expect:");
  lines = curl_slist_append(lines, "Accept:");
  std::string body;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Keep);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, lines);
  for (int i = 0; i < n; ++i) {
    body.clear();
    if (curl_easy_perform(h) != CURLE_OK) return 1;
  }
  curl_easy_cleanup(h);
  curl_slist_free_all(lines);
  return 0;
}

int Ours(int n, const std::string& url) {
  base::http::CurlDoer doer(base::http::CurlOptions{.timeout = std::chrono::seconds(30)});
  for (int i = 0; i < n; ++i) {
    base::http::Request r;
    r.url = url;
    r.headers.Add("Authorization", kToken);
    r.headers.Add("Tarvex-User-Agent", kAgent);
    base::Result<base::http::Response> got = doer.Do(r);
    if (!got || got->status_code != 200) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: http_floor bare|ours N URL\n");
    return 2;
  }
  std::string_view mode = argv[1];
  int n = std::atoi(argv[2]);
  std::string url = argv[3];
  if (base::Status loaded = base::http::LoadCurl(); !loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().Message().c_str());
    return 1;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (mode == "bare") return Bare(n, url);
  if (mode == "ours") return Ours(n, url);
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
