// The config command and the configuration file, through the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "test/tvxctl/tvxctl_e2e.hpp"

namespace tvxctl_e2e {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  harness::RunResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    return Tvxctl(std::move(args), home_.path(), std::move(env));
  }
  std::string File() const { return home_.path() + "/.tvxctl"; }
  harness::TempDir home_;
};

TEST_F(ConfigTest, SetCreatesTheFileOwnerOnlyAndConfirms) {
  harness::RunResult r = Run({"config", "set", "org", "my-org"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"Configuration key org set successfully to my-org\"\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(home_.Read(".tvxctl"), "org: my-org\n");
  EXPECT_EQ(Mode(File()), 0600u);

  r = Run({"config", "set", "token", "tok-123", "-o", "yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The token is confirmed without being shown.
  EXPECT_EQ(r.out, "Configuration key token set successfully to ********\n");
  r = Run({"config", "set", "api-prefix", "https://api.tarvex.internal"});
  EXPECT_EQ(r.out, "\"Configuration key apiPrefix set successfully to https://api.tarvex.internal\"\n");
  r = Run({"config", "set", "Current-Delta", "d1", "-o", "text"});
  EXPECT_EQ(r.exit_code, 20);  // "text" is not an output of results
  r = Run({"config", "set", "Current-Delta", "d1"});
  EXPECT_EQ(r.out, "\"Configuration key currentDelta set successfully to d1\"\n");
  r = Run({"config", "set", "verbose", "5"});
  EXPECT_EQ(r.out, "\"Configuration key verbose set successfully to 5\"\n");
  EXPECT_EQ(
      home_.Read(".tvxctl"),
      "apiPrefix: https://api.tarvex.internal\ncurrentDelta: d1\norg: my-org\ntoken: tok-123\nverbose: 5\n");
  EXPECT_EQ(Mode(File()), 0600u);

  // Show: the whole record masks the token; the key itself shows it.
  r = Run({"config", "view", "-v", "2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n  \"apiPrefix\": \"https://api.tarvex.internal\",\n  \"context\": \"/orgs/my-org\",\n"
            "  \"org\": \"my-org\",\n  \"currentDelta\": \"d1\",\n  \"token\": \"********\",\n"
            "  \"output\": \"table\",\n  \"verbose\": 2\n}\n");
  r = Run({"config", "-o", "yaml"});
  EXPECT_EQ(r.out,
            "apiPrefix: https://api.tarvex.internal\ncontext: /orgs/my-org\ncurrentDelta: d1\norg: my-org\n"
            "output: yaml\ntoken: '********'\n");
  EXPECT_EQ(Run({"config", "token"}).out, "\"tok-123\"\n");
  EXPECT_EQ(Run({"config", "TOKEN", "-o", "yaml"}).out, "tok-123\n");
  EXPECT_EQ(Run({"config", "verbose"}).out, "0\n");
  EXPECT_EQ(Run({"config", "org"}, {{"TARVEX_ORG", "env-org"}}).out, "\"env-org\"\n");
  EXPECT_EQ(Run({"config", "api-prefix", "--api-prefix", "http://flag"}).out, "\"http://flag\"\n");

  // Deleting removes the key; "verbose" reads as 0; "org" is not checked.
  r = Run({"config", "set", "--delete", "org", "ignored"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"Configuration key org set successfully to \"\n");
  r = Run({"config", "set", "-d", "verbose"});
  EXPECT_EQ(r.out, "\"Configuration key verbose set successfully to 0\"\n");
  EXPECT_EQ(home_.Read(".tvxctl"),
            "apiPrefix: https://api.tarvex.internal\ncurrentDelta: d1\ntoken: tok-123\n");
}

// A password in the API prefix is shown redacted, as error texts show it;
// the file keeps it.
TEST_F(ConfigTest, PasswordOfTheApiPrefixIsRedacted) {
  harness::RunResult r = Run({"config", "set", "api-prefix", "https://me:hunter2@api.internal"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"Configuration key apiPrefix set successfully to https://me:xxxxx@api.internal\"\n");
  EXPECT_EQ(home_.Read(".tvxctl"), "apiPrefix: https://me:hunter2@api.internal\n");
  r = Run({"config", "view", "-o", "yaml"});
  EXPECT_EQ(r.out, "apiPrefix: https://me:xxxxx@api.internal\noutput: yaml\n");
  r = Run({"config", "view", "-o", "yaml"}, {{"TARVEX_API_PREFIX", "http://u:pw@h"}});
  EXPECT_EQ(r.out, "apiPrefix: http://u:xxxxx@h\noutput: yaml\n");
}

// Runs at the same time each land their write: none reads the file while
// another is between its read and its rename.
TEST_F(ConfigTest, ConcurrentSetsAllLand) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"app", "a"},           {"env", "e"},           {"org", "my-org"},
      {"token", "t"},         {"context", "/orgs/c"}, {"api-prefix", "http://p"},
      {"current-delta", "d"}, {"verbose", "3"},       {"output", "yaml"},
      {"app", "a"},
  };
  std::vector<std::thread> runs;
  std::vector<harness::RunResult> results(keys.size() * 2);
  for (size_t i = 0; i < results.size(); ++i) {
    runs.emplace_back([&, i] {
      const auto& [key, value] = keys[i % keys.size()];
      results[i] = Run({"config", "set", key, value});
    });
  }
  for (std::thread& t : runs) t.join();
  for (const harness::RunResult& r : results) EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      home_.Read(".tvxctl"),
      "apiPrefix: http://p\napp: a\ncontext: /orgs/c\ncurrentDelta: d\nenv: e\norg: my-org\noutput: yaml\n"
      "token: t\nverbose: 3\n");
}

// A ~/.tvxctl link to something other than a regular file is refused before
// anything reads or replaces it.
TEST_F(ConfigTest, ALinkToAPipeIsNotReplaced) {
  std::string fifo = home_.path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, File());
  harness::RunResult r = Run({"config", "set", "org", "my-org"});
  EXPECT_EQ(r.exit_code, 22);
  EXPECT_EQ(r.err, "Unexpected error occurred.\nrefusing to replace " + fifo + ": not a regular file\n");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(ConfigTest, SetRefusals) {
  home_.Write(".tvxctl", "org: keep\n");
  std::string set_usage = UsageOf("config set", home_.path());
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"set", "foo", "bar"}, 20, "Validation error: Unknown configuration key \"foo\".\n" + set_usage},
      {{"set", "deviceID", "x"},
       20,
       "Validation error: Unknown configuration key \"deviceID\".\n" + set_usage},
      {{"set", "view", "x"}, 20, "Validation error: Unknown configuration key \"view\".\n" + set_usage},
      {{"set", "org"}, 20, "Validation error: Invalid number of arguments.\n" + set_usage},
      {{"set", "org", "My-Org"},
       1,
       "invalid organization ID: 'My-Org'. Please verify the organization ID using the command 'tvxctl get "
       "orgs'\n"},
      {{"set", "verbose", "abc"},
       20,
       "Validation error: Invalid value for \"verbose\". Must be an integer\n" + set_usage},
      {{"set", "verbose", "0x10"},
       20,
       "Validation error: Invalid value for \"verbose\". Must be an integer\n" + set_usage},
      // Stored, it would break every later start.
      {{"set", "output", "xml"},
       20,
       "Validation error: Chosen output format (xml) is not supported\n" + set_usage},
      {{"set", "a", "b", "c"}, 1, "accepts between 1 and 2 arg(s), received 3\n"},
      {{"a", "b"}, 1, "accepts at most 1 arg(s), received 2\n"},
      {{"deviceid"},
       20,
       "Validation error: Unknown configuration key \"deviceid\".\n" + UsageOf("config", home_.path())},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"config"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    harness::RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(home_.Read(".tvxctl"), "org: keep\n");
  harness::RunResult r = Run({"config", "set", "output", "YAML"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\"Configuration key output set successfully to YAML\"\n");
  EXPECT_EQ(Run({"config", "set", "app", "a"}).out, "Configuration key app set successfully to a\n");
}

TEST_F(ConfigTest, RewriteKeepsUnknownKeysAndTheNamedFile) {
  std::string named = home_.Write("team/tvx.yaml", "org: team-org\ncolour: blue\nlimits:\n  max: 3\n");
  home_.Write(".tvxctl", "org: home-org\n");
  harness::RunResult r = Run({"config", "set", "app", "web", "--config", named});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(home_.Read("team/tvx.yaml"), "app: web\ncolour: blue\nlimits:\n  max: 3\norg: team-org\n");
  EXPECT_EQ(Mode(named), 0600u);
  EXPECT_EQ(home_.Read(".tvxctl"), "org: home-org\n");
  // Values from flags or the environment never reach the file.
  r = Run({"config", "set", "env", "dev", "--org", "flag-org"}, {{"TARVEX_APP", "env-app"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(home_.Read(".tvxctl"), "env: dev\norg: home-org\n");
  // The extension file comes first in the search, and is the one rewritten.
  home_.Write(".tvxctl.yaml", "org: yaml-org\n");
  r = Run({"config", "set", "app", "a1"});
  EXPECT_EQ(home_.Read(".tvxctl.yaml"), "app: a1\norg: yaml-org\n");
  EXPECT_EQ(Run({"config", "context"}).out, "\"/orgs/yaml-org/apps/a1\"\n");
}

TEST_F(ConfigTest, ContextFromTheFileWhenNoOrganizationIsSet) {
  home_.Write(".tvxctl", "context: /orgs/from-file/apps/x\n");
  EXPECT_EQ(Run({"config", "context"}).out, "\"/orgs/from-file/apps/x\"\n");
  EXPECT_EQ(Run({"config", "context", "--env", "e"}, {{"TARVEX_ORG", "o"}}).out, "\"/orgs/o\"\n");
  EXPECT_EQ(Run({"config", "context"}, {{"TARVEX_ORG", ""}}).out, "\"/orgs/from-file/apps/x\"\n");
}

}  // namespace
}  // namespace tvxctl_e2e
