// The entry of the client library: a client that authenticates every
// request with the bearer token, names the calling application and the
// library in the user-agent header, and logs through DoWithLog.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "apiclient/client/client.hpp"
#include "apiclient/do_with_log.hpp"

namespace apiclient {

// The service's public API endpoint, used when Config leaves URL empty.
inline constexpr std::string_view kDefaultURL = "https://api.tarvex.example/";

// Returned, before anything is sent, while the token is empty. Recognise it
// with base::Is, never by its text.
inline const base::Error ErrTokenRequired("token is required");

struct Config {
  // The bearer token; read again at every request.
  std::string Token;
  // The API base URL; NewClient writes kDefaultURL into it when it is empty.
  std::string URL;
  RequestLoggerFn RequestLogger;
  ResponseLoggerFn ResponseLogger;
  // Asked at every request when set: while it answers false, the loggers
  // are not called (they would write nothing) and nothing is prepared for
  // them.
  LogWantedFn LogWanted;
  // The sender to wrap; a new libcurl sender without a time-out when absent.
  std::shared_ptr<base::http::Doer> Client;
  // Lets NewClient build a client without a token (requests still need one).
  bool SkipInitialTokenCheck = false;
  // The calling application's name and version; read again at every request.
  std::string InternalApp;
};

class Client : public client::ClientWithResponses {
 public:
  explicit Client(std::shared_ptr<client::Client> generated);

  // The generated client underneath, with its server, sender and editors.
  const std::shared_ptr<client::Client>& GeneratedClient() const { return generated_; }

 private:
  std::shared_ptr<client::Client> generated_;
};

// Builds the client. It keeps a reference to `config` (the token editor
// reads it at every request), so `config` must outlive the client.
base::Result<std::shared_ptr<Client>> NewClient(Config& config);

// "app <app>; sdk <sdk>", leaving out an empty part.
std::string tarvexUserAgent(std::string_view app, std::string_view sdk);

// The library's name and version, "tarvex-autogen/latest".
const std::string& SdkIdentity();

}  // namespace apiclient
