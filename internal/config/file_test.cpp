/*
 * Runs loading, reading and rewriting of the configuration against real files in a temporary home
 * directory. LoadOk merges flags, environment and file into a Config. It also settles which file
 * readConfigFile opens next, since that call takes no path, so tests load before they read. A
 * rewrite then edits the record and passes it with the path and the document to writeConfigFile,
 * and the test compares the text and mode on disk. HOME and the TARVEX variables belong to the
 * whole process, so the fixture resets them around the tests.
 */
#include "internal/config/file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "test/harness/temp_dir.hpp"

namespace tvx::config {
namespace {

// The global flags as the root command declares them.
struct Flags {
  base::command::FlagSet set;
  Flags() {
    // The defaults are the lowest layer of the precedence: when no flag, variable or file key
    // gives an output, the loaded value is "table" from here.
    set.String("output", "o", "table", "");
    set.String("token", "", "", "");
    set.String("api-prefix", "", "https://api.tarvex.example", "");
    set.String("org", "", "", "");
    set.String("app", "", "", "");
    set.String("env", "", "", "");
    set.Int32("verbose", "v", 0, "");
  }
};

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the search for .tvxctl, and the files that a rewrite creates, out of the real home of
    // whoever runs the tests.
    setenv("HOME", home_.path().c_str(), 1);
    // A variable inherited from the calling shell would outrank the file and change the expected
    // values.
    for (const char* v : {"TARVEX_TOKEN", "TARVEX_ORG", "TARVEX_APP", "TARVEX_ENV", "TARVEX_API_PREFIX",
                          "TARVEX_OUTPUT", "TARVEX_VERBOSE"}) {
      unsetenv(v);
    }
  }
  // Tests that set TARVEX_ORG leave it set. The environment outlives the fixture, so it is cleared
  // here for the tests that follow.
  void TearDown() override { unsetenv("TARVEX_ORG"); }

  // Builds new flags for each call, so that arguments parsed for one load do not reach the next.
  // An empty path leaves the choice of file to the search in the home directory.
  Config LoadOk(std::vector<std::string> args = {}, std::string path = "") {
    Flags flags;
    EXPECT_TRUE(flags.set.Parse(args));
    Config cfg;
    base::Status st = Load(cfg, path, flags.set);
    EXPECT_TRUE(st) << st.error().Message();
    return cfg;
  }

  std::string Home(std::string_view rel) const { return home_.path() + "/" + std::string(rel); }

  // Keeps the permission bits only, so that the result compares with 0600 without the file type.
  // stat follows links, so for a link this is the mode of its target.
  static unsigned Mode(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  }

  // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
  harness::TempDir home_;
};

TEST_F(ConfigFileTest, PrecedenceFlagThenEnvironmentThenFileThenDefault) {
  home_.Write(".tvxctl", "org: file-org\napp: file-app\nenv: file-env\ntoken: file-token\noutput: ''\n");
  setenv("TARVEX_APP", "env-app", 1);
  setenv("TARVEX_ENV", "", 1);  // empty: does not hide the file
  setenv("TARVEX_ORG", "env-org", 1);
  // The flag outranks both other sources: org is set in all three places. app is set in the
  // environment and the file, env only in the file once its empty variable is passed over.
  Config cfg = LoadOk({"--org", "flag-org"});
  EXPECT_EQ(cfg.Org, "flag-org");
  EXPECT_EQ(cfg.App, "env-app");
  EXPECT_EQ(cfg.Env, "file-env");
  EXPECT_EQ(cfg.Token, "file-token");
  EXPECT_EQ(cfg.Output, "");  // the file has the key, even empty
  EXPECT_EQ(cfg.ApiPrefix, "https://api.tarvex.example");
  // The context is composed after the merge, so one path can mix layers: org from the flag, app
  // from the environment, env from the file.
  EXPECT_EQ(cfg.Context, "/orgs/flag-org/apps/env-app/envs/file-env");
  // TearDown does not clear these two.
  unsetenv("TARVEX_APP");
  unsetenv("TARVEX_ENV");
}

TEST_F(ConfigFileTest, FileKeysWithoutRegardToCaseAndFileOnlyKeys) {
  home_.Write(".tvxctl",
              "APIPREFIX: http://x\ncontext: /orgs/ctx\ncurrentdelta: d1\ndeviceID: dev\nverbose: 5\n"
              "unknown: [1]\ntoken: 123\n");
  Config cfg = LoadOk();
  EXPECT_EQ(cfg.ApiPrefix, "http://x");
  EXPECT_EQ(cfg.Context, "/orgs/ctx");  // no org: the file's context as it is
  EXPECT_EQ(cfg.CurrentDelta, "d1");
  EXPECT_EQ(cfg.DeviceID, "dev");
  // An unquoted 123 is a YAML integer, yet it loads as text. A mapping in the same place is
  // refused, as LoadFailures shows.
  EXPECT_EQ(cfg.Token, "123");
  EXPECT_EQ(cfg.Verbosity, 0);  // only --verbose sets it
  EXPECT_EQ(cfg.Output, "table");
}

TEST_F(ConfigFileTest, OnlyOrgFromEnvironment) {
  setenv("TARVEX_ORG", "o", 1);
  EXPECT_EQ(LoadOk().Context, "/orgs/o");
  // An environment lies below an application, so without an app the path stops at the organization
  // even though env is given.
  EXPECT_EQ(LoadOk({"--env", "e"}).Context, "/orgs/o");
}

TEST_F(ConfigFileTest, SearchOrderAndExtensionsReadAsYaml) {
  // The files are added from the last place in the search order to the first, so each new one must
  // win over those already there.
  home_.Write(".tvxctl", "org: bare\n");
  EXPECT_EQ(LoadOk().Org, "bare");
  home_.Write(".tvxctl.yaml", "org: yaml\n");
  EXPECT_EQ(LoadOk().Org, "yaml");
  home_.Write(".tvxctl.json", "{\"org\": \"json\"}");
  EXPECT_EQ(LoadOk().Org, "json");
  // The writers rewrite the file that was read.
  base::Result<ConfigFile> file = readConfigFile();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->path, Home(".tvxctl.json"));
  // A directory does not count.
  std::filesystem::remove(Home(".tvxctl.json"));
  std::filesystem::create_directory(Home(".tvxctl.json"));
  EXPECT_EQ(LoadOk().Org, "yaml");
}

TEST_F(ConfigFileTest, LoadFailures) {
  Flags flags;
  Config cfg;
  base::Status st = Load(cfg, Home("missing.yaml"), flags.set);
  ASSERT_FALSE(st);
  // As gives null for an error of another kind, so the pointer is checked before it is used. The
  // broken file below must give null: callers can tell a missing file from an unreadable one.
  const FileNotFound* nf = base::As<FileNotFound>(st.error());
  ASSERT_NE(nf, nullptr);
  EXPECT_EQ(nf->path, Home("missing.yaml"));

  home_.Write("bad.yaml", "org: [\n");
  st = Load(cfg, Home("bad.yaml"), flags.set);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Message().starts_with("While parsing config: yaml: ")) << st.error().Message();
  EXPECT_EQ(base::As<FileNotFound>(st.error()), nullptr);

  // A list is valid YAML but has no keys to take values from.
  home_.Write("list.yaml", "- a\n");
  EXPECT_FALSE(Load(cfg, Home("list.yaml"), flags.set));
  home_.Write("map.yaml", "org: {a: b}\n");
  st = Load(cfg, Home("map.yaml"), flags.set);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(),
            "'org' expected type 'string', got unconvertible type 'map[string]interface {}'");
}

TEST_F(ConfigFileTest, FirstWriteCreatesTheHomeFileOwnerOnly) {
  LoadOk();
  base::Result<ConfigFile> file = readConfigFile();
  ASSERT_TRUE(file) << file.error().Message();
  EXPECT_EQ(file->path, Home(".tvxctl"));
  // The mode is checked here on the empty file that the read created, and again after the write,
  // which puts a new file in its place.
  EXPECT_EQ(Mode(file->path), 0600u);
  file->record.Org = "my-org";
  ASSERT_TRUE(writeConfigFile(file->path, file->record, file->document));
  EXPECT_EQ(home_.Read(".tvxctl"), "org: my-org\n");
  EXPECT_EQ(Mode(Home(".tvxctl")), 0600u);
}

TEST_F(ConfigFileTest, RewriteSortsKeepsUnknownKeysAndDropsEmptyValues) {
  std::string path = home_.Write("cfg.yaml",
                                 "zeta: {keep: [1, 2]}\nOrg: old\ntoken: t\nverbose: 3\napp: \"\"\n"
                                 "Alpha: 1\n");
  ::chmod(path.c_str(), 0644);
  LoadOk({}, path);
  base::Result<ConfigFile> file = readConfigFile();
  ASSERT_TRUE(file) << file.error().Message();
  EXPECT_EQ(file->record.Org, "old");
  EXPECT_EQ(file->record.Verbosity, 3);
  file->record.Org = "new";
  file->record.Token.clear();
  file->record.Verbosity = 0;
  file->record.ApiPrefix = "https://h";
  file->record.Output = "true";  // would read back as a boolean
  // Without quotes 0123 would read back as a number and lose its leading zero.
  file->record.DeviceID = "0123";
  ASSERT_TRUE(writeConfigFile(file->path, file->record, file->document));
  // Org in the file and org in the record count as one key, so only the new spelling remains. The
  // cleared token, the zero verbose and the empty app are dropped, while Alpha and zeta come back
  // from the document.
  EXPECT_EQ(home_.Read("cfg.yaml"),
            "Alpha: 1\napiPrefix: https://h\ndeviceID: \"0123\"\norg: new\noutput: \"true\"\nzeta:\n  "
            "keep:\n  - 1\n"
            "  - 2\n");
  EXPECT_EQ(Mode(path), 0600u);
  // Nothing is left beside it but the lock file.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(home_.path())) {
    // The comparison adds 0 or 1, so a temporary file left by the write would make the count 1.
    entries += e.path() != path && e.path() != path + ".lock";
  }
  EXPECT_EQ(entries, 0u);
}

TEST_F(ConfigFileTest, EmptyRecordIsAnEmptyMappingAndLinksAreFollowed) {
  std::string target = home_.Write("real/cfg", "org: x\n");
  std::filesystem::create_symlink(target, Home(".tvxctl"));
  LoadOk();
  base::Result<ConfigFile> file = readConfigFile();
  ASSERT_TRUE(file);
  // The kept document still has org, but the record knows that key and has it empty, so it is
  // dropped rather than kept.
  ASSERT_TRUE(writeConfigFile(file->path, Config{}, file->document));
  // Renaming onto the link's own path would have put a regular file in place of the link.
  EXPECT_TRUE(std::filesystem::is_symlink(Home(".tvxctl")));
  EXPECT_EQ(home_.Read("real/cfg"), "{}\n");
}

// Only a regular file, or none, is ever replaced: never a device or a pipe,
// whether named directly or through a link.
TEST_F(ConfigFileTest, OtherKindsOfFileAreNeverReplaced) {
  // Loading from the device succeeds; the refusal comes only when the file is read for rewriting.
  LoadOk({}, "/dev/null");
  base::Result<ConfigFile> file = readConfigFile();
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().Message(), "refusing to replace /dev/null: not a regular file");

  std::string fifo = Home("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, Home("link"));
  for (const std::string& path : {fifo, Home("link")}) {
    base::Status st = writeConfigFile(path, Config{.Token = "secret"});
    ASSERT_FALSE(st) << path;
    // The message names the resolved target, so the pipe's own path is expected for the link too.
    EXPECT_EQ(st.error().Message(), "refusing to replace " + fifo + ": not a regular file");
  }
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// A rewrite holds the lock from its read to its end: a second one waits, and
// reads what the first wrote.
TEST_F(ConfigFileTest, RewritesFollowOneAnother) {
  home_.Write(".tvxctl", "org: o\n");
  LoadOk();
  std::optional<ConfigFile> first;
  {
    base::Result<ConfigFile> read = readConfigFile();
    ASSERT_TRUE(read) << read.error().Message();
    // Moves the record and its lock out of the inner scope, so that first alone decides when the
    // lock is released.
    first = std::move(*read);
  }
  // Atomic because both threads use it at once. The two plain variables below are read only after
  // the join.
  std::atomic<bool> released{false};
  std::string seen_app;
  bool read_after_release = false;
  std::thread second([&] {
    base::Result<ConfigFile> read = readConfigFile();
    read_after_release = released.load();
    if (read) seen_app = read->record.App;
  });
  // Gives the second thread time to reach the lock. If it starts late, it reads after the release
  // anyway and the checks still hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  first->record.App = "web";
  ASSERT_TRUE(writeConfigFile(first->path, first->record, first->document));
  // Must come before the reset: the second thread may get the lock at once and would otherwise
  // still see false.
  released = true;
  first.reset();
  second.join();
  EXPECT_TRUE(read_after_release);
  EXPECT_EQ(seen_app, "web");
  EXPECT_EQ(Mode(Home(".tvxctl.lock")), 0600u);
}

// Load takes the verbosity from the flag alone and passes over the bad value. readConfigFile needs
// the file's own number for the record, so it fails.
TEST_F(ConfigFileTest, ReadingABadVerboseFails) {
  std::string path = home_.Write("cfg.yaml", "verbose: abc\n");
  LoadOk({}, path);  // the loader does not read it
  base::Result<ConfigFile> file = readConfigFile();
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().Message(),
            "cannot parse 'verbose' as int: strconv.ParseInt: parsing \"abc\": invalid syntax");
}

}  // namespace
}  // namespace tvx::config
