// A sender for tests that records every request it is handed and answers
// from a script, without a socket. Header-only: any test may include it.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apiclient/client/types.hpp"
#include "base/http/status.hpp"

namespace apiclient::client::testing {

// A request as the sender received it, its body read whole.
struct Recorded {
  std::string method;
  std::string url;
  base::http::Headers headers;
  std::optional<std::string> body;  // absent when the request had none
  base::http::Context context;
};

// An answer of `status` with this content type ("" for none) and body.
inline base::http::Response Reply(int status, std::string content_type = "application/json",
                                  std::string body = "") {
  base::http::Response rsp;
  rsp.status_code = status;
  rsp.reason = std::string(base::http::StatusText(status));
  if (!content_type.empty()) rsp.headers.Add("Content-Type", std::move(content_type));
  rsp.body = std::move(body);
  return rsp;
}

class RecordingDoer : public HttpRequestDoer {
 public:
  using Handler = std::function<base::Result<base::http::Response>(const Recorded&)>;

  // Without a handler every request is answered 200 with an empty body.
  explicit RecordingDoer(Handler handler = nullptr) : handler_(std::move(handler)) {}

  // The next requests get these answers, in order, before the handler.
  void Push(base::Result<base::http::Response> reply) { queue_.push_back(std::move(reply)); }

  base::Result<base::http::Response> Do(base::http::Request& req) override {
    Recorded r{req.method, req.url, req.headers, std::nullopt, req.context};
    if (req.body.present()) {
      ASSIGN_OR_RETURN(std::string_view bytes, req.body.Buffer());
      r.body = std::string(bytes);
    }
    requests.push_back(r);
    if (!queue_.empty()) {
      base::Result<base::http::Response> next = std::move(queue_.front());
      queue_.pop_front();
      return next;
    }
    if (handler_) return handler_(r);
    return Reply(200, "");
  }

  // The last request ("" fields when there was none).
  const Recorded& Last() const {
    static const Recorded kNone;
    return requests.empty() ? kNone : requests.back();
  }

  std::vector<Recorded> requests;

 private:
  Handler handler_;
  std::deque<base::Result<base::http::Response>> queue_;
};

}  // namespace apiclient::client::testing
