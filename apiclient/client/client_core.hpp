// What the generated client holds besides its operations: the server, the
// sender and the client-wide editors, and the one way every request leaves.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/client/types.hpp"

namespace apiclient::client {

class ClientCore {
 public:
  // The base URL of the API; ends with "/" once construction is done.
  std::string Server;
  // The sender of every request.
  std::shared_ptr<HttpRequestDoer> HTTPClient;
  // Run in order before every request, ahead of the per-call editors.
  std::vector<RequestEditorFn> RequestEditors;

  // Runs the client-wide editors, then `editors`; the first error stops them.
  base::Status applyEditors(const Context& ctx, base::http::Request& req, const Editors& editors) const;

 protected:
  // Gives the built request the caller's context, edits it, refuses it when
  // it could not travel as written (a header value with CR, LF or NUL), and
  // hands it to the sender, whose answer or error comes back unchanged.
  base::Result<base::http::Response> Send(const Context& ctx, base::Result<base::http::Request> built,
                                          const Editors& editors) const;
};

// The error of a stand-in method that a fake does not implement.
base::Error NotImplemented(std::string_view method);

}  // namespace apiclient::client
