// The production sender over libcurl.
//
// Connections are kept alive and reused by every CurlDoer of the process: the
// curl handles (each with its connection cache) live in one process-wide
// pool, and a request takes the handle that was returned last, so requests
// made one after the other travel over the same connection. Concurrent
// requests get handles of their own.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "base/http/message.hpp"

namespace base::http {

// The default limit on an answer's body: far above what the service sends,
// low enough that reading one whole never endangers the process.
inline constexpr std::size_t kMaxResponseBytes = std::size_t{64} << 20;

struct CurlOptions {
  // Applies to every request, together with the request's own time-out and
  // its context's deadline: the earliest wins.
  std::optional<std::chrono::milliseconds> timeout{};
  // Answers with a larger body fail instead of filling memory.
  std::size_t max_response_bytes = kMaxResponseBytes;
};

class CurlDoer final : public Doer {
 public:
  explicit CurlDoer(CurlOptions options = {});
  Result<Response> Do(Request& request) override;

 private:
  Result<Response> Perform(Request& request);

  CurlOptions options_;
};

}  // namespace base::http
