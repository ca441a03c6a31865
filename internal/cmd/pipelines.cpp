/*
 * Polls runs and deployments until a condition holds, and follows a run's logs job by job, step by
 * step and page by page. WaitFor is the loop behind both selecting functions, and Decoded turns
 * typed answers into a record or an error. PrintPipelineLogs first waits for the run to leave the
 * queue, then rereads jobs and steps as it goes to pick up new ones. All time comes from the clock
 * in PipelineTiming. A stop request is looked at only after a sleep, so it takes effect when the
 * current one ends.
 */
#include "internal/cmd/pipelines.hpp"

#include <thread>

#include "base/format/format.hpp"
#include "base/timefmt/rfc3339.hpp"
#include "base/timefmt/zone.hpp"
#include "base/url/escape.hpp"

namespace tvx::cmd {
namespace {

namespace api = apiclient::client;
using Clock = std::chrono::steady_clock;

class SteadyWaitClock final : public WaitClock {
 public:
  TimePoint Now() override { return Clock::now(); }
  // Returns at once for a time already past, which is how an overdue tick goes through without
  // delay.
  void SleepUntil(TimePoint t) override { std::this_thread::sleep_until(t); }
};

// A fixed-rate ticker over a WaitClock. A tick that fell due while the caller
// was busy is delivered at once, the others it missed are dropped.
class Ticks {
 public:
  Ticks(WaitClock& clock, Clock::duration period)
      : clock_(clock), period_(period), next_(clock.Now() + period) {}

  // When the next tick fires (now, when one is overdue), and moves past it.
  WaitClock::TimePoint Next() {
    // With a period of 5 s and next_ at 10, a call at 7 returns 10 and moves next_ to 15.
    WaitClock::TimePoint now = clock_.Now();
    if (now < next_) {
      WaitClock::TimePoint at = next_;
      next_ += period_;
      return at;
    }
    // With next_ at 10, a period of 5 and now at 22, missed is 12 / 5 = 2 and next_ becomes 10 +
    // 15 = 25. That is later than now and still on the original grid. The period is a divisor here
    // and must not be zero.
    auto missed = (now - next_) / period_;
    next_ += period_ * (missed + 1);
    return now;
  }

 private:
  WaitClock& clock_;
  Clock::duration period_;
  WaitClock::TimePoint next_;
};

base::Error Canceled() { return base::NewError("context canceled"); }

// Reads with `read` at every tick until `done` holds on a record it returns;
// fails with `timeout` once the limit from the call has passed.
template <class T, class Read, class Done>
base::Result<T> WaitFor(const api::Context& ctx, const PipelineTiming& timing, const char* timeout, Read read,
                        Done done) {
  WaitClock& clock = *timing.clock;
  WaitClock::TimePoint deadline = clock.Now() + timing.limit;
  Ticks ticks(clock, timing.poll);
  while (true) {
    WaitClock::TimePoint tick = ticks.Next();
    // No read starts at or after the deadline. With the default 5 s and 300 s and quick reads, the
    // ticks from 5 to 295 give 59 reads and the next one times out. A read begun in time may
    // finish late, and its record still counts.
    if (tick >= deadline) {
      // Waits out the remainder, so the timeout is not reported before the limit has really
      // passed.
      clock.SleepUntil(deadline);
      return base::Fail(base::NewError(timeout));
    }
    clock.SleepUntil(tick);
    // Checked after the sleep, so a stop requested meanwhile prevents the next read.
    if (ctx.stop.stop_requested()) return base::Fail(Canceled());
    ASSIGN_OR_RETURN(T record, read());
    if (done(record)) return record;
  }
}

// A typed response as the record of a 200 answer, or the error naming the
// status and the raw body.
template <class Rsp, class Model>
base::Result<Model> Decoded(base::Result<Rsp> rsp, const char* transport, const char* status,
                            std::optional<Model> Rsp::*field) {
  // Both texts are format strings: this one takes the error, the one below takes the status code
  // and then the raw body.
  if (!rsp) return base::Fail(base::Errorf(transport, rsp.error()));
  // A 200 answer without a parsed record is an error too, so the dereference at the end has a
  // value.
  if (rsp->StatusCode() != 200 || !((*rsp).*field)) {
    return base::Fail(base::Errorf(status, rsp->StatusCode(), rsp->Body));
  }
  return std::move(*((*rsp).*field));
}

// The job list holds only partial records; this reads the full one, whose steps
// printPipelineJobLogs walks through.
base::Result<api::PipelineJob> getPipelineJob(const api::Context& ctx,
                                              api::ClientWithResponsesInterface& client,
                                              const api::PipelineJobPartial& job) {
  return Decoded(
      client.GetPipelineJobWithResponse(ctx, job.OrgId, job.AppId, job.PipelineId, job.RunId, job.Id),
      "failed to get pipeline job: %w", "unexpected api response when getting pipeline job: %d, %s",
      &api::GetPipelineJobResponse::JSON200);
}

base::Result<std::vector<api::PipelineJobPartial>> listPipelineJobs(
    const api::Context& ctx, api::ClientWithResponsesInterface& client, std::string_view org_id,
    std::string_view app_id, std::string_view pipeline_id, std::string_view run_id) {
  return Decoded(client.ListPipelineJobsWithResponse(ctx, org_id, app_id, pipeline_id, run_id, nullptr),
                 "error getting pipeline jobs: %w",
                 "unexpected api response when getting pipeline jobs: %d, %s",
                 &api::ListPipelineJobsResponse::JSON200);
}

// The link is the raw header, left for NextLogPageToken to parse, and is empty when there was no
// response to take it from.
struct LogPage {
  std::vector<api::PipelineStepLog> logs;
  std::string link;
};

base::Result<LogPage> listPipelineLogs(const api::Context& ctx, api::ClientWithResponsesInterface& client,
                                       const api::PipelineJobPartial& job, int64_t step,
                                       const std::optional<std::string>& page) {
  api::ListPipelineStepLogsParams params{.Page = page};
  base::Result<api::ListPipelineStepLogsResponse> rsp = client.ListPipelineStepLogsWithResponse(
      ctx, job.OrgId, job.AppId, job.PipelineId, job.RunId, job.Id, step, &params);
  // Must be read before the response is moved into Decoded.
  std::string link = rsp && rsp->HTTPResponse ? rsp->HTTPResponse->headers.Get("Link") : "";
  ASSIGN_OR_RETURN(std::vector<api::PipelineStepLog> logs,
                   Decoded(std::move(rsp), "failed to get pipeline logs: %w",
                           "unexpected api response when getting pipeline logs: %d, %s",
                           &api::ListPipelineStepLogsResponse::JSON200));
  return LogPage{std::move(logs), std::move(link)};
}

// One page's lines are written together: the follower's cost is then one
// write per page, not per line.
void PrintLogLines(std::ostream& out, const std::vector<api::PipelineStepLog>& logs) {
  std::string text;
  // Looked up once for the page, so its lines share one zone.
  base::timefmt::Zone zone = base::timefmt::Zone::Local();
  for (const api::PipelineStepLog& log : logs) {
    text += "  ";
    text += base::timefmt::FormatDateTime(base::timefmt::ZonedTime(log.At, zone).time());
    text += " [";
    text += log.Level;
    text += "] ";
    text += log.Message;
    text += '\n';
  }
  out << text << std::flush;
}

base::Status printPipelineStepLogs(const api::Context& ctx, api::ClientWithResponsesInterface& client,
                                   std::ostream& out, const api::PipelineJobPartial& job, int64_t step,
                                   const PipelineTiming& timing) {
  // The first page also waits one period. The limit in timing is not applied here: the step is
  // followed until a page names no successor.
  Ticks ticks(*timing.clock, timing.log_poll);
  // Absent for the first page, then the token taken from the previous answer.
  std::optional<std::string> page;
  while (true) {
    timing.clock->SleepUntil(ticks.Next());
    if (ctx.stop.stop_requested()) return base::Fail(Canceled());
    base::Result<LogPage> got = listPipelineLogs(ctx, client, job, step, page);
    if (!got) return base::Fail(base::Errorf("failed to list pipeline logs: %w", got.error()));
    // Printed before the link is parsed, so a malformed link ends the step without losing this
    // page.
    PrintLogLines(out, got->logs);
    ASSIGN_OR_RETURN(std::string next, NextLogPageToken(got->link));
    if (next.empty()) return base::Ok();
    page = std::move(next);
  }
}

void printPipelineJobLogs(const api::Context& ctx, api::ClientWithResponsesInterface& client,
                          std::ostream& out, size_t position, const api::PipelineJobPartial& summary,
                          const PipelineTiming& timing) {
  auto failed = [&out](const base::Error& e) {
    out << "failed to retrieve pipeline job info. err: " << e.Message() << "\n" << std::flush;
  };
  // The job is read again for each step, so steps added while an earlier one was followed are
  // still reached.
  for (size_t k = 0;; ++k) {
    base::Result<api::PipelineJob> job = getPipelineJob(ctx, client, summary);
    // Only reports and returns, which lets PrintPipelineLogs go on to the next job.
    if (!job) return failed(job.error());
    if (!job->Steps || k >= job->Steps->size()) return;
    // Positions count from zero in the code and from one in the output: position 0 and k 0 appear
    // as Job 1 and Step 1.
    std::string header = base::Sprintf(">> Pipeline: %s >> %s (Job %d) >> %s (Step %d)", summary.PipelineId,
                                       summary.Id, position + 1, (*job->Steps)[k].Name, k + 1);
    out << "\n" << header << "\n" << std::flush;

    // A failure is reported, but the status line below is still attempted.
    base::Status logs = printPipelineStepLogs(ctx, client, out, summary, static_cast<int64_t>(k), timing);
    if (!logs) {
      out << "failed to retrieve pipeline step logs. err: " << logs.error().Message() << "\n" << std::flush;
    }

    // The earlier read predates the logs, so its status may be out of date by now.
    job = getPipelineJob(ctx, client, summary);
    if (!job) return failed(job.error());
    // The fresh record may hold fewer steps, so k is checked again; a step that is gone gives an
    // empty status.
    std::string status = job->Steps && k < job->Steps->size() ? (*job->Steps)[k].Status : "";
    out << header << " >> Status: " << status << "\n" << std::flush;
  }
}

}  // namespace

WaitClock& RealWaitClock() {
  // Created on first use and never deleted, so the reference stays valid until the program ends,
  // even in static destructors.
  static SteadyWaitClock* clock = new SteadyWaitClock();
  return *clock;
}

base::Result<api::PipelineRun> SelectPipelineRun(const api::Context& ctx,
                                                 api::ClientWithResponsesInterface& client,
                                                 std::string_view org_id, std::string_view app_id,
                                                 const PipelineRunCondition& condition,
                                                 std::string_view pipeline_id, std::string_view run_id,
                                                 const PipelineTiming& timing) {
  // The closure captures by reference, which works because WaitFor calls it only before returning.
  return WaitFor<api::PipelineRun>(
      ctx, timing, "timeout waiting for pipeline run to met condition",
      [&] {
        return Decoded(client.GetPipelineRunWithResponse(ctx, org_id, app_id, pipeline_id, run_id),
                       "error getting pipeline run: %w",
                       "unexpected api response when getting pipeline run: %d, %s",
                       &api::GetPipelineRunResponse::JSON200);
      },
      condition);
}

base::Result<api::DeploymentResponse> selectDeployment(const api::Context& ctx,
                                                       api::ClientWithResponsesInterface& client,
                                                       std::string_view org_id, std::string_view app_id,
                                                       const DeploymentCondition& condition,
                                                       std::string_view env_id, std::string_view deploy_id,
                                                       const PipelineTiming& timing) {
  return WaitFor<api::DeploymentResponse>(
      ctx, timing, "timed out waiting for deployment to met condition",
      [&] {
        return Decoded(client.GetDeploymentWithResponse(ctx, org_id, app_id, env_id, deploy_id),
                       "failed to get deployment: %w",
                       "unexpected api response when getting deployment: %d, %s",
                       &api::GetDeploymentResponse::JSON200);
      },
      condition);
}

base::Status PrintPipelineLogs(const api::Context& ctx, api::ClientWithResponsesInterface& client,
                               std::ostream& out, std::string_view org_id, std::string_view app_id,
                               std::string_view pipeline_id, std::string_view run_id,
                               const PipelineTiming& timing) {
  // A run that has already finished passes as well, and its logs are then printed.
  auto started = [](const api::PipelineRun& run) { return run.Status != "queued"; };
  // The record itself is dropped; what matters is the failure when the run stays queued past the
  // limit.
  TRY(SelectPipelineRun(ctx, client, org_id, app_id, started, pipeline_id, run_id, timing));
  for (size_t i = 0;; ++i) {
    base::Result<std::vector<api::PipelineJobPartial>> jobs =
        listPipelineJobs(ctx, client, org_id, app_id, pipeline_id, run_id);
    if (!jobs) return base::Fail(base::Errorf("failed to list pipeline jobs: %w", jobs.error()));
    // Compared with the fresh list: if a third job appears while the second is followed, i = 2 is
    // below the new size of 3 and the loop goes on.
    if (i >= jobs->size()) return base::Ok();
    printPipelineJobLogs(ctx, client, out, i, (*jobs)[i], timing);
  }
}

base::Result<std::string> NextLogPageToken(std::string_view link) {
  size_t at = link.find("page=");
  if (at == std::string_view::npos) return std::string();
  // The 5 is the length of "page=". A token written as a%2Bb is returned as a+b.
  std::string_view token = link.substr(at + 5);
  // Without a closing ">;" find gives npos, and the rest of the header is taken.
  token = token.substr(0, token.find(">;"));
  base::Result<std::string> decoded = base::url::QueryUnescape(token);
  if (!decoded) return base::Fail(base::Errorf("failed to unescape page link. nextPageLink: %s", token));
  return decoded;
}

}  // namespace tvx::cmd
