// Waiting for pipeline runs and deployments, and following a run's step logs
// as they are written. Used by `deploy --wait` and `score deploy --wait`.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string_view>

#include "apiclient/client/apps.hpp"
#include "apiclient/client/client.hpp"
#include "apiclient/client/pipelines.hpp"
#include "base/errors/errors.hpp"

namespace tvx::cmd {

// The time source of the waits; tests replace it with one that does not
// sleep.
class WaitClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~WaitClock() = default;
  virtual TimePoint Now() = 0;
  virtual void SleepUntil(TimePoint t) = 0;
};

// The steady clock and a real sleep.
WaitClock& RealWaitClock();

// How often the waits read and how long they keep at it.
struct PipelineTiming {
  // Between two reads of a run or a deployment; the first read is one
  // period after the call.
  std::chrono::steady_clock::duration poll = std::chrono::seconds(5);
  // From the call, reads included.
  std::chrono::steady_clock::duration limit = std::chrono::seconds(300);
  // Between two pages of a step's logs.
  std::chrono::steady_clock::duration log_poll = std::chrono::seconds(1);
  WaitClock* clock = &RealWaitClock();
};

using PipelineRunCondition = std::function<bool(const apiclient::client::PipelineRun&)>;
using DeploymentCondition = std::function<bool(const apiclient::client::DeploymentResponse&)>;

// The first read of the run that satisfies `condition`; fails after
// `timing.limit`, on a failed read or on an answer other than 200.
base::Result<apiclient::client::PipelineRun> SelectPipelineRun(
    const apiclient::client::Context& ctx, apiclient::client::ClientWithResponsesInterface& client,
    std::string_view org_id, std::string_view app_id, const PipelineRunCondition& condition,
    std::string_view pipeline_id, std::string_view run_id, const PipelineTiming& timing = {});

// The same for a deployment of an environment.
base::Result<apiclient::client::DeploymentResponse> selectDeployment(
    const apiclient::client::Context& ctx, apiclient::client::ClientWithResponsesInterface& client,
    std::string_view org_id, std::string_view app_id, const DeploymentCondition& condition,
    std::string_view env_id, std::string_view deploy_id, const PipelineTiming& timing = {});

// Waits until the run has left the queue, then writes to `out` every job's
// steps with their logs and final status, reading the job list afresh before
// each job so that jobs added meanwhile are followed too. A job or a step's
// logs that cannot be read is reported in one line and the follow goes on;
// a run or job list that cannot be read fails it.
base::Status PrintPipelineLogs(const apiclient::client::Context& ctx,
                               apiclient::client::ClientWithResponsesInterface& client, std::ostream& out,
                               std::string_view org_id, std::string_view app_id, std::string_view pipeline_id,
                               std::string_view run_id, const PipelineTiming& timing = {});

// The page token of a step-log answer's "Link" header: the text between the
// first "page=" and the next ">;", query-unescaped. Empty when there is no
// further page (no header, an empty one, or one that names no page).
base::Result<std::string> NextLogPageToken(std::string_view link);

}  // namespace tvx::cmd
