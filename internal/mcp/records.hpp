// The Model Context Protocol records that veldra reads and writes, and the
// content items that tools answer with.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/errors.hpp"

namespace veldra::mcp {

struct Implementation {
  std::string name;
  std::string version;
};

struct Annotations {
  std::vector<std::string> audience;
  std::optional<double> priority;
};

struct TextContent {
  std::string text;
  std::optional<Annotations> annotations;
};

struct ImageContent {
  std::string mime_type;
  std::string data;
  std::optional<Annotations> annotations;
};

struct TextResourceContent {
  std::string uri;
  std::string text;
  std::string mime_type;
};

struct BlobResourceContent {
  std::string uri;
  std::optional<std::string> blob;
  std::string mime_type;
};

// Written as its first present member; {} when none is.
struct ResourceContent {
  std::optional<TextResourceContent> text_resource;
  std::optional<BlobResourceContent> blob_resource;
};

struct EmbeddedResource {
  ResourceContent resource;
  std::optional<Annotations> annotations;
};

// Written as its first present member; {} when none is.
struct CallToolResponseContent {
  std::optional<TextContent> text;
  std::optional<ImageContent> image;
  std::optional<EmbeddedResource> resource;
};
using PromptMessageContent = CallToolResponseContent;

struct InitializeRequest {
  std::string protocol_version;
  Implementation client_info;
  nlohmann::json capabilities = nlohmann::json::object();
};

struct ToolsCapability {
  bool list_changed = false;
};

struct InitializeResponse {
  std::string protocol_version;
  Implementation server_info;
  ToolsCapability tools;  // the logging, prompts and resources capabilities have no fields
  std::string instructions;
};

// The list requests: the cursor is read and not used.
struct ListRequest {
  std::string cursor;
};
using ListToolsRequest = ListRequest;
using ListPromptsRequest = ListRequest;
using ListResourcesRequest = ListRequest;
using ListResourceTemplatesRequest = ListRequest;

struct ToolResponse {
  std::string name;
  std::string description;
  std::shared_ptr<const nlohmann::json> input_schema;
};

struct ListToolsResponse {
  std::string next_cursor;
  // Shared with the server, which lists the same tools on every call; null
  // for none.
  std::shared_ptr<const std::vector<ToolResponse>> tools;
  // The encoded form of this answer, when the server keeps one: the table of
  // tools is fixed while a session runs, so it is encoded once.
  std::shared_ptr<const std::string> encoded;
};

struct CallToolRequest {
  std::string name;
  nlohmann::json arguments = nlohmann::json::object();
};

struct CallToolResponse {
  bool is_error = false;
  std::vector<CallToolResponseContent> contents;
};

struct PromptArgument {
  std::string name;
  std::string description;
  bool required = false;
};

struct Prompt {
  std::string name;
  std::string description;
  std::vector<PromptArgument> arguments;
};

struct ListPromptsResponse {
  std::string next_cursor;
  std::vector<Prompt> prompts;
};

struct GetPromptRequest {
  std::string name;
  std::string description;
  nlohmann::json arguments = nlohmann::json::object();
};

struct PromptMessage {
  std::string role;
  PromptMessageContent content;
};

struct GetPromptResponse {
  std::string description;
  std::vector<PromptMessage> messages;
};

struct Resource {
  std::string uri;
  std::string name;
  std::string description;
  std::optional<int64_t> size;
  std::string mime_type;
  std::optional<Annotations> annotations;
};

struct ListResourcesResponse {
  std::string next_cursor;
  std::vector<Resource> resources;
};

struct ResourceTemplate {
  std::string name;
  std::string uri_template;
  std::string description;
  std::string mime_type;
  std::optional<Annotations> annotations;
};

struct ListResourceTemplatesResponse {
  std::string next_cursor;
  std::vector<ResourceTemplate> resources;  // key "resourceTemplates"
};

struct ReadResourceRequest {
  std::string uri;
};

struct ReadResourceResponse {
  std::vector<ResourceContent> contents;
};

struct SetLevelRequest {
  std::string level;
};

struct SetLevelResponse {};

// The compact JSON text of each response record and content item, members in
// declaration order (WriteJson overloads for the JSON layer's writer). Fails
// for a value that JSON cannot hold (a priority that is not a finite number).
base::Result<std::string> ToJson(const Annotations& a);
base::Result<std::string> ToJson(const ResourceContent& c);
base::Result<std::string> ToJson(const CallToolResponseContent& c);
base::Result<std::string> ToJson(const InitializeResponse& r);
base::Result<std::string> ToJson(const ListToolsResponse& r);
base::Result<std::string> ToJson(const CallToolResponse& r);
base::Result<std::string> ToJson(const ListPromptsResponse& r);
base::Result<std::string> ToJson(const GetPromptResponse& r);
base::Result<std::string> ToJson(const ListResourcesResponse& r);
base::Result<std::string> ToJson(const ListResourceTemplatesResponse& r);
base::Result<std::string> ToJson(const ReadResourceResponse& r);
base::Result<std::string> ToJson(const SetLevelResponse& r);

}  // namespace veldra::mcp
