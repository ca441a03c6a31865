/*
 * Checks what the tool server offers to its clients: the names and order of the tools, the exact
 * ends of their texts, parts of their input schemas, and the fixed answer of the metadata keys
 * tool. The schema checks pick tools by index, so they rest on the order that the name list sets
 * out; adding or moving a tool means changing both.
 */
#include "internal/mcp/tools/tools.hpp"

#include <gtest/gtest.h>

namespace veldra::tools {
namespace {

TEST(ToolTable, ElevenToolsInOrder) {
  auto impl = New();
  ASSERT_TRUE(impl);
  std::vector<std::string> names;
  for (const mcp::Tool& t : (*impl)->Tools()) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "query_tarvex_documentation", "list-veldra-paths", "call-veldra-path",
                       "list_tarvex_orgs_and_session", "list_apps_and_envs_for_tarvex_organization",
                       "get_tarvex_deployment_sets", "get_tarvex_workload_profile_schema",
                       "render_csv_as_table_in_browser", "render_network_as_graph_in_browser",
                       "render_data_as_tree_in_browser", "list_organization_metadata_keys"}));
  EXPECT_EQ((*impl)->Instructions(), kInstructions);
  EXPECT_FALSE(std::string(kInstructions).ends_with("\n"));
  const auto& tools = (*impl)->Tools();
  for (size_t i = 0; i < tools.size(); ++i) {
    // Indexes 3 and 4 are list_tarvex_orgs_and_session and
    // list_apps_and_envs_for_tarvex_organization; their descriptions must keep a final newline and
    // the others must have none.
    EXPECT_EQ(tools[i].description.ends_with("\n"), i == 3 || i == 4) << tools[i].name;
    EXPECT_EQ(tools[i].input_schema["type"], "object") << tools[i].name;
  }
  EXPECT_EQ(tools[3].input_schema, (nlohmann::json{{"type", "object"}, {"additionalProperties", false}}));
  // The root and each child point to the same node definition, which is what lets a tree nest to
  // any depth.
  EXPECT_EQ(tools[9].input_schema["properties"]["root"]["$ref"], "#/$defs/node");
  EXPECT_EQ(tools[9].input_schema["$defs"]["node"]["properties"]["children"]["items"]["$ref"],
            "#/$defs/node");
}

TEST(MetadataKeysTool, SameKeysWhateverTheOrganization) {
  const mcp::Tool tool = NewDummyMetadataKeysTool();
  const std::string want =
      R"(The following workload and resource metadata keys are known for this org in JSON format: )"
      R"([{"key":"Service-Owner","description":"The project team who own this workload and are responsible for development and deployments"},)"
      R"({"key":"Github-Repo-Url","description":"The GitHub repository URL where the source code of a workload can be found"},)"
      R"({"key":"Git-Tag","description":"The Git tag that the container image of this workload comes from"},)"
      R"({"key":"Grafana-Dashboard-Url","description":"The grafana dashboard for the operations metrics"},)"
      R"({"key":"Aws-Arn","description":"The AWS ARN id of the related resource"}])";
  // One call without an organization and one with an org_id must give the same text, byte for
  // byte.
  for (const nlohmann::json& args : {nlohmann::json::object(), nlohmann::json{{"org_id", "a"}}}) {
    mcp::ToolResult r = tool.callable(mcp::Ctx::Background(), args);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.contents.size(), 1u);
    EXPECT_EQ(r.contents[0].text->text, want);
  }
}

}  // namespace
}  // namespace veldra::tools
