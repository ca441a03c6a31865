#include "internal/cmd/standin.hpp"

namespace tvx::cmd::apiclient {

const base::Error& ErrTokenRequired() {
  static const base::Error* err = new base::Error("token is required");
  return *err;
}

base::Result<std::shared_ptr<ClientWithResponsesInterface>> NewClient(Config& config) {
  if (config.Token.empty() && !config.SkipInitialTokenCheck) return base::Fail(ErrTokenRequired());
  if (config.URL.empty()) config.URL = "https://api.tarvex.example/";
  return std::make_shared<ClientWithResponsesInterface>();
}

}  // namespace tvx::cmd::apiclient

namespace tvx::cmd::tarvex {

std::shared_ptr<CrudApi> NewTarvexAPI(std::shared_ptr<apiclient::ClientWithResponsesInterface>) {
  return std::make_shared<CrudApi>();
}

}  // namespace tvx::cmd::tarvex
