/*
 * Answers a tool call with an organization's applications, each with its environments and their
 * last deployments, as JSON text. The application list is fetched first and narrowed by an
 * optional pattern on the ID; a small pool of threads then fetches one environment list per
 * selected application. The workers share a queue position and a result map under one mutex, and
 * the caller reads the map only after joining them. One failed environment fetch turns the whole
 * answer into an error, so a partial list is never passed off as complete.
 */
#include <re2/re2.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/runtime.hpp"
#include "base/json/json.hpp"
#include "internal/clients/tarvex/checked.hpp"
#include "internal/clients/tarvex/client.hpp"
#include "internal/mcp/tools/api_tools.hpp"
#include "internal/mcp/tools/args.hpp"

namespace veldra::tools::api {
namespace {

using apiclient::client::rt::TimeField;

// The last_* members keep their defaults for an environment without a deployment.
struct EnvState {
  std::string name;
  std::string type;
  base::timefmt::Time created_time;
  std::string last_deployment_id;
  std::string last_deployment_set_id;
  base::timefmt::Time last_deployment_time;
};

void WriteJson(base::json::Writer& w, const EnvState& e) {
  w.BeginObject();
  w.Field("name", e.name);
  w.Field("type", e.type);
  TimeField(w, "createdTime", e.created_time);
  w.FieldOmitEmpty("lastDeploymentId", e.last_deployment_id);
  w.FieldOmitEmpty("lastDeploymentSetId", e.last_deployment_set_id);
  TimeField(w, "lastDeploymentTime", e.last_deployment_time);
  w.EndObject();
}

struct AppState {
  std::string name;
  // Keyed by environment ID, which appears in the answer only as this key; EnvState does not
  // repeat it.
  std::map<std::string, EnvState> environments;
  std::string created_time;
};

void WriteJson(base::json::Writer& w, const AppState& a) {
  w.BeginObject();
  w.Field("name", a.name);
  w.Field("environments", a.environments);
  w.Field("createdTime", a.created_time);
  w.EndObject();
}

// One application with its environments of the wanted type, or why they
// could not be read.
std::variant<AppState, base::Error> FetchEnvironments(tarvex::WrappedTarvexClientImpl& api,
                                                      const tarvex::Context& call, const std::string& org,
                                                      const std::string& env_type,
                                                      const apiclient::client::ApplicationResponse& app) {
  auto [envs, err] =
      tarvex::CheckResponse([&] { return api.ListEnvironmentsWithResponse(call, org, app.Id); })
          .AndStatusCodeEq(200)
          .RespAndError();
  if (err) return *err;
  // A status of 200 does not prove that the body could be parsed, so this must be checked before
  // the loop dereferences it.
  if (!envs->JSON200) {
    return Unreadable("environments");
  }
  AppState state{.name = app.Name, .environments = {}, .created_time = app.CreatedAt};
  for (const apiclient::client::EnvironmentResponse& e : *envs->JSON200) {
    // An empty type keeps every environment; otherwise the comparison is exact and case-sensitive.
    // An application whose environments are all skipped is still returned, with an empty map.
    if (!env_type.empty() && e.Type != env_type) continue;
    EnvState s{.name = e.Name, .type = e.Type, .created_time = e.CreatedAt};
    if (e.LastDeploy) {
      s.last_deployment_id = e.LastDeploy->Id;
      s.last_deployment_set_id = e.LastDeploy->SetId;
      s.last_deployment_time = e.LastDeploy->CreatedAt;
    }
    state.environments[e.Id] = std::move(s);
  }
  return state;
}

}  // namespace

mcp::ToolResult ListAppsAndEnvs(const mcp::Ctx& ctx, const nlohmann::json& args) {
  auto client = tarvex::NewTarvexClientWithCurrentToken(ctx);
  if (!client) return mcp::ToolFailure(base::Errorf("unable to create Tarvex client: %w", client.error()));
  const std::string org = args::OptionalText(args, "org_id");
  if (base::Status ok = args::CheckId("org_id", org); !ok) return mcp::ToolFailure(ok.error());

  std::unique_ptr<RE2> pattern;
  // An app_id that is missing or not a string leaves the pattern null, which selects every
  // application below.
  if (auto it = args.find("app_id"); it != args.end() && it->is_string()) {
    RE2::Options opts;
    // POSIX syntax narrows what is accepted: Perl classes such as \d are refused as an invalid
    // pattern. Logging is off because the error text goes back in the tool's answer.
    opts.set_posix_syntax(true);
    opts.set_longest_match(true);
    opts.set_log_errors(false);
    pattern = std::make_unique<RE2>(it->get<std::string>(), opts);
    if (!pattern->ok()) {
      return mcp::ToolFailure(base::Errorf("invalid app_id  regex: %w", base::NewError(pattern->error())));
    }
  }
  const std::string env_type = args::OptionalText(args, "env_type");
  const tarvex::Context call = tarvex::CallContext(ctx);

  auto [apps, err] = tarvex::CheckResponse([&] { return (*client)->ListApplicationsWithResponse(call, org); })
                         .AndStatusCodeEq(200)
                         .RespAndError();
  if (err) return mcp::ToolFailure(*err);
  if (!apps->JSON200) return mcp::ToolFailure(Unreadable("applications"));

  std::vector<const apiclient::client::ApplicationResponse*> selected;
  for (const apiclient::client::ApplicationResponse& app : *apps->JSON200) {
    // The match is unanchored: "api" also selects "my-api-2", while "^api$" selects just "api".
    // The stored pointers refer into the response, which lives until this function returns and so
    // outlasts the workers.
    if (!pattern || RE2::PartialMatch(app.Id, *pattern)) selected.push_back(&app);
  }

  // Keyed by application ID, so that the answer and the errors come out in
  // the same order whatever order the requests end in.
  std::map<std::string, std::variant<AppState, base::Error>> results;
  // Guards both next and results while the workers run.
  std::mutex mu;
  size_t next = 0;
  // The generated operations change nothing in the client; the workers share it.
  tarvex::WrappedTarvexClientImpl& api = **client;
  // A fixed set of workers rather than a thread per application: the limit on
  // requests in flight is the same, and an organization with thousands of
  // applications does not cost thousands of threads.
  auto work = [&] {
    for (;;) {
      const apiclient::client::ApplicationResponse* app;
      {
        // The lock covers only taking the next application. Holding it during the fetch would make
        // the requests run one after another.
        std::lock_guard lock(mu);
        if (next == selected.size()) return;
        app = selected[next++];
      }
      std::variant<AppState, base::Error> result = FetchEnvironments(api, call, org, env_type, *app);
      std::lock_guard lock(mu);
      results.insert_or_assign(app->Id, std::move(result));
    }
  };
  std::vector<std::thread> workers;
  // With 25 selected applications 10 workers start, with 3 only 3, and with none the loop below
  // starts nothing and the answer is an empty list.
  const size_t worker_count = std::min<size_t>(kEnvironmentFetches, selected.size());
  for (size_t i = 0; i < worker_count; ++i) workers.emplace_back(work);
  // The workers use this function's locals by reference, so they must end before it returns. After
  // the joins, results can be read without the lock.
  for (std::thread& t : workers) t.join();

  std::vector<base::Error> failures;
  std::map<std::string, AppState> listed;
  for (auto& [id, r] : results) {
    if (const base::Error* e = std::get_if<base::Error>(&r)) {
      failures.push_back(base::Errorf("failed to fetch app '%s': %w", id, *e));
    } else {
      listed.emplace(id, std::move(std::get<AppState>(r)));
    }
  }
  // The failures are reported together, in ID order. If 1 of 25 fetches failed, the other 24
  // results are dropped here.
  if (std::optional<base::Error> joined = base::Join(std::move(failures))) return mcp::ToolFailure(*joined);
  base::Result<std::string> json = base::json::Marshal(listed);
  if (!json) return mcp::ToolFailure(json.error());
  return mcp::ToolResult{
      .contents = {mcp::NewTextToolResponseContent("The user is has access to the following Tarvex "
                                                   "Applications with Organization '%s' in JSON format: %s",
                                                   org, *json)},
      .error = std::nullopt};
}

}  // namespace veldra::tools::api
