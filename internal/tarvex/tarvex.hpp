// The entity model's CrudApi over the client library.
#pragma once

#include <memory>

#include "apiclient/client/client.hpp"
#include "internal/tarvex/crud.hpp"

namespace tvx::tarvex {

// One adapter per kind, dispatched by the exact kind string; sends nothing.
std::shared_ptr<CrudApi> NewTarvexAPI(
    std::shared_ptr<apiclient::client::ClientWithResponsesInterface> client);

}  // namespace tvx::tarvex
