// Validation speed on the published Score workload schema, over a corpus of
// 10,000 generated workloads (even ones valid, odd ones broken in one of a
// dozen ways). bench/ajv/compare.sh runs ajv on the same corpus.
//
//   jsonschema_bench --write_corpus=FILE   writes the corpus and exits
//   jsonschema_bench --corpus=FILE         benchmarks on a corpus written before
//   jsonschema_bench --schema=FILE         another copy of the Score schema
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "base/jsonschema/jsonschema.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kWorkloads = 10000;

// Builds the workloads from one random stream that every optional part draws on. The order of the
// calls is therefore part of the result: a draw added or removed anywhere changes all that is
// generated after it.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  json Valid(int i) {
    json w = {{"apiVersion", "score.dev/v1b1"},
              {"metadata", {{"name", "workload-" + std::to_string(i)}, {"team", Word()}}}};
    if (Chance(2)) w["metadata"]["annotations"] = {{"example.com/owner", Word()}, {"tier", "backend"}};
    // One to three containers, never none: Invalid takes a reference to "container-0" and counts
    // on finding it filled.
    int containers = 1 + Pick(3);
    for (int c = 0; c < containers; ++c) w["containers"]["container-" + std::to_string(c)] = Container();
    if (Chance(2)) {
      int ports = 1 + Pick(2);
      for (int p = 0; p < ports; ++p) {
        json port = {{"port", 1000 + Pick(60000)}};
        if (Chance(2)) port["protocol"] = Chance(2) ? "TCP" : "UDP";
        if (Chance(2)) port["targetPort"] = 1 + Pick(65535);
        w["service"]["ports"]["port-" + std::to_string(p)] = port;
      }
    }
    // Zero to three resources; with zero, the "resources" member is left out altogether, since
    // operator[] creates it on first use.
    int resources = Pick(4);
    for (int r = 0; r < resources; ++r) {
      json res = {{"type", Chance(2) ? "postgres" : "dns"}};
      if (Chance(2)) res["class"] = "default";
      if (Chance(3)) res["id"] = "shared.db-" + std::to_string(r);
      if (Chance(3)) res["params"] = {{"size", Pick(100)}, {"extra", {{"data", Word()}}}};
      if (Chance(4)) res["metadata"] = {{"annotations", {{"Default-Annotation", Word()}}}};
      w["resources"]["res-" + std::to_string(r)] = res;
    }
    return w;
  }

  // A valid workload broken in the way `kind` names.
  json Invalid(int i, int kind) {
    json w = Valid(i);
    // Case 0 erases "containers" and with it the object this refers to, so c0 must not be used
    // after the switch.
    json& c0 = w["containers"]["container-0"];
    switch (kind % 12) {
      case 0:
        w.erase("containers");
        break;
      case 1:
        c0["image"] = 42;
        break;
      case 2:
        w["metadata"]["name"] = "Bad_Name";
        break;
      case 3:
        w["extra"] = true;
        break;
      case 4:
        // operator[] creates "service" and "ports" where Valid left them out, so this works on
        // every workload. 70000 lies above 65535, the largest port number.
        w["service"]["ports"]["web"] = {{"port", 70000}};
        break;
      case 5:
        w["service"]["ports"]["web"] = {{"port", 80}, {"protocol", "SCTP"}};
        break;
      case 6:
        // The entry has a mode but neither "content" nor "source"; each file that Container makes
        // has one of the two.
        c0["files"] = {{"/etc/app.conf", {{"mode", "0644"}}}};
        break;
      case 7:
        w["resources"]["db"] = {{"class", "large"}};
        break;
      case 8:
        c0["resources"] = {{"limits", {{"cpu", "lots"}}}};
        break;
      case 9:
        // An explicit empty object is needed here, because assigning {} would store null.
        c0["livenessProbe"] = json::object();
        break;
      case 10:
        c0["variables"] = {{"A=B", "x"}};
        break;
      default:
        w["apiVersion"] = "score.dev/v2";
        break;
    }
    return w;
  }

 private:
  // Gives 0 to n - 1, so n must be above zero. Callers shift the range: 1 + Pick(3) is 1, 2 or 3.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  // True about once in n calls: half the time for 2, a quarter for 4. It uses up one draw
  // whichever way it falls.
  bool Chance(int n) { return Pick(n) == 0; }
  std::string Word() {
    static const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"};
    // The 7 must match the number of words above; a larger one would read past the array.
    return kWords[Pick(7)];
  }

  json Container() {
    json c = {{"image", "registry.example.com/team/" + Word() + ":" + std::to_string(Pick(20))}};
    // A braced list becomes an object only when each element is a pair starting with a string.
    // These are plain strings, so the result is an array.
    if (Chance(2)) c["command"] = {"/bin/sh", "-c"};
    if (Chance(2)) c["args"] = {"run", "--port", std::to_string(8000 + Pick(100))};
    int vars = Pick(6);
    for (int v = 0; v < vars; ++v)
      c["variables"]["VAR_" + std::to_string(v)] = "${resources.db.host}-" + Word();
    if (Chance(2)) {
      c["resources"] = {{"limits", {{"cpu", "500m"}, {"memory", "128Mi"}}},
                        {"requests", {{"cpu", "0.25"}, {"memory", "64Mi"}}}};
    }
    if (Chance(3)) {
      c["files"] = {{"/etc/app/config.yaml", {{"mode", "0644"}, {"content", "key: value\n"}}},
                    {"/etc/app/cert.pem", {{"source", "cert.pem"}}}};
    }
    if (Chance(3)) c["volumes"] = {{"/data", {{"source", "volume-" + Word()}, {"readOnly", Chance(2)}}}};
    if (Chance(2)) {
      c["livenessProbe"] = {{"httpGet", {{"port", 8080}, {"path", "/livez"}}}};
      // The extra pair of braces around the header makes "httpHeaders" an array holding one object
      // with "name" and "value".
      c["readinessProbe"] = {{"httpGet",
                              {{"port", 8080},
                               {"path", "/readyz"},
                               {"scheme", "HTTP"},
                               {"httpHeaders", {{{"name", "X-Probe"}, {"value", "1"}}}}}}};
    }
    if (Chance(4)) c["before"] = {{"init", {{"ready", "complete"}}}};
    return c;
  }

  std::mt19937 rng_;
};

json MakeCorpus() {
  // The seed is fixed so that repeated runs measure the same documents.
  Generator g(20240601);
  json corpus = json::array();
  // The kind is i / 2 because i is odd here and i % 12 would reach only the odd kinds. Halved, i =
  // 1, 3, 5 give kinds 0, 1, 2, and i = 25 gives 12, which wraps to 0.
  for (int i = 0; i < kWorkloads; ++i) corpus.push_back(i % 2 == 0 ? g.Valid(i) : g.Invalid(i, i / 2));
  return corpus;
}

// A file that cannot be opened ends the program with a message; text that is not JSON makes parse
// throw.
json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return json::parse(in);
}

std::string g_schema_path = std::string(TVX_SOURCE_DIR) + "/../shared/reference/score/score-v1b1.json";
// This and the corpus stay null until main loads them, which it must do before any benchmark runs.
json g_schema;
json g_corpus;

// Makes a new compiler on each call, so BM_Compile times that as well, but not the reading of the
// schema file, which main has already parsed.
base::jsonschema::Schema CompileScore() {
  base::jsonschema::Compiler compiler;
  auto schema = compiler.Compile("score-v1b1.json", g_schema);
  if (!schema) {
    std::fprintf(stderr, "compile: %s\n", schema.error().Message().c_str());
    std::exit(1);
  }
  return *schema;
}

void BM_Compile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CompileScore());
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);

// Yes or no for each document: the figure to set beside ajv's.
void BM_IsValid(benchmark::State& state) {
  auto schema = CompileScore();
  int valid = 0;
  for (auto _ : state) {
    // Reset in each pass, so the counter shows the valid documents of one pass and not a sum over
    // iterations. On the generated corpus the expected figure is 5000, the even half.
    valid = 0;
    for (const json& doc : g_corpus) valid += schema.IsValid(doc) ? 1 : 0;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_corpus.size()));
  state.counters["valid"] = valid;
}
BENCHMARK(BM_IsValid)->Unit(benchmark::kMillisecond);

// With the full error tree for every invalid document.
void BM_Validate(benchmark::State& state) {
  auto schema = CompileScore();
  int valid = 0;
  for (auto _ : state) {
    valid = 0;
    for (const json& doc : g_corpus) valid += schema.Validate(doc).has_value() ? 1 : 0;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_corpus.size()));
  state.counters["valid"] = valid;
}
BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);

// Only the broken documents (the odd ones), each with its full error tree.
void BM_ValidateInvalid(benchmark::State& state) {
  auto schema = CompileScore();
  std::vector<const json*> invalid;
  // Picks the broken documents by position alone, so a corpus given with --corpus must keep the
  // same even and odd order. The pointers stay good only while g_corpus is left unchanged.
  for (size_t i = 1; i < g_corpus.size(); i += 2) invalid.push_back(&g_corpus[i]);
  int valid = 0;
  for (auto _ : state) {
    valid = 0;
    for (const json* doc : invalid) valid += schema.Validate(*doc).has_value() ? 1 : 0;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(invalid.size()));
  // Expected to be 0; anything above it means that a document in an odd place passed.
  state.counters["valid"] = valid;
}
BENCHMARK(BM_ValidateInvalid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string corpus_path, write_path;
  // The program's name stays first, as the benchmark library expects of an argument list;
  // arguments not recognised below follow it.
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.starts_with("--corpus=")) {
      // 9 is the length of "--corpus=" and of "--schema=", 15 that of "--write_corpus="; each must
      // change along with its flag.
      corpus_path = a.substr(9);
    } else if (a.starts_with("--write_corpus=")) {
      write_path = a.substr(15);
    } else if (a.starts_with("--schema=")) {
      g_schema_path = a.substr(9);
    } else {
      rest.push_back(argv[i]);
    }
  }
  // Handled before the schema is looked for, so a corpus can be written where there is no schema
  // file.
  if (!write_path.empty()) {
    std::ofstream out(write_path);
    out << MakeCorpus().dump();
    return out ? 0 : 1;
  }
  if (!fs::exists(g_schema_path)) {
    std::fprintf(stderr, "no Score schema at %s (use --schema=FILE)\n", g_schema_path.c_str());
    return 1;
  }
  g_schema = ReadJson(g_schema_path);
  g_corpus = corpus_path.empty() ? MakeCorpus() : ReadJson(corpus_path);
  // Initialize takes the count by address because it removes the flags it consumes and lowers the
  // count to match.
  int rest_argc = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_argc, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
