// The device login, through the real binary against the fake service, with
// a stand-in for the desktop's opener on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "test/tvxctl/tvxctl_e2e.hpp"

namespace tvxctl_e2e {
namespace {

using harness::RecordedRequest;
using harness::Reply;
using Clock = std::chrono::steady_clock;

// Compared whole with both the printed text and the argument that the opener receives, so a change
// on the way to either one is noticed.
constexpr char kUrl[] = "https://app.tarvex.example/devices/approve?code=XK-12";

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script appends each of its arguments as a line to a file beside itself. A single start
    // with one address leaves that address and a line end; a second start or a further argument
    // would add a line.
    std::string opener =
        bin_.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
    // The search along PATH takes only executable files, so the script needs its execute bit.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  }

  harness::RunResult Login(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {}) {
    args.insert(args.begin(), "login");
    args.insert(args.end(), {"--api-prefix", service_.Url()});
    env["PATH"] = bin_.path() + ":/usr/local/bin:/usr/bin:/bin";
    return Tvxctl(args, home_.path(), env);
  }

  // A missing file means that the opener has not run, or has not written yet. It may outlive the
  // command, so a test has to wait before it trusts an empty result.
  std::string Opened() const {
    return std::filesystem::exists(bin_.path() + "/opened") ? bin_.Read("opened") : "";
  }

  // The address is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
  static Reply Device(std::string url = kUrl) {
    return Reply::Json(200, R"({"security_code":"SC-1","verification_url":")" + url + R"("})");
  }

  harness::TempDir home_;
  harness::TempDir bin_;
  harness::FakeService service_;
};

TEST_F(LoginTest, ApprovedAfterOneWaitStoresTokenAndDeviceId) {
  // The handler below fills these variables while the command runs, and the lock keeps its calls
  // apart. The checks read them once Login has returned.
  std::mutex mu;
  std::vector<Clock::time_point> polls;
  Clock::time_point registered;
  int poll_count = 0;
  service_.Otherwise([&](const RecordedRequest& req) {
    std::lock_guard lock(mu);
    if (req.Path() == "/auth/device") {
      registered = Clock::now();
      return Device();
    }
    if (req.Path() == "/auth/device-poll") {
      polls.push_back(Clock::now());
      // Status 202 means that the approval is still pending, so the command has to poll a second
      // time to get the token.
      if (++poll_count == 1) return Reply{202, {}, "", {}};
      return Reply::Json(200, R"({"accepted":true,"access_token":"fresh-token"})");
    }
    if (req.Path() == "/current-user")
      return Reply::Json(200, R"({"name":"Ann Lee","email":"ann@example.com"})");
    return Reply{500, {}, "", {}};
  });
  // An existing setting, to show that storing the token keeps the rest of the file.
  home_.Write(".tvxctl", "org: my-org\n");

  harness::RunResult r = Login();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, std::string("Please use the following URL to approve login request\n") + kUrl +
                       "\nlogin successful\nLogged in as user: Ann Lee <ann@example.com>\n");
  EXPECT_EQ(r.err, "");

  // The first poll at once, the next one tick later.
  ASSERT_EQ(polls.size(), 2u);
  EXPECT_LT(polls[0] - registered, std::chrono::milliseconds(1500));
  // The bounds fit a tick of five seconds: 100 ms of slack below it, and less than two ticks
  // above.
  EXPECT_GE(polls[1] - polls[0], std::chrono::milliseconds(4900));
  EXPECT_LT(polls[1] - polls[0], std::chrono::seconds(10));

  std::vector<RecordedRequest> requests = service_.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].headers.Get("Content-Type"), "application/json");
  EXPECT_FALSE(requests[0].headers.Has("Authorization"));
  EXPECT_EQ(requests[0].headers.Get("Tarvex-User-Agent"), DefaultUserAgent());
  // The text {"device_id":" takes 14 characters, so the ID starts at offset 14. Building the body
  // again from 20 characters proves the length too: a shorter or longer ID would not give the same
  // text.
  std::string device_id = requests[0].body.substr(14, 20);
  EXPECT_EQ(requests[0].body, R"({"device_id":")" + device_id + R"("})");
  EXPECT_EQ(device_id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
            std::string::npos);
  for (int i : {1, 2}) {
    EXPECT_EQ(requests[i].target, "/auth/device-poll");
    EXPECT_EQ(requests[i].body, R"({"security_code":"SC-1"})");
    EXPECT_FALSE(requests[i].headers.Has("Authorization"));
  }
  EXPECT_EQ(requests[3].method, "GET");
  EXPECT_EQ(requests[3].target, "/current-user");
  // The new token is used at once, to ask for the user before the login is reported.
  EXPECT_EQ(requests[3].headers.Get("Authorization"), "Bearer fresh-token");

  EXPECT_EQ(home_.Read(".tvxctl"), "deviceID: " + device_id + "\norg: my-org\ntoken: fresh-token\n");
  // The file holds a token, so only its owner may read or write it.
  EXPECT_EQ(Mode(home_.path() + "/.tvxctl"), 0600u);
  // The opener may still be running when the command has ended. This waits up to 50 * 20 ms, one
  // second, and leaves as soon as something is written.
  for (int i = 0; i < 50 && Opened().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Opened(), std::string(kUrl) + "\n");
}

// The answer to the poll has no "accepted" field here, and the token in it is enough. The
// environment's token takes precedence over the one in the file, so the newly stored token would
// stay unused until the variable is unset; hence the warning.
TEST_F(LoginTest, LaterLoginReusesTheDeviceIdIntoTheNamedFileAndWarns) {
  service_.Always("POST", "/auth/device", Device());
  service_.Always("POST", "/auth/device-poll", Reply::Json(200, R"({"access_token":"t2"})"));
  service_.Always("GET", "/current-user", Reply::Json(200, R"({"name":"Ann"})"));
  std::string named = home_.Write("cfg.yaml", "deviceID: DEV00000000000000001\ntoken: old\n");
  harness::RunResult r = Login({"--config", named, "--open=false"}, {{"TARVEX_TOKEN", "from-env"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, std::string("Please use the following URL to approve login request\n") + kUrl +
                       "\nlogin successful\nLogged in as user: Ann <no email set>\n"
                       "\u26A0\uFE0FWarning: Please unset TARVEX_TOKEN environment variable to use the cli "
                       "generated token\n");
  EXPECT_EQ(service_.Requests().at(0).body, R"({"device_id":"DEV00000000000000001"})");
  // A token that happens to be configured goes along.
  EXPECT_EQ(service_.Requests().at(0).headers.Get("Authorization"), "Bearer from-env");
  EXPECT_EQ(home_.Read("cfg.yaml"), "deviceID: DEV00000000000000001\ntoken: t2\n");
  EXPECT_FALSE(std::filesystem::exists(home_.path() + "/.tvxctl"));
  EXPECT_EQ(Opened(), "");
}

// The address is still printed for the user to see, but a file address from the service is not
// handed to the desktop. The denied poll ends the command at once.
TEST_F(LoginTest, OnlyWebAddressesAreOpened) {
  service_.Always("POST", "/auth/device", Device("file:///etc/passwd"));
  service_.Always("POST", "/auth/device-poll",
                  Reply::Json(400, R"({"error":"access_denied","message":"x"})"));
  harness::RunResult r = Login();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Please use the following URL to approve login request\nfile:///etc/passwd\n");
  // Nothing signals that an opener was not started, so a wrongly started one gets some time to
  // leave its trace.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Opened(), "");
}

TEST_F(LoginTest, EachFailure) {
  struct Case {
    // Empty replies stand for calls that the case does not get to, such as the poll after a failed
    // registration.
    Reply device, poll, user;
    // The field out holds only what follows the address lines, while err is the whole error
    // output.
    std::string out, err;
  } cases[] = {
      {Reply::Json(500, "{}"), {}, {}, "", "unable to fetch verification URL. status code 500\n"},
      {Device(),
       Reply::Json(400, R"({"error":"access_denied","message":"denied"})"),
       {},
       "",
       "the user has rejected the login request\n"},
      {Device(),
       Reply::Json(400, R"({"error":"expired_token","message":"expired"})"),
       {},
       "",
       "the generated token has expired, please generate a new token\n"},
      {Device(),
       Reply::Json(400, R"({"error":"slow_down","message":"Polling too fast."})"),
       {},
       "",
       "Polling too fast.\n"},
      {Device(), Reply::Json(418, "{}"), {}, "", "CLI Login failed. Status Code: 418\n"},
      {Device(), Reply::Json(200, R"({"accepted":true,"access_token":"t"})"), Reply::Json(401, "{}"),
       "login successful\n", "the generated token is not valid. status code: 401\n"},
  };
  for (const Case& c : cases) {
    // Each case gets its own service, so fixed answers do not carry over. The home directory is
    // shared, which works because no case leaves a configuration behind.
    harness::FakeService service;
    service.Always("POST", "/auth/device", c.device);
    service.Always("POST", "/auth/device-poll", c.poll);
    service.Always("GET", "/current-user", c.user);
    std::vector<std::string> args = {"login", "--open=false", "--api-prefix", service.Url()};
    harness::RunResult r = Tvxctl(args, home_.path());
    EXPECT_EQ(r.exit_code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    // The address is shown as soon as the registration succeeds, whatever the polls answer later.
    std::string shown =
        c.device.status == 200
            ? std::string("Please use the following URL to approve login request\n") + kUrl + "\n"
            : "";
    EXPECT_EQ(r.out, shown + c.out);
    // The last case has printed "login successful" by now, yet stores nothing: the token is
    // written only after the service has accepted it for the user request.
    EXPECT_FALSE(std::filesystem::exists(home_.path() + "/.tvxctl"));
  }
}

}  // namespace
}  // namespace tvxctl_e2e
