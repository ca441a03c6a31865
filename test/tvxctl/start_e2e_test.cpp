// Start-up, global flags, the hook and the error exit, through the real binary.
#include <gtest/gtest.h>

#include <filesystem>

#include "test/tvxctl/tvxctl_e2e.hpp"

namespace tvxctl_e2e {
namespace {

using harness::Reply;

// Starts tvxctl with a temporary home directory and checks what happens around a command rather
// than in it: configuration loading, flag parsing, output format, logging and the exit code. Each
// run gets its arguments, the home path and extra environment variables, and returns its exit code
// and both output streams. Validation errors exit with 20 and print the command's usage after the
// message, while most other start-up failures exit with 1 and a bare message. Tests that must show
// whether a request was sent start a fake service and read its record.
class StartTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a configuration file written here affects
  // the later runs of the same test but not other tests.
  harness::TempDir home_;
};

// The configuration file is broken on purpose. Reading it would fail the command, so a zero exit
// code and an empty stderr show that help is printed without it.
TEST_F(StartTest, NoCommandOrHelpPrintsHelpWithoutReadingTheConfiguration) {
  home_.Write(".tvxctl", "org: [broken\n");
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"--help"}, {"api", "--help"}, {"config", "-h"}}) {
    harness::RunResult r = Tvxctl(args, home_.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Usage:"), std::string::npos);
  }
  harness::RunResult r = Tvxctl({}, home_.path());
  EXPECT_TRUE(
      r.out.starts_with("tvxctl is the CLI to interact with the Tarvex Ombrix.\n\n"
                        "Find more information at https://docs.tarvex.example/cli\n\nUsage:\n"))
      << r.out;
  EXPECT_NE(r.out.find("  resources   Commands to managed your resources\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  score       Commands to operate on score files\n"), std::string::npos) << r.out;
}

TEST_F(StartTest, Version) {
  // Extra arguments are accepted and ignored, unlike for login, which rejects them.
  harness::RunResult r = Tvxctl({"version", "any", "args"}, home_.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "tvxctl version " + Version() + "\n");
  EXPECT_EQ(r.err, "");
}

// An unknown feature name stops even the version command, and the message goes to stdout, not
// stderr.
TEST_F(StartTest, AlphaFeatureSwitchEndsTheProgram) {
  struct Case {
    std::string value, out;
  } cases[] = {
      {",", "unknown feature flag found inside TARVEX_CLI_ALPHA_FEATURES: \n"},
      {"beta,gamma", "unknown feature flag found inside TARVEX_CLI_ALPHA_FEATURES: beta\n"},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Tvxctl({"version"}, home_.path(), {{"TARVEX_CLI_ALPHA_FEATURES", c.value}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  harness::RunResult r = Tvxctl({"version"}, home_.path(), {{"TARVEX_CLI_ALPHA_FEATURES", ""}});
  EXPECT_EQ(r.exit_code, 0);
}

// Shows that the format is checked before a command does its work. The list includes commands that
// would send a request or write the configuration, and the checks at the end prove that neither
// happened.
TEST_F(StartTest, OutputFormatIsCheckedForEveryCommand) {
  harness::FakeService service;
  std::vector<std::vector<std::string>> commands = {
      {"version"},          {"config"}, {"config", "org"}, {"config", "set", "org", "my-org"},
      {"api", "GET", "/x"}, {"login"},  {"help"}};
  for (const auto& command : commands) {
    for (std::string format : {"xml", "text", "TEXT"}) {
      std::vector<std::string> args = command;
      // Every run points at the fake service with a token, so a request made in spite of the bad
      // format would be recorded and not fail for some other reason.
      args.insert(args.end(), {"-o", format, "--api-prefix", service.Url(), "--token", "t"});
      harness::RunResult r = Tvxctl(args, home_.path());
      EXPECT_EQ(r.exit_code, 20) << command[0] << " " << format;
      EXPECT_EQ(r.out, "");
      // The usage text belongs to the command that was resolved. "config org" is config with an
      // argument, so its usage is that of config, while "config set" is a command of its own. The
      // size test separates the two.
      std::string path = command[0] == "help"                           ? "help"
                         : command[0] == "config" && command.size() > 2 ? "config set"
                                                                        : command[0];
      EXPECT_EQ(r.err, "Validation error: Chosen output format (" + format + ") is not supported\n" +
                           UsageOf(path, home_.path()))
          << command[0];
    }
  }
  // Also when the format comes from the environment or the file.
  harness::RunResult r = Tvxctl({"version"}, home_.path(), {{"TARVEX_OUTPUT", "xml"}});
  EXPECT_EQ(r.exit_code, 20);
  // Mixed case in the file is accepted, and this also shows that .tvxctl in the home directory is
  // read.
  home_.Write(".tvxctl", "output: Yaml\n");
  EXPECT_EQ(Tvxctl({"version"}, home_.path()).exit_code, 0);
  EXPECT_TRUE(service.Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(home_.path() + "/.tvxctl.yaml"));
}

// Lower case is used for the comparison only: the value is printed back as typed. With "JSON" it
// comes out as a quoted JSON string, with "Yaml" as plain text.
TEST_F(StartTest, OutputFormatsAreComparedInLowerCase) {
  harness::RunResult r = Tvxctl({"config", "output", "-o", "JSON"}, home_.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"JSON\"\n");
  r = Tvxctl({"config", "output", "-o", "Yaml"}, home_.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Yaml\n");
}

// A file that was named explicitly must exist, whether the flag or the variable names it. In the
// third case both are set, and the message contains the flag's path, so the flag wins.
TEST_F(StartTest, ConfigurationFileNamedButMissingOrBroken) {
  std::string missing = home_.path() + "/nope.yaml";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  } cases[] = {
      {{"version", "--config", missing}, {}},
      {{"version"}, {{"TARVEX_CONFIG", missing}}},
      {{"version", "--config=" + missing}, {{"TARVEX_CONFIG", home_.path() + "/other"}}},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Tvxctl(c.args, home_.path(), c.env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "unable to load specified config file: " + missing + "\n");
  }
  // An empty --config names no file, whatever TARVEX_CONFIG says.
  harness::RunResult r = Tvxctl({"version", "--config", ""}, home_.path(), {{"TARVEX_CONFIG", missing}});
  EXPECT_EQ(r.exit_code, 0) << r.err;

  std::string broken = home_.Write("broken.yaml", "org: [x\n");
  r = Tvxctl({"version", "--config", broken}, home_.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with("While parsing config: yaml: ")) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(StartTest, HomeDirectoryUnknown) {
  // The empty HOME passed here takes the place of the home directory given as the second argument.
  harness::RunResult r = Tvxctl({"version"}, home_.path(), {{"HOME", ""}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Unable to determine user's home directory\n");
  EXPECT_EQ(r.out, "");
}

// Separates two kinds of failure. Flags that cannot be parsed count as validation errors, with
// exit code 20 and the usage text. Wrong argument counts, unknown commands and conflicting flags
// exit with 1 and a single line.
TEST_F(StartTest, FrameworkFailures) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"version", "--nope"},
       20,
       "Validation error: unknown flag: --nope\n" + UsageOf("version", home_.path())},
      // A "%" in the framework's text is shown as it is.
      {{"version", "--100%d"},
       20,
       "Validation error: unknown flag: --100%d\n" + UsageOf("version", home_.path())},
      {{"version", "-v", "x"},
       20,
       "Validation error: invalid argument \"x\" for \"-v, --verbose\" flag: strconv.ParseInt: parsing "
       "\"x\": "
       "invalid syntax\n" +
           UsageOf("version", home_.path())},
      {{"api", "GET"}, 1, "accepts 2 arg(s), received 1\n"},
      {{"login", "now"}, 1, "accepts 0 arg(s), received 1\n"},
      {{"frobnicate"}, 1, "unknown command \"frobnicate\" for \"tvxctl\"\n"},
      // No help text where a script is expected.
      {{"completion", "powershell"}, 1, "unknown shell \"powershell\", expected one of: bash, zsh, fish\n"},
      {{"api", "POST", "/x", "-d", "{}", "-f", "a"},
       1,
       "if any flags in the group [file data] are set none of the others can be; [data file] were all set\n"},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Tvxctl(c.args, home_.path());
    EXPECT_EQ(r.exit_code, c.code) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// The token is not checked at start-up, which is why commands such as version work without one. It
// is required once a request is to be made, and the check comes before anything is sent.
TEST_F(StartTest, MissingTokenIsReportedWhenARequestIsMadeAndNothingIsSent) {
  harness::FakeService service;
  harness::RunResult r =
      Tvxctl({"api", "GET", "/orgs/my-org/apps", "--api-prefix", service.Url()}, home_.path());
  EXPECT_EQ(r.exit_code, 20);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Validation error: tarvex token is required\n" + UsageOf("api", home_.path()));
  EXPECT_TRUE(service.Requests().empty());
}

// Checks the log levels and the masking. From 9 upwards, as 12 shows, bodies are logged; 8 logs
// just the request line and the status.
TEST_F(StartTest, VerboseNineLogsRequestsAndMaskedBodies) {
  harness::FakeService service;
  // A standing reply, since the same request is made by every run in this test.
  service.Always("POST", "/orgs/my-org/keys",
                 Reply::Json(201, R"({"id":"k1","token":"s3cr3t","nested":{"Password":"p"}})"));
  for (std::string level : {"9", "12"}) {
    harness::RunResult r = Tvxctl({"api", "post", "/orgs/my-org/keys", "-d", R"({"secret":"x","name":"n"})",
                                   "-v", level, "--api-prefix", service.Url(), "--token", "T"},
                                  home_.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Values are masked by key, at any depth shown here and regardless of case: "secret", "token"
    // and the nested "Password" are hidden, while "name" and "id" stay readable. The method was
    // typed as "post" and is sent in capitals.
    EXPECT_EQ(r.err, "HTTP Request: POST " + service.Url() +
                         "/orgs/my-org/keys\n"
                         "HTTP Request Payload: {\"name\":\"n\",\"secret\":\"********\"}\n"
                         "HTTP Response Data: {\"id\":\"k1\",\"nested\":{\"Password\":\"********\"},"
                         "\"token\":\"********\"}\n"
                         "HTTP Response: 201\n");
    // The answer itself is the command's result, printed whole.
    EXPECT_EQ(r.out,
              "Response status : 201 Created\n{\n  \"id\": \"k1\",\n  \"nested\": {\n    \"Password\": "
              "\"p\"\n  },\n"
              "  \"token\": \"s3cr3t\"\n}\n");
  }
  harness::RunResult r =
      Tvxctl({"api", "post", "/orgs/my-org/keys", "-v", "8", "--api-prefix", service.Url(), "--token", "T"},
             home_.path());
  EXPECT_EQ(r.err, "HTTP Request: POST " + service.Url() + "/orgs/my-org/keys\nHTTP Response: 201\n");
  // A negative level is accepted and logs nothing. The output then begins with the body itself,
  // without the "Response status" line seen at level 9.
  r = Tvxctl({"api", "post", "/orgs/my-org/keys", "-v", "-3", "--api-prefix", service.Url(), "--token", "T"},
             home_.path());
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("{\n")) << r.out;
  // The file's verbosity has no effect.
  home_.Write(".tvxctl", "verbose: 9\n");
  // The variable is set to 9 along with the file, and stderr still stays empty, so verbosity comes
  // from the flag alone.
  r = Tvxctl({"api", "post", "/orgs/my-org/keys", "--api-prefix", service.Url(), "--token", "T"},
             home_.path(), {{"TARVEX_VERBOSE", "9"}});
  EXPECT_EQ(r.err, "");
}

// Sends two requests and compares their headers: the first takes the token from the environment,
// and the second shows that the flag takes precedence over it.
TEST_F(StartTest, UserAgentAndToken) {
  harness::FakeService service;
  service.Always("GET", "/x", Reply::Json(200, "{}"));
  ASSERT_EQ(
      Tvxctl({"api", "GET", "/x", "--api-prefix", service.Url()}, home_.path(), {{"TARVEX_TOKEN", "env-t"}})
          .exit_code,
      0);
  ASSERT_EQ(Tvxctl({"api", "GET", "/x", "--api-prefix", service.Url(), "--token", "flag-t"}, home_.path(),
                   {{"TARVEX_TOKEN", "env-t"}, {"TARVEX_OVERRIDE_USER_AGENT", "my-tool/2"}})
                .exit_code,
            0);
  auto requests = service.Requests();
  // Guards the two indexes below. The requests are kept in the order they arrived.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].headers.Get("Authorization"), "Bearer env-t");
  EXPECT_EQ(requests[0].headers.Get("Tarvex-User-Agent"), DefaultUserAgent());
  EXPECT_EQ(requests[1].headers.Get("Authorization"), "Bearer flag-t");
  // The override replaces the application part of the header, and the "sdk latest" part is still
  // appended to it.
  EXPECT_EQ(requests[1].headers.Get("Tarvex-User-Agent"), "app my-tool/2; sdk latest");
}

}  // namespace
}  // namespace tvxctl_e2e
