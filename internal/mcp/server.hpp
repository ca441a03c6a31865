// The Model Context Protocol server: its operations, the tool table it
// serves, and the method table that puts it behind the JSON-RPC layer.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/format/format.hpp"
#include "internal/mcp/records.hpp"
#include "internal/rpc/handler.hpp"

namespace veldra::mcp {

using Ctx = rpc::Ctx;

class McpIo {
 public:
  virtual ~McpIo() = default;
  virtual base::Result<CallToolResponse> CallTool(const Ctx& ctx, const CallToolRequest& req) = 0;
  virtual base::Result<GetPromptResponse> GetPrompt(const Ctx& ctx, const GetPromptRequest& req) = 0;
  virtual base::Result<InitializeResponse> Initialize(const Ctx& ctx, const InitializeRequest& req) = 0;
  virtual base::Result<ListPromptsResponse> ListPrompts(const Ctx& ctx, const ListPromptsRequest& req) = 0;
  virtual base::Result<ListResourcesResponse> ListResources(const Ctx& ctx,
                                                            const ListResourcesRequest& req) = 0;
  virtual base::Result<ListResourceTemplatesResponse> ListResourcesTemplates(
      const Ctx& ctx, const ListResourceTemplatesRequest& req) = 0;
  virtual base::Result<ListToolsResponse> ListTools(const Ctx& ctx, const ListToolsRequest& req) = 0;
  virtual base::Result<ReadResourceResponse> ReadResource(const Ctx& ctx, const ReadResourceRequest& req) = 0;
  virtual base::Result<SetLevelResponse> SetLevel(const Ctx& ctx, const SetLevelRequest& req) = 0;
};

// What a tool returns: its content and, when it failed, the error (the
// content may then still hold items).
struct ToolResult {
  std::vector<CallToolResponseContent> contents;
  std::optional<base::Error> error;
};

inline ToolResult ToolFailure(base::Error err) { return ToolResult{.contents = {}, .error = std::move(err)}; }

struct Tool {
  std::string name;
  std::string description;
  // The JSON Schema of the arguments, sent as it is.
  nlohmann::json input_schema = nlohmann::json::object();
  // Given the call's context and its arguments (an object).
  std::function<ToolResult(const Ctx& ctx, const nlohmann::json& arguments)> callable;
};

class Impl final : public McpIo {
 public:
  Impl(std::string instructions, std::vector<Tool> tools);

  base::Result<CallToolResponse> CallTool(const Ctx& ctx, const CallToolRequest& req) override;
  base::Result<GetPromptResponse> GetPrompt(const Ctx& ctx, const GetPromptRequest& req) override;
  base::Result<InitializeResponse> Initialize(const Ctx& ctx, const InitializeRequest& req) override;
  base::Result<ListPromptsResponse> ListPrompts(const Ctx& ctx, const ListPromptsRequest& req) override;
  base::Result<ListResourcesResponse> ListResources(const Ctx& ctx, const ListResourcesRequest& req) override;
  base::Result<ListResourceTemplatesResponse> ListResourcesTemplates(
      const Ctx& ctx, const ListResourceTemplatesRequest& req) override;
  base::Result<ListToolsResponse> ListTools(const Ctx& ctx, const ListToolsRequest& req) override;
  base::Result<ReadResourceResponse> ReadResource(const Ctx& ctx, const ReadResourceRequest& req) override;
  base::Result<SetLevelResponse> SetLevel(const Ctx& ctx, const SetLevelRequest& req) override;

  // Appends tools. The table is read without the lock while a session runs,
  // so this must not be called then.
  void InjectTools(std::vector<Tool> tools);

  const std::string& Instructions() const { return instructions_; }
  const std::vector<Tool>& Tools() const { return tools_; }

 private:
  std::string instructions_;
  std::vector<Tool> tools_;
  // The answer to "tools/list", with its encoded form, made on its first
  // use: the table is fixed while a session runs.
  std::shared_ptr<const ListToolsResponse> listed_;
  std::mutex mu_;
};

// A text item holding the formatted text.
template <class... Args>
CallToolResponseContent NewTextToolResponseContent(std::string_view format, const Args&... args) {
  CallToolResponseContent c;
  c.text = TextContent{.text = base::Sprintf(format, args...), .annotations = std::nullopt};
  return c;
}

// A text item (taken as it is) meant for the given audience.
CallToolResponseContent NewTextToolResponseContentWithAudience(std::string text,
                                                               std::vector<std::string> audience);

// The method table: "initialize", "tools/list", "tools/call", "prompts/list",
// "prompts/get", "resources/list", "resources/templates/list",
// "resources/read" and "logging/setLevel"; other "notifications/" methods
// are dropped, anything else is -32601.
std::shared_ptr<rpc::Handler> AsHandler(std::shared_ptr<McpIo> io);

}  // namespace veldra::mcp
