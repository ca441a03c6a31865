// The client library's entry and the entity model's CrudApi, as far as the
// start-up hook needs them, until those libraries join the build: the same
// names and shapes, so that the hook switches over by its includes alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/errors/errors.hpp"
#include "base/http/message.hpp"

namespace tvx::cmd::apiclient {

struct RequestDetails {
  std::string Method;
  std::string URL;
  std::optional<std::string> Body;
};

struct ResponseDetails {
  int StatusCode = 0;
  std::string Body;
};

struct Config {
  std::string Token;
  std::string URL;
  std::function<void(const RequestDetails&)> RequestLogger;
  std::function<void(const ResponseDetails&)> ResponseLogger;
  std::shared_ptr<base::http::Doer> Client;
  bool SkipInitialTokenCheck = false;
  std::string InternalApp;
};

// "token is required".
const base::Error& ErrTokenRequired();

// The generated operations; none are offered yet.
class ClientWithResponsesInterface {
 public:
  virtual ~ClientWithResponsesInterface() = default;
};

// Keeps a reference to `config`, which must outlive the client.
base::Result<std::shared_ptr<ClientWithResponsesInterface>> NewClient(Config& config);

}  // namespace tvx::cmd::apiclient

namespace tvx::cmd::tarvex {

// Create, read, update, delete and list of any kind; no kinds yet.
class CrudApi {
 public:
  virtual ~CrudApi() = default;
};

std::shared_ptr<CrudApi> NewTarvexAPI(std::shared_ptr<apiclient::ClientWithResponsesInterface> client);

}  // namespace tvx::cmd::tarvex
