// The wire records of the device login.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/json/decode.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace tvx::login {

// Request of "/auth/device".
struct AuthDeviceJSONBody {
  // Written under the key device_id; the C++ member names do not appear on the wire.
  std::string DeviceId;
};

// Answer 200 of "/auth/device".
struct AuthDevice200JSONResponse {
  // ReadJson passes this name to the decoder together with the record's keys.
  static constexpr std::string_view kJsonTypeName = "login.AuthDevice200JSONResponse";
  std::string SecurityCode;
  std::string VerificationUrl;
};

// Request of "/auth/device-poll".
struct AuthDevicePollJSONBody {
  // Uses the same wire key, security_code, as the answer to "/auth/device".
  std::string SecurityCode;
};

// Answer 200 of "/auth/device-poll".
struct AuthDevicePoll200JSONResponse {
  static constexpr std::string_view kJsonTypeName = "login.AuthDevicePoll200JSONResponse";
  // Stays false unless a decoded answer sets it.
  bool Accepted = false;
  // Optional, so that an answer without a token differs from one with an empty token.
  std::optional<std::string> AccessToken;
};

// Answer 400 of "/auth/device-poll".
struct TarvexErrorResponse {
  static constexpr std::string_view kJsonTypeName = "login.TarvexErrorResponse";
  // The values remain raw JSON because this record fixes no shape for them.
  std::optional<std::map<std::string, base::json::Value>> Details;
  std::string Error;
  std::string Message;
};

// Requests have only writers and answers only readers; the record's type selects the overload.
void WriteJson(base::json::Writer& w, const AuthDeviceJSONBody& v);
void WriteJson(base::json::Writer& w, const AuthDevicePollJSONBody& v);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, AuthDevice200JSONResponse& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, AuthDevicePoll200JSONResponse& out);
void ReadJson(base::json::Decoder& d, const base::json::Value& v, TarvexErrorResponse& out);

}  // namespace tvx::login
