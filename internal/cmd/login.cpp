/*
 * Runs the device login: it registers the device, polls until the login is settled, checks the new
 * token against the user's profile and only then writes the config file. The token and device ID
 * travel through tvx.Config, which is changed in memory before the file is. Waiting, opening the
 * URL, making device IDs and the spinner all go through LoginSeams, so the flow itself touches
 * none of them directly.
 */
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/json/decode.hpp"
#include "internal/cmd/commands.hpp"
#include "internal/config/file.hpp"
#include "internal/login/device_id.hpp"
#include "internal/login/opener.hpp"
#include "internal/login/spinner.hpp"
#include "internal/login/types.hpp"

namespace tvx::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

// Used only between polls; the first poll does not wait for it.
constexpr std::chrono::seconds kPollInterval{5};

// Stops the spinner on every way out of the wait.
class SpinnerGuard {
 public:
  explicit SpinnerGuard(LoginSeams& seams) : seams_(seams) { seams_.start_spinner(); }
  ~SpinnerGuard() { Stop(); }
  // May be called more than once. AwaitApproval stops the spinner itself before handling a 200 or
  // 400, and running_ then keeps the destructor from stopping it again.
  void Stop() {
    if (running_) seams_.stop_spinner();
    running_ = false;
  }

 private:
  // Held by reference, so the seams must outlive the guard.
  LoginSeams& seams_;
  bool running_ = true;
};

// An answer without data is decoded as a JSON null, so the empty optional is not dereferenced.
template <class T>
base::Result<T> DecodeData(const rest::Response& response) {
  T out;
  static const base::json::Value kNull;
  TRY(base::json::Decode(response.Data ? *response.Data : kNull, out));
  return out;
}

// Gives an empty string for absent data, data that is not an object, a missing key or a value that
// is not a string. An odd profile therefore changes only the greeting and does not fail the login.
std::string TextMember(const rest::Response& response, const char* key) {
  if (!response.Data || !response.Data->is_object()) return "";
  auto it = response.Data->find(key);
  return it != response.Data->end() && it->is_string() ? it->get<std::string>() : "";
}

// Registers the device and returns the security code to poll with.
base::Result<std::string> RegisterDevice(Tvxctl& tvx, bool open, LoginSeams& seams) {
  auto text = tvx.Printer("text");
  // An ID already in the configuration is kept, so a later login registers the same device. A new
  // one lives only in memory until RunLogin writes the file.
  if (tvx.Config.DeviceID.empty()) tvx.Config.DeviceID = seams.new_device_id();
  login::AuthDeviceJSONBody body{.DeviceId = tvx.Config.DeviceID};
  ASSIGN_OR_RETURN(rest::Response response, tvx.RestClient.UnauthenticatedSimpleRequest(
                                                "POST", "/auth/device", rest::Payload::Of(body)));
  // Checked before decoding, so the body of a failed answer is not read as a device record.
  if (response.StatusCode != 200) {
    return base::Fail(base::Errorf("unable to fetch verification URL. status code %d", response.StatusCode));
  }
  ASSIGN_OR_RETURN(login::AuthDevice200JSONResponse device,
                   DecodeData<login::AuthDevice200JSONResponse>(response));
  TRY(text->Write("Please use the following URL to approve login request"));
  TRY(text->Write(device.VerificationUrl));
  // Only a web address goes to the opener; the URL is printed either way, so
  // a failure to open it is not one of the login.
  if (open && login::IsWebURL(device.VerificationUrl)) (void)seams.open_url(device.VerificationUrl);
  return device.SecurityCode;
}

// Polls until the login is approved, refused or expired; returns the token.
base::Result<std::string> AwaitApproval(Tvxctl& tvx, const std::string& security_code, LoginSeams& seams) {
  login::AuthDevicePollJSONBody body{.SecurityCode = security_code};
  SpinnerGuard spinner(seams);
  std::unique_ptr<login::Ticker> ticker = seams.ticker();
  for (bool first = true;; first = false) {
    // With the answers 202, 202 and 200 there are three polls but only two waits.
    if (!first) ticker->Wait();
    ASSIGN_OR_RETURN(rest::Response response, tvx.RestClient.UnauthenticatedSimpleRequest(
                                                  "POST", "/auth/device-poll", rest::Payload::Of(body)));
    switch (response.StatusCode) {
      case 202:
        // Continues the for loop, not the switch. The loop counts no attempts and has no deadline,
        // so it goes on for as long as the answer is 202.
        continue;
      case 200: {
        spinner.Stop();
        ASSIGN_OR_RETURN(login::AuthDevicePoll200JSONResponse approved,
                         DecodeData<login::AuthDevicePoll200JSONResponse>(response));
        // Storing an empty token would look like a login and leave none.
        if (!approved.AccessToken || approved.AccessToken->empty()) {
          return base::Fail(base::NewError("the login was approved but no access token was returned"));
        }
        return *approved.AccessToken;
      }
      case 400: {
        spinner.Stop();
        ASSIGN_OR_RETURN(login::TarvexErrorResponse failure,
                         DecodeData<login::TarvexErrorResponse>(response));
        // Two error codes get a fixed text. Any other, such as slow_down, also ends the login,
        // with the server's own message.
        if (failure.Error == "access_denied") {
          return base::Fail(base::NewError("the user has rejected the login request"));
        }
        if (failure.Error == "expired_token") {
          return base::Fail(base::NewError("the generated token has expired, please generate a new token"));
        }
        return base::Fail(base::NewError(failure.Message));
      }
      default:
        // No explicit Stop is needed here; the guard's destructor covers this return and that of a
        // failed request.
        return base::Fail(base::Errorf("CLI Login failed. Status Code: %d", response.StatusCode));
    }
  }
}

}  // namespace

base::Status RunLogin(Tvxctl& tvx, bool open, LoginSeams& seams) {
  auto text = tvx.Printer("text");
  ASSIGN_OR_RETURN(std::string security_code, RegisterDevice(tvx, open, seams));
  // Has to be set before the profile request below, which is there to try out this token.
  ASSIGN_OR_RETURN(tvx.Config.Token, AwaitApproval(tvx, security_code, seams));
  TRY(text->Write("login successful"));

  ASSIGN_OR_RETURN(rest::Response user, tvx.RestClient.SimpleRequest("GET", "/current-user", {}));
  // Returning here keeps a refused token out of the config file.
  if (user.StatusCode != 200) {
    return base::Fail(base::Errorf("the generated token is not valid. status code: %d", user.StatusCode));
  }
  std::string email = TextMember(user, "email");
  TRY(text->Write(base::Sprintf("Logged in as user: %s <%s>", TextMember(user, "name"),
                                email.empty() ? std::string("no email set") : email)));

  // The file is read afresh and only two fields are replaced, so other settings held in tvx.Config
  // are not written into it. The document is passed back along with the record.
  ASSIGN_OR_RETURN(config::ConfigFile file, config::readConfigFile());
  file.record.Token = tvx.Config.Token;
  file.record.DeviceID = tvx.Config.DeviceID;
  TRY(config::writeConfigFile(file.path, file.record, file.document));

  // A variable set to an empty string counts as unset.
  const char* env_token = std::getenv("TARVEX_TOKEN");
  if (env_token && *env_token) {
    TRY(
        text->Write("\u26A0\uFE0FWarning: Please unset TARVEX_TOKEN environment variable to use the cli "
                    "generated token"));
  }
  return base::Ok();
}

LoginSeams DefaultLoginSeams() {
  // Both spinner closures share this one object, so stop acts on what start started, and it lives
  // as long as either closure.
  auto spinner = std::shared_ptr<login::Spinner>(login::GetSpinner());
  return LoginSeams{
      .ticker = [] { return std::make_unique<login::RealTicker>(kPollInterval); },
      .open_url = [](const std::string& url) { return login::OpenURL(url); },
      .new_device_id = [] { return login::NewDeviceID(); },
      .start_spinner = [spinner] { spinner->Start(); },
      .stop_spinner = [spinner] { spinner->Stop(); },
  };
}

std::unique_ptr<Command> NewLoginCmd(Tvxctl& tvx, LoginSeams seams) {
  // The run closure shares ownership of the seams, while tvx is captured by reference and must
  // outlive the command.
  auto shared = std::make_shared<LoginSeams>(std::move(seams));
  auto cmd = std::make_unique<Command>(CommandSpec{
      .use = "login",
      .short_help = "Login to the CLI with the help of a web browser",
      .long_help =
          "Login to the CLI with the help of a web browser\n\n"
          "The command generates a URL to be pasted into the browser. There you can log in to Tarvex "
          "and approve or reject the login request.\n"
          "Once approved, an authentication token is generated and stored in the tvxctl config file. "
          "The token is valid for 24 hours; after that you have to log in again.\n\n"
          "Find more information at " +
          std::string(kDocsURL),
      .example = "# Login using the cli\ntvxctl login\n",
      .args = base::command::ExactArgs(0),
      .run = [&tvx, shared](Command& cmd, const std::vector<std::string>&) -> base::Status {
        ASSIGN_OR_RETURN(bool open, cmd.Flags().GetBool("open"));
        return RunLogin(tvx, open, *shared);
      }});
  // Turning the flag off skips only the opener; the URL is printed in both cases.
  cmd->Flags().Bool("open", "", true, "Automatically open browser to proceed with login.");
  return cmd;
}

}  // namespace tvx::cmd
