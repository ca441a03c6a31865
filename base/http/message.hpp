// Requests, responses and the one-operation sender that every HTTP exchange
// of the programs goes through.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/http/headers.hpp"

namespace base::http {

// What a caller's context contributes to a request: cancellation and a
// deadline. The default value is the background context (neither).
struct Context {
  std::stop_token stop;
  std::optional<std::chrono::steady_clock::time_point> deadline;

  static Context Background() { return {}; }
};

// Reads up to `size` bytes into `buffer`; returns how many, 0 at the end.
using ReadFn = std::function<Result<std::size_t>(char* buffer, std::size_t size)>;

// A request body: none, bytes in memory, or a stream read while sending.
// Copies of a stream body read the same stream.
class Body {
 public:
  Body() = default;
  static Body FromBytes(std::string bytes);
  // `length`, when known, is sent as the content length; otherwise the body
  // goes out in chunks.
  static Body FromStream(ReadFn read, std::optional<std::uint64_t> length = std::nullopt);

  bool present() const { return kind_ != Kind::kNone; }
  bool in_memory() const { return kind_ == Kind::kBytes; }
  // The bytes of an in-memory body ("" otherwise).
  const std::string& bytes() const { return bytes_; }
  // The length when it is known before sending.
  std::optional<std::uint64_t> length() const;

  // The reader of a stream body (empty otherwise).
  const ReadFn& stream() const { return read_; }

  // Reads a stream body to its end and turns it into an in-memory body over
  // the bytes read, so that it can be both inspected and still sent. An
  // in-memory body is returned as it is.
  Result<std::string_view> Buffer();

 private:
  enum class Kind { kNone, kBytes, kStream };
  Kind kind_ = Kind::kNone;
  std::string bytes_;
  ReadFn read_;
  std::optional<std::uint64_t> length_;
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  Body body;
  // The whole exchange (connecting, sending, redirects, reading the answer)
  // must end within this time.
  std::optional<std::chrono::milliseconds> timeout;
  Context context;
};

struct Response {
  int status_code = 0;
  // As the server sent it, or the standard phrase when it sent none.
  std::string reason;
  Headers headers;
  std::string body;

  // Code and reason phrase, "404 Not Found"; "" without a status.
  std::string Status() const;
};

// Kind of every error that a sender returns: the request never got an
// answer (refused, unreachable, timed out, cancelled, malformed request).
struct TransportError {
  bool timeout = false;
  bool cancelled = false;
};

// The sender of requests.
class Doer {
 public:
  virtual ~Doer() = default;
  // Sends `request` and returns the answer, whatever its status, or a
  // TransportError. The request's body may be consumed.
  virtual Result<Response> Do(Request& request) = 0;
};

}  // namespace base::http
