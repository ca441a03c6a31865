// The stdio session that an assistant talks to, one JSON message a line each
// way. One task reads a request, answers it and writes the answer before it
// reads the next, so requests are handled strictly in input order and a
// round trip crosses no thread; a forwarder writes what handlers raise
// beside it, a whole line at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <variant>

#include "base/errors/errors.hpp"
#include "internal/logging/line_writer.hpp"
#include "internal/rpc/handler.hpp"

namespace veldra::cmd {

// Where the session reads from.
class Input {
 public:
  virtual ~Input() = default;
  // Up to `size` bytes into `buf`; 0 at the end of input.
  virtual base::Result<size_t> Read(char* buf, size_t size) = 0;
};

// An input over an open file descriptor (not closed by it).
std::shared_ptr<Input> FdInput(int fd);

// Lines may be this long, their line end included.
inline constexpr size_t kMaxLine = size_t{64} << 20;

// Splits the input into lines ("\n", with a "\r" before it dropped). Memory
// stays bounded by the limit whatever the input.
class LineReader {
 public:
  struct TooLong {};
  struct End {};
  using Item = std::variant<std::string, TooLong, End, base::Error>;

  explicit LineReader(std::shared_ptr<Input> input, size_t max_line = kMaxLine)
      : input_(std::move(input)), max_line_(max_line) {}
  Item Next();

 private:
  std::shared_ptr<Input> input_;
  size_t max_line_;
  static constexpr size_t kChunk = 64 * 1024;
  std::unique_ptr<char[]> chunk_;
  std::string buf_;
  size_t start_ = 0;
  bool eof_ = false;
};

struct SessionOptions {
  // The reader waits this long before each round of reading.
  std::chrono::milliseconds pause{100};
  size_t max_line = kMaxLine;
};

// Runs until the input ends and every answer is written (success), an answer
// cannot be written ("failed to encode response: %w"), the input cannot be
// read, or `ctx` ends.
base::Status RunStdioSession(std::shared_ptr<rpc::Handler> handler, std::shared_ptr<Input> in,
                             std::shared_ptr<logging::Output> out, const rpc::Ctx& ctx,
                             SessionOptions options = {});

}  // namespace veldra::cmd
