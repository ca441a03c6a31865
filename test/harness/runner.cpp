/*
 * Forks and executes a program with pipes on its standard streams, then collects its output and
 * exit status within a deadline. Run() prepares strings and pipes before the fork, learns over a
 * fourth pipe whether the exec worked, lets Pump() move data until both outputs close, and then
 * polls for the exit. On a time-out it kills the child's process group, pumps once more for what
 * is left and reaps the child. Failures to start or finish are reported as non-fatal test
 * failures, so a result is still returned.
 */
#include "test/harness/runner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "test/harness/temp_dir.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After a kill, output still in the pipes is collected for this long.
constexpr milliseconds kDrainAfterKill{2000};

// Owns one descriptor and closes it on destruction. A closed Fd holds -1, which makes a second
// Close() harmless and tells Pump() to stop polling that stream.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

bool MakePipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.Reset(fds[0]);
  write_end.Reset(fds[1]);
  return true;
}

// Nothing is inherited from the test process. The map keeps names unique, so a TZ given in
// options.env replaces "UTC" instead of appearing twice.
std::vector<std::string> Environment(const RunOptions& options, const std::string& home) {
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", home},
      {"LANG", "C.UTF-8"},
      {"TZ", "UTC"},
  };
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

// Builds the null-terminated array execve() expects. The pointers lead into `strings`, which must
// outlive the result and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Moves data between the child's pipes and the result until both output
// pipes are closed or `until` has passed. Returns false on time-out.
bool Pump(Fd& in, Fd& out, Fd& err, std::string_view input, std::size_t& written, RunResult& result,
          Clock::time_point until) {
  while (out.get() >= 0 || err.get() >= 0) {
    pollfd fds[3];
    int n = 0;
    int in_idx = -1, out_idx = -1, err_idx = -1;
    if (in.get() >= 0) {
      in_idx = n;
      fds[n++] = {in.get(), POLLOUT, 0};
    }
    if (out.get() >= 0) {
      out_idx = n;
      fds[n++] = {out.get(), POLLIN, 0};
    }
    if (err.get() >= 0) {
      err_idx = n;
      fds[n++] = {err.get(), POLLIN, 0};
    }
    auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    // One wait lasts at most a second, which also keeps the value within int; the loop then works
    // out the remaining time anew.
    int rc = poll(fds, n, static_cast<int>(std::min<long long>(left, 1000)));
    if (rc < 0 && errno != EINTR) return false;
    if (rc <= 0) continue;
    if (in_idx >= 0 && fds[in_idx].revents) {
      ssize_t w = write(in.get(), input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      // A failed write, such as EPIPE from a child that stopped reading, ends the input without
      // failing the run. Closing after the last byte gives the child its end of file.
      if (w < 0 || written == input.size()) in.Close();
    }
    for (auto [idx, fd, sink] :
         {std::tuple{out_idx, &out, &result.out}, std::tuple{err_idx, &err, &result.err}}) {
      // Non-zero revents include POLLHUP, so a pipe whose writers are gone is still read; read()
      // then returns 0 and the end is closed, which lets the outer loop finish.
      if (idx < 0 || !fds[idx].revents) continue;
      char buf[65536];
      ssize_t r = read(fd->get(), buf, sizeof buf);
      if (r > 0) {
        sink->append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {
        fd->Close();
      }
    }
  }
  return true;
}

}  // namespace

RunResult Run(const std::string& program, const RunOptions& options) {
  // A child that exits before reading all its input must not kill the test.
  static std::once_flag ignore_sigpipe;
  std::call_once(ignore_sigpipe, [] { signal(SIGPIPE, SIG_IGN); });

  RunResult result;
  // Lives until Run() returns, so the directory outlasts the child and is then removed.
  std::optional<TempDir> own_home;
  std::string home = options.home;
  if (home.empty()) {
    own_home.emplace();
    home = own_home->path();
  }
  std::string cwd = options.cwd.empty() ? home : options.cwd;

  // Everything that allocates is built before the fork, since the child may not use the heap.
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_s = Environment(options, home);
  std::vector<char*> argv = Pointers(argv_s);
  std::vector<char*> envp = Pointers(env_s);
  const std::string& stdin_file = options.stdin_file;
  const std::string& stdout_file = options.stdout_file;

  Fd in_r, in_w, out_r, out_w, err_r, err_w, exec_r, exec_w;
  if (!MakePipe(in_r, in_w) || !MakePipe(out_r, out_w) || !MakePipe(err_r, err_w) ||
      !MakePipe(exec_r, exec_w)) {
    ADD_FAILURE() << "cannot make pipes: " << std::strerror(errno);
    return result;
  }

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on: the test process has threads.
    setpgid(0, 0);
    int e = 0;
    int in_fd = stdin_file.empty() ? in_r.get() : open(stdin_file.c_str(), O_RDONLY);
    int out_fd = stdout_file.empty() ? out_w.get() : open(stdout_file.c_str(), O_WRONLY);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_w.get(), 2);
    // Set just before the exec, which keeps resource limits, so the limit governs the new program.
    if (options.address_space_limit > 0) {
      rlimit limit{options.address_space_limit, options.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (in_fd < 0 || out_fd < 0) {
      e = errno;
    } else if (chdir(cwd.c_str()) != 0) {
      e = errno;
    } else {
      execve(program.c_str(), argv.data(), envp.data());
      e = errno;
    }
    ssize_t ignored = write(exec_w.get(), &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  // The parent must drop its copies of the child's ends. With a write end still open here, the
  // read of exec_r below and the output pipes would never reach end of file.
  in_r.Close();
  out_w.Close();
  err_w.Close();
  exec_w.Close();

  int exec_errno = 0;
  // Blocks until the exec is decided. Success closes the close-on-exec write end and the read
  // returns 0; failure delivers the child's errno, and the child then exits with 127.
  if (read(exec_r.get(), &exec_errno, sizeof exec_errno) == static_cast<ssize_t>(sizeof exec_errno)) {
    ADD_FAILURE() << "cannot run " << program << ": " << std::strerror(exec_errno);
  }
  exec_r.Close();

  // With nothing to send, closing now gives a child that reads the pipe an immediate end of file.
  if (options.stdin_data.empty() || !stdin_file.empty()) in_w.Close();
  // A blocking write of a large input could wait on a child that is itself blocked on a full
  // output pipe.
  fcntl(in_w.get(), F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  Clock::time_point deadline = Clock::now() + options.time_limit;
  bool in_time = Pump(in_w, out_r, err_r, options.stdin_data, written, result, deadline);

  int status = 0;
  // Closed outputs do not mean the child has ended, so the exit is polled every 2 ms against the
  // same deadline.
  while (in_time) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) {
      in_time = false;
      break;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  if (!in_time) {
    // The negative pid addresses the group the child made with setpgid(), which takes in processes
    // it started; the second call reaches the child itself should that group not exist.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    Pump(in_w, out_r, err_r, options.stdin_data, written, result, Clock::now() + kDrainAfterKill);
    waitpid(pid, &status, 0);
    result.timed_out = true;
    ADD_FAILURE() << program << " still running after " << options.time_limit.count() << " ms; killed";
  }
  // The two fields exclude each other: a program ended by SIGTERM leaves exit_code at -1 and sets
  // signal to 15.
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// "tvxctl" gives "<base>/cmd/tvxctl/tvxctl": the name is both the folder and the file.
std::string ProgramPath(std::string_view name) {
  const char* dir = std::getenv("TVX_BINARY_DIR");
  std::string base = dir && *dir ? dir : ".";
  return base + "/cmd/" + std::string(name) + "/" + std::string(name);
}

}  // namespace harness
