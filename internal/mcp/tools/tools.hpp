// The table of tools that veldra offers the assistant, and the instructions
// text sent with the server's information.
#pragma once

#include <memory>

#include "base/errors/errors.hpp"
#include "internal/mcp/server.hpp"

namespace veldra::tools {

extern const char* const kInstructions;

// The server with the instructions and the eleven tools in table order.
base::Result<std::shared_ptr<mcp::Impl>> New();

mcp::Tool NewKapaAiDocsTool();
mcp::Tool NewListPathsTool();
mcp::Tool NewCallPathTool();
mcp::Tool NewListTarvexOrgsAndSession();
mcp::Tool NewListAppsAndEnvsForOrganization();
mcp::Tool NewGetTarvexDeploymentSets();
mcp::Tool NewGetWorkloadProfileSchema();
base::Result<mcp::Tool> NewRenderCSVAsTable();
base::Result<mcp::Tool> NewRenderNetworkAsGraph();
base::Result<mcp::Tool> NewRenderTreeAsTree();
mcp::Tool NewDummyMetadataKeysTool();

}  // namespace veldra::tools
