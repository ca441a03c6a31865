/*
 * Turns a Config into a client that is ready to call. NewClient wraps the sender in DoWithLog and
 * passes it, together with a token editor, to client::NewClient as a construction option; Client
 * then lays the operations over the result. At each request the editor runs before the sender, so
 * a request refused for its empty token is neither logged nor sent.
 */
#include "apiclient/apiclient.hpp"

#include <optional>

#include "apiclient/client/construct.hpp"
#include "base/http/curl_doer.hpp"

namespace apiclient {

// The base takes a copy before the member takes the pointer: bases are initialised first, so the
// move cannot empty what the base receives.
Client::Client(std::shared_ptr<client::Client> generated)
    : client::ClientWithResponses(generated), generated_(std::move(generated)) {}

const std::string& SdkIdentity() {
  static const std::string kIdentity = base::Sprintf("%s/%s", "tarvex-autogen", "latest");
  return kIdentity;
}

std::string tarvexUserAgent(std::string_view app, std::string_view sdk) {
  // Built at every request: plain appends, no formatting, sized once.
  std::string out;
  // The 10 is the fixed text when both parts are present: "app " (4), "; " (2) and "sdk " (4).
  out.reserve(app.size() + sdk.size() + 10);
  if (!app.empty()) {
    out += "app ";
    out += app;
  }
  if (!sdk.empty()) {
    if (!out.empty()) out += "; ";
    out += "sdk ";
    out += sdk;
  }
  return out;
}

base::Result<std::shared_ptr<Client>> NewClient(Config& config) {
  if (config.Token.empty() && !config.SkipInitialTokenCheck) return base::Fail(ErrTokenRequired);
  if (config.URL.empty()) config.URL = std::string(kDefaultURL);
  std::shared_ptr<base::http::Doer> sender = config.Client;
  if (!sender) sender = std::make_shared<base::http::CurlDoer>();
  auto logging = std::make_shared<DoWithLog>(std::move(sender), config.RequestLogger, config.ResponseLogger,
                                             config.LogWanted);
  Config* cfg = &config;
  client::RequestEditorFn token_editor = [cfg](const client::Context&,
                                               base::http::Request& req) -> base::Status {
    if (cfg->Token.empty()) return base::Fail(ErrTokenRequired);
    // Both values are made again only when the configuration they come from
    // changed since this thread's last request.
    thread_local struct {
      // Unset at first, so even an empty InternalApp differs and gets its agent text built.
      // Clients used on one thread share these, which works because values are compared.
      std::optional<std::string> token, app;
      std::string bearer, agent;
    } kept;
    if (kept.token != cfg->Token) {
      kept.token = cfg->Token;
      kept.bearer = "Bearer " + cfg->Token;
    }
    if (kept.app != cfg->InternalApp) {
      kept.app = cfg->InternalApp;
      kept.agent = tarvexUserAgent(cfg->InternalApp, SdkIdentity());
    }
    req.headers.Append("Authorization", kept.bearer);
    req.headers.Append("Tarvex-User-Agent", kept.agent);
    return base::Ok();
  };
  // May capture locals by reference, because client::NewClient runs the option before it returns.
  client::ClientEditorFn option = [&](client::Client& c) {
    c.HTTPClient = logging;
    c.RequestEditors.push_back(token_editor);
    return base::Ok();
  };
  ASSIGN_OR_RETURN(std::shared_ptr<client::Client> generated, client::NewClient(config.URL, {option}));
  return std::make_shared<Client>(std::move(generated));
}

}  // namespace apiclient
