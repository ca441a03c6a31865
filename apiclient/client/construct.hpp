// Making a generated client: the server, the options and the default sender.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "apiclient/client/client.hpp"

namespace apiclient::client {

// An option of construction; an error stops construction.
using ClientEditorFn = std::function<base::Status(Client& c)>;

// Makes a client for `server`: the options run in order on the client as
// the caller wrote it; then Server gains a final "/" when it lacks one, and a
// client without a sender gets a new libcurl sender without a time-out.
base::Result<std::shared_ptr<Client>> NewClient(std::string_view server,
                                                const std::vector<ClientEditorFn>& options = {});

// The same construction, wrapped for sending and parsing.
base::Result<std::shared_ptr<ClientWithResponses>> NewClientWithResponses(
    std::string_view server, const std::vector<ClientEditorFn>& options = {});

// Sets the sender.
ClientEditorFn WithHTTPClient(std::shared_ptr<HttpRequestDoer> doer);

// Appends one client-wide editor.
ClientEditorFn WithRequestEditorFn(RequestEditorFn editor);

}  // namespace apiclient::client
