/*
 * Defines the veldra command line, which prints a client configuration, serves an MCP session over
 * standard input and output, or sends a single JSON-RPC request and prints what comes back. The
 * root's hook sets up logging before the chosen command runs. Both mcp and rpc take their handler
 * from NewSessionHandler, so a request sent by hand passes through the same layers as one from a
 * client. Standard output is kept for results and protocol messages; logs go to standard error or
 * to a file.
 */
#include "cmd/veldra/commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <random>

#include "base/format/format.hpp"
#include "base/io/read.hpp"
#include "base/json/json.hpp"
#include "base/yaml/convert.hpp"
#include "base/yaml/decode.hpp"
#include "base/yaml/reader.hpp"
#include "cmd/veldra/session.hpp"
#include "internal/logging/json_text.hpp"
#include "internal/logging/line_writer.hpp"
#include "internal/logging/log.hpp"
#include "internal/logging/version.hpp"
#include "internal/mcp/server.hpp"
#include "internal/mcp/tools/tools.hpp"
#include "internal/rpc/generic.hpp"

namespace veldra::cmd {
namespace {

using base::command::Command;
using base::command::CommandSpec;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

base::Status SetUpLogging(Command& cmd, const std::vector<std::string>&) {
  base::Result<bool> flag = cmd.Flags().GetBool("debug");
  bool debug = flag && *flag;
  // The environment is asked only when the flag is not true, so it can switch debugging on but
  // --debug=false cannot switch it off again. Any case of "true" counts.
  if (!debug) {
    const char* env = std::getenv("VELDRA_CLI_DEBUG");
    debug = env && Lower(env) == "true";
  }
  base::Result<std::string> path = cmd.Flags().GetString("log-file");
  if (path && !path->empty()) {
    // Appending keeps the entries of earlier runs, a new file is readable by its owner only, and
    // the descriptor is not inherited by programs this process starts.
    const int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      const std::string line =
          "failed to open log file: open " + *path + ": " + logging::ErrnoText(errno) + "\n";
      // _Exit runs no destructors and flushes no streams, so pending output is flushed by hand and
      // the message is written straight to the descriptor.
      std::cout.flush();
      (void)!::write(STDERR_FILENO, line.data(), line.size());
      std::_Exit(1);
    }
    // Stays open until the process ends.
    logging::SetupLogging(debug, logging::FdOutput(fd, *path));
    return base::Ok();
  }
  logging::SetupLogging(debug, logging::FdOutput(STDERR_FILENO, "/dev/stderr"));
  return base::Ok();
}

// The running executable itself, so that a program started through PATH (or
// through a link) is named by the file that really runs.
std::string ExecutablePath(const std::string& argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.string();
  // Where /proc gives no answer, the path is worked out from argv0 and the current directory:
  // "./veldra" started in /opt becomes "/opt/veldra". If that fails too, argv0 is returned as it
  // is.
  std::filesystem::path abs = std::filesystem::absolute(argv0, ec);
  return ec ? argv0 : abs.lexically_normal().string();
}

// Only prints the configuration and changes no file; the user copies it into the client's
// settings.
base::Status Install(Command& cmd, const std::string& argv0) {
  const char* home = std::getenv("HOME");
  // HOME becomes part of the printed environment for the server, so an unset or empty one is
  // refused.
  if (!home || !*home) {
    return base::Fail(base::NewError(
        "cannot find the user home directory, you'll need to manage the installation manually"));
  }
  // Braces that hold only name and value pairs become JSON objects, while {"mcp"} holds a lone
  // string and becomes an array of one element.
  const nlohmann::json config = {
      {"mcpServers",
       {{"veldra", {{"args", {"mcp"}}, {"command", ExecutablePath(argv0)}, {"env", {{"HOME", home}}}}}}}};
  cmd.OutOrStdout() << base::Sprintf(
      "Configure the following MCP server in your LLM Client:\n\n%s\n\nIf you are using 'Cline' VSCode "
      "extension, "
      "configure this in Cline extension > MCP Servers > cline_mcp_settings.json.\n\nIf you are using "
      "'Claude "
      "Desktop', configure this in the ~/Library/Application Support/Claude/claude_desktop_config.json file "
      "or by "
      "going to the developer settings pane.\n\nIf you are using another Client, google for 'configure mcp "
      "servers "
      "in XYZ'.\n",
      jsontext::Indent(jsontext::Encode(config)) + "\n");
  cmd.OutOrStdout().flush();
  return base::Ok();
}

base::Status Mcp(Command& cmd) {
  // The handler comes first, so a failure to set up the tools is returned before any input is
  // read.
  ASSIGN_OR_RETURN(std::shared_ptr<rpc::Handler> handler, NewSessionHandler());
  return RunStdioSession(std::move(handler), FdInput(STDIN_FILENO),
                         logging::FdOutput(STDOUT_FILENO, "/dev/stdout"), cmd.context());
}

// The parameters given on standard input: one YAML (or JSON) mapping. A null
// document gives no parameters.
base::Result<nlohmann::json> ParamsFromStdin(std::istream& in) {
  auto fail = [](const base::Error& cause) {
    return base::Fail(base::Errorf("failed to decode JSON map from stdin: %w", cause));
  };
  base::Result<std::string> text = base::io::ReadAll(in, kMaxLine, "/dev/stdin");
  if (!text) return fail(text.error());
  base::yaml::Reader reader(*text);
  base::Result<std::optional<base::yaml::Document>> doc = reader.Next();
  if (!doc) return fail(doc.error());
  // Input without any document is an error, unlike a document that says null, which ends up as an
  // empty object below.
  if (!*doc) return fail(base::NewError("EOF"));
  const base::yaml::Node& root = (*doc)->Root();
  // A root that is not a mapping goes through the decoder for an error that names the expected
  // type. If the decoder raises none, the checks after the conversion decide: null gives an empty
  // object, anything else fails.
  if (!root.Resolved().IsMapping()) {
    base::yaml::TypedDecoder decoder;
    decoder.Record(root, "map[string]interface {}",
                   [](const std::string&, const base::yaml::Node&) { return true; });
    if (base::Status st = decoder.Finish(); !st) return fail(st.error());
  }
  base::Result<nlohmann::json> params = base::yaml::ToJson(root);
  if (!params) return fail(params.error());
  if (params->is_null()) return nlohmann::json::object();
  if (!params->is_object()) return fail(base::NewError("the document is not a mapping"));
  return std::move(*params);
}

base::Status Rpc(Command& cmd, const std::string& method) {
  nlohmann::json params = nlohmann::json::object();
  ASSIGN_OR_RETURN(bool from_stdin, cmd.Flags().GetBool("stdin"));
  if (from_stdin) {
    ASSIGN_OR_RETURN(params, ParamsFromStdin(cmd.InOrStdin()));
  }
  // The pairs are applied on top of what standard input gave, so they win. Input {"a":1,"b":2}
  // with a=, b=true and c=x gives {"b":true,"c":"x"}: an empty value removes the key, valid JSON
  // keeps its type, and other text becomes a string.
  ASSIGN_OR_RETURN(auto pairs, cmd.Flags().GetStringToString("set"));
  for (const auto& [key, value] : pairs) {
    if (value.empty()) {
      params.erase(key);
    } else if (base::Result<nlohmann::json> v = jsontext::Parse(value)) {
      params[key] = std::move(*v);
    } else {
      params[key] = value;
    }
  }
  std::mt19937_64 random(std::random_device{}());
  // The shift clears the top bit, so the number fits a signed 64-bit integer and is never
  // negative.
  const int64_t id = static_cast<int64_t>(random() >> 1);
  // Encoded once, so that the log entry and the request carry the same text.
  const std::string params_text = jsontext::Encode(params);
  logging::Default().Info("executing method with params",
                          {logging::String("method", method), logging::String("params", params_text),
                           logging::Int("request_id", id)});
  ASSIGN_OR_RETURN(std::shared_ptr<rpc::Handler> handler, NewSessionHandler());
  rpc::Generic dispatcher(std::move(handler));
  // The request is sent from a second thread, so that this one can already take answers should
  // Send have to wait. The thread holds its own copy of the queue handle, as it is used here again
  // at the end.
  auto requests = dispatcher.In();
  auto answers = dispatcher.Out();
  rpc::JsonRpcRequest req;
  req.id = rpc::RequestId(id);
  req.method = method;
  req.params = params_text;
  // The same context also supplies the stop token for the receive loop, so cancelling the command
  // reaches both sides.
  req = req.WithContext(cmd.context());
  // Once the one request is handed over the queue is closed, so that the
  // dispatcher ends, and closes its answers, also when nothing answers it.
  std::thread sender([requests, req = std::move(req)]() mutable {
    (void)requests->Send(std::move(req));
    requests->Close();
  });
  base::Status result = base::Ok();
  // Ends when the answers are closed, the command is cancelled, a write fails or the answer with
  // our id has been printed. Messages without that id are printed too, and the loop goes on.
  while (std::optional<rpc::JsonRpcResponse> msg = answers->Receive(cmd.context().StopToken())) {
    std::ostream& out = cmd.OutOrStdout();
    out << jsontext::Indent(rpc::Encode(*msg)) << "\n";
    // Cleared so that a value found after a failed flush belongs to this write; if it is still 0,
    // the error says "short write".
    errno = 0;
    out.flush();
    if (!out) {
      const int err = errno;
      result = base::Fail(
          base::Errorf("write /dev/stdout: %s", err != 0 ? logging::ErrnoText(err) : "short write"));
      break;
    }
    if (msg->inner && msg->inner->id == rpc::RequestId(id)) break;
  }
  // A write error found earlier is kept; cancellation is reported only when nothing else went
  // wrong.
  if (result && cmd.context().Done()) result = base::Fail(*cmd.context().Err());
  // After an early break the sender may still be busy, so the queue is closed before the join. The
  // join itself is required, since destroying a running std::thread ends the process.
  requests->Close();
  sender.join();
  return result;
}

}  // namespace

base::Result<std::shared_ptr<rpc::Handler>> NewSessionHandler() {
  ASSIGN_OR_RETURN(std::shared_ptr<mcp::Impl> impl, tools::New());
  // Logging is the outer layer and so sees the outcome after the recovery layer has dealt with a
  // failing handler.
  return rpc::LoggingMiddleware(rpc::RecoveryMiddleware(mcp::AsHandler(std::move(impl))));
}

std::unique_ptr<Command> NewRootCommand(std::string argv0) {
  // A failing command prints its error but not the usage text.
  auto root = std::make_unique<Command>(CommandSpec{
      .use = "veldra",
      .version = logging::VersionText(logging::ProgramIdentity()),
      .persistent_pre_run = SetUpLogging,
      .silence_errors = false,
      .silence_usage = true,
  });
  root->SetCompletionCommandHidden(true);
  // The lambda holds argv0 by value, because the command tree outlives this function.
  root->AddCommand(CommandSpec{
      .use = "install",
      .short_help = "Show the installation configuration for clients",
      .args = base::command::ArbitraryArgs(),
      .run = [argv0](Command& cmd, const std::vector<std::string>&) { return Install(cmd, argv0); },
  });
  root->AddCommand(CommandSpec{
      .use = "mcp",
      .short_help = "Start the raw stdio mcp session normally used by LLM clients.",
      .args = base::command::ArbitraryArgs(),
      .run = [](Command& cmd, const std::vector<std::string>&) { return Mcp(cmd); },
  });
  // The root owns the new command; the reference is kept to add flags that belong to rpc alone.
  // ExactArgs(1) is what makes reading args[0] valid.
  Command& rpc = root->AddCommand(CommandSpec{
      .use = "rpc",
      .short_help = "Send an individual RPC message and observe the results.",
      .args = base::command::ExactArgs(1),
      .run = [](Command& cmd, const std::vector<std::string>& args) { return Rpc(cmd, args[0]); },
  });
  // Persistent flags apply to the subcommands as well, and SetUpLogging reads these two by name
  // from whichever command runs.
  root->PersistentFlags().Bool("debug", "d", false, "Increase log verbosity to debug level");
  root->PersistentFlags().String("log-file", "", "",
                                 "Direct structured logging output to the given log file rather than stderr");
  rpc.Flags().StringToString("set", "s", {}, "Set key-value params");
  rpc.Flags().Bool("stdin", "", false, "Read params from stdin");
  return root;
}

}  // namespace veldra::cmd
