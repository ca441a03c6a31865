#include "internal/mcp/tools/api_tools.hpp"
#include "internal/mcp/tools/schema.hpp"
#include "internal/mcp/tools/tools.hpp"

namespace veldra::tools {
namespace {

using schema::Object;
using schema::Prop;

using schema::kOrgIdToWorkWith;
constexpr const char* kClassDescription =
    "The class of the node. Well known classes are: 'org', 'app', 'env_type', 'env', 'workload', 'resource', "
    "and "
    "'other' but arbitrary strings can be used too";

mcp::Tool Make(std::string name, std::string description, nlohmann::json input_schema,
               decltype(mcp::Tool::callable) callable) {
  return mcp::Tool{.name = std::move(name),
                   .description = std::move(description),
                   .input_schema = std::move(input_schema),
                   .callable = std::move(callable)};
}

// Until their own callables are built, these tools answer every call with a
// tool error.
mcp::Tool Pending(std::string name, std::string description, nlohmann::json input_schema) {
  auto callable = [name](const mcp::Ctx&, const nlohmann::json&) {
    return mcp::ToolFailure(base::Errorf("the tool %s is not available yet", name));
  };
  return Make(std::move(name), std::move(description), std::move(input_schema), std::move(callable));
}

}  // namespace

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

base::Result<mcp::Tool> NewRenderCSVAsTable() {
  return Pending(
      "render_csv_as_table_in_browser",
      "This tool can be used to render CSV data as a pretty html table in the users browser",
      Object({{"raw", Prop("string", "The raw multiline csv content")},
              {"first_row_is_header", Prop("boolean", "Whether the first row of csv is the header")}},
             {"raw"}));
}

base::Result<mcp::Tool> NewRenderNetworkAsGraph() {
  nlohmann::json node =
      Object({{"id", Prop("string")},
              {"class", Prop("string", kClassDescription)},
              {"data", Prop("object", "Arbitrary additional metadata to include on the node visualisation")}},
             {"id", "class"});
  node["description"] = "A node in the network graph";
  nlohmann::json link =
      Object({{"source", Prop("string", "The source node id of the link")},
              {"target", Prop("string", "The target node id of the link")},
              {"explanation",
               Prop("string", "An optional short label for the link describing what the relationship is")}},
             {"source", "target"});
  link["description"] = "A link in the network graph";
  nlohmann::json nodes = Prop("array", "The list of nodes in the network");
  nodes["items"] = std::move(node);
  nlohmann::json links = Prop("array", "The list of links between nodes in the network");
  links["items"] = std::move(link);
  return Pending(
      "render_network_as_graph_in_browser",
      "This tool will render an interconnected network as a force directed graph in the browser. Use this "
      "to present relationships between entities in a visual way which may be easier than text for users "
      "to consume.",
      Object({{"nodes", std::move(nodes)}, {"links", std::move(links)}}, {"nodes", "links"}));
}

base::Result<mcp::Tool> NewRenderTreeAsTree() {
  nlohmann::json children = Prop("array");
  children["items"] = {{"$ref", "#/$defs/node"}};
  nlohmann::json node =
      Object({{"name", Prop("string", "The name of the node")},
              {"class", Prop("string", kClassDescription)},
              {"data", Prop("object", "Arbitrary additional metadata to include on the node visualisation")},
              {"children", std::move(children)}},
             {"name", "class"});
  node["description"] = "A node in the tree structure";
  nlohmann::json s = Object(
      {{"root", {{"$ref", "#/$defs/node"}, {"description", "The root of the tree structure"}}}}, {"root"});
  s["$defs"] = {{"node", std::move(node)}};
  return Pending(
      "render_data_as_tree_in_browser",
      "This tool will render a hierarchy such as a tree structure or directory tree in a user friendly "
      "way in the browser.",
      std::move(s));
}

base::Result<std::shared_ptr<mcp::Impl>> New() {
  std::vector<mcp::Tool> tools;
  tools.push_back(NewKapaAiDocsTool());
  tools.push_back(NewListPathsTool());
  tools.push_back(NewCallPathTool());
  tools.push_back(NewListTarvexOrgsAndSession());
  tools.push_back(NewListAppsAndEnvsForOrganization());
  tools.push_back(NewGetTarvexDeploymentSets());
  tools.push_back(NewGetWorkloadProfileSchema());
  ASSIGN_OR_RETURN(mcp::Tool csv, NewRenderCSVAsTable());
  tools.push_back(std::move(csv));
  ASSIGN_OR_RETURN(mcp::Tool graph, NewRenderNetworkAsGraph());
  tools.push_back(std::move(graph));
  ASSIGN_OR_RETURN(mcp::Tool tree, NewRenderTreeAsTree());
  tools.push_back(std::move(tree));
  tools.push_back(NewDummyMetadataKeysTool());
  return std::make_shared<mcp::Impl>(kInstructions, std::move(tools));
}

}  // namespace veldra::tools
