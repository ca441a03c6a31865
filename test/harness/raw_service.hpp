// A server on 127.0.0.1 that answers every request with bytes given as they
// stand, for answers no well-behaved server writes: a length far beyond what
// follows, a body that never ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace harness {

class RawService {
 public:
  // After each request's head, writes `head`, then whatever `more` gives
  // until it gives "" or the client goes away, then closes the connection.
  explicit RawService(std::string head, std::function<std::string()> more = {});
  ~RawService();
  RawService(const RawService&) = delete;
  RawService& operator=(const RawService&) = delete;

  // "http://127.0.0.1:<port>", without a trailing "/".
  std::string Url() const;

  // A "more" that sends one chunk of a chunked body after another, forever.
  static std::function<std::string()> EndlessChunks();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace harness
