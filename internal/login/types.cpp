/*
 * Converts the device login's requests to JSON and its answers back into records. Each reader
 * gives the decoder a list of keys and a callback, and the callback stores a value according to
 * the index of its key in that list.
 */
#include "internal/login/types.hpp"

#include <nlohmann/json.hpp>

namespace tvx::login {

void WriteJson(base::json::Writer& w, const AuthDeviceJSONBody& v) {
  w.BeginObject();
  w.Field("device_id", v.DeviceId);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const AuthDevicePollJSONBody& v) {
  w.BeginObject();
  w.Field("security_code", v.SecurityCode);
  w.EndObject();
}

void ReadJson(base::json::Decoder& d, const base::json::Value& v, AuthDevice200JSONResponse& out) {
  // The order fixes the numbers tested in the callback: 0 is security_code and 1 is
  // verification_url. Reordering the keys means renumbering the tests.
  static constexpr std::string_view kKeys[] = {"security_code", "verification_url"};
  d.ReadObject(v, AuthDevice200JSONResponse::kJsonTypeName, kKeys,
               [&](size_t field, const base::json::Value& x) {
                 if (field == 0) d.Read(x, out.SecurityCode);
                 if (field == 1) d.Read(x, out.VerificationUrl);
               });
}

void ReadJson(base::json::Decoder& d, const base::json::Value& v, AuthDevicePoll200JSONResponse& out) {
  static constexpr std::string_view kKeys[] = {"accepted", "access_token"};
  d.ReadObject(v, AuthDevicePoll200JSONResponse::kJsonTypeName, kKeys,
               [&](size_t field, const base::json::Value& x) {
                 // Accepted starts out false and AccessToken unset, so a record that receives
                 // neither value stands for a login not yet accepted.
                 if (field == 0) d.Read(x, out.Accepted);
                 if (field == 1) d.Read(x, out.AccessToken);
               });
}

void ReadJson(base::json::Decoder& d, const base::json::Value& v, TarvexErrorResponse& out) {
  static constexpr std::string_view kKeys[] = {"details", "error", "message"};
  d.ReadObject(v, TarvexErrorResponse::kJsonTypeName, kKeys, [&](size_t field, const base::json::Value& x) {
    // Details keeps its values as undecoded JSON, while the other two members are plain strings.
    if (field == 0) d.Read(x, out.Details);
    if (field == 1) d.Read(x, out.Error);
    if (field == 2) d.Read(x, out.Message);
  });
}

}  // namespace tvx::login
