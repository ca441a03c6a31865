#include "apiclient/client/client_core.hpp"

#include "base/http/check.hpp"

namespace apiclient::client {

base::Status ClientCore::applyEditors(const Context& ctx, base::http::Request& req,
                                      const Editors& editors) const {
  for (const RequestEditorFn& edit : RequestEditors) TRY(edit(ctx, req));
  for (const RequestEditorFn& edit : editors) TRY(edit(ctx, req));
  return base::Ok();
}

base::Result<base::http::Response> ClientCore::Send(const Context& ctx,
                                                    base::Result<base::http::Request> built,
                                                    const Editors& editors) const {
  if (!built) return base::Fail(built.error());
  base::http::Request& req = *built;
  req.context = ctx;
  TRY(applyEditors(ctx, req, editors));
  // Editors add headers from configuration; a line break in one would let it
  // add fields of its own, whatever sender comes next.
  TRY(base::http::CheckRequest(req));
  if (!HTTPClient) return base::Fail(base::NewError("the client has no sender"));
  return HTTPClient->Do(req);
}

base::Error NotImplemented(std::string_view method) { return base::Errorf("%s is not implemented", method); }

}  // namespace apiclient::client
