// Parsing and executing a resource-definition template that loops over 1,000
// items with conditionals and a dozen functions. When TVX_TMPL_ORACLE names
// the reference program (tools/oracles/tmpl, built with go build), the same
// template runs through it afterwards and the ratio is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/tmpl/template.hpp"
#include "templatefuncs/templatefuncs.hpp"

namespace {

using base::tmpl::Value;

// The directory comes from a macro set at build time, so the benchmark finds its template from
// whatever directory it is started in. A file that cannot be opened gives an empty text, not an
// error.
std::string TemplateText() {
  std::ifstream in(std::string(TVX_TMPL_BENCH_DIR) + "/resource.tmpl");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The same data as the reference program builds.
Value Data() {
  std::vector<Value> items;
  for (int i = 0; i < 1000; ++i) {
    // Items 0, 3, 6 and so on are disabled, 334 of the 1,000, so that both sides of a condition on
    // "enabled" are taken. The weights are multiples of a quarter, which a double holds exactly:
    // item 5 weighs 1.25.
    items.push_back(Value::Map({
        {"name", Value::String("item-" + std::to_string(i) + "-ServiceName")},
        {"enabled", Value::Bool(i % 3 != 0)},
        {"weight", Value::Float(i * 0.25)},
        {"tags", Value::List({Value::String("a"), Value::String("b"), Value::String("c")})},
    }));
  }
  return Value::Map({
      {"resource",
       Value::Map({{"name", Value::String("My-Service-Name")},
                   {"labels", Value::Map({{"app", Value::String("x")}, {"team", Value::String("y")}})},
                   {"replicas", Value::Int(3)}})},
      {"items", Value::List(std::move(items))},
  });
}

void BM_ParseAndExecute(benchmark::State& state) {
  // The text, the data and the function map are made once, outside the loop, so file reading and
  // setup stay out of the timing.
  const std::string text = TemplateText();
  const Value data = Data();
  const base::tmpl::FuncMap funcs = templatefuncs::TxtFuncMap();
  size_t bytes = 0;
  for (auto _ : state) {
    auto t = base::tmpl::Template::Parse("resource", text, funcs);
    if (!t) {
      // SkipWithError does not leave the loop body by itself; without the return, Execute would be
      // called on a result that holds no template.
      state.SkipWithError(t.error().Message().c_str());
      return;
    }
    auto out = t->Execute(data);
    if (!out) {
      state.SkipWithError(out.error().Message().c_str());
      return;
    }
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ParseAndExecute)->Unit(benchmark::kMicrosecond);

// Uses the same text and functions as BM_ParseAndExecute, so the difference between the two times
// is roughly the cost of executing.
void BM_ParseOnly(benchmark::State& state) {
  const std::string text = TemplateText();
  const base::tmpl::FuncMap funcs = templatefuncs::TxtFuncMap();
  for (auto _ : state) {
    auto t = base::tmpl::Template::Parse("resource", text, funcs);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

// Times parse and execute directly, for the comparison with the reference.
double OwnNsPerOp() {
  const std::string text = TemplateText();
  const Value data = Data();
  const base::tmpl::FuncMap funcs = templatefuncs::TxtFuncMap();
  int runs = 0;
  // The clock starts after the setup, so that it covers the same steps as the loop in
  // BM_ParseAndExecute.
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  };
  // Runs for at least two seconds (2e9 ns) and finishes the run in progress. The division below
  // uses the time really spent: 400 runs in 2.004e9 ns give 5.01e6 ns each.
  while (elapsed() < 2e9) {
    auto t = base::tmpl::Template::Parse("resource", text, funcs);
    auto out = t->Execute(data);
    benchmark::DoNotOptimize(out);
    ++runs;
  }
  return elapsed() / runs;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char* oracle = std::getenv("TVX_TMPL_ORACLE");
  // The comparison is optional: with the variable unset or empty, the benchmarks alone make a
  // successful run.
  if (!oracle || !*oracle) return 0;
  // popen hands the command to a shell, and the quotes keep a path with spaces in one word.
  std::string cmd = std::string("'") + oracle + "' -bench '" + TVX_TMPL_BENCH_DIR + "/resource.tmpl'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 1;
  double ref = 0;
  // Output that does not start with a number becomes 0, so the one check below covers it together
  // with a timing of zero or less.
  if (std::fscanf(p, "%lf", &ref) != 1) ref = 0;
  pclose(p);
  if (ref <= 0) {
    std::cerr << "reference program gave no timing\n";
    return 1;
  }
  // pclose has waited for the reference program to end, so the two engines never compete for the
  // processor while being timed.
  double own = OwnNsPerOp();
  // Both timings are in nanoseconds and are divided by 1,000 for printing. A ratio above 1 means
  // this engine is faster: 6,000,000 against 3,000,000 prints 2.00.
  std::printf("parse+execute: this engine %.0f us, reference %.0f us, ratio %.2f (reference / this)\n",
              own / 1000, ref / 1000, ref / own);
  return 0;
}
