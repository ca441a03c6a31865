/*
 * Picks the wording for a call that gave no usable answer. Failed calls are sorted by whether a
 * transport error is found in them, answers by their status: 403 and 404 have fixed texts, while
 * other statuses quote a hint taken from the body, which is parsed as JSON for that purpose only.
 */
#include "internal/clients/tarvex/checked.hpp"

#include "base/format/format.hpp"
#include "base/http/message.hpp"
#include "base/http/status.hpp"
#include "base/json/json.hpp"

namespace veldra::tarvex {
namespace {

struct ErrorBody {
  static constexpr std::string_view kJsonTypeName = "tarvex.errorBody";
  std::string message;
};

void ReadJson(base::json::Decoder& d, const base::json::Value& v, ErrorBody& out) {
  static constexpr std::string_view kKeys[] = {"message"};
  d.ReadObject(v, ErrorBody::kJsonTypeName, kKeys,
               [&](size_t, const base::json::Value& x) { d.Read(x, out.message); });
}

// The service's own message when the body is an object that carries one,
// else the whole body.
std::string Hint(std::string_view body) {
  // A body that is not JSON, such as a proxy's HTML page, is no failure here; it falls through and
  // is quoted whole.
  base::Result<base::json::Value> parsed = base::json::Parse(body);
  if (parsed && parsed->is_object()) {
    ErrorBody e;
    // {"message":"no such app"} gives just: no such app. An empty or missing message gives the
    // whole body, so the hint is not lost.
    if (base::json::Decode(*parsed, e) && !e.message.empty()) return e.message;
  }
  return std::string(body);
}

}  // namespace

base::Error RewordCallError(const base::Error& err) {
  // The text quoted is that of the transport error found, not that of `err` as a whole.
  if (const base::Error* network = base::AsError<base::http::TransportError>(err)) {
    return base::Errorf(
        "The API request to Tarvex hit a temporary network error '%s'. The request may work if the user "
        "requests it again.",
        network->Message());
  }
  return base::Errorf("The API request to Tarvex hit an unexpected error '%s'.", err.Message());
}

base::Error UnexpectedStatusError(int status, std::string_view body) {
  // The body is not quoted for this status; the sentence sends the user to log in again.
  if (status == 403) return base::NewError(std::string(kNotLoggedIn));
  if (status == 404) {
    return base::NewError(
        "The API request returned a 404 (Not Found) error which may indicate that the resource does not "
        "exist. "
        "The user may have misspelt something or the state may have changed.");
  }
  return base::Errorf(
      "The API request to Tarvex returned an unexpected status code %d (%s). The content of the error "
      "response "
      "is '%s' and may provide a hint as to what went wrong.",
      status, base::http::StatusText(status), Hint(body));
}

}  // namespace veldra::tarvex
