// What the tools that reach the service do when called.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "internal/mcp/server.hpp"

namespace veldra::tools::api {

mcp::ToolResult QueryDocs(const mcp::Ctx& ctx, const nlohmann::json& args);
mcp::ToolResult ListPaths(const mcp::Ctx& ctx, const nlohmann::json& args);
mcp::ToolResult CallPath(const mcp::Ctx& ctx, const nlohmann::json& args);
mcp::ToolResult ListOrgsAndSession(const mcp::Ctx& ctx, const nlohmann::json& args);
mcp::ToolResult ListAppsAndEnvs(const mcp::Ctx& ctx, const nlohmann::json& args);
mcp::ToolResult GetDeploymentSets(const mcp::Ctx& ctx, const nlohmann::json& args);
mcp::ToolResult GetWorkloadProfileSchema(const mcp::Ctx& ctx, const nlohmann::json& args);

// The error for an answer of 200 that gave no result (a body that was not
// JSON), naming what was asked for.
base::Error Unreadable(std::string_view what);

// At most this many environment lists are requested at once.
inline constexpr int kEnvironmentFetches = 10;

}  // namespace veldra::tools::api
