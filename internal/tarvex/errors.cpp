/*
 * Builds the errors shared by the adapters and the text they show. An API error's text is composed
 * once from its message, status and body, then stored beside the typed value, so a caller can
 * print it or recover the status with base::As.
 */
#include "internal/tarvex/errors.hpp"

#include "base/format/format.hpp"
#include "base/json/writer.hpp"
#include "internal/rest/client.hpp"
#include "internal/rest/mask.hpp"

namespace tvx::tarvex {
// A body shown in an error text hides its secrets as the request log does.
std::string responseToStr(const nlohmann::json& response) {
  if (response.is_string()) return rest::MaskBody(response.get<std::string>());
  if (response.is_object()) {
    // "message" wins over "error", but a value that is not a string is passed over:
    // {"error":"E","message":5} gives "E".
    for (const char* key : {"message", "error"}) {
      auto it = response.find(key);
      if (it != response.end() && it->is_string()) return it->get<std::string>();
    }
    // The empty result makes Text() leave out the body line.
    return "";
  }
  // Arrays, numbers, booleans and null end here; null is encoded as the text "null", so it still
  // gets a body line.
  base::Result<std::string> encoded = base::json::Marshal(response);
  if (!encoded) return base::Sprintf("Failed to marshal Tarvex response: %v", encoded.error());
  return rest::MaskBody(*encoded);
}

std::string ApiError::Text() const {
  std::string out =
      Message + "\n" +
      base::Sprintf("response status code: %d %s", StatusCode, rest::HTTPCodeToString(StatusCode));
  if (std::string body = responseToStr(Response); !body.empty()) out += "\nresponse body: " + body;
  return out;
}

base::Error NewAPIError(std::string message, int64_t status_code, nlohmann::json response) {
  ApiError e{std::move(message), std::move(response), status_code};
  // Must be taken before `e` is moved from on the next line.
  std::string text = e.Text();
  return base::Error::OfKind(std::move(e), std::move(text));
}

const base::Error& ErrObjectNotFound() {
  // One shared instance, built on first use, that reads wrap and base::Is looks for.
  static const base::Error e = base::NewError("object not found");
  return e;
}

base::Error unsupportedCreate(std::string_view kind) {
  return base::NewError(base::Sprintf("kind '%s' doesn't support create", kind));
}
base::Error unsupportedUpdate(std::string_view kind) {
  return base::NewError(base::Sprintf("kind '%s' doesn't support update", kind));
}
base::Error unsupportedGet(std::string_view kind) {
  return base::NewError(base::Sprintf("kind '%s' doesn't support get", kind));
}
base::Error unsupportedList(std::string_view kind) {
  return base::NewError(base::Sprintf("kind '%s' doesn't support list", kind));
}
base::Error unsupportedDelete(std::string_view kind) {
  return base::NewError(base::Sprintf("kind '%s' cdoesn't support delete", kind));
}

}  // namespace tvx::tarvex
