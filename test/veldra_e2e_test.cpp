// veldra's commands run as a user or an assistant runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "internal/logging/version.hpp"
#include "test/harness/runner.hpp"
#include "test/harness/temp_dir.hpp"

namespace {

using harness::RunOptions;
using harness::RunResult;

// Path of the built program. Tests hand it straight to harness::Run when they need a home, a
// working directory, redirected files or a memory limit, which the overload below has no
// parameters for.
std::string Veldra() { return harness::ProgramPath("veldra"); }

// Runs veldra once to its end. The argument list has no default, so Veldra({}) picks this overload
// and means a run without arguments, while Veldra() yields the path.
RunResult Veldra(std::vector<std::string> args, std::string stdin_data = "",
                 std::map<std::string, std::string> env = {}) {
  return harness::Run(Veldra(),
                      {.args = std::move(args), .env = std::move(env), .stdin_data = std::move(stdin_data)});
}

TEST(VeldraCommands, HelpAndVersion) {
  RunResult r = Veldra({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with("Usage:\n  veldra [command]\n")) << r.out;
  EXPECT_NE(r.out.find("  rpc         Send an individual RPC message and observe the results.\n"),
            std::string::npos);
  // Searches the whole help text, so the word may not turn up in a description or a footer either.
  EXPECT_EQ(r.out.find("completion"), std::string::npos);

  r = Veldra({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  // The expected line is built with the library's own functions instead of a literal, so a new
  // version number needs no edit here.
  EXPECT_EQ(r.out,
            "veldra version " + veldra::logging::VersionText(veldra::logging::ProgramIdentity()) + "\n");
}

TEST(VeldraCommands, FailuresPrintOneErrorLine) {
  // Both streams are compared whole: a usage text printed along with the error would fail the
  // case. Each case needs at least one argument, because args[0] labels a failed exit code.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"rpc"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"rpc", "a", "b"}, "Error: accepts 1 arg(s), received 2\n"},
      {{"rpc", "--nope", "x"}, "Error: unknown flag: --nope\n"},
      // The root prints its own line for an unknown command as well.
      {{"bogus"},
       "Error: unknown command \"bogus\" for \"veldra\"\nRun 'veldra --help' for usage.\n"
       "Error: unknown command \"bogus\" for \"veldra\"\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Veldra(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// The request that rpc logged, and the answer it printed.
struct RpcRun {
  // Stays null when no params were found in the log; answer below likewise stays null when nothing
  // was printed.
  nlohmann::json params;
  nlohmann::json answer;
  RunResult raw;
};

// Runs `veldra rpc` with args, which start with the method name. It expects exit code 0, so runs
// that should fail call Veldra directly. The checks are EXPECTs, which let the function go on and
// return what it has; text that is not JSON makes the parser throw.
RpcRun Rpc(std::vector<std::string> args, std::string stdin_data = "") {
  args.insert(args.begin(), "rpc");
  RpcRun out{.params = nullptr, .answer = nullptr, .raw = Veldra(std::move(args), std::move(stdin_data))};
  EXPECT_EQ(out.raw.exit_code, 0) << out.raw.err;
  const std::string marker = " params=";
  const size_t at = out.raw.err.find(marker);
  EXPECT_NE(at, std::string::npos) << out.raw.err;
  if (at != std::string::npos) {
    // The value is a quoted JSON text: unquote it by reading it as JSON.
    const size_t end = out.raw.err.find(" request_id=", at);
    // Parsed twice, because the log holds JSON inside a quoted string. For a logged
    // params="{\"n\":5}" the slice is everything after the equals sign up to " request_id="; the
    // inner parse yields the string {"n":5} and the outer one the object.
    out.params = nlohmann::json::parse(
        nlohmann::json::parse(out.raw.err.substr(at + marker.size(), end - at - marker.size()))
            .get<std::string>());
  }
  if (!out.raw.out.empty()) out.answer = nlohmann::json::parse(out.raw.out);
  return out;
}

TEST(VeldraRpc, SetParams) {
  // One flag may carry several assignments split at commas. A value that reads as JSON is taken as
  // JSON, so 5 is a number, true a boolean and "x" a string without its quotes; `some text` is not
  // JSON and stays a plain string.
  RpcRun r = Rpc({"tools/call", "-s", "name=list_organization_metadata_keys", "--set",
                  "arguments={\"org_id\":\"o\"}", "-s", "n=5,t=true,plain=some text", "-s", "q=\"x\""});
  EXPECT_EQ(r.params, (nlohmann::json{{"name", "list_organization_metadata_keys"},
                                      {"arguments", {{"org_id", "o"}}},
                                      {"n", 5},
                                      {"t", true},
                                      {"q", "x"},
                                      {"plain", "some text"}}));
  EXPECT_EQ(r.answer["jsonrpc"], "2.0");
  // The id is chosen by the program, so only its kind and sign are fixed, not its value.
  EXPECT_TRUE(r.answer["id"].is_number_integer() && r.answer["id"].get<int64_t>() >= 0);
  EXPECT_TRUE(r.answer["result"]["content"][0]["text"].get<std::string>().starts_with(
      "The following workload and resource metadata keys are known for this org in JSON format: "));
  // Printed with two-space indentation.
  EXPECT_TRUE(r.raw.out.starts_with("{\n  \"jsonrpc\": \"2.0\",\n  \"id\": ")) << r.raw.out;
  EXPECT_TRUE(r.raw.out.ends_with("\n}\n"));

  // An assignment with nothing after the equals sign leaves the key out instead of sending an
  // empty string, so the params are an empty object.
  r = Rpc({"tools/list", "-s", "cursor="});
  EXPECT_EQ(r.params, nlohmann::json::object());
  // Number of tools the server offers; the session test at the end of the file expects the same
  // number, so both change together.
  EXPECT_EQ(r.answer["result"]["tools"].size(), 11u);
}

TEST(VeldraRpc, StdinParamsAndSetOnTop) {
  // The stdin object is the base and the -s assignments are applied to it: `drop=` removes a key
  // that stdin supplied, `extra=1` adds one, and the untouched keys remain.
  RpcRun r = Rpc({"tools/call", "--stdin", "-s", "drop=", "-s", "extra=1"},
                 R"({"name":"list_organization_metadata_keys","drop":true,"arguments":{}})");
  EXPECT_EQ(r.params, (nlohmann::json{{"name", "list_organization_metadata_keys"},
                                      {"arguments", nlohmann::json::object()},
                                      {"extra", 1}}));
  EXPECT_TRUE(r.answer["result"]["content"].is_array());

  // An error answer from the server is still an answer: Rpc expects exit code 0 here, and the
  // error object is printed on standard output.
  r = Rpc({"tools/call", "--stdin"}, R"({"name":"nope"})");
  EXPECT_EQ(r.answer["error"], (nlohmann::json{{"code", -32600}, {"message", "tool not found"}}));

  r = Rpc({"no/such"});
  EXPECT_EQ(r.answer["error"], (nlohmann::json{{"code", -32601}, {"message", "method not found: no/such"}}));

  // With --stdin an empty input is an error, not an empty object.
  RunResult empty = Veldra({"rpc", "tools/list", "--stdin"});
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_TRUE(empty.err.ends_with("Error: failed to decode JSON map from stdin: EOF\n")) << empty.err;
}

// Under the memory limit of a small machine (`ulimit -v` of 1.5 GB), input
// without end and output that cannot be written end with their error line.
TEST(VeldraRpc, EndlessInputAndFullOutputEndWithTheirError) {
  // 1536 << 20 is 1610612736 bytes. /dev/zero never ends, so the reader has to stop by itself at
  // 67108864 bytes (64 MiB), well before the address space runs out; otherwise the run would end
  // in an allocation failure instead of this message.
  RunResult r = harness::Run(Veldra(), {.args = {"rpc", "tools/list", "--stdin"},
                                        .stdin_file = "/dev/zero",
                                        .address_space_limit = std::size_t{1536} << 20});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Error: failed to decode JSON map from stdin: read /dev/stdin: larger than the limit of 67108864 "
            "bytes\n");

  // Writes to /dev/full fail with "no space left on device". The program must notice that even for
  // one short line, where the failure may only show when the buffer is flushed.
  r = harness::Run(Veldra(), {.args = {"--version"}, .stdout_file = "/dev/full"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: write /dev/stdout: no space left on device\n");
}

TEST(VeldraRpc, ANotificationEndsWithoutAnAnswer) {
  // JSON-RPC sends no response to a notification, so the command must finish without waiting for
  // one.
  RunResult r = Veldra({"rpc", "notifications/initialized"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// Both values are pasted in without JSON escaping, so callers must pass paths that hold no quotes
// or backslashes.
std::string InstallText(const std::string& command, const std::string& home) {
  return "Configure the following MCP server in your LLM Client:\n\n"
         "{\n  \"mcpServers\": {\n    \"veldra\": {\n      \"args\": [\n        \"mcp\"\n      ],\n"
         "      \"command\": \"" +
         command + "\",\n      \"env\": {\n        \"HOME\": \"" + home +
         "\"\n      }\n    }\n  }\n}\n"
         "\n\nIf you are using 'Cline' VSCode extension, configure this in Cline extension > MCP Servers > "
         "cline_mcp_settings.json.\n\nIf you are using 'Claude Desktop', configure this in the "
         "~/Library/Application "
         "Support/Claude/claude_desktop_config.json file or by going to the developer settings pane.\n\nIf "
         "you are "
         "using another Client, google for 'configure mcp servers in XYZ'.\n";
}

TEST(VeldraInstall, NamesTheRunningProgramHoweverItWasStarted) {
  // The canonical path is absolute with symbolic links resolved; all three ways of starting the
  // program below must print exactly this one.
  const std::string exe = std::filesystem::canonical(Veldra()).string();
  const std::string dir = std::filesystem::path(exe).parent_path().string();
  harness::TempDir home;
  const std::string escaped_home = home.path();  // temporary paths hold nothing to escape

  // Surplus words after `install` are accepted and change nothing in the output.
  RunResult r = harness::Run(Veldra(), {.args = {"install", "extra", "words"}, .home = home.path()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, InstallText(exe, escaped_home));

  // Found through PATH, the program is started under its bare name, which alone does not tell
  // where it lies.
  r = harness::Run(
      "/bin/sh",
      {.args = {"-c", "veldra install"}, .env = {{"PATH", dir + ":/usr/bin:/bin"}}, .home = home.path()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, InstallText(exe, escaped_home));

  // Started by a path relative to the working directory, which would be useless in a client's
  // configuration.
  r = harness::Run("/bin/sh", {.args = {"-c", "./veldra install"}, .home = home.path(), .cwd = dir});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, InstallText(exe, escaped_home));

  // An empty HOME counts as no home directory.
  r = harness::Run(Veldra(), {.args = {"install"}, .env = {{"HOME", ""}}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Error: cannot find the user home directory, you'll need to manage the installation manually\n");
}

TEST(VeldraLogging, DebugSwitchesAndTheLogFile) {
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                           "\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // Whether the debug lines must appear. The variable switches them on for TRUE but not for 1 or
    // yes, and the -d flag wins over a variable set to false.
    bool debug;
  } cases[] = {
      {{"mcp"}, {}, false},
      {{"mcp"}, {{"VELDRA_CLI_DEBUG", "TRUE"}}, true},
      {{"mcp"}, {{"VELDRA_CLI_DEBUG", "1"}}, false},
      {{"mcp"}, {{"VELDRA_CLI_DEBUG", "yes"}}, false},
      {{"mcp", "-d"}, {{"VELDRA_CLI_DEBUG", "false"}}, true},
      {{"--debug", "mcp"}, {}, true},
  };
  for (const Case& c : cases) {
    RunResult r = Veldra(c.args, ping, c.env);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, R"({"jsonrpc":"2.0","id":1,"result":{}})"
                     "\n");
    // Compares "was it found" with the expected flag, so the cases without debug also prove that
    // the line is absent. The request is logged as a quoted string, hence the escaped quotes.
    EXPECT_EQ(
        r.err.find(" DEBUG received id=\"1\" "
                   "req=\"{\\\"jsonrpc\\\":\\\"2.0\\\",\\\"id\\\":1,\\\"method\\\":\\\"ping\\\"}\"\n") !=
            std::string::npos,
        c.debug)
        << r.err;
    EXPECT_NE(r.err.find(" INFO Closing input session\n"), std::string::npos);
  }

  harness::TempDir dir;
  // The file exists with a line in it, which must still come first afterwards: the log is
  // appended, not truncated.
  const std::string log = dir.Write("veldra.log", "kept\n");
  RunResult r = Veldra({"mcp", "--debug", "--log-file", log}, ping);
  EXPECT_EQ(r.exit_code, 0);
  // With a log file nothing goes to standard error, not even the debug lines.
  EXPECT_EQ(r.err, "");
  const std::string logged = dir.Read("veldra.log");
  EXPECT_TRUE(logged.starts_with("kept\n")) << logged;
  EXPECT_NE(logged.find(" DEBUG sending id=\"1\" res="), std::string::npos) << logged;

  const std::string fresh = dir.path() + "/new.log";
  r = Veldra({"mcp", "--log-file=" + fresh}, ping);
  EXPECT_EQ(r.exit_code, 0);
  struct stat st {};
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  // The mask drops the file type bits. A log file that veldra creates is readable and writable by
  // its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Missing parent directories are not created. The failure comes before the session starts, so
  // the ping gets no answer.
  r = Veldra({"mcp", "--log-file", dir.path() + "/missing/x.log"}, ping);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "failed to open log file: open " + dir.path() + "/missing/x.log: no such file or directory\n");
}

// A client that has gone away: one of veldra's output pipes has no reader
// left. veldra runs with the default action of SIGPIPE (this test process
// ignores it, and a child would inherit that); its input comes only once the
// reader is gone.
TEST(VeldraMcp, AClientThatHasGoneAway) {
  // Placed between single quotes in the script below, so it must not contain one. The script's
  // printf adds the newline.
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  struct Case {
    std::string name;
    std::string command;  // run with its standard output, or error, broken
    bool broken_stdout;
    int exit_code;
    std::string err;  // the end of the standard error, when it is kept
    std::string out;
  } cases[] = {
      {"mcp, standard output", "mcp", true, 1,
       "Error: failed to encode response: write /dev/stdout: broken pipe\n", ""},
      {"rpc, standard output", "rpc ping --stdin", true, 1, "Error: write /dev/stdout: broken pipe\n", ""},
      // Log lines that cannot be written are dropped; the session goes on.
      {"mcp -d, standard error", "mcp -d", false, 0, "",
       R"({"jsonrpc":"2.0","id":1,"result":{}})"
       "\n"},
  };
  for (const Case& c : cases) {
    harness::TempDir dir;
    // The shell applies redirections from left to right. `2>&1 >out` first points standard error
    // at the pipe and then moves standard output to the file; the other order would send both to
    // the file and leave the pipe unused.
    const std::string redirect = c.broken_stdout ? "2>err" : "2>&1 >out";
    // Three stages share marker files. The last closes its end of the pipe, creates `closed` and
    // lingers until `rc` exists; the first sends the ping only after `closed` appears, so veldra's
    // answer surely meets a pipe without a reader. veldra's exit code goes through `rc`, since the
    // pipeline reports only its last stage. $0 is the program and $1 the directory.
    const std::string script =
        "cd \"$1\"\n"
        "(while [ ! -e closed ]; do sleep 0.01; done; printf '%s\\n' '" +
        ping +
        "') |\n"
        "  { env --default-signal=PIPE \"$0\" " +
        c.command + " " + redirect +
        "; echo $? >rc; } |\n"
        "  { exec <&-; touch closed; while [ ! -e rc ]; do sleep 0.01; done; }\n";
    // The path is made absolute because the script changes directory before it starts the program.
    RunResult r = harness::Run(
        "/bin/bash", {.args = {"-c", script, std::filesystem::absolute(Veldra()).string(), dir.path()}});
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(dir.Read("rc"), std::to_string(c.exit_code) + "\n") << c.name;
    if (c.broken_stdout) {
      EXPECT_TRUE(dir.Read("err").ends_with(c.err)) << c.name << ": " << dir.Read("err");
    } else {
      EXPECT_EQ(dir.Read("out"), c.out) << c.name;
    }
  }
}

TEST(VeldraMcp, EndOfInputEndsTheSessionAfterTheAnswers) {
  // The second request has no newline at its end; end of input must complete it, and it must be
  // answered before the session closes.
  RunResult r = Veldra({"mcp"}, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                "\n"
                                R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const size_t first_end = r.out.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(r.out.substr(0, first_end))["result"]["tools"].size(), 11u);
  // Compares everything after the first line, so a third line or an answer out of order would
  // fail.
  EXPECT_EQ(r.out.substr(first_end + 1), R"({"jsonrpc":"2.0","id":2,"result":{}})"
                                         "\n");
}

}  // namespace
