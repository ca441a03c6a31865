#include "internal/login/spinner.hpp"

#include <signal.h>
#include <unistd.h>

namespace tvx::login {
namespace {

// The descriptor whose line the running spinner holds (-1 when none), and
// the interrupt action that was in place before it started.
std::atomic<int> g_line_fd{-1};
struct sigaction g_previous_interrupt;
// Keep the spinner's frames and the interrupt's line end apart: a frame is
// written only while `g_writing` is set and no interrupt has come, and the
// interrupt waits for the frame in progress before it ends the line. The
// spinner's thread never takes the interrupt, so the wait always ends.
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_writing{false};

void EndLineAndInterrupt(int sig) {
  g_interrupted.store(true);
  while (g_writing.load()) {
  }
  if (int fd = g_line_fd.load(); fd >= 0) {
    // Only async-signal-safe calls here; a failed write changes nothing.
    ssize_t ignored = ::write(fd, "\n", 1);
    (void)ignored;
  }
  // Blocked until this handler returns, then ends the program as before.
  ::sigaction(sig, &g_previous_interrupt, nullptr);
  ::raise(sig);
}

void CatchInterrupt(int fd) {
  struct sigaction action {};
  action.sa_handler = EndLineAndInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &g_previous_interrupt);
  if (g_previous_interrupt.sa_handler == SIG_IGN) {
    // An ignored interrupt stays ignored.
    ::sigaction(SIGINT, &g_previous_interrupt, nullptr);
    return;
  }
  g_interrupted.store(false);
  g_line_fd.store(fd);
}

void ReleaseInterrupt() {
  if (g_line_fd.exchange(-1) >= 0) ::sigaction(SIGINT, &g_previous_interrupt, nullptr);
}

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
                 std::chrono::milliseconds interval, int line_fd)
    : out_(out),
      enabled_(enabled),
      prefix_(std::move(prefix)),
      frames_(std::move(frames)),
      interval_(interval),
      line_fd_(line_fd) {}

Spinner::~Spinner() { Stop(); }

void Spinner::Start() {
  if (!enabled_ || thread_.joinable() || frames_.empty()) return;
  stop_ = false;
  if (line_fd_ < 0) {
    thread_ = std::thread([this] { Run(); });
    return;
  }
  CatchInterrupt(line_fd_);
  // The thread starts with the interrupt blocked, which it inherits.
  sigset_t interrupt, previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  thread_ = std::thread([this] { Run(); });
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void Spinner::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
  if (line_fd_ >= 0) ReleaseInterrupt();
  // Back to the start of the line, and the line cleared.
  (void)out_.Write("\r\033[K");
}

void Spinner::Run() {
  std::unique_lock lock(mu_);
  for (size_t i = 0; !stop_; i = (i + 1) % frames_.size()) {
    // White bar; the cursor is left visible. A failed write only costs a frame.
    const std::string frame = "\r" + prefix_ + "\033[37m" + frames_[i] + "\033[0m";
    g_writing.store(true);
    if (!g_interrupted.load()) (void)out_.Write(frame);
    g_writing.store(false);
    cv_.wait_for(lock, interval_, [this] { return stop_; });
  }
}

std::unique_ptr<Spinner> GetSpinner() {
  return std::make_unique<Spinner>(printer::Stdout(), ::isatty(STDOUT_FILENO) == 1,
                                   "Waiting for browser approval ", BarFrames(),
                                   std::chrono::milliseconds(150), STDOUT_FILENO);
}

}  // namespace tvx::login
