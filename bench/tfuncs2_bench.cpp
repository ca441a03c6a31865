// The regular-expression and date functions of templates, 100,000 calls
// each, as a template that runs them in a loop would make them. Each call
// compiles its pattern or loads its zone, as the functions do.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "templatefuncs/ext/dates.hpp"
#include "templatefuncs/ext/regex.hpp"

namespace {

using templatefuncs::ext::RegexForm;

// Passing this to Iterations fixes the number of loop passes, instead of letting the library
// choose one, so two runs time the same amount of work.
constexpr int kCalls = 100'000;
const std::string kText = "deploy app-42 to env staging-7 at 2024-05-01, then app-43 to prod-1";

void BM_RegexMatch(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(templatefuncs::ext::RegexMatch(R"(app-\d+)", kText));
}
BENCHMARK(BM_RegexMatch)->Iterations(kCalls);

void BM_RegexFindAll(benchmark::State& state) {
  for (auto _ : state) {
    // Four places in kText match: app-42, staging-7, app-43 and prod-1. The date does not, as no
    // letters stand before its hyphens.
    benchmark::DoNotOptimize(templatefuncs::ext::RegexFindAll(R"([a-z]+-\d+)", kText, -1, RegexForm::kPlain));
  }
}
BENCHMARK(BM_RegexFindAll)->Iterations(kCalls);

void BM_RegexReplaceAll(benchmark::State& state) {
  for (auto _ : state) {
    // The replacement mixes a named group with a numbered one, and the braces keep the underscore
    // out of the group's name: app-42 becomes app_42.
    benchmark::DoNotOptimize(
        templatefuncs::ext::RegexReplaceAll(R"((?P<app>app)-(\d+))", kText, "${app}_$2", RegexForm::kPlain));
  }
}
BENCHMARK(BM_RegexReplaceAll)->Iterations(kCalls);

void BM_RegexSplit(benchmark::State& state) {
  for (auto _ : state) {
    // kText has ten runs of white space, so a full split gives eleven parts.
    benchmark::DoNotOptimize(templatefuncs::ext::RegexSplit(R"(\s+)", kText, -1, RegexForm::kPlain));
  }
}
BENCHMARK(BM_RegexSplit)->Iterations(kCalls);

void BM_DateInZone(benchmark::State& state) {
  // This is 2024-05-01 11:02:03 UTC, which is 07:02:03 in New York. It is made before the loop, so
  // that only the formatting is timed.
  const auto t = templatefuncs::ext::FromUnixSeconds(1714561323);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        templatefuncs::ext::DateInZone("Mon, 02 Jan 2006 15:04:05.000 MST", t, "America/New_York"));
  }
}
BENCHMARK(BM_DateInZone)->Iterations(kCalls);

void BM_Date(benchmark::State& state) {
  // The zone is set for the whole process and stays set for the benchmarks that run later, so each
  // one that relies on the local zone sets it itself.
  setenv("TZ", "Europe/Berlin", 1);
  const auto t = templatefuncs::ext::FromUnixSeconds(1714561323);
  for (auto _ : state) benchmark::DoNotOptimize(templatefuncs::ext::Date("2006-01-02T15:04:05Z07:00", t));
}
BENCHMARK(BM_Date)->Iterations(kCalls);

void BM_ToDate(benchmark::State& state) {
  setenv("TZ", "Europe/Berlin", 1);
  for (auto _ : state) {
    // Berlin is two hours ahead of UTC in May, so this wall-clock time read there is the instant
    // 1714561323 that the other benchmarks use.
    benchmark::DoNotOptimize(templatefuncs::ext::ToDate("2006-01-02 15:04:05", "2024-05-01 13:02:03"));
  }
}
BENCHMARK(BM_ToDate)->Iterations(kCalls);

void BM_DateModify(benchmark::State& state) {
  setenv("TZ", "Europe/Berlin", 1);
  const auto t = templatefuncs::ext::FromUnixSeconds(1714561323);
  for (auto _ : state) benchmark::DoNotOptimize(templatefuncs::ext::DateModify("-1h30m", t));
}
BENCHMARK(BM_DateModify)->Iterations(kCalls);

void BM_Now(benchmark::State& state) {
  setenv("TZ", "Europe/Berlin", 1);
  // The conversion to text is inside the loop and so is part of the measured cost.
  for (auto _ : state) benchmark::DoNotOptimize(templatefuncs::ext::Now().String());
}
BENCHMARK(BM_Now)->Iterations(kCalls);

}  // namespace

BENCHMARK_MAIN();
