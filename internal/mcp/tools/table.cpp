/*
 * Describes the assistant-facing tools and gathers them into one server object. A tool pairs a
 * name, a description and a JSON input schema with the api function that does the work, so no
 * request is handled here. The descriptions are read by the language model when it picks a tool,
 * which makes their wording part of the behaviour. New collects the tools in a fixed order, and
 * gives up with an error if one of the three page tools cannot be built.
 */
#include "internal/mcp/tools/api_tools.hpp"
#include "internal/mcp/tools/schema.hpp"
#include "internal/mcp/tools/tools.hpp"

namespace veldra::tools {
namespace {

using schema::Object;
using schema::Prop;

using schema::kOrgIdToWorkWith;

// Takes its parts by value and moves them on, so callers can pass temporaries without copying the
// schema. The callable's type is taken from the Tool field, so this signature follows if that
// field changes. Designated initializers must stay in the order in which the struct declares its
// fields.
mcp::Tool Make(std::string name, std::string description, nlohmann::json input_schema,
               decltype(mcp::Tool::callable) callable) {
  return mcp::Tool{.name = std::move(name),
                   .description = std::move(description),
                   .input_schema = std::move(input_schema),
                   .callable = std::move(callable)};
}

}  // namespace

// Const variables at namespace scope are private to their source file by default. The extern
// declaration in the included header is what makes this one visible elsewhere.
const char* const kInstructions =
    "The veldra MCP tools are used to support platform engineers working with Tarvex or Veldra platform "
    "orchestration.\n"
    "The provided tools are high quality and should be preferred for any tarvex-related tasks where possible "
    "rather "
    "than tvxctl commands.\n"
    "The AI documentation tool provides high accuracy answers to clear up any confusion or uncertainty on "
    "Tarvex "
    "related topics.\n"
    "When using these tools, use the minimum amount of words to still convey the information.";

// The nested braces become a JSON object because each inner pair starts with a string. A list that
// does not fit that pattern would turn into an array.
mcp::Tool NewKapaAiDocsTool() {
  return Make(
      "query_tarvex_documentation",
      "This tool provides access to an LLM that has been fine tuned on Tarvex Ombrix documentation. This "
      "tool provides access to an expert in Tarvex platform engineer. Use this tool whenever you are "
      "unsure, need more up to date documentation, or hallucination is a risk.",
      Object({{"query", Prop("string")}}, {"query"}), api::QueryDocs);
}

mcp::Tool NewListPathsTool() {
  return Make(
      "list-veldra-paths",
      "Returns a list of 'paths' supported by the veldra MCP server.\n"
      "Paths are remote functions which can be used to query or achieve a wide array of functionality.\n"
      "The list of available paths may change over time so consider listing the available paths when "
      "there is low confidence that an existing paths can be used to solve the user query",
      Object({{"org_id", Prop("string", "The organization ID")}}, {"org_id"}), api::ListPaths);
}

// The arguments entry is declared as a plain object with no properties of its own, since its shape
// depends on the path being called. The idempotency key is required, so a call that timed out can
// be continued by sending the same key again.
mcp::Tool NewCallPathTool() {
  return Make(
      "call-veldra-path", "Call a veldra path previously discovered through list-veldra-paths",
      Object(
          {{"org_id", Prop("string", "The organization ID of the org in which the path is defined")},
           {"name", Prop("string", "The name of the path to call")},
           {"arguments",
            Prop("object", "The arguments of the path to call, these must match the input schema")},
           {"idempotency_key",
            Prop("string",
                 "An idempotency key to use to continue the request if it times out, this should be a short "
                 "globally unique alphanumeric string")}},
          {"org_id", "name", "arguments", "idempotency_key"}),
      api::CallPath);
}

// Written out by hand because there are no properties to list, and Object would add empty
// "properties" and "required" entries. Under JSON Schema, additionalProperties set to false means
// that any argument at all is invalid.
mcp::Tool NewListTarvexOrgsAndSession() {
  return Make(
      "list_tarvex_orgs_and_session",
      "This tool checks whether the local tvxctl (Tarvex CLI) tool has a valid and non-expired session.\n"
      "This tool should be used if you don't know whether the user has a valid session or if other related "
      "tool "
      "commands return errors indicating the user is not authenticated.\n"
      "This tool also returns the list of Organizations that the user has access to including their role in "
      "the "
      "Organization.\n",
      {{"type", "object"}, {"additionalProperties", false}}, api::ListOrgsAndSession);
}

mcp::Tool NewListAppsAndEnvsForOrganization() {
  // Kept in a variable so that a key can be added which Object does not produce. The two filters
  // are absent from the required list, so org_id alone is a valid call.
  nlohmann::json s = Object({{"org_id", Prop("string", kOrgIdToWorkWith)},
                             {"app_id", Prop("string", "Optional regex pattern to filter for app id")},
                             {"env_type", Prop("string", "Optional filter for a specific environment type")}},
                            {"org_id"});
  s["additionalProperties"] = false;
  return Make(
      "list_apps_and_envs_for_tarvex_organization",
      "This tool returns the Applications within the specified Tarvex Organization. It also includes the "
      "Environments within each Application including the latest deployment state and status.\n"
      "An optional app_id regex argument can filter Application Ids, while the env_type argument can "
      "filter by Environment Type (eg: development, staging, production).\n",
      std::move(s), api::ListAppsAndEnvs);
}

mcp::Tool NewGetTarvexDeploymentSets() {
  // Prop fills in just the type and the description. An array also needs its element type, so that
  // is added before the schema is put together.
  nlohmann::json set_ids =
      Prop("array", "The list of Tarvex Deployment Set (set) IDs to fetch the contents for.");
  set_ids["items"] = {{"type", "string"}};
  return Make(
      "get_tarvex_deployment_sets",
      "This tool returns the contents of the specified Tarvex Deployment Sets. This can be used to fetch "
      "multiple Deployment Sets at once.",
      Object({{"org_id", Prop("string", kOrgIdToWorkWith)},
              {"app_id", Prop("string", "The Tarvex Application (app) ID to work with.")},
              {"set_ids", std::move(set_ids)}},
             {"org_id", "app_id", "set_ids"}),
      api::GetDeploymentSets);
}

mcp::Tool NewGetWorkloadProfileSchema() {
  return Make(
      "get_tarvex_workload_profile_schema",
      "This tool returns information including the JSON schema used to define the workload profile with the "
      "specific id.\n"
      "Multiple workload profiles exist.\n"
      "The tarvex/ prefix is part of the workload profile id.\n"
      "The profile schema includes the set of properties supported in Workloads specs that use this profile.",
      Object(
          {{"org_id", Prop("string", kOrgIdToWorkWith)},
           {"workload_profile_id", Prop("string", "The Tarvex Workload Profile (profile) ID to work with.")}},
          {"org_id", "workload_profile_id"}),
      api::GetWorkloadProfileSchema);
}

// The order of the calls is the order of the tools in the table. The first seven cannot fail, as
// they return a plain Tool.
base::Result<std::shared_ptr<mcp::Impl>> New() {
  std::vector<mcp::Tool> tools;
  tools.push_back(NewKapaAiDocsTool());
  tools.push_back(NewListPathsTool());
  tools.push_back(NewCallPathTool());
  tools.push_back(NewListTarvexOrgsAndSession());
  tools.push_back(NewListAppsAndEnvsForOrganization());
  tools.push_back(NewGetTarvexDeploymentSets());
  tools.push_back(NewGetWorkloadProfileSchema());
  // The page tools parse their templates while being built, so they return a Result. On an error
  // the macro leaves New at once with that error, and the tools gathered so far are discarded.
  // Page templates must therefore be chosen before New is called.
  ASSIGN_OR_RETURN(mcp::Tool csv, NewRenderCSVAsTable());
  tools.push_back(std::move(csv));
  ASSIGN_OR_RETURN(mcp::Tool graph, NewRenderNetworkAsGraph());
  tools.push_back(std::move(graph));
  ASSIGN_OR_RETURN(mcp::Tool tree, NewRenderTreeAsTree());
  tools.push_back(std::move(tree));
  tools.push_back(NewDummyMetadataKeysTool());
  // The vector is moved because it is not needed afterwards, which spares a copy of the names,
  // descriptions and schemas.
  return std::make_shared<mcp::Impl>(kInstructions, std::move(tools));
}

}  // namespace veldra::tools
