/*
 * Tests the hook that runs before each command by running a real App against a fake HTTP service.
 * The fixture runs "version" so that the hook builds the client library, and the tests then call
 * that client directly. What they check is the text in err_, which the App logs to, and the
 * requests the service recorded. Since err_ is shared by all steps of a test, it is emptied after
 * each step whose log has been examined.
 */
#include "cmd/tvxctl/root.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "apiclient/client/identity.hpp"
#include "internal/clierr/clierr.hpp"
#include "test/harness/fake_service.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::tvxctl {
namespace {

// Claims to have written every byte and reports no error, so printing a result can neither fail
// nor mix with the logs under test.
class DiscardOutput final : public printer::Output {
 public:
  printer::WriteResult Write(std::string_view data) override { return {data.size(), std::nullopt}; }
};

class HookTest : public ::testing::Test {
 protected:
  // Runs before the test body constructs its App, so that files in the real home directory play no
  // part.
  void SetUp() override { setenv("HOME", home_.path().c_str(), 1); }

  // Runs `version` with `args`, so that the hook builds the client library,
  // and returns what the run logged.
  std::string Start(App& app, std::vector<std::string> args) {
    // The fixed words go in front, so the line becomes, for example: version --api-prefix URL
    // --token T -v 8.
    args.insert(args.begin(), {"version", "--api-prefix", service_.Url()});
    std::ostringstream out;
    app.root().SetOut(&out);
    EXPECT_EQ(app.Run(args), 0) << err_.str();
    std::string logged = err_.str();
    // Emptied so that the caller afterwards sees only what its own requests log.
    err_.str("");
    return logged;
  }

  harness::TempDir home_;
  harness::FakeService service_;
  DiscardOutput out_;
  std::istringstream in_;
  std::ostringstream err_;
};

// The client library's requests are logged by the hook's loggers, which read
// the verbosity when they run and mask the bodies.
TEST_F(HookTest, ClientLibraryLogsMaskedBodiesByVerbosity) {
  service_.Always("GET", "/current-user", harness::Reply::Json(200, R"({"name":"Ann","token":"s3cr3t"})"));
  service_.Always("PATCH", "/current-user", harness::Reply::Json(200, R"({"name":"Ann"})"));
  std::string get = "HTTP Request: GET " + service_.Url() + "/current-user\n";
  std::string patch = "HTTP Request: PATCH " + service_.Url() + "/current-user\n";
  // Up to 0 nothing is logged; 8 gives the request and status lines; 9 adds the bodies with the
  // token and password masked. 12 lies above the range the flag's help names and logs the same as
  // 9. The GET has no body, so its payload line is empty.
  struct Case {
    std::string verbosity, logged;
  } cases[] = {
      {"0", ""},
      {"-1", ""},
      {"8", get + "HTTP Response: 200\n" + patch + "HTTP Response: 200\n"},
      {"9", get + "Payload: \nHTTP Response: 200\nPayload: {\"name\":\"Ann\",\"token\":\"********\"}\n" +
                patch +
                "Payload: {\"password\":\"********\",\"name\":\"Ann\"}\nHTTP Response: 200\n"
                "Payload: {\"name\":\"Ann\"}\n"},
      {"12", get + "Payload: \nHTTP Response: 200\nPayload: {\"name\":\"Ann\",\"token\":\"********\"}\n" +
                 patch +
                 "Payload: {\"password\":\"********\",\"name\":\"Ann\"}\nHTTP Response: 200\n"
                 "Payload: {\"name\":\"Ann\"}\n"},
  };
  for (const Case& c : cases) {
    // A new App for each case starts with unset flags and an unloaded configuration, so no
    // verbosity carries over.
    App app("1.0", "tarvex-cli/1.0", out_, in_, err_);
    // The version command logs nothing even at 9, so whatever appears afterwards comes from the
    // two client calls.
    EXPECT_EQ(Start(app, {"--token", "T", "-v", c.verbosity}), "");
    auto& client = *app.tvxctl().TvxClient;
    (void)client.GetCurrentUserWithResponse(::apiclient::client::Context::Background());
    (void)client.UpdateCurrentUserWithBodyWithResponse(
        ::apiclient::client::Context::Background(), "application/json",
        base::http::Body::FromBytes(R"({"password":"p","name":"Ann"})"));
    EXPECT_EQ(err_.str(), c.logged) << c.verbosity;
    err_.str("");
  }
  // The service is shared by all cases, so this is the GET of the first one. Any would do, as the
  // token and the program's name are the same in each.
  harness::RecordedRequest first = service_.Requests().at(0);
  EXPECT_EQ(first.headers.Get("Authorization"), "Bearer T");
  EXPECT_EQ(first.headers.Get("Tarvex-User-Agent"), "app tarvex-cli/1.0; sdk tarvex-autogen/latest");
}

// Without a token the hook succeeds; the first request fails before anything
// is sent, and ends as a missing token (exit 20).
TEST_F(HookTest, MissingTokenSurfacesAtTheFirstRequest) {
  App app("1.0", "tarvex-cli/1.0", out_, in_, err_);
  Start(app, {});
  auto got = app.tvxctl().TvxClient->GetCurrentUserWithResponse(::apiclient::client::Context::Background());
  ASSERT_FALSE(got);
  // The cause has to remain recognizable as this particular error, since the mapping below depends
  // on finding it.
  EXPECT_TRUE(base::Is(got.error(), ::apiclient::ErrTokenRequired));
  // Wraps the error with %w, adding context around it, to show that the mapping still finds the
  // cause underneath.
  base::Error mapped = clierr::NewTarvexApiError(base::Errorf("failed to get the user: %w", got.error()));
  const clierr::CliError* cli = base::As<clierr::CliError>(mapped);
  ASSERT_NE(cli, nullptr);
  // ErrorExit returns this number as the exit code of the process.
  EXPECT_EQ(cli->ExitCode, 20);
  EXPECT_EQ(cli->DisplayMessage, "Validation error: tarvex token is required");
  // Covers the version run as well: neither it nor the failed call reached the service.
  EXPECT_TRUE(service_.Requests().empty());
}

}  // namespace
}  // namespace tvx::tvxctl
