#include "cmd/veldra/session.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "base/format/format.hpp"
#include "internal/logging/log.hpp"
#include "internal/rpc/decode.hpp"
#include "internal/rpc/generic.hpp"

namespace veldra::cmd {
namespace {

class FdInputImpl final : public Input {
 public:
  explicit FdInputImpl(int fd) : fd_(fd) {}
  base::Result<size_t> Read(char* buf, size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buf, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
        (void)::poll(&p, 1, -1);
        continue;
      }
      return base::Fail(base::NewError(std::strerror(errno)));
    }
  }

 private:
  int fd_;
};

// The session's output. Answers and forwarded notifications are written
// each as one line under one lock, so that they never mix; once the session
// has ended nothing more is written.
class SessionOutput {
 public:
  explicit SessionOutput(std::shared_ptr<logging::Output> out) : out_(std::move(out)) {}

  // False once the session has ended or a write has failed.
  bool Write(const rpc::JsonRpcResponse& msg) {
    std::string line = rpc::Encode(msg);
    line += '\n';
    std::lock_guard lock(mu_);
    if (ended_ || failure_) return false;
    if (base::Status st = out_->Write(line); !st) {
      failure_ = base::Errorf("failed to encode response: %w", st.error());
      cv_.notify_all();
      return false;
    }
    return true;
  }

  // The serving task has stopped, with the error that stopped it, if any.
  void Finish(std::optional<base::Error> err) {
    std::lock_guard lock(mu_);
    finished_ = true;
    stop_error_ = std::move(err);
    cv_.notify_all();
  }

  struct Outcome {
    base::Status status;
    bool finished;  // the serving task has stopped
  };

  // Waits until the serving task stops, a write fails or `ctx` ends.
  Outcome Wait(const rpc::Ctx& ctx) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, ctx.StopToken(), [&] { return finished_ || failure_.has_value(); });
    if (failure_) return {base::Fail(*failure_), finished_};
    if (finished_) return {stop_error_ ? base::Fail(*stop_error_) : base::Ok(), true};
    return {base::Fail(ctx.Err().value_or(base::command::ErrCanceled())), false};
  }

  void End() {
    std::lock_guard lock(mu_);
    ended_ = true;
  }

 private:
  std::shared_ptr<logging::Output> out_;
  std::mutex mu_;
  std::condition_variable_any cv_;
  bool ended_ = false;
  bool finished_ = false;
  std::optional<base::Error> failure_;
  std::optional<base::Error> stop_error_;
};

// Reads the requests and answers each in turn, writing the answer before the
// next line is read: a request costs no hand-over between threads. Returns
// when the input ends or fails, `ctx` ends, or an answer cannot be written.
std::optional<base::Error> Serve(LineReader& lines, rpc::Handler& handler,
                                 const std::shared_ptr<rpc::NotificationQueue>& notifications,
                                 const rpc::Ctx& ctx, const SessionOptions& options, SessionOutput& out) {
  const logging::Logger log = logging::Default();
  std::optional<base::Error> error;
  for (bool more = true; more;) {
    if (ctx.WaitFor(options.pause)) break;
    for (;;) {
      LineReader::Item item = lines.Next();
      rpc::JsonRpcRequest req;
      if (std::holds_alternative<LineReader::End>(item)) {
        more = false;
        break;
      }
      if (const base::Error* err = std::get_if<base::Error>(&item)) {
        error = base::Errorf("failed to read input: %w", *err);
        more = false;
        break;
      }
      if (std::holds_alternative<LineReader::TooLong>(item)) {
        log.Warn("skipping input line longer than the limit",
                 {logging::Int("limit", static_cast<int64_t>(options.max_line))});
        req.rejected = rpc::JsonRpcError{
            .code = rpc::kInvalidRequest,
            .message = base::Sprintf("invalid request: line longer than %d bytes", options.max_line),
            .data = {}};
      } else {
        const std::string& line = std::get<std::string>(item);
        if (line.empty()) break;  // an empty line ends the round
        auto decoded = rpc::DecodeRequestLine(line);
        if (decoded) {
          req = decoded->WithContext(ctx);
        } else {
          log.Warn("failed to read json formatted line as a request",
                   {logging::String("err", decoded.error().message)});
          req.rejected = std::move(decoded.error());
        }
      }
      std::optional<rpc::JsonRpcResponse> answer = rpc::Answer(handler, req, notifications);
      if (answer && !out.Write(*answer)) {
        more = false;
        break;
      }
    }
  }
  log.Info("Closing input session");
  return error;
}

}  // namespace

std::shared_ptr<Input> FdInput(int fd) { return std::make_shared<FdInputImpl>(fd); }

LineReader::Item LineReader::Next() {
  bool skipping = false;  // inside a line that is over the limit
  size_t scanned = start_;
  for (;;) {
    const size_t nl = buf_.find('\n', scanned);
    if (nl != std::string::npos) {
      if (skipping || nl + 1 - start_ > max_line_) {
        start_ = nl + 1;
        return TooLong{};
      }
      std::string line = buf_.substr(start_, nl - start_);
      start_ = nl + 1;
      if (line.ends_with('\r')) line.pop_back();
      return line;
    }
    if (!skipping && buf_.size() - start_ >= max_line_) {
      // Keep nothing of it: the rest of the line is read and dropped.
      skipping = true;
    }
    if (skipping) {
      buf_.clear();
      start_ = 0;
    } else if (start_ > 0) {
      buf_.erase(0, start_);
      start_ = 0;
    }
    scanned = buf_.size();
    if (eof_) {
      if (skipping) return TooLong{};
      if (buf_.empty()) return End{};
      std::string line = std::move(buf_);
      buf_.clear();
      if (line.ends_with('\r')) line.pop_back();
      return line;
    }
    if (!chunk_) chunk_ = std::make_unique<char[]>(kChunk);
    base::Result<size_t> n = input_->Read(chunk_.get(), kChunk);
    if (!n) return n.error();
    buf_.append(chunk_.get(), *n);
    if (*n == 0) eof_ = true;
  }
}

base::Status RunStdioSession(std::shared_ptr<rpc::Handler> handler, std::shared_ptr<Input> in,
                             std::shared_ptr<logging::Output> out, const rpc::Ctx& ctx,
                             SessionOptions options) {
  auto output = std::make_shared<SessionOutput>(std::move(out));
  auto notifications = std::make_shared<rpc::NotificationQueue>();
  // Not derived from the command's context: only the end of the session ends it.
  auto [forwarder_ctx, stop_forwarder] = rpc::Ctx::Background().WithCancel();
  std::thread forwarder([notifications, output, forwarder_ctx = forwarder_ctx] {
    rpc::ForwardNotifications(*notifications, forwarder_ctx,
                              [&output](const rpc::JsonRpcResponse& msg) { return output->Write(msg); });
  });
  // The serving task may be blocked in a read when the session ends early;
  // it owns what it uses and is left to end with the process.
  auto lines = std::make_shared<LineReader>(std::move(in), options.max_line);
  std::thread server([lines, handler = std::move(handler), notifications, ctx, options, output] {
    output->Finish(Serve(*lines, *handler, notifications, ctx, options, *output));
  });
  const SessionOutput::Outcome outcome = output->Wait(ctx);
  if (outcome.finished) {
    server.join();
  } else {
    output->End();
    server.detach();
  }
  // A notification already taken is still written before the output ends.
  stop_forwarder();
  forwarder.join();
  output->End();
  // Whatever is raised from now on finds nobody to take it.
  notifications->Close();
  return outcome.status;
}

}  // namespace veldra::cmd
