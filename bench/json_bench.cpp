// JSON parse and write (the JSON printer's layout) on generated documents of
// 5 MB and 50 MB: the cost must grow linearly with the size, so the time per
// byte stays put.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "base/json/json.hpp"

namespace {

// An array of records shaped like the service's answers, about `bytes` long.
const std::string& Document(size_t bytes) {
  static std::map<size_t, std::string> cache;
  std::string& text = cache[bytes];
  if (!text.empty()) return text;
  text += '[';
  for (size_t i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    if (i) text += ',';
    text += R"({"id":"app-)";
    text += n;
    text += R"(","name":"Application <)";
    text += n;
    text += R"(> & co","created_at":"2024-01-02T10:20:03.5Z","count":)";
    text += n;
    text += R"(,"ratio":)";
    text += std::to_string(i % 1000);
    text += R"(.125,"enabled":true,"pipeline":null,"tags":["alpha","beta","gamma"],)";
    text += R"("note":"h\u00e9llo w\u00f6rld\n\t\"quoted\"",)";
    text += R"("env":{"type":"development","vars":{"KEY_A":"value a","KEY_B":"value b","KEY_C":"value c"}}})";
  }
  text += "]";
  return text;
}

void BM_Parse(benchmark::State& state) {
  const std::string& text = Document(state.range(0) << 20);
  for (auto _ : state) {
    auto v = base::json::Parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Write(benchmark::State& state) {
  const std::string& text = Document(state.range(0) << 20);
  const base::json::Value v = base::json::Parse(text).value();
  for (auto _ : state) {
    auto out = base::json::Marshal(v, base::json::kPrinterLayout);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseAndWrite(benchmark::State& state) {
  const std::string& text = Document(state.range(0) << 20);
  for (auto _ : state) {
    auto v = base::json::Parse(text);
    auto out = base::json::Marshal(*v, base::json::kPrinterLayout);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Parse)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndWrite)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the heap. Otherwise glibc hands every buffer above its
  // mmap threshold back to the kernel, so each iteration at 50 MB pays fresh
  // page faults that the 5 MB runs, served from the reused heap, do not: the
  // sizes would not compare like with like.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
