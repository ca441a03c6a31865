#include "internal/logging/json_text.hpp"
#include "internal/mcp/records.hpp"

namespace veldra::mcp {
namespace {

using jsontext::ListText;
using jsontext::ObjectText;

void MaybeStr(ObjectText& obj, std::string_view key, const std::string& value) {
  if (!value.empty()) obj.Str(key, value);
}

void MaybeAnnotations(ObjectText& obj, const std::optional<Annotations>& a) {
  if (a) obj.Raw("annotations", ToJson(*a));
}

template <class T>
std::string ListOf(const std::vector<T>& items, std::string (*each)(const T&)) {
  std::vector<std::string> parts;
  parts.reserve(items.size());
  for (const T& item : items) parts.push_back(each(item));
  return ListText(parts);
}

std::string ToolJson(const ToolResponse& t) {
  return ObjectText()
      .Str("name", t.name)
      .Str("description", t.description)
      .Raw("inputSchema", t.input_schema)
      .Close();
}

std::string PromptArgumentJson(const PromptArgument& a) {
  ObjectText obj;
  obj.Str("name", a.name);
  MaybeStr(obj, "description", a.description);
  if (a.required) obj.Raw("required", "true");
  return std::move(obj).Close();
}

std::string PromptJson(const Prompt& p) {
  ObjectText obj;
  obj.Str("name", p.name);
  MaybeStr(obj, "description", p.description);
  if (!p.arguments.empty()) obj.Raw("arguments", ListOf(p.arguments, &PromptArgumentJson));
  return std::move(obj).Close();
}

std::string PromptMessageJson(const PromptMessage& m) {
  return ObjectText().Str("role", m.role).Raw("content", ToJson(m.content)).Close();
}

std::string ResourceJson(const Resource& r) {
  ObjectText obj;
  obj.Str("uri", r.uri).Str("name", r.name);
  MaybeStr(obj, "description", r.description);
  if (r.size && *r.size != 0) obj.Raw("size", std::to_string(*r.size));
  MaybeStr(obj, "mimeType", r.mime_type);
  MaybeAnnotations(obj, r.annotations);
  return std::move(obj).Close();
}

std::string ResourceTemplateJson(const ResourceTemplate& r) {
  ObjectText obj;
  obj.Str("name", r.name).Str("uriTemplate", r.uri_template);
  MaybeStr(obj, "description", r.description);
  MaybeStr(obj, "mimeType", r.mime_type);
  MaybeAnnotations(obj, r.annotations);
  return std::move(obj).Close();
}

std::string ContentJson(const CallToolResponseContent& c) { return ToJson(c); }
std::string ResourceContentJson(const ResourceContent& c) { return ToJson(c); }

}  // namespace

std::string ToJson(const Annotations& a) {
  ObjectText obj;
  if (a.audience.empty()) {
    obj.Raw("audience", "null");
  } else {
    std::vector<std::string> names;
    for (const std::string& s : a.audience) names.push_back(jsontext::EncodeString(s));
    obj.Raw("audience", ListText(names));
  }
  if (a.priority && *a.priority != 0) obj.Value("priority", *a.priority);
  return std::move(obj).Close();
}

std::string ToJson(const ResourceContent& c) {
  if (c.text_resource) {
    ObjectText obj;
    obj.Str("uri", c.text_resource->uri).Str("text", c.text_resource->text);
    MaybeStr(obj, "mimeType", c.text_resource->mime_type);
    return std::move(obj).Close();
  }
  if (c.blob_resource) {
    ObjectText obj;
    obj.Str("uri", c.blob_resource->uri);
    obj.Raw("blob", c.blob_resource->blob ? jsontext::EncodeString(*c.blob_resource->blob) : "null");
    MaybeStr(obj, "mimeType", c.blob_resource->mime_type);
    return std::move(obj).Close();
  }
  return "{}";
}

std::string ToJson(const CallToolResponseContent& c) {
  ObjectText obj;
  if (c.text) {
    obj.Str("type", "text").Str("text", c.text->text);
    MaybeAnnotations(obj, c.text->annotations);
  } else if (c.image) {
    obj.Str("type", "image").Str("mimeType", c.image->mime_type).Str("data", c.image->data);
    MaybeAnnotations(obj, c.image->annotations);
  } else if (c.resource) {
    obj.Str("type", "resource").Raw("resource", ToJson(c.resource->resource));
    MaybeAnnotations(obj, c.resource->annotations);
  }
  return std::move(obj).Close();
}

std::string ToJson(const InitializeResponse& r) {
  ObjectText tools;
  if (r.tools.list_changed) tools.Raw("listChanged", "true");
  const std::string caps = ObjectText()
                               .Raw("logging", "{}")
                               .Raw("prompts", "{}")
                               .Raw("tools", std::move(tools).Close())
                               .Raw("resources", "{}")
                               .Close();
  ObjectText obj;
  obj.Str("protocolVersion", r.protocol_version)
      .Raw("serverInfo",
           ObjectText().Str("name", r.server_info.name).Str("version", r.server_info.version).Close())
      .Raw("capabilities", caps);
  MaybeStr(obj, "instructions", r.instructions);
  return std::move(obj).Close();
}

std::string ToJson(const ListToolsResponse& r) {
  ObjectText obj;
  MaybeStr(obj, "nextCursor", r.next_cursor);
  obj.Raw("tools", ListOf(r.tools, &ToolJson));
  return std::move(obj).Close();
}

std::string ToJson(const CallToolResponse& r) {
  ObjectText obj;
  // "is_error" is this server's own member; "isError" is the one that
  // clients of the protocol read.
  if (r.is_error) obj.Raw("is_error", "true").Raw("isError", "true");
  obj.Raw("content", ListOf(r.contents, &ContentJson));
  return std::move(obj).Close();
}

std::string ToJson(const ListPromptsResponse& r) {
  ObjectText obj;
  MaybeStr(obj, "nextCursor", r.next_cursor);
  obj.Raw("prompts", ListOf(r.prompts, &PromptJson));
  return std::move(obj).Close();
}

std::string ToJson(const GetPromptResponse& r) {
  return ObjectText()
      .Str("description", r.description)
      .Raw("messages", ListOf(r.messages, &PromptMessageJson))
      .Close();
}

std::string ToJson(const ListResourcesResponse& r) {
  ObjectText obj;
  MaybeStr(obj, "nextCursor", r.next_cursor);
  obj.Raw("resources", ListOf(r.resources, &ResourceJson));
  return std::move(obj).Close();
}

std::string ToJson(const ListResourceTemplatesResponse& r) {
  ObjectText obj;
  MaybeStr(obj, "nextCursor", r.next_cursor);
  obj.Raw("resourceTemplates", ListOf(r.resources, &ResourceTemplateJson));
  return std::move(obj).Close();
}

std::string ToJson(const ReadResourceResponse& r) {
  return ObjectText().Raw("contents", ListOf(r.contents, &ResourceContentJson)).Close();
}

std::string ToJson(const SetLevelResponse&) { return "{}"; }

}  // namespace veldra::mcp
