// The errors that the kind adapters share: an unexpected answer of the
// service, a missing object, and the operations a kind does not support.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace tvx::tarvex {

// An answer whose status the caller did not expect. Its text is the message,
// the status line and, when the answer says something, the body line.
struct ApiError {
  std::string Message;
  // The raw body as a JSON string (adapters), or the decoded body (raw REST
  // calls); null when there is none.
  nlohmann::json Response;
  int64_t StatusCode = 0;

  static constexpr std::string_view kTypeName = "*tarvex.ApiError";
  std::string Text() const;
};

base::Error NewAPIError(std::string message, int64_t status_code, nlohmann::json response);

// The body line's text: a text as it is; of an object its "message", else
// its "error" text; anything else as JSON.
std::string responseToStr(const nlohmann::json& response);

// "object not found": what a read wraps when the service does not know the object.
const base::Error& ErrObjectNotFound();

base::Error unsupportedCreate(std::string_view kind);
base::Error unsupportedUpdate(std::string_view kind);
base::Error unsupportedGet(std::string_view kind);
base::Error unsupportedList(std::string_view kind);
base::Error unsupportedDelete(std::string_view kind);

}  // namespace tvx::tarvex
