#include "internal/login/spinner.hpp"

#include <unistd.h>

namespace tvx::login {
namespace {

constexpr std::string_view kWhite = "\u25B1";  // white parallelogram
constexpr std::string_view kBlack = "\u25B0";  // black parallelogram
constexpr int kBarLength = 6;

std::vector<std::string> BarFrames() {
  std::vector<std::string> frames;
  for (int black = -1; black < kBarLength; ++black) {
    std::string frame;
    for (int i = 0; i < kBarLength; ++i) frame += i == black ? kBlack : kWhite;
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace

Spinner::Spinner(printer::Output& out, bool enabled, std::string prefix, std::vector<std::string> frames,
                 std::chrono::milliseconds interval)
    : out_(out),
      enabled_(enabled),
      prefix_(std::move(prefix)),
      frames_(std::move(frames)),
      interval_(interval) {}

Spinner::~Spinner() { Stop(); }

void Spinner::Start() {
  if (!enabled_ || thread_.joinable() || frames_.empty()) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void Spinner::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
  // Back to the start of the line, and the line cleared.
  (void)out_.Write("\r\033[K");
}

void Spinner::Run() {
  std::unique_lock lock(mu_);
  for (size_t i = 0; !stop_; i = (i + 1) % frames_.size()) {
    // White bar; the cursor is left visible. A failed write only costs a frame.
    (void)out_.Write("\r" + prefix_ + "\033[37m" + frames_[i] + "\033[0m");
    cv_.wait_for(lock, interval_, [this] { return stop_; });
  }
}

std::unique_ptr<Spinner> GetSpinner() {
  return std::make_unique<Spinner>(printer::Stdout(), ::isatty(STDOUT_FILENO) == 1,
                                   "Waiting for browser approval ", BarFrames(),
                                   std::chrono::milliseconds(150));
}

}  // namespace tvx::login
