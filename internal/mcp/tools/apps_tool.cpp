#include <re2/re2.h>

#include <condition_variable>
#include <map>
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

// A counting limit: Acquire waits while all slots are taken.
class Slots {
 public:
  explicit Slots(int n) : free_(n) {}
  void Acquire() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return free_ > 0; });
    --free_;
  }
  void Release() {
    {
      std::lock_guard lock(mu_);
      ++free_;
    }
    cv_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int free_;
};

}  // namespace

mcp::ToolResult ListAppsAndEnvs(const mcp::Ctx& ctx, const nlohmann::json& args) {
  auto client = tarvex::NewTarvexClientWithCurrentToken(ctx);
  if (!client) return mcp::ToolFailure(base::Errorf("unable to create Tarvex client: %w", client.error()));
  const std::string org = args::OptionalText(args, "org_id");
  if (base::Status ok = args::CheckId("org_id", org); !ok) return mcp::ToolFailure(ok.error());

  std::unique_ptr<RE2> pattern;
  if (auto it = args.find("app_id"); it != args.end() && it->is_string()) {
    RE2::Options opts;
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
  if (!apps->JSON200)
    return mcp::ToolFailure(
        base::NewError("The API request to Tarvex returned applications that could not be read."));

  std::mutex mu;
  // Keyed by application ID, so that the answer and the errors come out in
  // the same order whatever order the tasks end in.
  std::map<std::string, std::variant<AppState, base::Error>> results;
  Slots slots(kEnvironmentFetches);
  std::vector<std::thread> tasks;
  // The generated operations change nothing in the client; the tasks share it.
  tarvex::WrappedTarvexClientImpl& api = **client;
  for (const apiclient::client::ApplicationResponse& app : *apps->JSON200) {
    if (pattern && !RE2::PartialMatch(app.Id, *pattern)) continue;
    slots.Acquire();
    tasks.emplace_back([&, app_id = app.Id, app_name = app.Name, created = app.CreatedAt] {
      auto [envs, env_err] =
          tarvex::CheckResponse([&] { return api.ListEnvironmentsWithResponse(call, org, app_id); })
              .AndStatusCodeEq(200)
              .RespAndError();
      std::variant<AppState, base::Error> result =
          AppState{.name = app_name, .environments = {}, .created_time = created};
      if (env_err) {
        result = *env_err;
      } else if (!envs->JSON200) {
        result = base::NewError("The API request to Tarvex returned environments that could not be read.");
      } else {
        AppState& state = std::get<AppState>(result);
        for (const apiclient::client::EnvironmentResponse& e : *envs->JSON200) {
          if (!env_type.empty() && e.Type != env_type) continue;
          EnvState s{.name = e.Name, .type = e.Type, .created_time = e.CreatedAt};
          if (e.LastDeploy) {
            s.last_deployment_id = e.LastDeploy->Id;
            s.last_deployment_set_id = e.LastDeploy->SetId;
            s.last_deployment_time = e.LastDeploy->CreatedAt;
          }
          state.environments[e.Id] = std::move(s);
        }
      }
      {
        std::lock_guard lock(mu);
        results.insert_or_assign(app_id, std::move(result));
      }
      slots.Release();
    });
  }
  for (std::thread& t : tasks) t.join();

  std::vector<base::Error> failures;
  std::map<std::string, AppState> listed;
  for (auto& [id, r] : results) {
    if (const base::Error* e = std::get_if<base::Error>(&r)) {
      failures.push_back(base::Errorf("failed to fetch app '%s': %w", id, *e));
    } else {
      listed.emplace(id, std::move(std::get<AppState>(r)));
    }
  }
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
