// The device login against a scripted raw client, with the ticker, the
// opener and the spinner replaced.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "internal/cmd/commands.hpp"
#include "internal/cmd/test_fakes.hpp"
#include "internal/config/file.hpp"
#include "internal/printer/printer.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::cmd {
namespace {

// One request as the client received it. The token is the one in the config at that moment, which
// lets a test prove that it was stored before the profile request.
struct Call {
  std::string method, path, body;
  bool authenticated;
  std::string token;
};

class ScriptedClient final : public rest::Client {
 public:
  // Keeps a reference rather than a copy, so later changes to the config show up in the recorded
  // calls.
  explicit ScriptedClient(const config::Config& cfg) : cfg_(cfg) {}
  base::Result<rest::Response> SimpleRawRequest(std::string_view, std::string_view, std::string_view,
                                                std::optional<std::string>) override {
    // The login is expected to use only the two requests below, so reaching this one fails it.
    return base::Fail(base::NewError("not used"));
  }
  base::Result<rest::Response> SimpleRequest(std::string_view method, std::string_view path,
                                             const rest::Payload& body) override {
    return Answer(method, path, body, true);
  }
  base::Result<rest::Response> UnauthenticatedSimpleRequest(std::string_view method, std::string_view path,
                                                            const rest::Payload& body) override {
    return Answer(method, path, body, false);
  }

  // An empty string scripts an answer with no data at all, which differs from one holding a JSON
  // null.
  void Reply(int status, std::string json) {
    replies.push_back({.Data = json.empty() ? std::nullopt : std::optional(base::json::Value::parse(json)),
                       .StatusCode = status});
  }
  // Taken from the front, one for each request, so the script must follow the order of the login's
  // calls.
  std::deque<rest::Response> replies;
  std::vector<Call> calls;

 private:
  base::Result<rest::Response> Answer(std::string_view method, std::string_view path,
                                      const rest::Payload& body, bool authenticated) {
    // Recorded before the script is looked at, so a request that finds no reply left still appears
    // in the list.
    calls.push_back({std::string(method), std::string(path), body.present() ? *body.Encode() : "",
                     authenticated, cfg_.Token});
    // An exhausted script gives an error instead of a response, which also serves as a request
    // that fails outright.
    if (replies.empty()) return base::Fail(base::NewError("no reply scripted"));
    rest::Response r = replies.front();
    replies.pop_front();
    return r;
  }
  const config::Config& cfg_;
};

// Returns at once and counts the waits in an integer of the fixture, because the login owns the
// ticker and destroys it before the test can look.
class FakeTicker final : public login::Ticker {
 public:
  explicit FakeTicker(int& ticks) : ticks_(ticks) {}
  void Wait() override { ++ticks_; }

 private:
  int& ticks_;
};

class LoginTest : public ::testing::Test {
 protected:
  // HOME points at the temporary directory, so the login reads and writes a config file of its
  // own. The variable is cleared because a value inherited from the shell would add the warning to
  // the output.
  void SetUp() override {
    setenv("HOME", home_.path().c_str(), 1);
    unsetenv("TARVEX_TOKEN");
    base::command::FlagSet none;
    ASSERT_TRUE(config::Load(cfg_, "", none));
  }

  // The closures record into the fixture through this, so the seams must not outlive it.
  LoginSeams Seams() {
    return LoginSeams{
        .ticker = [this] { return std::make_unique<FakeTicker>(ticks_); },
        .open_url =
            [this](const std::string& url) {
              opened_.push_back(url);
              return base::Ok();
            },
        .new_device_id = [] { return std::string("DEVICE0123456789abcd"); },
        .start_spinner = [this] { events_.push_back("spinner on"); },
        .stop_spinner = [this] { events_.push_back("spinner off"); },
    };
  }

  // The seams are new for each call, but the config, the output, the opened URLs and the events
  // carry over when one test logs in several times.
  base::Status Login(bool open = true) {
    LoginSeams seams = Seams();
    return RunLogin(tvx_, open, seams);
  }

  // Five replies in the order the login asks for them: registration, two pending polls, the
  // approval and the profile.
  void ScriptApproval(std::string user = R"({"name":"Ann","email":"ann@example.com"})") {
    client_.Reply(200,
                  R"({"security_code":"SC1","verification_url":"https://app.tarvex.example/device?c=1"})");
    client_.Reply(202, "");
    client_.Reply(202, "");
    client_.Reply(200, R"({"accepted":true,"access_token":"new-token"})");
    client_.Reply(200, user);
  }

  harness::TempDir home_;
  // Comes before client_ and tvx_ because both refer to it. A token stored through tvx_ is thus
  // the one that client_ records.
  config::Config cfg_;
  ScriptedClient client_{cfg_};
  testing::RecordingOutput out_;
  Tvxctl tvx_{.Config = cfg_,
              .RestClient = client_,
              .TvxCrudApi = nullptr,
              .TvxClient = nullptr,
              .FileReader = nullptr,
              .Printer = printer::CreatePrinterFactory(out_)};
  int ticks_ = 0;
  std::vector<std::string> opened_;
  std::vector<std::string> events_;
};

TEST_F(LoginTest, FirstLoginPollsUntilApprovedAndStoresTokenAndDevice) {
  // The login sets neither of these keys, so both must survive the rewrite of the file.
  home_.Write(".tvxctl", "org: my-org\nextra: kept\n");
  ASSERT_TRUE(config::Load(cfg_, "", base::command::FlagSet()));
  ScriptApproval();
  base::Status st = Login();
  ASSERT_TRUE(st) << st.error().Message();
  EXPECT_EQ(out_.text,
            "Please use the following URL to approve login request\n"
            "https://app.tarvex.example/device?c=1\n"
            "login successful\n"
            "Logged in as user: Ann <ann@example.com>\n");
  // One registration, three polls and one profile request.
  ASSERT_EQ(client_.calls.size(), 5u);
  EXPECT_EQ(client_.calls[0].path, "/auth/device");
  EXPECT_EQ(client_.calls[0].body, R"({"device_id":"DEVICE0123456789abcd"})");
  EXPECT_FALSE(client_.calls[0].authenticated);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(client_.calls[i].path, "/auth/device-poll");
    EXPECT_EQ(client_.calls[i].body, R"({"security_code":"SC1"})");
  }
  // The first poll at once, then one a tick.
  EXPECT_EQ(ticks_, 2);
  EXPECT_EQ(client_.calls[4].method, "GET");
  EXPECT_EQ(client_.calls[4].path, "/current-user");
  EXPECT_TRUE(client_.calls[4].authenticated);
  // Proves that the token was in the config before the profile was requested.
  EXPECT_EQ(client_.calls[4].token, "new-token");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://app.tarvex.example/device?c=1"});
  // A single stop: after the explicit one the guard's destructor adds no second.
  EXPECT_EQ(events_, (std::vector<std::string>{"spinner on", "spinner off"}));
  EXPECT_EQ(home_.Read(".tvxctl"),
            "deviceID: DEVICE0123456789abcd\nextra: kept\norg: my-org\ntoken: new-token\n");
}

TEST_F(LoginTest, LaterLoginReusesTheDeviceIdAndWarnsAboutTheEnvironmentToken) {
  home_.Write(".tvxctl", "deviceID: KEPT\n");
  ASSERT_TRUE(config::Load(cfg_, "", base::command::FlagSet()));
  // Set after the config is loaded, so that it bears on the closing warning alone.
  setenv("TARVEX_TOKEN", "old", 1);
  ScriptApproval(R"({"name":"Ann","email":""})");
  base::Status st = Login(false);
  // Cleared before the assertion, which would leave the test early on failure with the variable
  // still set.
  unsetenv("TARVEX_TOKEN");
  ASSERT_TRUE(st) << st.error().Message();
  // The ID from the file is sent, not the one the seam would have made.
  EXPECT_EQ(client_.calls[0].body, R"({"device_id":"KEPT"})");
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(out_.text.ends_with(
      "Logged in as user: Ann <no email set>\n"
      "\u26A0\uFE0FWarning: Please unset TARVEX_TOKEN environment variable to use the cli generated token\n"))
      << out_.text;
}

// Each address is printed but not opened, even the one with a web scheme and no host. The scripted
// refusal ends each round before a profile is needed.
TEST_F(LoginTest, OnlyWebAddressesAreOpened) {
  for (std::string url : {"file:///etc/passwd", "-x", "javascript:alert(1)", "https://", ""}) {
    client_.Reply(200, R"({"security_code":"S","verification_url":")" + url + R"("})");
    client_.Reply(400, R"({"error":"access_denied","message":"no"})");
    // The output is shared by all rounds and is compared as a whole.
    out_.text.clear();
    EXPECT_FALSE(Login());
    EXPECT_EQ(out_.text, "Please use the following URL to approve login request\n" + url + "\n");
  }
  EXPECT_TRUE(opened_.empty());
}

TEST_F(LoginTest, FailuresEndTheLogin) {
  // The replies are served in order and the login must fail on the last of them. The final case
  // has one reply too few, so its first poll fails as a request.
  struct Case {
    std::vector<std::pair<int, std::string>> replies;
    std::string error;
  } cases[] = {
      {{{500, ""}}, "unable to fetch verification URL. status code 500"},
      {{{200, R"({"security_code":1})"}},
       "json: cannot unmarshal number into Go struct field AuthDevice200JSONResponse.security_code of type "
       "string"},
      {{{200, R"({"security_code":"S","verification_url":"https://v"})"},
        {400, R"({"error":"access_denied"})"}},
       "the user has rejected the login request"},
      {{{200, R"({"security_code":"S","verification_url":"https://v"})"},
        {400, R"({"error":"expired_token"})"}},
       "the generated token has expired, please generate a new token"},
      {{{200, R"({"security_code":"S","verification_url":"https://v"})"},
        {400, R"({"error":"slow_down","message":"Too many polls"})"}},
       "Too many polls"},
      {{{200, R"({"security_code":"S","verification_url":"https://v"})"}, {202, ""}, {503, ""}},
       "CLI Login failed. Status Code: 503"},
      {{{200, R"({"security_code":"S","verification_url":"https://v"})"}, {200, R"({"accepted":true})"}},
       "the login was approved but no access token was returned"},
      {{{200, R"({"security_code":"S","verification_url":"https://v"})"},
        {200, R"({"access_token":"t"})"},
        {401, ""}},
       "the generated token is not valid. status code: 401"},
      {{{200, R"({"security_code":"S","verification_url":"https://v"})"}}, "no reply scripted"},
  };
  for (const Case& c : cases) {
    // Drops replies that an earlier case may have left, which would shift the script of this one.
    client_.replies.clear();
    for (const auto& [status, body] : c.replies) client_.Reply(status, body);
    // Stays empty when registration fails, as the spinner starts only with the polling; otherwise
    // it holds one start and one stop.
    events_.clear();
    base::Status st = Login();
    ASSERT_FALSE(st) << c.error;
    EXPECT_EQ(st.error().Message(), c.error);
    // The spinner never outlives the wait.
    EXPECT_EQ(events_.size() % 2, 0u) << c.error;
  }
  // No case gets as far as writing the file, not even the one whose token is answered with 401.
  EXPECT_FALSE(std::filesystem::exists(home_.path() + "/.tvxctl"));
}

// The data is an array, so both lookups give an empty string. That leaves two spaces after the
// colon, and the login still succeeds.
TEST_F(LoginTest, ProfileWithoutNameOrNotAnObject) {
  ScriptApproval("[1]");
  ASSERT_TRUE(Login());
  EXPECT_TRUE(out_.text.ends_with("Logged in as user:  <no email set>\n")) << out_.text;
}

}  // namespace
}  // namespace tvx::cmd
