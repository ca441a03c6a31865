#include "cmd/veldra/session.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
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

// What the reader tells the writer once it has stopped.
struct ReaderState {
  std::mutex mu;
  std::optional<base::Error> error;
};

void ReadRequests(LineReader& lines, const std::shared_ptr<rpc::Chan<rpc::JsonRpcRequest>>& in, rpc::Ctx ctx,
                  SessionOptions options, ReaderState& state) {
  const logging::Logger log = logging::Default();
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
        std::lock_guard lock(state.mu);
        state.error = base::Errorf("failed to read input: %w", *err);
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
      if (!in->Send(std::move(req))) {
        more = false;
        break;
      }
    }
  }
  log.Info("Closing input session");
  in->Close();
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
  rpc::Generic dispatcher(std::move(handler));
  auto requests = dispatcher.In();
  auto answers = dispatcher.Out();
  auto state = std::make_shared<ReaderState>();
  auto lines = std::make_shared<LineReader>(std::move(in), options.max_line);
  // The reader may be blocked in a read when the session ends early; it owns
  // what it uses and is left to end with the process.
  std::thread reader(
      [lines, requests, ctx, options, state] { ReadRequests(*lines, requests, ctx, options, *state); });

  base::Status result = base::Ok();
  for (;;) {
    std::optional<rpc::JsonRpcResponse> msg = answers->Receive(ctx.StopToken());
    if (!msg) {
      if (std::optional<base::Error> err = ctx.Err()) {
        result = base::Fail(*err);
        break;
      }
      // The dispatcher has answered everything the reader handed it.
      reader.join();
      std::lock_guard lock(state->mu);
      if (state->error) result = base::Fail(*state->error);
      return result;
    }
    std::string line = rpc::Encode(*msg);
    line += '\n';
    if (base::Status st = out->Write(line); !st) {
      result = base::Fail(base::Errorf("failed to encode response: %w", st.error()));
      break;
    }
  }
  reader.detach();
  return result;
}

}  // namespace veldra::cmd
