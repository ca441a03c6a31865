// The spinner shown while the login waits for the browser's approval.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal/printer/output.hpp"

namespace tvx::login {

class Spinner {
 public:
  // Animates on `out` only when `enabled` (standard output is a terminal).
  // While it runs, an interrupt (Ctrl-C) first ends its line on `line_fd`,
  // the descriptor behind `out`, so that the shell's prompt starts afresh.
  Spinner(printer::Output& out, bool enabled, std::string prefix, std::vector<std::string> frames,
          std::chrono::milliseconds interval, int line_fd = -1);
  ~Spinner();
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;

  void Start();
  // Stops the animation and clears its line. Safe to call more than once.
  void Stop();

 private:
  void Run();

  printer::Output& out_;
  bool enabled_;
  std::string prefix_;
  std::vector<std::string> frames_;
  std::chrono::milliseconds interval_;
  int line_fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

// "Waiting for browser approval " and a bar of six parallelograms, one of
// them black in turn, at 150 ms a frame, on standard output.
std::unique_ptr<Spinner> GetSpinner();

}  // namespace tvx::login
