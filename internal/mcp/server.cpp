/*
 * Answers the protocol's operations from a table of tools and a fixed instructions text. Tools
 * enter through the constructor or InjectTools; CallTool searches the table by name and runs the
 * match, while ListTools encodes the table once and hands out the kept answer until InjectTools
 * drops it. Prompts and resources are not offered: listing them gives empty answers, and asking
 * for one gives a JSON-RPC error.
 */
#include "internal/mcp/server.hpp"

#include "internal/logging/version.hpp"
#include "internal/rpc/records.hpp"

namespace veldra::mcp {

CallToolResponseContent NewTextToolResponseContentWithAudience(std::string text,
                                                               std::vector<std::string> audience) {
  CallToolResponseContent c;
  c.text = TextContent{.text = std::move(text),
                       .annotations = Annotations{.audience = std::move(audience), .priority = std::nullopt}};
  return c;
}

Impl::Impl(std::string instructions, std::vector<Tool> tools) : instructions_(std::move(instructions)) {
  InjectTools(std::move(tools));
}

// Runs the first tool whose name matches exactly, so a later duplicate is listed but not reached.
// A tool that fails still gives a successful result, with is_error set; an unknown name is a
// JSON-RPC error instead.
base::Result<CallToolResponse> Impl::CallTool(const Ctx& ctx, const CallToolRequest& req) {
  for (const Tool& tool : tools_) {
    if (tool.name != req.name) continue;
    ToolResult res = tool.callable(ctx, req.arguments);
    CallToolResponse out{.is_error = false, .contents = std::move(res.contents)};
    if (res.error) {
      // Added after the tool's own items, so partial output stays in front of the error text.
      out.contents.push_back(NewTextToolResponseContentWithAudience(res.error->Message(), {"assistant"}));
      out.is_error = true;
    }
    return out;
  }
  return base::Fail(
      rpc::JsonRpcError{.code = rpc::kInvalidRequest, .message = "tool not found", .data = {}}.ToError());
}

base::Result<GetPromptResponse> Impl::GetPrompt(const Ctx&, const GetPromptRequest&) {
  return base::Fail(
      rpc::JsonRpcError{.code = rpc::kInvalidParams, .message = "Unknown prompt", .data = {}}.ToError());
}

base::Result<InitializeResponse> Impl::Initialize(const Ctx&, const InitializeRequest& req) {
  const logging::BuildIdentity& id = logging::ProgramIdentity();
  // The client's protocol version is echoed back whatever it is; no version is compared or
  // refused.
  return InitializeResponse{
      .protocol_version = req.protocol_version,
      .server_info = {.name = std::string(logging::ModuleName(id)), .version = id.version},
      .tools = {.list_changed = true},
      .instructions = instructions_};
}

base::Result<ListPromptsResponse> Impl::ListPrompts(const Ctx&, const ListPromptsRequest&) {
  return ListPromptsResponse{};
}

base::Result<ListResourcesResponse> Impl::ListResources(const Ctx&, const ListResourcesRequest&) {
  return ListResourcesResponse{};
}

base::Result<ListResourceTemplatesResponse> Impl::ListResourcesTemplates(
    const Ctx&, const ListResourceTemplatesRequest&) {
  return ListResourceTemplatesResponse{};
}

base::Result<ListToolsResponse> Impl::ListTools(const Ctx&, const ListToolsRequest&) {
  std::lock_guard lock(mu_);
  if (listed_ == nullptr) {
    auto tools = std::make_shared<std::vector<ToolResponse>>();
    tools->reserve(tools_.size());
    for (const Tool& t : tools_) {
      tools->push_back(ToolResponse{.name = t.name,
                                    .description = t.description,
                                    .input_schema = std::make_shared<const nlohmann::json>(t.input_schema)});
    }
    ListToolsResponse listed{.next_cursor = {}, .tools = std::move(tools), .encoded = nullptr};
    // A failed encoding returns here with listed_ still null, so the next call builds the answer
    // again.
    ASSIGN_OR_RETURN(std::string text, ToJson(listed));
    listed.encoded = std::make_shared<const std::string>(std::move(text));
    listed_ = std::make_shared<const ListToolsResponse>(std::move(listed));
  }
  // The copy shares the tools and the encoded text through their pointers, so it stays valid after
  // InjectTools drops listed_.
  return *listed_;
}

base::Result<ReadResourceResponse> Impl::ReadResource(const Ctx&, const ReadResourceRequest&) {
  return base::Fail(
      rpc::JsonRpcError{.code = rpc::kResourceNotFound, .message = "Unknown resource", .data = {}}.ToError());
}

base::Result<SetLevelResponse> Impl::SetLevel(const Ctx&, const SetLevelRequest&) {
  return SetLevelResponse{};
}

void Impl::InjectTools(std::vector<Tool> tools) {
  std::lock_guard lock(mu_);
  tools_.insert(tools_.end(), std::make_move_iterator(tools.begin()), std::make_move_iterator(tools.end()));
  // Without this reset, ListTools would keep answering with the table as it was before the append.
  listed_ = nullptr;
}

}  // namespace veldra::mcp
