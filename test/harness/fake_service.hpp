// A fake of the remote service for tests: an HTTP server on 127.0.0.1 that
// answers from a script and records every request exactly as it arrived.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/http/headers.hpp"

namespace harness {

struct RecordedRequest {
  std::string method;
  // The request target as it stood on the request line: path and query, not
  // decoded.
  std::string target;
  // As sent, in order, names in the case they were sent in.
  base::http::Headers headers;
  // Decoded from chunks when it was sent in chunks.
  std::string body;
  // Which connection carried it: 1 for the first the service accepted.
  int connection = 0;

  // The target before any "?".
  std::string Path() const;
  // The target after the first "?" ("" when there is none).
  std::string Query() const;
};

struct Reply {
  int status = 200;
  // Sent in this order and no others, apart from the framing fields
  // (Content-Length, Transfer-Encoding, Connection) that the service adds.
  base::http::Headers headers;
  std::string body;
  // Answer only after this long (for time-out tests); cut short when the
  // service stops.
  std::chrono::milliseconds delay{0};

  // A reply with "Content-Type: application/json".
  static Reply Json(int status, std::string body);
};

class FakeService {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  // Starts listening on an ephemeral port of 127.0.0.1.
  FakeService();
  // Stops, if Stop has not been called.
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // Answers one request for `method` and `target`, once. A target without
  // "?" is compared with the request's path, one with "?" with the whole raw
  // target. Entries of the same method and target are served in the order
  // they were added.
  FakeService& Expect(std::string method, std::string target, Reply reply);
  // Answers every request for `method` and `target` that no Expect entry
  // takes.
  FakeService& Always(std::string method, std::string target, Reply reply);
  // Answers whatever the entries do not. Without one such a request gets a
  // 404 and counts as unexpected.
  FakeService& Otherwise(Handler handler);

  // "http://127.0.0.1:<port>", without a trailing "/".
  std::string Url() const;
  int Port() const;

  std::vector<RecordedRequest> Requests() const;
  int ConnectionCount() const;
  // What went other than the script said: Expect entries never served and
  // requests that nothing answered. Empty when the script ran as written.
  std::vector<std::string> Unmet() const;

  // Stops listening, ends open connections and waits for its threads.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace harness
