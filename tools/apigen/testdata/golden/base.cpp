// generated from fixture/_base.yaml; do not edit
#include "apiclient/client/base.hpp"

#include "apiclient/client/client.hpp"
#include "apiclient/client/runtime.hpp"

namespace apiclient::client {

using namespace rt;  // NOLINT: the runtime that every definition below calls

}  // namespace apiclient::client
