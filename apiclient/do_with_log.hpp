// The logging sender: hands every request and every answer, whole, to the
// caller's loggers, so that what is logged is what is sent and parsed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/http/message.hpp"
#include "base/url/url.hpp"

namespace apiclient {

// What the request logger sees of a request about to be sent. It carries no
// headers, so the bearer token never reaches a logger.
struct RequestDetails {
  base::http::Context Context;
  std::string Method;
  base::url::Url URL;
  // The exact bytes sent; absent when the request has no body. Valid during
  // the logger's call.
  std::optional<std::string_view> Body;
};

// What the response logger sees of an answer before it is parsed.
struct ResponseDetails {
  base::http::Context Context;
  int StatusCode = 0;
  // The exact bytes the parser reads; valid during the logger's call.
  std::string_view Body;
};

using RequestLoggerFn = std::function<void(const RequestDetails&)>;
using ResponseLoggerFn = std::function<void(const ResponseDetails&)>;
// Whether the loggers would write anything now.
using LogWantedFn = std::function<bool()>;

class DoWithLog final : public base::http::Doer {
 public:
  // While `wanted` is set and answers false, neither logger is called and
  // the request's URL is not parsed for them.
  DoWithLog(std::shared_ptr<base::http::Doer> client, RequestLoggerFn request_logger,
            ResponseLoggerFn response_logger, LogWantedFn wanted = nullptr);

  // Reads a streamed body into memory only when there is a request logger
  // (whether or not it is wanted, so that the request goes out alike); the
  // sender then sends those same bytes. A transport error reaches no
  // response logger.
  base::Result<base::http::Response> Do(base::http::Request& req) override;

 private:
  bool Wanted() const { return !wanted_ || wanted_(); }

  std::shared_ptr<base::http::Doer> client_;
  RequestLoggerFn request_logger_;
  ResponseLoggerFn response_logger_;
  LogWantedFn wanted_;
};

}  // namespace apiclient
