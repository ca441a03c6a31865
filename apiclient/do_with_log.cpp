/*
 * Stands between a caller and another sender: Do shows the request to one logger, passes it on to
 * the wrapped client, and shows an answer that arrived to the other logger. A body that cannot be
 * read ends the call with that error, and nothing is sent.
 */
#include "apiclient/do_with_log.hpp"

namespace apiclient {

DoWithLog::DoWithLog(std::shared_ptr<base::http::Doer> client, RequestLoggerFn request_logger,
                     ResponseLoggerFn response_logger, LogWantedFn wanted)
    : client_(std::move(client)),
      request_logger_(std::move(request_logger)),
      response_logger_(std::move(response_logger)),
      wanted_(std::move(wanted)) {}

base::Result<base::http::Response> DoWithLog::Do(base::http::Request& req) {
  base::Status logged = [&]() -> base::Status {
    if (!request_logger_) return base::Ok();
    std::optional<std::string_view> body;
    if (req.body.present()) {
      ASSIGN_OR_RETURN(body, req.body.Buffer());
    }
    if (Wanted()) {
      // A URL that does not parse is logged as an empty one; the request itself still goes out.
      base::url::Url url = base::url::Parse(req.url).value_or(base::url::Url{});
      request_logger_(RequestDetails{req.context, req.method, std::move(url), body});
    }
    return base::Ok();
  }();
  // The one way out, so that the answer leaves without a move.
  base::Result<base::http::Response> rsp =
      logged ? client_->Do(req)
             : base::Result<base::http::Response>(std::unexpect, std::move(logged).error());
  // Asked again, since the answer may change while the request is under way.
  if (rsp && response_logger_ && Wanted()) {
    response_logger_(ResponseDetails{req.context, rsp->status_code, rsp->body});
  }
  return rsp;
}

}  // namespace apiclient
