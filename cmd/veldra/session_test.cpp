// Transcripts of the stdio session: lines in, lines out, byte for byte.
#include "cmd/veldra/session.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cmd/veldra/commands.hpp"
#include "internal/logging/version.hpp"
#include "internal/mcp/server.hpp"
#include "internal/mcp/tools/tools.hpp"
#include "internal/rpc/generic.hpp"

namespace veldra::cmd {
namespace {

// Hands out its text a few bytes at a time, so that lines arrive in pieces.
class TextInput final : public Input {
 public:
  // The step must be at least 1: a step of 0 would make the first read return 0, which the reader
  // takes for the end of input.
  explicit TextInput(std::string text, size_t step = 7) : text_(std::move(text)), step_(step) {}
  base::Result<size_t> Read(char* buf, size_t size) override {
    // Bounded by the caller's buffer, the step and what is left. Once the text is used up the last
    // term is 0, so the read returns 0, the end-of-input signal of Input.
    const size_t n = std::min({size, step_, text_.size() - pos_});
    text_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  size_t step_;
  size_t pos_ = 0;
};

// Needs no lock of its own: SessionOutput calls Write under its mutex, and the tests read `text`
// after RunStdioSession has returned, when the output is ended and a late write is refused before
// it gets here.
class Collected final : public logging::Output {
 public:
  base::Status Write(std::string_view bytes) override {
    // The check comes before the append, so a failed write leaves `text` as it was.
    if (fail) return base::Fail(base::NewError("broken pipe"));
    text += bytes;
    return base::Ok();
  }
  std::string text;
  bool fail = false;
};

// A sink for log lines, so that the warnings the session logs about bad input stay out of the
// test's output and apart from the transcript.
class Silent final : public logging::Output {
 public:
  base::Status Write(std::string_view) override { return base::Ok(); }
};

struct Transcript {
  base::Status status;
  std::string out;
};

// The pause is overwritten whatever the caller passed, while the other options, such as
// `max_line`, are kept. With the default pause a session would wait 100 ms before its first read
// and again after an empty line.
Transcript RunSession(std::shared_ptr<rpc::Handler> handler, std::string in, SessionOptions options = {}) {
  options.pause = std::chrono::milliseconds(0);
  auto out = std::make_shared<Collected>();
  // Big inputs come in big pieces, small ones in pieces smaller than a line.
  const size_t step = in.size() > 100000 ? 1 << 20 : 7;
  // `step` has to be worked out before this call, which moves `in` away. A step of 1 MiB is cut to
  // the 64 KiB that LineReader asks for, so about 128 MiB of input takes some two thousand reads;
  // at 7 bytes a read it would take about 19 million.
  base::Status st = RunStdioSession(std::move(handler), std::make_shared<TextInput>(std::move(in), step), out,
                                    rpc::Ctx::Background(), options);
  return {st, out->text};
}

// Runs the text against the handler that NewSessionHandler builds, middleware included, so these
// transcripts cover the path from input line to output line. The handler is new for each call, and
// the check is an EXPECT because ASSERT cannot be used in a function that returns a value.
Transcript RunReal(std::string in, SessionOptions options = {}) {
  auto handler = NewSessionHandler();
  EXPECT_TRUE(handler);
  return RunSession(*handler, std::move(in), options);
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the test that uses it.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Without TVX_SOURCE_DIR the path is relative to the working directory, for example
// ./cmd/veldra/testdata/tools_list.jsonl, so the test then has to be started from the source root.
std::string Testdata(const std::string& name) {
  const char* dir = std::getenv("TVX_SOURCE_DIR");
  return ReadFile(std::string(dir ? dir : ".") + "/cmd/veldra/testdata/" + name);
}

class SessionTest : public ::testing::Test {
 protected:
  // Has to come before a session starts, because Serve takes the default logger once, on entry.
  void SetUp() override { logging::SetupLogging(false, std::make_shared<Silent>()); }
};

TEST_F(SessionTest, Initialize) {
  // The version is read at run time and spliced into the expected line, so a new version number
  // does not break the transcript.
  const std::string version = logging::ProgramIdentity().version;
  Transcript t = RunReal(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"c","version":"1"}}})"
      "\n");
  ASSERT_TRUE(t.status) << t.status.error().Message();
  EXPECT_EQ(
      t.out,
      R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","serverInfo":{"name":"veldra-cli","version":")" +
          version +
          R"("},"capabilities":{"logging":{},"prompts":{},"tools":{"listChanged":true},"resources":{}},"instructions":"The veldra MCP tools are used to support platform engineers working with Tarvex or Veldra platform orchestration.\nThe provided tools are high quality and should be preferred for any tarvex-related tasks where possible rather than tvxctl commands.\nThe AI documentation tool provides high accuracy answers to clear up any confusion or uncertainty on Tarvex related topics.\nWhen using these tools, use the minimum amount of words to still convey the information."}})"
          "\n");
}

TEST_F(SessionTest, ListTools) {
  Transcript t = RunReal(R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})"
                         "\n");
  ASSERT_TRUE(t.status);
  // The file has to hold the whole answer with its closing newline, since every message is written
  // with one. A change to a tool's name, description or schema therefore needs a change to the
  // file as well.
  EXPECT_EQ(t.out, Testdata("tools_list.jsonl"));
}

// Covers three different outcomes of a call: a tool that succeeds, a tool that reports its own
// failure, and a name that is not in the table.
TEST_F(SessionTest, CallTools) {
  // Nobody logged in, so the documentation tool answers without a request.
  setenv("HOME", "/nonexistent/veldra-session-test", 1);
  // Cleared so that values from the shell that runs the tests cannot reach the tool. The
  // environment is changed before RunReal starts the session's threads, as changing it while
  // another thread reads it would be a race.
  for (const char* v : {"TARVEX_TOKEN", "TARVEX_CONFIG"}) unsetenv(v);
  Transcript t = RunReal(
      R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"list_organization_metadata_keys","arguments":{"org_id":"o"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"query_tarvex_documentation","arguments":{"query":"q"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"no_such_tool"}})"
      "\n");
  ASSERT_TRUE(t.status);
  // A failure reported by the tool itself (id 5) is still a `result`, marked with `isError`, so
  // that the assistant can read the text. An unknown tool (id 6) is a JSON-RPC `error` instead.
  EXPECT_EQ(
      t.out,
      R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"The following workload and resource metadata keys are known for this org in JSON format: [{\"key\":\"Service-Owner\",\"description\":\"The project team who own this workload and are responsible for development and deployments\"},{\"key\":\"Github-Repo-Url\",\"description\":\"The GitHub repository URL where the source code of a workload can be found\"},{\"key\":\"Git-Tag\",\"description\":\"The Git tag that the container image of this workload comes from\"},{\"key\":\"Grafana-Dashboard-Url\",\"description\":\"The grafana dashboard for the operations metrics\"},{\"key\":\"Aws-Arn\",\"description\":\"The AWS ARN id of the related resource\"}]"}]}})"
      "\n"
      R"({"jsonrpc":"2.0","id":5,"result":{"isError":true,"content":[{"type":"text","text":"The user is not currently logged in and should be prompted to run 'tvxctl login' to fix this.","annotations":{"audience":["assistant"]}}]}})"
      "\n"
      R"({"jsonrpc":"2.0","id":6,"error":{"code":-32600,"message":"tool not found"}})"
      "\n");
}

TEST_F(SessionTest, EveryOtherMethodOfTheTable) {
  Transcript t =
      RunReal(R"({"jsonrpc":"2.0","id":10,"method":"prompts/list"})"
              "\n"
              R"({"jsonrpc":"2.0","id":11,"method":"prompts/get","params":{"name":"x"}})"
              "\n"
              R"({"jsonrpc":"2.0","id":12,"method":"resources/list","params":{}})"
              "\n"
              R"({"jsonrpc":"2.0","id":13,"method":"resources/templates/list"})"
              "\n"
              R"({"jsonrpc":"2.0","id":14,"method":"resources/read","params":{"uri":"file:///x"}})"
              "\n"
              R"({"jsonrpc":"2.0","id":15,"method":"logging/setLevel","params":{"level":"debug"}})"
              "\n"
              R"({"jsonrpc":"2.0","id":16,"method":"ping"})"
              "\n"
              R"({"jsonrpc":"2.0","id":17,"method":"tools/lists"})"
              "\n"
              R"({"jsonrpc":"2.0","id":18,"method":"tools/call","params":{"name":"x","arguments":[]}})"
              "\n");
  ASSERT_TRUE(t.status);
  // Id 18 names a tool that does not exist, yet the answer is about `arguments` being an array and
  // not "tool not found" as for id 6 in CallTools: the parameters are decoded before the tool is
  // looked up. Its `data.raw` carries the received parameters as an escaped string, not as a
  // nested object.
  EXPECT_EQ(
      t.out,
      R"({"jsonrpc":"2.0","id":10,"result":{"prompts":[]}})"
      "\n"
      R"({"jsonrpc":"2.0","id":11,"error":{"code":-32602,"message":"Unknown prompt"}})"
      "\n"
      R"({"jsonrpc":"2.0","id":12,"result":{"resources":[]}})"
      "\n"
      R"({"jsonrpc":"2.0","id":13,"result":{"resourceTemplates":[]}})"
      "\n"
      R"({"jsonrpc":"2.0","id":14,"error":{"code":-32002,"message":"Unknown resource"}})"
      "\n"
      R"({"jsonrpc":"2.0","id":15,"result":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":16,"result":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":17,"error":{"code":-32601,"message":"method not found: tools/lists"}})"
      "\n"
      R"({"jsonrpc":"2.0","id":18,"error":{"code":-32602,"message":"json: cannot unmarshal array into Go struct field CallToolRequest.arguments of type map[string]interface {}","data":{"raw":"{\"name\":\"x\",\"arguments\":[]}"}}})"
      "\n");
}

// Four ways to get no answer: a known notification, a notification method that carries an id all
// the same, a request method without an id, and an unknown method without an id.
TEST_F(SessionTest, NotificationsGetNoAnswer) {
  Transcript t =
      RunReal(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
              "\n"
              R"({"jsonrpc":"2.0","id":20,"method":"notifications/cancelled","params":{"requestId":1}})"
              "\n"
              R"({"jsonrpc":"2.0","method":"tools/list"})"
              "\n"
              R"({"jsonrpc":"2.0","method":"no/such"})"
              "\n"
              R"({"jsonrpc":"2.0","id":21,"method":"ping"})"
              "\n");
  ASSERT_TRUE(t.status);
  // The ping comes last and requests are handled in input order, so its answer shows that the four
  // lines before it were dealt with and left nothing behind. An error answer to "no/such" would
  // also fail this comparison.
  EXPECT_EQ(t.out, R"({"jsonrpc":"2.0","id":21,"result":{}})"
                   "\n");
}

// A table whose tools fail in the ways that a handler can.
std::shared_ptr<rpc::Handler> FailingHandler() {
  // A tool that throws, as opposed to one that returns a failed result; the exception has to be
  // caught above the method table for the session to survive it.
  auto thrower = mcp::Tool{.name = "throws",
                           .description = "",
                           .input_schema = nlohmann::json::object(),
                           .callable = [](const mcp::Ctx&, const nlohmann::json&) -> mcp::ToolResult {
                             throw std::out_of_range("index 3 out of range");
                           }};
  auto impl = std::make_shared<mcp::Impl>("", std::vector<mcp::Tool>{thrower});
  auto table = mcp::AsHandler(impl);
  // Sits in front of the method table and returns a failed result for "fail"; other methods, ping
  // among them, pass through, so one session can mix failures and ordinary answers.
  auto failing =
      std::make_shared<rpc::HandlerFunc>([table](const rpc::JsonRpcRequest& req) -> rpc::HandleResult {
        // The quotes in the message are there to check that error text is escaped when it is put
        // into the JSON answer.
        if (req.method == "fail") return base::Fail(base::NewError("store \"unreachable\""));
        return table->Handle(req);
      });
  // The same order as in NewSessionHandler, logging outside recovery, so that the exception is
  // turned into an error answer in the way a real session does it.
  return rpc::LoggingMiddleware(rpc::RecoveryMiddleware(failing));
}

TEST_F(SessionTest, HandlerFailuresAreAnsweredAndTheSessionGoesOn) {
  Transcript t = RunSession(FailingHandler(),
                            R"({"jsonrpc":"2.0","id":30,"method":"fail"})"
                            "\n"
                            R"({"jsonrpc":"2.0","id":31,"method":"tools/call","params":{"name":"throws"}})"
                            "\n"
                            R"({"jsonrpc":"2.0","id":32,"method":"ping"})"
                            "\n");
  // A failing handler is not a failing session: both failures are answered and the status is still
  // success.
  ASSERT_TRUE(t.status);
  std::istringstream lines(t.out);
  std::string a, b, c;
  std::getline(lines, a);
  std::getline(lines, b);
  std::getline(lines, c);
  EXPECT_EQ(
      a,
      R"({"jsonrpc":"2.0","id":30,"error":{"code":-32603,"message":"internal error","data":{"message":"store \"unreachable\""}}})");
  // Only the start is compared, as the text after "at:" is not fixed here. In this raw string \n
  // is a backslash and an n, the JSON escape, so the answer stays on one output line and getline
  // reads it whole.
  EXPECT_TRUE(b.starts_with(
      R"({"jsonrpc":"2.0","id":31,"error":{"code":-32603,"message":"internal error","data":{"message":"caught panic: index 3 out of range at:\n)"))
      << b;
  EXPECT_EQ(c, R"({"jsonrpc":"2.0","id":32,"result":{}})");
}

class Raised final : public rpc::JsonRpcNotification {
 public:
  rpc::JsonRpcNotificationInner ToJsonRpcNotificationInner() const override {
    // `params` is ready-made JSON text; it appears in the output line as an object, not as a
    // quoted string.
    return {.method = "notifications/progress", .params = R"({"p":1})"};
  }
};

// "slow" takes a while before it answers, "notify" raises a notification
// before its answer; the rest goes to the real method table.
std::shared_ptr<rpc::Handler> SlowAndNotifyingHandler() {
  auto real = NewSessionHandler();
  EXPECT_TRUE(real);
  // The handler is kept by the lambda through a shared pointer, so the table lives as long as the
  // function that forwards to it.
  auto table = real ? *real : nullptr;
  return std::make_shared<rpc::HandlerFunc>([table](const rpc::JsonRpcRequest& req) -> rpc::HandleResult {
    if (req.method == "slow") {
      // A cost, not a synchronisation: an answer that could overtake this
      // one has the time to do so.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return rpc::ResultResponse(rpc::IdOrMinusOne(req), R"({"slow":true})");
    }
    if (req.method == "notify") {
      // The queue travels in the request's context. A missing queue or a refused Send gives an
      // error answer, so the `{}` that the test expects also shows that the notification was
      // accepted.
      auto q = rpc::NotificationsOf(req.Context());
      if (!q || !q->Send(std::make_shared<Raised>())) return base::Fail(base::NewError("no queue"));
      return rpc::ResultResponse(rpc::IdOrMinusOne(req), "{}");
    }
    return table->Handle(req);
  });
}

// A closing newline adds no empty last entry: "a\nb\n" gives two lines. An empty line in the
// middle would be kept and so be noticed by the count.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(SessionTest, AnswersLeaveInInputOrderWhateverTheyCost) {
  // The input ends right after the last request: every answer is still
  // written before the session ends.
  Transcript t =
      RunSession(SlowAndNotifyingHandler(), R"({"jsonrpc":"2.0","id":1,"method":"slow"})"
                                            "\n"
                                            R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
                                            "\n"
                                            R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                                            "\n"
                                            "oops\n"
                                            R"({"jsonrpc":"2.0","id":3,"method":"slow"})"
                                            "\n"
                                            R"({"jsonrpc":"2.0","id":4,"method":"ping"})");
  ASSERT_TRUE(t.status) << t.status.error().Message();
  std::vector<std::string> lines = Lines(t.out);
  // Six lines go in and five come out: the notification has no answer, while "oops" is answered
  // with an error in its own place. The last ping has no newline after it; the reader hands over
  // what is left in its buffer when the input ends.
  ASSERT_EQ(lines.size(), 5u) << t.out;
  EXPECT_EQ(lines[0], R"({"jsonrpc":"2.0","id":1,"result":{"slow":true}})");
  // The prefix is enough here, where the place in the order matters; ListTools compares the whole
  // list.
  EXPECT_TRUE(lines[1].starts_with(R"({"jsonrpc":"2.0","id":2,"result":{"tools":[)")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,)")) << lines[2];
  EXPECT_EQ(lines[3], R"({"jsonrpc":"2.0","id":3,"result":{"slow":true}})");
  EXPECT_EQ(lines[4], R"({"jsonrpc":"2.0","id":4,"result":{}})");
}

TEST_F(SessionTest, WhatHandlersRaiseIsWrittenBesideTheAnswers) {
  Transcript t = RunSession(SlowAndNotifyingHandler(), R"({"jsonrpc":"2.0","id":1,"method":"notify"})"
                                                       "\n"
                                                       R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                                                       "\n");
  ASSERT_TRUE(t.status) << t.status.error().Message();
  std::vector<std::string> lines = Lines(t.out);
  // The notification travels apart from the answers, which keep their order.
  const std::string note = R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"p":1}})";
  // The forwarder runs on its own thread, so the notification may land before, between or after
  // the answers. Erasing it by its full text checks that it was written once and as an unbroken
  // line, and leaves the answers to be compared in order.
  ASSERT_EQ(std::erase(lines, note), 1u) << t.out;
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"jsonrpc":"2.0","id":1,"result":{}})",
                                             R"({"jsonrpc":"2.0","id":2,"result":{}})"}));
}

// Hands out one request, then ends the context and waits in its next read
// until it is released; tells when it is dropped.
class StallingInput final : public Input {
 public:
  StallingInput(std::function<void()> cancel, std::shared_future<void> release)
      : cancel_(std::move(cancel)), release_(std::move(release)) {}
  // Runs when the last owner lets go. After the session has returned that is the LineReader held
  // by the serving thread, so the future tells that the thread has given up its input.
  ~StallingInput() override { dropped_.set_value(); }
  // To be called once, as a promise hands out a single future, and before the input is moved into
  // the session.
  std::future<void> Dropped() { return dropped_.get_future(); }
  base::Result<size_t> Read(char* buf, size_t size) override {
    if (!sent_) {
      const std::string_view line = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
      sent_ = true;
      // The 41 bytes fit into the reader's 64 KiB chunk, so the request arrives whole in the first
      // read and the second read comes only after it has been answered.
      return line.copy(buf, std::min(size, line.size()));
    }
    // Serve writes an answer before it reads on, so the ping's answer is already out when the
    // context ends here. That makes the expected output the same on every run.
    cancel_();
    // Keeps the serving thread blocked, so the session has to end without it: Wait reports the
    // task as unfinished and the thread is detached instead of joined.
    release_.wait();
    return size_t{0};
  }

 private:
  std::function<void()> cancel_;
  std::shared_future<void> release_;
  std::promise<void> dropped_;
  bool sent_ = false;
};

TEST_F(SessionTest, TheEndOfTheContextEndsASessionWaitingForInput) {
  auto [ctx, cancel] = rpc::Ctx::Background().WithCancel();
  std::promise<void> release;
  auto in = std::make_shared<StallingInput>(cancel, release.get_future().share());
  // Taken while the test still has the pointer; the call below moves it away, so that the test
  // itself does not keep the input alive.
  std::future<void> gone = in->Dropped();
  auto out = std::make_shared<Collected>();
  auto handler = NewSessionHandler();
  ASSERT_TRUE(handler);
  base::Status st =
      RunStdioSession(*handler, std::move(in), out, ctx, {.pause = std::chrono::milliseconds(0)});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "context canceled");
  // The detached thread still exists at this point, but End has been called on the output, so
  // `text` can no longer change.
  EXPECT_EQ(out->text, R"({"jsonrpc":"2.0","id":1,"result":{}})"
                       "\n");
  // The read that was still waiting ends; the session's task then lets go.
  release.set_value();
  gone.wait();
}

TEST_F(SessionTest, LinesThatAreNotRequestsAreAnsweredInTurn) {
  Transcript t = RunReal(
      "not json\n"
      R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])"
      "\n"
      R"({"jsonrpc":"2.0","id":"x","method":"ping","extra":1})"
      "\n"
      R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})"
      "\n"
      "   \n"
      "\n"
      R"({"jsonrpc":"2.0","id":"abc","method":"ping"} {"jsonrpc":"2.0","id":99,"method":"ping"})"
      "\r\n"
      R"({"jsonrpc":"1.0","ID":-7,"method":"ping"})"
      "\n"
      R"({"method":"ping","id":9223372036854775807})");
  ASSERT_TRUE(t.status);
  // Nine lines give eight answers. The empty line just ends a round, while the line of three
  // spaces is a parse error. Rejected lines are answered with a null id even where one was given,
  // as with "x". Of the two objects on one line the first is answered and id 99 is not. "ID" is
  // taken as the id, a version of "1.0" or none at all is accepted, and the largest 64-bit integer
  // comes back with every digit.
  EXPECT_EQ(
      t.out,
      R"x({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error: json: syntax error at byte offset 1 (line 1, column 2) while parsing value - invalid literal; last read: 'no'"}})x"
      "\n"
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request: not a JSON object"}})"
      "\n"
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request: unknown field \"extra\""}})"
      "\n"
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request: \"id\" must be an integer or a string"}})"
      "\n"
      R"x({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error: json: syntax error at byte offset 3 (line 1, column 4) while parsing value - unexpected end of input; expected '[', '{', or a literal"}})x"
      "\n"
      R"({"jsonrpc":"2.0","id":"abc","result":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":-7,"result":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":9223372036854775807,"result":{}})"
      "\n");
}

TEST_F(SessionTest, LongLinesUpToTheLimitAndNoFurther) {
  SessionOptions small{.pause = std::chrono::milliseconds(0), .max_line = 100};
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":")";
  // The prefix is 57 bytes, so 96 - 57 = 39 fillers and the 3 closing characters make 99.
  const std::string fits = ping + std::string(96 - ping.size(), 'x') + "\"}}";  // 99 bytes and "\n"
  ASSERT_EQ(fits.size(), 99u);
  // With its newline the first line is exactly 100 bytes and passes; one more "x" makes 101 and is
  // refused. The 1000 brackets are dropped as they are read and never parsed, so they count as too
  // long and not as bad JSON. The ping after them shows that reading resumes at the next line. The
  // 150 spaces have no newline and reach the limit at the end of the input.
  Transcript t = RunReal(fits + "\n" + fits + "x\n" + std::string(1000, '[') + "\n" +
                             R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                             "\n" +
                             std::string(150, ' '),
                         small);
  ASSERT_TRUE(t.status);
  // The unterminated last line is still reported as too long; the reader signals the end of input
  // on the call after that.
  EXPECT_EQ(
      t.out,
      R"({"jsonrpc":"2.0","id":1,"result":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request: line longer than 100 bytes"}})"
      "\n"
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request: line longer than 100 bytes"}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"result":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request: line longer than 100 bytes"}})"
      "\n");
}

TEST_F(SessionTest, TheDefaultLimitIsSixtyFourMebibytes) {
  // The text around the padding is 58 bytes, so the line is 6 bytes short of the limit, or 5 with
  // its newline.
  const std::string pad(kMaxLine - 64, 'x');
  const std::string line = R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"p":")" + pad + "\"}}";
  ASSERT_LT(line.size() + 1, kMaxLine);
  // The second line has 64 bytes more and so ends up 59 over the limit with its newline. Both
  // lines are far above the size at which RunSession changes to big reads.
  Transcript t = RunReal(line + "\n" + line + std::string(64, 'x') + "\n");
  ASSERT_TRUE(t.status);
  EXPECT_EQ(
      t.out,
      R"({"jsonrpc":"2.0","id":1,"result":{}})"
      "\n"
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request: line longer than 67108864 bytes"}})"
      "\n");
}

// Calls RunStdioSession directly, because RunSession makes its own output and `fail` has to be set
// before the session writes.
TEST_F(SessionTest, AFailedWriteEndsTheSession) {
  auto out = std::make_shared<Collected>();
  out->fail = true;
  auto handler = NewSessionHandler();
  ASSERT_TRUE(handler);
  base::Status st = RunStdioSession(*handler,
                                    std::make_shared<TextInput>(R"({"id":1,"method":"ping"})"
                                                                "\n"),
                                    out, rpc::Ctx::Background(), {.pause = std::chrono::milliseconds(0)});
  ASSERT_FALSE(st);
  // The cause is kept behind the session's own prefix. The first failed write wakes Wait, so the
  // error is returned whether or not the serving thread has stopped by then.
  EXPECT_EQ(st.error().Message(), "failed to encode response: broken pipe");
}

// The first read returns 0 with nothing buffered, which is a normal end: success, and not even an
// empty line is written.
TEST_F(SessionTest, EmptyInputEndsAtOnce) {
  Transcript t = RunReal("");
  EXPECT_TRUE(t.status);
  EXPECT_EQ(t.out, "");
}

}  // namespace
}  // namespace veldra::cmd
