/*
 * Builds the generated client and the options that configure it. NewClient runs the options on a
 * new client and afterwards completes what they left open, so an option may replace the server or
 * the sender.
 */
#include "apiclient/client/construct.hpp"

#include "base/http/curl_doer.hpp"

namespace apiclient::client {

base::Result<std::shared_ptr<Client>> NewClient(std::string_view server,
                                                const std::vector<ClientEditorFn>& options) {
  auto client = std::make_shared<Client>();
  client->Server = std::string(server);
  for (const ClientEditorFn& option : options) TRY(option(*client));
  if (client->Server.empty() || client->Server.back() != '/') client->Server += '/';
  if (!client->HTTPClient) client->HTTPClient = std::make_shared<base::http::CurlDoer>();
  return client;
}

base::Result<std::shared_ptr<ClientWithResponses>> NewClientWithResponses(
    std::string_view server, const std::vector<ClientEditorFn>& options) {
  ASSIGN_OR_RETURN(std::shared_ptr<Client> client, NewClient(server, options));
  return std::make_shared<ClientWithResponses>(std::move(client));
}

ClientEditorFn WithHTTPClient(std::shared_ptr<HttpRequestDoer> doer) {
  // Copies of the option share one sender, so clients built with it do as well.
  return [doer = std::move(doer)](Client& c) {
    c.HTTPClient = doer;
    return base::Ok();
  };
}

ClientEditorFn WithRequestEditorFn(RequestEditorFn editor) {
  return [editor = std::move(editor)](Client& c) {
    c.RequestEditors.push_back(editor);
    return base::Ok();
  };
}

}  // namespace apiclient::client
