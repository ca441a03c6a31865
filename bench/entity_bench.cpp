// The cost of the entity model at start and per document.
//
// `tvxctl apply -f` of many documents against the fake service on loopback:
// wall time and peak memory of the run, and the program's own CPU time per
// document (which leaves out the fake service, running in this process).
// Run for 1,000 and 10,000 documents; the per-document figures staying put
// shows that the cost grows linearly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "schemas/embedded.hpp"
#include "schemas/schemas.hpp"
#include "test/harness/fake_service.hpp"

extern char** environ;

namespace {

struct Run {
  int status = -1;
  double wall_s = 0;
  double cpu_s = 0;
  long peak_kb = 0;
};

// Runs the program with `args` (output to /dev/null) and measures it.
Run Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Run run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  struct rusage usage {};
  wait4(pid, &run.status, 0, &usage);
  run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_s = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
              usage.ru_stime.tv_usec / 1e6;
  run.peak_kb = usage.ru_maxrss;
  return run;
}

// The segment after `name` in a request path.
std::string After(const std::string& path, const std::string& name) {
  size_t at = path.find("/" + name + "/");
  if (at == std::string::npos) return "";
  std::string rest = path.substr(at + name.size() + 2);
  return rest.substr(0, rest.find('/'));
}

void BM_ApplyDocuments(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const std::string file = dir + "/tvx-entity-bench-" + std::to_string(::getpid()) + ".yaml";
  {
    std::ofstream out(file);
    for (int i = 0; i < n; ++i) {
      out << "---\napiVersion: entity.tarvex.example/v1b1\nkind: Environment\nmetadata:\n  id: env-" << i
          << "\nentity:\n  name: Environment " << i << "\n  type: development\n";
    }
  }
  harness::FakeService service;
  // Every environment exists, so each document is read, checked and patched.
  service.Otherwise([](const harness::RecordedRequest& r) {
    std::string id = After(r.Path() + "/", "envs");
    return harness::Reply::Json(200, R"({"id":")" + id +
                                         R"(","name":"Environment","type":"development",)"
                                         R"("created_at":"2024-05-17T09:30:00Z","created_by":"ann"})");
  });
  const std::string home = dir;
  const std::vector<std::string> args = {
      TVX_BINARY_DIR "/cmd/tvxctl/tvxctl", "apply", "-f", file, "--api-prefix", service.Url()};
  const std::vector<std::string> env = {"HOME=" + home,    "TARVEX_TOKEN=T0",    "TARVEX_ORG=acme",
                                        "TARVEX_APP=shop", "no_proxy=127.0.0.1", "PATH=/usr/bin:/bin"};
  Run last;
  for (auto _ : state) {
    last = Spawn(args, env);
    if (last.status != 0) {
      state.SkipWithError("tvxctl apply failed");
      break;
    }
    state.SetIterationTime(last.wall_s);
  }
  std::remove(file.c_str());
  state.counters["wall_s"] = last.wall_s;
  state.counters["peak_MB"] = last.peak_kb / 1024.0;
  state.counters["wall_us_per_doc"] = last.wall_s * 1e6 / n;
  state.counters["client_cpu_us_per_doc"] = last.cpu_s * 1e6 / n;
  state.counters["requests"] = static_cast<double>(service.Requests().size()) / state.iterations();
  state.counters["connections"] = service.ConnectionCount();
}

// What every start of tvxctl pays: compiling the sixteen embedded schemas.
void BM_CompileSchemas(benchmark::State& state) {
  for (auto _ : state) {
    for (const tvx::schemas::EmbeddedSchema& s : tvx::schemas::EmbeddedSchemas()) {
      std::vector<tvx::schemas::ExtraResource> extra;
      if (s.name == "environment") {
        for (const tvx::schemas::EmbeddedSchema& d : tvx::schemas::EmbeddedSchemas()) {
          if (d.name == "deployment") extra.push_back({"deployment", d.yaml});
        }
      }
      benchmark::DoNotOptimize(tvx::schemas::compileSchema(s.name, s.yaml, extra));
    }
  }
}
BENCHMARK(BM_CompileSchemas)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_ApplyDocuments)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
