// YAML read (parse and conversion to JSON) and emit (the YAML printer's
// layout) on generated documents of 5 MB and 50 MB: the cost must grow
// linearly with the size, so the time per byte stays put.
#include <benchmark/benchmark.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "base/yaml/convert.hpp"
#include "base/yaml/emit.hpp"

namespace {

// A list of entity documents in block style, about `bytes` long, with the
// kinds of scalars the readers resolve: text (plain, quoted, literal blocks),
// integers, floats, booleans, nulls, and an anchor with its aliases.
const std::string& Document(size_t bytes) {
  static std::map<size_t, std::string> cache;
  std::string& text = cache[bytes];
  if (!text.empty()) return text;
  text = "defaults: &defaults\n  region: eu-west-1\n  replicas: 2\nitems:\n";
  for (size_t i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "- apiVersion: entity.tarvex.dev/v0\n";
    text += "  kind: Environment\n";
    text += "  metadata:\n    id: env-" + n + "\n    org_id: my-org\n    app_id: app-" + n + "\n";
    text += "  entity:\n    name: 'Environment " + n + "'\n    type: development\n";
    text += "    count: " + n + "\n    ratio: " + std::to_string(i % 1000) + ".125\n";
    text += "    enabled: true\n    pipeline: null\n    note: \"h\\u00e9llo: w\\u00f6rld\"\n";
    text += "    tags: [alpha, beta, gamma]\n";
    text += "    script: |\n      echo start " + n + "\n      echo done\n";
    // Aliases stay well below the share of expansion that large documents may have.
    if (i % 16 == 0) text += "    settings: *defaults\n";
  }
  return text;
}

void BM_Read(benchmark::State& state) {
  const std::string& text = Document(state.range(0) << 20);
  for (auto _ : state) {
    auto v = base::yaml::FirstDocumentToJson(text);
    if (!v) state.SkipWithError(v.error().Message().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Emit(benchmark::State& state) {
  const std::string& text = Document(state.range(0) << 20);
  const nlohmann::json v = base::yaml::FirstDocumentToJson(text).value();
  for (auto _ : state) {
    auto out = base::yaml::Emit(v);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadAndEmit(benchmark::State& state) {
  const std::string& text = Document(state.range(0) << 20);
  for (auto _ : state) {
    auto v = base::yaml::FirstDocumentToJson(text);
    auto out = base::yaml::Emit(v.value());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Read)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Emit)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndEmit)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
