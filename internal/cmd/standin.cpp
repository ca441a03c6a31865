/*
 * Makes a new CrudApi per call and ignores the client given.
 */
#include "internal/cmd/standin.hpp"

namespace tvx::cmd::tarvex {

std::shared_ptr<CrudApi> NewTarvexAPI(std::shared_ptr<apiclient::ClientWithResponsesInterface>) {
  return std::make_shared<CrudApi>();
}

}  // namespace tvx::cmd::tarvex
