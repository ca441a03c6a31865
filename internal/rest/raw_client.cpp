#include "internal/rest/raw_client.hpp"

#include <nlohmann/json.hpp>
#include <ostream>

#include "base/http/check.hpp"
#include "base/http/curl_doer.hpp"
#include "base/json/parse.hpp"
#include "base/url/url.hpp"
#include "internal/rest/errors.hpp"
#include "internal/rest/mask.hpp"

namespace tvx::rest {
namespace {

bool IsBlankText(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

RawClient::RawClient(const config::Config& config, std::string app_name, std::ostream& log,
                     std::shared_ptr<base::http::Doer> doer)
    : config_(config),
      app_name_(std::move(app_name)),
      log_(log),
      doer_(doer ? std::move(doer) : std::make_shared<base::http::CurlDoer>()) {}

base::Result<Response> RawClient::SimpleRawRequest(std::string_view method, std::string_view path,
                                                   std::string_view content_type,
                                                   std::optional<std::string> body) {
  const int64_t verbosity = config_.Verbosity;
  std::string url = config_.ApiPrefix + std::string(path);
  if (verbosity > 7) {
    log_ << base::Sprintf("HTTP Request: %s %s\n", method, base::http::RedactUrl(url)) << std::flush;
  }
  if (body && verbosity >= 9)
    log_ << base::Sprintf("HTTP Request Payload: %s\n", MaskBody(*body)) << std::flush;

  base::Result<base::url::Url> parsed = base::url::Parse(url);
  if (!parsed) return base::Fail(base::Errorf("building request: %w", parsed.error()));
  base::http::Request request;
  request.method = std::string(method);
  request.url = parsed->String();
  if (body && !content_type.empty()) request.headers.Add("Content-Type", std::string(content_type));
  request.headers.Add("Tarvex-User-Agent", base::Sprintf("app %s; sdk %s", app_name_, "latest"));
  if (!config_.Token.empty()) request.headers.Add("Authorization", "Bearer " + config_.Token);
  if (body) request.body = base::http::Body::FromBytes(std::move(*body));

  base::Result<base::http::Response> sent = doer_->Do(request);
  if (!sent) return base::Fail(base::Errorf("making request: %w", sent.error()));

  Response response{.Data = std::nullopt, .StatusCode = sent->status_code};
  if (!IsBlankText(sent->body)) {
    base::json::Value data;
    base::Result<size_t> read = base::json::ParseFirst(sent->body, data);
    if (!read) {
      return base::Fail(base::Error::OfKind(DecodeError{response}, read.error().Message(), {read.error()}));
    }
    response.Data = std::move(data);
  }

  if (verbosity >= 9) {
    base::Result<std::string> encoded =
        response.Data ? base::json::Marshal(*response.Data) : base::Result<std::string>("null");
    if (encoded) {
      log_ << base::Sprintf("HTTP Response Data: %s\n", MaskBody(*encoded));
    } else {
      log_ << base::Sprintf("HTTP Response Data: ERROR decoding: %v\n", encoded.error());
    }
  }
  if (verbosity > 7) log_ << base::Sprintf("HTTP Response: %d\n", response.StatusCode);
  log_ << std::flush;
  return response;
}

base::Result<Response> RawClient::UnauthenticatedSimpleRequest(std::string_view method, std::string_view path,
                                                               const Payload& body) {
  if (!body.present()) return SimpleRawRequest(method, path, "", std::nullopt);
  base::Result<std::string> encoded = body.Encode();
  if (!encoded) return base::Fail(base::Errorf("unable to marshal to JSON: %w", encoded.error()));
  return SimpleRawRequest(method, path, "application/json", std::move(*encoded));
}

base::Result<Response> RawClient::SimpleRequest(std::string_view method, std::string_view path,
                                                const Payload& body) {
  if (config_.Token.empty()) return base::Fail(ErrTokenRequired());
  return UnauthenticatedSimpleRequest(method, path, body);
}

std::string HTTPCodeToString(int64_t status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict.";
    case 422:
      return "Payload could not be parsed.";
    case 500:
      return "Internal error in Tarvex.";
    default:
      return base::Sprintf("Request to API responded with %d", status);
  }
}

}  // namespace tvx::rest
