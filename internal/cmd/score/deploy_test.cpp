// score deploy over the real client and a scripted sender: the retry of the
// run while the service answers 409, following the run, and the delta built
// from several deployment sets.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "apiclient/client/construct.hpp"
#include "apiclient/client/testing.hpp"
#include "base/json/writer.hpp"
#include "base/timefmt/scoped_tz.hpp"
#include "internal/cmd/score/internal.hpp"
#include "internal/cmd/test_fakes.hpp"
#include "internal/files/reader.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::cmd::score {
namespace {

namespace api = apiclient::client;
using Strings = std::vector<std::string>;

constexpr std::string_view kServer = "http://svc";
constexpr std::string_view kRuns = "/orgs/acme/apps/shop/pipeline-runs";
constexpr std::string_view kRun = "/orgs/acme/apps/shop/pipelines/p1/runs/r1";

// Time moves only when something waits on it. SleepUntil jumps straight to the requested moment,
// so a follower that polls up to a deadline reaches it without real delay. The max keeps the clock
// from running backwards when the requested moment has already passed.
class InstantClock final : public WaitClock {
 public:
  TimePoint Now() override { return now_; }
  void SleepUntil(TimePoint t) override { now_ = std::max(now_, t); }

 private:
  TimePoint now_{};
};

class DeployTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order, so cfg_, rest_, in_ and out_ have to stay
  // declared above tvx_, which is built from them.
  DeployTest()
      : tvx_{cfg_, rest_, nullptr, nullptr, files::NewFileReader(in_), printer::CreatePrinterFactory(out_)} {
    cfg_.Org = "acme";
    cfg_.App = "shop";
    cfg_.Env = "dev";
    cfg_.Output = "table";
    // Plays the service from replies_. The lookup key is the method, a space and the URL without
    // kServer; a query string would be part of that key. The body is not part of it and appears
    // only in sent_.
    doer_ = std::make_shared<api::testing::RecordingDoer>([this](const api::testing::Recorded& r) {
      std::string target = r.url.substr(kServer.size());
      // Recorded before the lookup, so a request that has no scripted reply still shows up in
      // sent_.
      sent_.push_back(r.method + " " + target + (r.body ? " " + *r.body : ""));
      auto it = replies_.find(r.method + " " + target);
      // A request that no test scripted gets a 500 with the body "unscripted", which the command
      // sees as an ordinary service failure.
      if (it == replies_.end() || it->second.empty())
        return base::Result<base::http::Response>(api::testing::Reply(500, "", "unscripted"));
      base::http::Response rsp = it->second.front();
      // The last reply stays in its queue and answers all further requests for that key. A queue
      // of 409, 409, 201 gives those three in order and then 201 again and again.
      if (it->second.size() > 1) it->second.pop_front();
      return base::Result<base::http::Response>(rsp);
    });
    tvx_.TvxClient = std::move(*api::NewClientWithResponses(kServer, {api::WithHTTPClient(doer_)}));
    timing_.clock = &clock_;
    spec_ = dir_.Write("score.yaml",
                       "apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: {main: {image: .}}\n");
    // These two replies serve the requests that come before the run: the conversion of the Score
    // file and the creation of delta d1.
    Answer("POST /orgs/acme/artefact-versions/convert-score", 200,
           R"({"modules":{"web":{"profile":"p","spec":{"containers":{}}}},"shared":{}})");
    Answer("POST /orgs/acme/apps/shop/deltas", 200, R"({"id":"d1","metadata":{},"modules":{}})");
  }

  // Appends to the key's queue and does not replace what is there. A test that wants a different
  // answer for a key it has already used must erase that key first.
  void Answer(const std::string& key, int status, std::string body) {
    replies_[key].push_back(api::testing::Reply(status, "application/json", std::move(body)));
  }

  // Builds a fresh command tree per call, so flags of an earlier call do not carry over, whereas
  // sent_, slept_ and replies_ do. The arguments go after the fixed ones: {"--wait"} runs as
  // deploy -f <spec_> --wait.
  base::Status Deploy(std::vector<std::string> args) {
    Seams seams{
        .sleep = [this](const base::command::Context&, std::chrono::milliseconds d) { slept_.push_back(d); },
        .timing = timing_,
        .logs = &logs_};
    std::unique_ptr<base::command::Command> group = NewScoreCmd(tvx_, seams);
    args.insert(args.begin(), {"deploy", "-f", spec_});
    group->SetArgs(args);
    return group->Execute();
  }

  // The JSON of run r1. The completed_at key is left out altogether, not set to null, while the
  // run is still going.
  static std::string Run(const std::string& status, bool completed) {
    return R"({"id":"r1","org_id":"acme","app_id":"shop","pipeline_id":"p1","status":")" + status + "\"" +
           (completed ? R"(,"completed_at":"2024-05-17T09:31:00Z")" : "") + "}";
  }

  config::Config cfg_;
  testing::NoRestClient rest_;
  std::istringstream in_;
  testing::RecordingOutput out_;
  Tvxctl tvx_;
  harness::TempDir dir_;
  std::string spec_;
  InstantClock clock_;
  PipelineTiming timing_;
  std::ostringstream logs_;
  std::vector<std::chrono::milliseconds> slept_;
  std::map<std::string, std::deque<base::http::Response>> replies_;
  Strings sent_;
  std::shared_ptr<api::testing::RecordingDoer> doer_;
};

TEST_F(DeployTest, RetriesTheRunEveryFiveSecondsWhileTheServiceAnswers409) {
  const std::string runs = "POST " + std::string(kRuns);
  Answer(runs, 409, R"({"message":"busy"})");
  Answer(runs, 409, R"({"message":"busy"})");
  Answer(runs, 201, Run("queued", false));
  base::Status st = Deploy({"-m", "ship it"});
  ASSERT_TRUE(st.has_value()) << st.error().Message();
  // Three attempts give two waits: one after each 409 and none after the 201.
  EXPECT_EQ(slept_,
            (std::vector<std::chrono::milliseconds>{std::chrono::seconds(5), std::chrono::seconds(5)}));
  const std::string body =
      runs + R"( {"comment":"ship it","delta_id":"d1","env_id":"dev","trigger":"deployment_request"})";
  // One conversion, one delta and three attempts at the run make five requests. Skipping the first
  // two leaves the attempts, whose equal bodies show that a retry reuses delta d1 and does not
  // create another.
  ASSERT_EQ(sent_.size(), 5u);
  EXPECT_EQ(Strings(sent_.begin() + 2, sent_.end()), (Strings{body, body, body}));
  // Cells are padded to the width of their column's heading, so "d1" is followed by six spaces to
  // match the eight characters of "Delta ID".
  EXPECT_EQ(out_.text,
            "Delta ID\tPipeline ID\tPipeline Run ID\tPipeline Run Status\n"
            "d1      \tp1         \tr1             \tqueued             \n");
  EXPECT_EQ(logs_.str(), "");

  // The 201 is still in the queue as its last reply and would be served before the 422.
  replies_.erase(runs);
  Answer(runs, 422, R"({"message":"no pipeline"})");
  st = Deploy({});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "unexpected api response when creating deployment: 422, {\"message\":\"no pipeline\"}");
}

TEST_F(DeployTest, WaitFollowsTheRunToItsEnd) {
  // The expected log line shows 09:30:00, which equals the reply's 09:30:00Z only when the local
  // time zone is UTC.
  base::timefmt::ScopedTz tz("UTC");
  struct Case {
    std::string status;
    std::optional<std::string> error;
  };
  for (const Case& c : std::vector<Case>{{"succeeded", std::nullopt}, {"failed", "deploy failed"}}) {
    // The completed run of the previous case is still queued and would be served first, ending the
    // second case with the status "succeeded".
    replies_.erase("GET " + std::string(kRun));
    Answer("POST " + std::string(kRuns), 201, Run("queued", false));
    Answer("GET " + std::string(kRun), 200, Run("executing", false));
    Answer("GET " + std::string(kRun), 200, Run(c.status, true));
    // The object is left without its closing brace: the list reply closes it as it is, and the
    // single-job reply first adds the steps.
    const std::string job =
        R"({"id":"j1","org_id":"acme","app_id":"shop","pipeline_id":"p1","run_id":"r1","status":"succeeded",)"
        R"("created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z","etag":"e",)"
        R"("pipeline_version":"v","status_message":"","timeout_seconds":60)";
    Answer("GET " + std::string(kRun) + "/jobs", 200, "[" + job + "}]");
    Answer(
        "GET " + std::string(kRun) + "/jobs/j1", 200,
        job +
            R"(,"steps":[{"index":0,"name":"deploy","status":"succeeded","created_at":"2024-05-17T09:30:00Z",)"
            R"("status_message":"","timeout_seconds":60,"uses":"u"}]})");
    Answer("GET " + std::string(kRun) + "/jobs/j1/steps/0/logs", 200,
           R"([{"at":"2024-05-17T09:30:00Z","level":"INFO","message":"applied"}])");
    // The stream is shared by both cases, so the output of the first has to be dropped before the
    // second is compared.
    logs_.str("");
    base::Status st = Deploy({"--wait"});
    // Job and step succeed in both cases, and only the last line differs. The outcome of the
    // command therefore follows the status of the run, not that of its jobs.
    EXPECT_EQ(logs_.str(),
              "\n>> Pipeline: p1 >> j1 (Job 1) >> deploy (Step 1)\n"
              "  2024-05-17 09:30:00 [INFO] applied\n"
              ">> Pipeline: p1 >> j1 (Job 1) >> deploy (Step 1) >> Status: succeeded\n"
              "\nPipeline run r1  " +
                  c.status + " \n\n");
    if (c.error) {
      ASSERT_FALSE(st.has_value());
      EXPECT_EQ(st.error().Message(), *c.error);
    } else {
      EXPECT_TRUE(st.has_value()) << st.error().Message();
    }
  }
  // A run that never completes ends at the follower's limit.
  replies_.erase("GET " + std::string(kRun));
  Answer("POST " + std::string(kRuns), 201, Run("queued", false));
  // As the only reply in its queue, "executing" is repeated for as long as the follower asks, and
  // InstantClock carries it to the limit at once.
  Answer("GET " + std::string(kRun), 200, Run("executing", false));
  base::Status st = Deploy({"--wait"});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(
      st.error().Message(),
      "wait for pipeline run complete: failed to wait for pipeline run to complete: timeout waiting for "
      "pipeline run to met condition");
}

TEST(SetsToDeltaRequest, OneDeltaOfAllSets) {
  auto set = [](std::string json) {
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a lambda
    // that returns the set.
    api::WorkloadArtefactVersionDeploymentSet s;
    EXPECT_TRUE(base::json::Unmarshal(json, s).has_value());
    return s;
  };
  std::vector<api::WorkloadArtefactVersionDeploymentSet> sets = {
      set(R"({"modules":{"web":{"profile":"one","spec":{"a":1},"extra":true},"db":{}},"shared":{"dns":{"type":"dns"}}})"),
      set(R"({"modules":{"web":{"profile":"two"}},"shared":{"dns":{"type":"dns2"}}})"),
  };
  base::Result<api::DeltaRequest> add = setsToDeltaRequest(sets, "dev", false);
  ASSERT_TRUE(add.has_value());
  // For modules the later set replaces the earlier entry whole: web ends with profile "two" and a
  // null spec, not with {"a":1}. The unknown key "extra" is dropped. Shared resources are not
  // merged, so both adds of /dns stay, in the order of the sets.
  EXPECT_EQ(
      *base::json::Marshal(*add),
      R"({"metadata":{"contributers":null,"env_id":"dev"},"modules":{"add":{"db":{"externals":null,"spec":null},)"
      R"("web":{"externals":null,"profile":"two","spec":null}},"remove":null,"update":null},)"
      R"("shared":[{"op":"add","path":"/dns","value":{"type":"dns"}},{"op":"add","path":"/dns","value":{"type":"dns2"}}]})");
  base::Result<api::DeltaRequest> remove = setsToDeltaRequest(sets, "dev", true);
  ASSERT_TRUE(remove.has_value());
  // Removal lists the module names set by set without dropping repeats: db and web from the first,
  // web again from the second. Shared resources are left alone.
  EXPECT_EQ(
      *base::json::Marshal(*remove),
      R"({"metadata":{"contributers":null,"env_id":"dev"},"modules":{"add":null,"remove":["db","web","web"],"update":null},)"
      R"("shared":null})");
}

}  // namespace
}  // namespace tvx::cmd::score
