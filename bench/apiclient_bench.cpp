// The client library's two hot paths: decoding a large list answer into
// models, and building requests (path escaping, query, JSON body).
#include <benchmark/benchmark.h>

#include <string>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/identity.hpp"
#include "apiclient/client/testing.hpp"

namespace {

using namespace apiclient::client;

// A ListEnvironments answer of `n` environments, each with its last deployment.
std::string Environments(int n) {
  std::string text = "[";
  for (int i = 0; i < n; ++i) {
    std::string id = std::to_string(i);
    // The comma goes before each element but the first: two elements give "[{...},{...}]" and n =
    // 0 gives "[]".
    if (i) text += ',';
    text +=
        R"({"created_at":"2024-01-02T10:20:03.123456Z","created_by":"u-)" + id + R"(","id":"env-)" + id +
        R"(","name":"Environment )" + id +
        R"(","status":"active","status_changed_at":"2024-01-03T11:00:00Z","type":"development",)"
        R"("last_deploy":{"comment":"deploy )" +
        id +
        R"(","created_at":"2024-01-02T10:20:03Z","created_by":"u","env_id":"env","export_file":"",)"
        R"("export_status":"","from_id":"","id":"dep-)" +
        id + R"(","set_id":"set-)" + id +
        R"(","status":"succeeded","status_changed_at":"2024-01-02T10:21:00Z","value_set_version_id":null,)"
        R"("pipeline":{"id":"p","job_id":"j","run_id":"r","step_index":3}}})";
  }
  return text + "]";
}

void BM_DecodeEnvironmentList(benchmark::State& state) {
  // The text is made once, ahead of the loop, so its making is not timed; the reply around it is
  // built anew in each pass and does count.
  const std::string body = Environments(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto r = ParseListEnvironmentsResponse(testing::Reply(200, "application/json", body));
    // JSON200 is tested before it is dereferenced, and the element count must match too, so an
    // answer that fails to decode or loses entries ends as an error instead of a fast time.
    if (!r || !r->JSON200 || r->JSON200->size() != static_cast<size_t>(state.range(0))) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeEnvironmentList)->Arg(1000)->Unit(benchmark::kMillisecond);

// Each iteration builds 10,000 requests: a query with a time, an escaped path
// with a JSON body, and a plain GET.
void BM_Build10000Requests(benchmark::State& state) {
  // Both inputs are filled before the loop, so the timing covers the building of requests and not
  // the setting of these fields.
  ListAuditLogEntriesParams params;
  params.PerPage = 50;
  params.Page = "next page";
  params.From = base::timefmt::Date(2024, 1, 2, 10, 20, 3, 500000000, 0);
  DeploymentRequest body;
  body.DeltaId = "delta-1";
  body.Comment = "deploy <now> & then";
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      base::Result<base::http::Request> r;
      // The three kinds share one timing almost evenly: i runs from 0 to 9999, so case 0 gets 3334
      // requests and the other two 3333 each.
      switch (i % 3) {
        case 0:
          r = NewListAuditLogEntriesRequest("https://api.example/base/", "org-1", &params);
          break;
        case 1:
          // These IDs need escaping: left as it is, the slash in "app/1" would split one path
          // segment into two.
          r = NewCreateDeploymentRequest("https://api.example/base/", "org 1", "app/1", "env..", body);
          break;
        default:
          r = NewGetEnvironmentRequest("https://api.example/base/", "org-1", "app-1", "env-1");
          break;
      }
      if (!r) {
        state.SkipWithError("building failed");
        break;
      }
      benchmark::DoNotOptimize(r);
    }
  }
  // One item is one request, while the time reported per iteration covers all 10,000.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Build10000Requests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
