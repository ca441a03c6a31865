// The client library under the names that the commands use, and the entity
// model's CrudApi as far as the start-up hook needs it, until that library
// joins the build.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apiclient/apiclient.hpp"
#include "base/errors/errors.hpp"
#include "base/http/message.hpp"

namespace tvx::cmd::apiclient {

using ::apiclient::Config;
using ::apiclient::ErrTokenRequired;
using ::apiclient::NewClient;
using ::apiclient::RequestDetails;
using ::apiclient::ResponseDetails;
using ::apiclient::client::ClientWithResponsesInterface;

}  // namespace tvx::cmd::apiclient

namespace tvx::cmd::tarvex {

// Create, read, update, delete and list of any kind; no kinds yet.
class CrudApi {
 public:
  virtual ~CrudApi() = default;
};

std::shared_ptr<CrudApi> NewTarvexAPI(std::shared_ptr<apiclient::ClientWithResponsesInterface> client);

}  // namespace tvx::cmd::tarvex
