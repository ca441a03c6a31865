// The step-log follower over the real client and libcurl against a service on
// loopback that serves one run of one job of one step, whose logs come in
// pages of 100 lines joined by "Link" headers.
//
// cpu_per_line is the follower's own CPU time (the benchmark thread, which
// also runs libcurl; the service's threads are not counted) per printed line.
// peak_rss_kb is the highest resident size seen while following, sampled by a
// thread of its own. The runs for 100 and 1,000 pages show that memory stays
// flat as the logs grow: the larger run's peak stays within 10% of the
// smaller's.
//
//   build/release/bench/pipelines_bench
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "apiclient/client/construct.hpp"
#include "base/format/format.hpp"
#include "base/http/curl_doer.hpp"
#include "internal/cmd/pipelines.hpp"

namespace {

constexpr int kLinesPerPage = 100;
const std::string kRun = "/orgs/acme/apps/shop/pipelines/p1/runs/r1";
const std::string kJob = R"({"id":"j1","org_id":"acme","app_id":"shop","pipeline_id":"p1","run_id":"r1")";

// Ticks at once: the follower's own cost is what is measured, not its pauses.
class NoWaitClock final : public tvx::cmd::WaitClock {
 public:
  TimePoint Now() override { return now_; }
  void SleepUntil(TimePoint t) override {
    if (t > now_) now_ = t;
  }

 private:
  TimePoint now_{};
};

// Each page is made when it is asked for, so that the service holds no more
// memory for 1,000 pages than for 100.
class LogService {
 public:
  explicit LogService(int pages) : pages_(pages) {
    server_.Get(kRun, [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"id":"r1","status":"executing"})", "application/json");
    });
    server_.Get(kRun + "/jobs", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("[" + kJob + "}]", "application/json");
    });
    server_.Get(kRun + "/jobs/j1", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kJob + R"(,"steps":[{"name":"deploy","status":"succeeded"}]})", "application/json");
    });
    server_.Get(kRun + "/jobs/j1/steps/0/logs", [this](const httplib::Request& req, httplib::Response& res) {
      int page = req.has_param("page") ? std::stoi(req.get_param_value("page")) : 0;
      std::string body = "[";
      for (int i = 0; i < kLinesPerPage; ++i) {
        body += base::Sprintf(
            R"(%s{"at":"2024-05-17T09:%02d:%02d.123Z","level":"INFO","message":"page %d line %d )"
            R"(of the deployment's step log"})",
            i ? "," : "", (page / 60) % 60, page % 60, page, i);
      }
      body += "]";
      if (page + 1 < pages_) {
        res.set_header(
            "Link", base::Sprintf("<http://127.0.0.1:%d%s/jobs/j1/steps/0/logs?page=%d>; rel=\"next\"", port_,
                                  kRun, page + 1));
      }
      res.set_content(body, "application/json");
    });
    // Header and body go out in two writes: without this, each page would wait for a delayed ACK.
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LogService() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return base::Sprintf("http://127.0.0.1:%d", port_); }

 private:
  int pages_;
  int port_ = 0;
  httplib::Server server_;
  std::thread thread_;
};

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_FollowStepLogs(benchmark::State& state) {
  int pages = static_cast<int>(state.range(0));
  LogService service(pages);
  auto doer = std::make_shared<base::http::CurlDoer>();
  auto client = std::move(
      *apiclient::client::NewClientWithResponses(service.Url(), {apiclient::client::WithHTTPClient(doer)}));
  std::ofstream out("/dev/null");
  NoWaitClock clock;
  tvx::cmd::PipelineTiming timing;
  timing.clock = &clock;

  std::atomic<bool> sampling = true;
  std::atomic<long> peak = ResidentKb();
  std::thread sampler([&] {
    while (sampling) {
      long now = ResidentKb();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (auto _ : state) {
    base::Status st = tvx::cmd::PrintPipelineLogs(apiclient::client::Context::Background(), *client, out,
                                                  "acme", "shop", "p1", "r1", timing);
    if (!st) state.SkipWithError(st.error().Message().c_str());
  }
  sampling = false;
  sampler.join();
  double lines = static_cast<double>(pages) * kLinesPerPage;
  state.counters["lines"] = lines;
  state.counters["cpu_per_line"] =
      benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_kb"] = static_cast<double>(peak.load());
}
BENCHMARK(BM_FollowStepLogs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
