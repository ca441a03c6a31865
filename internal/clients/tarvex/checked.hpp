// Turns failed requests and unexpected statuses into sentences that the
// assistant reads and relays to the user.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors/errors.hpp"
#include "internal/clients/tarvex/client.hpp"

namespace veldra::tarvex {

// The sentence for a request that failed before an answer came: a network
// failure (the request may work again) or anything else.
base::Error RewordCallError(const base::Error& err);

// The sentence for an answer with an unexpected status; `body` gives the
// hint quoted for statuses other than 403 and 404.
base::Error UnexpectedStatusError(int status, std::string_view body);

template <class R>
struct CheckedResponse {
  std::optional<base::Error> Err;
  std::optional<R> Response;

  // Leaves a failed call as it is; otherwise an answer whose status is
  // neither `expected` nor one of `more` gains the sentence for it, behind
  // any error already there.
  CheckedResponse& AndStatusCodeEq(int expected, std::initializer_list<int> more = {}) {
    if (!Response || !Response->HTTPResponse) return *this;
    const int status = Response->StatusCode();
    if (status == expected) return *this;
    for (int m : more) {
      if (status == m) return *this;
    }
    base::Error added = UnexpectedStatusError(status, Response->Body);
    Err = Err ? *base::Join({*Err, added}) : added;
    return *this;
  }

  std::pair<std::optional<R>, std::optional<base::Error>> RespAndError() const { return {Response, Err}; }
};

// Runs `call` at once; its error comes back reworded.
template <class F>
auto CheckResponse(F&& call) {
  auto result = call();
  using Out = decltype(result);
  if constexpr (requires { result.response; }) {
    using R = typename decltype(result.response)::value_type;
    CheckedResponse<R> c;
    c.Response = std::move(result.response);
    if (result.error) c.Err = RewordCallError(*result.error);
    return c;
  } else {
    using R = typename Out::value_type;
    CheckedResponse<R> c;
    if (result) {
      c.Response = std::move(*result);
    } else {
      c.Err = RewordCallError(result.error());
    }
    return c;
  }
}

}  // namespace veldra::tarvex
