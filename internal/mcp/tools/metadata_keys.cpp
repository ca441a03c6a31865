/*
 * Builds a tool that answers with a fixed table of metadata keys and their descriptions. Each call
 * turns the table into JSON through WriteJson and puts it into one text answer; nothing is stored
 * between calls.
 */
#include <string>
#include <vector>

#include "base/json/json.hpp"
#include "internal/mcp/tools/schema.hpp"
#include "internal/mcp/tools/tools.hpp"

namespace veldra::tools {
namespace {

// The views do not own their text. That works because the table below fills them from string
// literals, which live as long as the program; text built at run time would need an owner.
struct Fake {
  std::string_view key;
  std::string_view description;
};

void WriteJson(base::json::Writer& w, const Fake& f) {
  w.BeginObject();
  w.Field("key", f.key);
  w.Field("description", f.description);
  w.EndObject();
}

// The answer lists the keys in this order, and a new entry needs no change elsewhere in the code.
constexpr Fake kKnownKeys[] = {
    {"Service-Owner",
     "The project team who own this workload and are responsible for development and deployments"},
    {"Github-Repo-Url", "The GitHub repository URL where the source code of a workload can be found"},
    {"Git-Tag", "The Git tag that the container image of this workload comes from"},
    {"Grafana-Dashboard-Url", "The grafana dashboard for the operations metrics"},
    {"Aws-Arn", "The AWS ARN id of the related resource"},
};

}  // namespace

mcp::Tool NewDummyMetadataKeysTool() {
  // The same fixed keys for every organization: no service is asked.
  auto callable = [](const mcp::Ctx&, const nlohmann::json&) {
    base::Result<std::string> keys =
        base::json::Marshal(std::vector<Fake>(std::begin(kKnownKeys), std::end(kKnownKeys)));
    if (!keys) return mcp::ToolFailure(keys.error());
    return mcp::ToolResult{
        .contents = {mcp::NewTextToolResponseContent(
            "The following workload and resource metadata keys are known for this org in JSON format: %s",
            *keys)},
        .error = std::nullopt};
  };
  // The schema demands org_id, but the callable ignores its arguments, so the answer does not
  // depend on it.
  return mcp::Tool{.name = "list_organization_metadata_keys",
                   .description =
                       "This tool lists the known metadata keys for an organization. The metadata values "
                       "for workloads are found in the contents of the score spec, in the deployment set, "
                       "or on resources.",
                   .input_schema = schema::Object(
                       {{"org_id", schema::Prop("string", schema::kOrgIdToWorkWith)}}, {"org_id"}),
                   .callable = callable};
}

}  // namespace veldra::tools
