// The waits and the log follower over the real client, a scripted sender and
// a clock that does not sleep.
#include "internal/cmd/pipelines.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>

#include "apiclient/client/construct.hpp"
#include "apiclient/client/testing.hpp"
#include "base/timefmt/scoped_tz.hpp"

namespace tvx::cmd {
namespace {

namespace api = apiclient::client;
using std::chrono::seconds;
using Strings = std::vector<std::string>;

constexpr std::string_view kServer = "http://svc";
constexpr std::string_view kRun = "/orgs/acme/apps/shop/pipelines/p1/runs/r1";

// Sleeping moves the time forward at once; `read_cost` is added by every
// request, as a slow service would.
class FakeWaitClock final : public WaitClock {
 public:
  TimePoint Now() override { return now_; }
  // A deadline already past leaves the time as it is: after a read that ends at 125, a sleep until
  // 10 returns with the clock still at 125.
  void SleepUntil(TimePoint t) override {
    if (t > now_) now_ = t;
  }
  void Advance(std::chrono::steady_clock::duration d) { now_ += d; }
  // Seconds since the start.
  double Elapsed() const { return std::chrono::duration<double>(now_ - TimePoint()).count(); }

 private:
  TimePoint now_{};
};

// Answers by path from queues (the last answer of a queue repeats) and
// records each request as "at-seconds target".
class PipelineTest : public ::testing::Test {
 protected:
  PipelineTest() {
    doer_ = std::make_shared<api::testing::RecordingDoer>([this](const api::testing::Recorded& r) {
      // The cost is added before the time is recorded, so an entry in sent_ shows when the reply
      // came back: a read begun at 5 with a cost of 120 is logged as 125.
      clock_.Advance(read_cost_);
      std::string target = r.url.substr(kServer.size());
      sent_.push_back(base::Sprintf("%g %s", clock_.Elapsed(), target));
      std::string path = target.substr(0, target.find('?'));
      // The full target is tried before the bare path, so one page of logs can have its own
      // answer. A query without an entry gets the answer queued for its path.
      auto it = replies_.find(target);
      if (it == replies_.end()) it = replies_.find(path);
      if (it == replies_.end() || it->second.empty())
        return base::Result<base::http::Response>(api::testing::Reply(500, "", "unscripted"));
      // Copied before the pop, which destroys the front element. The last answer stays, so one
      // Answer call is enough for a poll of any length.
      base::http::Response rsp = it->second.front();
      if (it->second.size() > 1) it->second.pop_front();
      return base::Result<base::http::Response>(rsp);
    });
    client_ = std::move(*api::NewClientWithResponses(kServer, {api::WithHTTPClient(doer_)}));
    timing_.clock = &clock_;
  }

  // Repeated calls for one target queue up and are served in call order. A query in the target
  // must match the request character for character, escapes included.
  void Answer(const std::string& target, int status, std::string body, std::string link = "") {
    base::http::Response rsp = api::testing::Reply(status, "application/json", std::move(body));
    if (!link.empty()) rsp.headers.Add("Link", std::move(link));
    replies_[target].push_back(std::move(rsp));
  }

  base::Status Follow() {
    return PrintPipelineLogs(api::Context::Background(), *client_, out_, "acme", "shop", "p1", "r1", timing_);
  }

  // Leaves the JSON object open, so that a caller can close it with a brace, as the job lists do,
  // or add fields first, as JobWithSteps does.
  static std::string Job(const std::string& id) {
    return R"({"id":")" + id +
           R"(","org_id":"acme","app_id":"shop","pipeline_id":"p1","run_id":"r1","status":"executing",)"
           R"("created_at":"2024-05-17T09:30:00Z","updated_at":"2024-05-17T09:30:00Z","etag":"e",)"
           R"("pipeline_version":"v","status_message":"","timeout_seconds":60)";
  }
  // Takes name and status pairs and numbers them from 0. The log path uses that index while the
  // printed heading counts from 1: index 0 is read at /steps/0/logs and shown as Step 1.
  static std::string JobWithSteps(const std::string& id,
                                  const std::vector<std::pair<std::string, std::string>>& steps) {
    std::string out = Job(id) + R"(,"steps":[)";
    for (size_t i = 0; i < steps.size(); ++i) {
      out += (i ? "," : "") +
             base::Sprintf(R"({"index":%d,"name":"%s","status":"%s","created_at":"2024-05-17T09:30:00Z",)"
                           R"("status_message":"","timeout_seconds":60,"uses":"u"})",
                           i, steps[i].first, steps[i].second);
    }
    return out + "]}";
  }
  static std::string Run(const std::string& status) {
    return R"({"id":"r1","org_id":"acme","app_id":"shop","pipeline_id":"p1","status":")" + status + R"("})";
  }
  static std::string Log(const std::string& at, const std::string& level, const std::string& message) {
    return base::Sprintf(R"({"at":"%s","level":"%s","message":"%s"})", at, level, message);
  }

  FakeWaitClock clock_;
  std::chrono::steady_clock::duration read_cost_{0};
  PipelineTiming timing_;
  std::map<std::string, std::deque<base::http::Response>> replies_;
  Strings sent_;
  std::shared_ptr<api::testing::RecordingDoer> doer_;
  std::shared_ptr<api::ClientWithResponses> client_;
  std::ostringstream out_;
};

// The one answer repeats, so the run stays queued and the reads fall at 5, 10, 15 and so on. The
// tick at 300 coincides with the limit and may or may not be taken, hence 59 or 60 reads.
TEST_F(PipelineTest, QueuedRunTimesOutAtTheLimit) {
  Answer(std::string(kRun), 200, Run("queued"));
  base::Status st = Follow();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "timeout waiting for pipeline run to met condition");
  EXPECT_LE(sent_.size(), 60u);
  EXPECT_GE(sent_.size(), 59u);
  EXPECT_EQ(sent_.front(), "5 " + std::string(kRun));
  EXPECT_EQ(clock_.Elapsed(), 300);
  EXPECT_EQ(out_.str(), "");
}

// The limit counts from the call, reads included; a tick that fell due
// during a slow read is taken at once, the others are not made up, and a
// read under way is not cut short.
TEST_F(PipelineTest, SlowReadsCountAgainstTheLimit) {
  Answer(std::string(kRun), 200, Run("queued"));
  read_cost_ = seconds(120);
  base::Status st = Follow();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "timeout waiting for pipeline run to met condition");
  // The reads end at 5 + 120 = 125, 125 + 120 = 245 and 245 + 120 = 365. The third starts at 245,
  // still under the limit of 300, and is allowed to finish; no fourth one starts.
  EXPECT_EQ(sent_,
            (Strings{"125 " + std::string(kRun), "245 " + std::string(kRun), "365 " + std::string(kRun)}));
}

TEST_F(PipelineTest, WaitFailures) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string want;
  } cases[] = {
      {"404 is not retried", 404, R"({"message":"no run"})",
       "unexpected api response when getting pipeline run: 404, {\"message\":\"no run\"}"},
      {"an undecodable 200", 200, "[1]", "error getting pipeline run: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture. Without these clears the second answer would queue behind the
    // first, which would be served again, and sent_ would count the requests of both cases.
    replies_.clear();
    sent_.clear();
    Answer(std::string(kRun), c.status, c.body);
    base::Status st = Follow();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Message().starts_with(c.want)) << st.error().Message();
    EXPECT_EQ(sent_.size(), 1u);
  }
}

TEST_F(PipelineTest, DeploymentWaitEndsWhenTheConditionHolds) {
  std::string deploy = "/orgs/acme/apps/shop/envs/dev/deploys/d1";
  std::string base = R"({"id":"d1","env_id":"dev","set_id":"s1","status":"pending","comment":"",)"
                     R"("created_at":"2024-05-17T09:30:00Z","created_by":"ann","export_file":"",)"
                     R"("export_status":"","from_id":"","status_changed_at":"2024-05-17T09:30:00Z")";
  Answer(deploy, 200, base + "}");
  Answer(deploy, 200, base + R"(,"pipeline":{"id":"p1","run_id":"r1"}})");
  auto has_pipeline = [](const api::DeploymentResponse& d) { return d.Pipeline.has_value(); };
  base::Result<api::DeploymentResponse> got = selectDeployment(api::Context::Background(), *client_, "acme",
                                                               "shop", has_pipeline, "dev", "d1", timing_);
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(got->Pipeline->RunId, "r1");
  EXPECT_EQ(sent_, (Strings{"5 " + deploy, "10 " + deploy}));

  // The clock is not set back, so this wait starts at 10 and its limit counts from there. The
  // single answer repeats and never meets the predicate, so only the limit can end the wait.
  replies_.clear();
  Answer(deploy, 200, base + "}");
  got = selectDeployment(api::Context::Background(), *client_, "acme", "shop", has_pipeline, "dev", "d1",
                         timing_);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "timed out waiting for deployment to met condition");

  replies_.clear();
  Answer(deploy, 500, "down");
  got = selectDeployment(api::Context::Background(), *client_, "acme", "shop", has_pipeline, "dev", "d1",
                         timing_);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "unexpected api response when getting deployment: 500, down");
}

// One job of two steps; the first step's logs come in three pages, one
// second apart, the page token read from the "Link" header with its query
// escapes decoded.
TEST_F(PipelineTest, FollowsStepsAndPagesOfOneJob) {
  // Times print in the local zone, so the test fixes one. Berlin is two hours ahead of UTC in May,
  // so 09:30Z gives 11:30, and one hour in December, which moves 23:59:59Z to the next day. The
  // half second in 09:30:01.5Z is dropped, not rounded up.
  base::timefmt::ScopedTz tz("Europe/Berlin");
  std::string jobs = std::string(kRun) + "/jobs";
  std::string job = jobs + "/j1";
  Answer(std::string(kRun), 200, Run("queued"));
  Answer(std::string(kRun), 200, Run("executing"));
  Answer(jobs, 200, "[" + Job("j1") + "}]");
  // Five reads of this job use four answers, the last one twice. The deploy step first appears
  // after the build logs are done, so the follower must read the job again to find it.
  Answer(job, 200, JobWithSteps("j1", {{"build", "executing"}}));
  Answer(job, 200, JobWithSteps("j1", {{"build", "succeeded"}, {"deploy", "executing"}}));
  Answer(job, 200, JobWithSteps("j1", {{"build", "succeeded"}, {"deploy", "executing"}}));
  Answer(job, 200, JobWithSteps("j1", {{"build", "succeeded"}, {"deploy", "failed"}}));
  Answer(job + "/steps/0/logs", 200,
         "[" + Log("2024-05-17T09:30:00Z", "INFO", "one") + "," +
             Log("2024-05-17T09:30:01.5Z", "INFO", "two") + "]",
         "<https://svc/logs?page=a+b%2Fc>; rel=\"next\"");
  // The token a+b%2Fc decodes to "a b/c", and the client escapes it again to the same text. Passed
  // on undecoded it would be escaped twice, to a%2Bb%252Fc, and miss this entry.
  Answer(job + "/steps/0/logs?page=a+b%2Fc", 200, "[" + Log("2024-12-24T23:59:59Z", "WARN", "three") + "]",
         "<https://svc/logs?page=p3>; rel=\"next\"");
  Answer(job + "/steps/0/logs?page=p3", 200, "[]");
  Answer(job + "/steps/1/logs", 200, "[" + Log("2024-05-17T09:31:00+02:00", "ERROR", "boom") + "]");
  Answer(jobs, 200, "[" + Job("j1") + "}]");

  ASSERT_TRUE(Follow());
  EXPECT_EQ(out_.str(),
            "\n"
            ">> Pipeline: p1 >> j1 (Job 1) >> build (Step 1)\n"
            "  2024-05-17 11:30:00 [INFO] one\n"
            "  2024-05-17 11:30:01 [INFO] two\n"
            "  2024-12-25 00:59:59 [WARN] three\n"
            ">> Pipeline: p1 >> j1 (Job 1) >> build (Step 1) >> Status: succeeded\n"
            "\n"
            ">> Pipeline: p1 >> j1 (Job 1) >> deploy (Step 2)\n"
            "  2024-05-17 09:31:00 [ERROR] boom\n"
            ">> Pipeline: p1 >> j1 (Job 1) >> deploy (Step 2) >> Status: failed\n");
  // Each read of logs comes one second after the request before it, while job and job-list reads
  // after the wait follow at once. After the last step the jobs are listed again; with no new job
  // there, the follow ends.
  EXPECT_EQ(sent_, (Strings{
                       "5 " + std::string(kRun),
                       "10 " + std::string(kRun),
                       "10 " + jobs,
                       "10 " + job,
                       "11 " + job + "/steps/0/logs",
                       "12 " + job + "/steps/0/logs?page=a+b%2Fc",
                       "13 " + job + "/steps/0/logs?page=p3",
                       "13 " + job,
                       "13 " + job,
                       "14 " + job + "/steps/1/logs",
                       "14 " + job,
                       "14 " + job,
                       "14 " + jobs,
                   }));
}

// A job that cannot be read, and a step whose logs cannot be listed, are
// reported in one line each; the follow goes on.
TEST_F(PipelineTest, UnreadableJobsAndLogsAreReportedAndSkipped) {
  std::string jobs = std::string(kRun) + "/jobs";
  Answer(std::string(kRun), 200, Run("executing"));
  Answer(jobs, 200, "[" + Job("j1") + "}," + Job("j2") + "}]");
  // j1 is skipped but keeps its place: j2 is still printed as Job 2.
  Answer(jobs + "/j1", 404, R"({"message":"gone"})");
  Answer(jobs + "/j2", 200, JobWithSteps("j2", {{"build", "failed"}}));
  Answer(jobs + "/j2", 200, JobWithSteps("j2", {{"build", "failed"}}));
  Answer(jobs + "/j2", 200, JobWithSteps("j2", {{"build", "failed"}}));
  // The failing log read does not hide the step's outcome: the status line still follows the error
  // line. Nor does a failed step fail the follow, which returns success.
  Answer(jobs + "/j2/steps/0/logs", 500, "oops");

  ASSERT_TRUE(Follow());
  EXPECT_EQ(
      out_.str(),
      "failed to retrieve pipeline job info. err: unexpected api response when getting pipeline job: 404, "
      "{\"message\":\"gone\"}\n"
      "\n"
      ">> Pipeline: p1 >> j2 (Job 2) >> build (Step 1)\n"
      "failed to retrieve pipeline step logs. err: failed to list pipeline logs: unexpected api response "
      "when "
      "getting pipeline logs: 500, oops\n"
      ">> Pipeline: p1 >> j2 (Job 2) >> build (Step 1) >> Status: failed\n");
}

TEST_F(PipelineTest, RunWithoutJobsPrintsNothing) {
  Answer(std::string(kRun), 200, Run("succeeded"));
  Answer(std::string(kRun) + "/jobs", 200, "[]");
  ASSERT_TRUE(Follow());
  EXPECT_EQ(out_.str(), "");

  replies_.clear();
  Answer(std::string(kRun), 200, Run("succeeded"));
  Answer(std::string(kRun) + "/jobs", 404, R"({"message":"no run"})");
  base::Status st = Follow();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(),
            "failed to list pipeline jobs: unexpected api response when getting pipeline jobs: 404, "
            "{\"message\":\"no run\"}");
}

// An empty token with success means that no page follows, both for a missing header and for a link
// without a page parameter. A plus becomes a space and %3D an equals sign, and a token may run to
// the end of the header without a closing bracket.
TEST(NextLogPageToken, ReadsTheLinkHeader) {
  struct Case {
    std::string link;
    std::string want;
  } cases[] = {
      {"", ""},
      {"<https://svc/logs>; rel=\"next\"", ""},
      {"<https://svc/logs?page=abc>; rel=\"next\"", "abc"},
      {"<https://svc/logs?page=a+b%3D%3D>; rel=\"next\", <https://svc/logs?page=z>; rel=\"last\"", "a b=="},
      {"<https://svc/logs?page=tail", "tail"},
  };
  for (const Case& c : cases) {
    base::Result<std::string> got = NextLogPageToken(c.link);
    ASSERT_TRUE(got) << c.link;
    EXPECT_EQ(*got, c.want) << c.link;
  }
  // "zz" is not a pair of hexadecimal digits, so decoding fails; the message quotes the token as
  // it stood in the header.
  base::Result<std::string> bad = NextLogPageToken("<https://svc/logs?page=a%zz>; rel=\"next\"");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(), "failed to unescape page link. nextPageLink: a%zz");
}

}  // namespace
}  // namespace tvx::cmd
