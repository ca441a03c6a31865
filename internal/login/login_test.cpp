/*
 * Exercises the login helpers with real threads, processes and signals, so several tests depend on
 * elapsed time. The spinner writes to an in-memory sink, the detached program reports through a
 * marker file, and the interrupted spinner is observed through the standard error of a child
 * process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <thread>

#include "internal/login/device_id.hpp"
#include "internal/login/opener.hpp"
#include "internal/login/spinner.hpp"
#include "internal/login/ticker.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::login {
namespace {

TEST(DeviceID, TwentyLettersOrDigits) {
  // The fixed seed makes the hundred draws repeatable, so the check for duplicates cannot fail by
  // chance from one run to the next.
  std::mt19937_64 rng(42);
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = NewDeviceID(rng);
    ASSERT_EQ(id.size(), 20u);
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
              std::string::npos);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_NE(NewDeviceID(), NewDeviceID());
}

TEST(IsWebURL, OnlyHttpAndHttpsWithAHost) {
  for (std::string ok :
       {"https://app.tarvex.example/device?code=1", "http://localhost:8080/x", "HTTPS://h"}) {
    EXPECT_TRUE(IsWebURL(ok)) << ok;
  }
  for (std::string bad : {"", "file:///etc/passwd", "javascript:alert(1)", "-a", "https://", "/relative",
                          "https:/path", "ftp://h/x", "https://h/\n"}) {
    EXPECT_FALSE(IsWebURL(bad)) << bad;
  }
}

TEST(StartDetached, RunsWithoutAShellAndWithoutWaiting) {
  harness::TempDir dir;
  std::string marker = dir.path() + "/marker";
  // The script sleeps for a second before it writes its first argument to the file named by its
  // second. A StartDetached that waited would therefore return with the marker present and more
  // than 900 ms gone.
  std::string script = dir.Write("opener", "#!/bin/sh\nsleep 1\nprintf '%s' \"$1\" > \"$2\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // A shell would expand this; the program gets it as it is.
  std::string arg = "https://h/?a=$(id)&b=`x`";
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartDetached({script, arg, marker}));
  EXPECT_FALSE(std::filesystem::exists(marker)) << "waited for the opener";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  // Polls for at most 100 times 50 ms, about five seconds, so a slow machine has time to finish
  // the script.
  for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The shell creates the marker before printf fills it, so its existence alone does not mean that
  // the text is there.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(dir.Read("marker"), arg);

  base::Status st = StartDetached({dir.path() + "/missing"});
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Message().find("No such file or directory"), std::string::npos)
      << st.error().Message();
}

class Collect final : public printer::Output {
 public:
  printer::WriteResult Write(std::string_view data) override {
    // Frames arrive from the spinner's thread and the final clearing from the thread that calls
    // Stop. The tests read the text without this lock, which is sound only because Stop has joined
    // the thread by then.
    std::lock_guard lock(mu);
    text += data;
    return {data.size(), std::nullopt};
  }
  std::mutex mu;
  std::string text;
};

TEST(Spinner, FramesThenClearedLineAndSilentWhenNotATerminal) {
  Collect out;
  {
    Spinner s(out, true, "Wait ", {"a", "b"}, std::chrono::milliseconds(1));
    s.Start();
    // Thirty milliseconds at 1 ms a frame leave room for the three frames expected below, the
    // third showing the wrap from "b" back to "a".
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    s.Stop();
    // The second call finds no thread to join and returns without writing, as does the one from
    // the destructor.
    s.Stop();
  }
  EXPECT_TRUE(out.text.starts_with("\rWait \033[37ma\033[0m\rWait \033[37mb\033[0m\rWait \033[37ma\033[0m"))
      << out.text;
  EXPECT_TRUE(out.text.ends_with("\r\033[K"));

  Collect quiet;
  Spinner s(quiet, false, "Wait ", {"a"}, std::chrono::milliseconds(1));
  s.Start();
  s.Stop();
  EXPECT_EQ(quiet.text, "");
}

// Without its line ended, an interrupted spinner leaves the shell's prompt
// behind its last frame.
TEST(SpinnerDeathTest, InterruptEndsTheLineFirst) {
  // This style runs the test program anew for the child instead of only forking it, which suits a
  // body that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        printer::FdOutput err(STDERR_FILENO, "/dev/stderr");
        Spinner s(err, true, "Wait ", {"a"}, std::chrono::milliseconds(1), STDERR_FILENO);
        s.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::raise(SIGINT);
        std::this_thread::sleep_for(std::chrono::seconds(5));
      },
      testing::KilledBySignal(SIGINT), "Wait .*a.*\n$");
}

// Two ticks end 60 ms after the ticker was made. The clock is read slightly later than that, so
// the bound is 55 ms and not 60.
TEST(RealTicker, WaitsForTheNextTick) {
  RealTicker t(std::chrono::milliseconds(30));
  auto start = std::chrono::steady_clock::now();
  t.Wait();
  t.Wait();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
}

}  // namespace
}  // namespace tvx::login
