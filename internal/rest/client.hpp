// The raw REST client: requests on the API prefix that the client library
// does not model or that must go without a token.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace tvx::rest {

struct Response {
  // The decoded body; absent when the body was empty.
  std::optional<base::json::Value> Data{};
  int64_t StatusCode = 0;
};

// Kind of the error returned when an answer arrived but its body is not
// JSON: the answer travels with the error.
struct DecodeError {
  Response response;
};

// A request body that is sent as compact JSON, encoded when the request is
// made.
class Payload {
 public:
  // No body.
  Payload() = default;
  template <class T>
  static Payload Of(const T& value) {
    Payload p;
    p.encode_ = [&value] { return base::json::Marshal(value); };
    return p;
  }

  bool present() const { return static_cast<bool>(encode_); }
  base::Result<std::string> Encode() const { return encode_(); }

 private:
  std::function<base::Result<std::string>()> encode_;
};

class Client {
 public:
  virtual ~Client() = default;
  // Sends `body` as it is, with `content_type` when both are given, whether
  // or not a token is configured.
  virtual base::Result<Response> SimpleRawRequest(std::string_view method, std::string_view path,
                                                  std::string_view content_type,
                                                  std::optional<std::string> body) = 0;
  // Fails with ErrTokenRequired before sending when no token is configured.
  virtual base::Result<Response> SimpleRequest(std::string_view method, std::string_view path,
                                               const Payload& body) = 0;
  virtual base::Result<Response> UnauthenticatedSimpleRequest(std::string_view method, std::string_view path,
                                                              const Payload& body) = 0;
};

// The short text of a status for API errors: "Not Found" for 404, ...,
// "Request to API responded with %d" for codes without one.
std::string HTTPCodeToString(int64_t status);

}  // namespace tvx::rest
