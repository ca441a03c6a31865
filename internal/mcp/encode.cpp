/*
 * Writes the protocol's answers as JSON. Each WriteJson puts one record on a streaming writer and
 * relies on other overloads for nested records, while the ToJson functions run them through
 * Marshal and return the text or an error. The order of the calls and the choice between Field and
 * FieldOmitEmpty fix the wire form, so changing either changes what clients receive.
 */
#include "base/json/json.hpp"
#include "internal/mcp/records.hpp"

namespace veldra::mcp {

// Records are written with their members in declaration order; the optional
// members are left out when empty.

void WriteJson(base::json::Writer& w, const Annotations& a) {
  w.BeginObject();
  // A list that was never filled is null.
  if (a.audience.empty()) {
    w.Key("audience");
    w.Null();
  } else {
    w.Field("audience", a.audience);
  }
  // An unset priority becomes 0.0, which counts as empty and is left out. A priority set to 0.0 is
  // left out as well, while 0.5 is written.
  w.FieldOmitEmpty("priority", a.priority.value_or(0.0));
  w.EndObject();
}

// Writes whichever alternative is set, trying text first, so text wins if both are. With neither
// set the result is an empty object.
void WriteJson(base::json::Writer& w, const ResourceContent& c) {
  w.BeginObject();
  if (c.text_resource) {
    w.Field("uri", c.text_resource->uri);
    w.Field("text", c.text_resource->text);
    w.FieldOmitEmpty("mimeType", c.text_resource->mime_type);
  } else if (c.blob_resource) {
    w.Field("uri", c.blob_resource->uri);
    w.Field("blob", c.blob_resource->blob);
    w.FieldOmitEmpty("mimeType", c.blob_resource->mime_type);
  }
  w.EndObject();
}

// The type member tells the reader which other members to expect, so each branch writes its own
// tag first. The first alternative set wins in the order text, image, resource; with none set the
// object is empty and has no type.
void WriteJson(base::json::Writer& w, const CallToolResponseContent& c) {
  w.BeginObject();
  if (c.text) {
    w.Field("type", "text");
    w.Field("text", c.text->text);
    w.FieldOmitEmpty("annotations", c.text->annotations);
  } else if (c.image) {
    w.Field("type", "image");
    w.Field("mimeType", c.image->mime_type);
    w.Field("data", c.image->data);
    w.FieldOmitEmpty("annotations", c.image->annotations);
  } else if (c.resource) {
    w.Field("type", "resource");
    w.Field("resource", c.resource->resource);
    w.FieldOmitEmpty("annotations", c.resource->annotations);
  }
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const Implementation& i) {
  w.BeginObject();
  w.Field("name", i.name);
  w.Field("version", i.version);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const InitializeResponse& r) {
  w.BeginObject();
  w.Field("protocolVersion", r.protocol_version);
  w.Field("serverInfo", r.server_info);
  // The capabilities are written by hand, not through an overload of their own. Each Key must be
  // followed by exactly one value, here an object that is opened and closed.
  w.Key("capabilities");
  w.BeginObject();
  // In this protocol the presence of a capability announces it, so an empty object is enough for
  // those without settings.
  for (const char* empty : {"logging", "prompts"}) {
    w.Key(empty);
    w.BeginObject();
    w.EndObject();
  }
  w.Key("tools");
  w.BeginObject();
  // When list_changed is false the tools capability is still announced, as an empty object; when
  // true it reads {"listChanged":true}.
  w.FieldOmitEmpty("listChanged", r.tools.list_changed);
  w.EndObject();
  w.Key("resources");
  w.BeginObject();
  w.EndObject();
  w.EndObject();
  w.FieldOmitEmpty("instructions", r.instructions);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const ToolResponse& t) {
  w.BeginObject();
  w.Field("name", t.name);
  w.Field("description", t.description);
  // The key is written in either case. A tool without a schema gets an empty object as its value.
  w.Key("inputSchema");
  if (t.input_schema) {
    w.Json(*t.input_schema);
  } else {
    w.BeginObject();
    w.EndObject();
  }
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const ListToolsResponse& r) {
  w.BeginObject();
  w.FieldOmitEmpty("nextCursor", r.next_cursor);
  // An unset list is written just as an empty one would be, so the tools key is present either
  // way. Being static, the empty list is built once and outlives the call.
  static const std::vector<ToolResponse> kNone;
  w.Field("tools", r.tools ? *r.tools : kNone);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const CallToolResponse& r) {
  w.BeginObject();
  // The protocol's own member: clients read no other flag of a failed call.
  w.FieldOmitEmpty("isError", r.is_error);
  // The content is written even when it is empty, whereas a successful call carries no isError
  // member at all.
  w.Field("content", r.contents);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const PromptArgument& a) {
  w.BeginObject();
  w.Field("name", a.name);
  w.FieldOmitEmpty("description", a.description);
  // An argument that is not required omits the flag instead of writing false.
  w.FieldOmitEmpty("required", a.required);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const Prompt& p) {
  w.BeginObject();
  w.Field("name", p.name);
  w.FieldOmitEmpty("description", p.description);
  // A prompt that takes no arguments has no such key, unlike the enclosing list of prompts, which
  // is written even when empty.
  w.FieldOmitEmpty("arguments", p.arguments);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const ListPromptsResponse& r) {
  w.BeginObject();
  // An empty cursor is left out, and a missing nextCursor is how the protocol marks the last page.
  w.FieldOmitEmpty("nextCursor", r.next_cursor);
  w.Field("prompts", r.prompts);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const PromptMessage& m) {
  w.BeginObject();
  w.Field("role", m.role);
  w.Field("content", m.content);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const GetPromptResponse& r) {
  w.BeginObject();
  // Unlike the description of a listed prompt, this one is written even when it is empty.
  w.Field("description", r.description);
  w.Field("messages", r.messages);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const Resource& r) {
  w.BeginObject();
  w.Field("uri", r.uri);
  w.Field("name", r.name);
  w.FieldOmitEmpty("description", r.description);
  // An unset size and a size of 0 look the same to the reader, since both leave the key out. A
  // size of 12 gives "size":12.
  w.FieldOmitEmpty("size", r.size.value_or(0));
  w.FieldOmitEmpty("mimeType", r.mime_type);
  w.FieldOmitEmpty("annotations", r.annotations);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const ListResourcesResponse& r) {
  w.BeginObject();
  w.FieldOmitEmpty("nextCursor", r.next_cursor);
  w.Field("resources", r.resources);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const ResourceTemplate& r) {
  w.BeginObject();
  w.Field("name", r.name);
  w.Field("uriTemplate", r.uri_template);
  w.FieldOmitEmpty("description", r.description);
  w.FieldOmitEmpty("mimeType", r.mime_type);
  w.FieldOmitEmpty("annotations", r.annotations);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const ListResourceTemplatesResponse& r) {
  w.BeginObject();
  w.FieldOmitEmpty("nextCursor", r.next_cursor);
  // The member is called resources, but the protocol's key for this list is resourceTemplates.
  w.Field("resourceTemplates", r.resources);
  w.EndObject();
}

void WriteJson(base::json::Writer& w, const ReadResourceResponse& r) {
  w.BeginObject();
  w.Field("contents", r.contents);
  w.EndObject();
}

// There is nothing to report, so success is an empty object.
void WriteJson(base::json::Writer& w, const SetLevelResponse&) {
  w.BeginObject();
  w.EndObject();
}

// Each answer type has its own ToJson, which lets the generic Wrap encode any operation's result
// by overload alone.
base::Result<std::string> ToJson(const Annotations& a) { return base::json::Marshal(a); }
base::Result<std::string> ToJson(const ResourceContent& c) { return base::json::Marshal(c); }
base::Result<std::string> ToJson(const CallToolResponseContent& c) { return base::json::Marshal(c); }
base::Result<std::string> ToJson(const InitializeResponse& r) { return base::json::Marshal(r); }
base::Result<std::string> ToJson(const ListToolsResponse& r) {
  // Text encoded beforehand is returned as a copy, and the record's tools and cursor are not
  // consulted. Whoever sets encoded must therefore keep it in step with them.
  if (r.encoded != nullptr) return *r.encoded;
  return base::json::Marshal(r);
}
base::Result<std::string> ToJson(const CallToolResponse& r) { return base::json::Marshal(r); }
base::Result<std::string> ToJson(const ListPromptsResponse& r) { return base::json::Marshal(r); }
base::Result<std::string> ToJson(const GetPromptResponse& r) { return base::json::Marshal(r); }
base::Result<std::string> ToJson(const ListResourcesResponse& r) { return base::json::Marshal(r); }
base::Result<std::string> ToJson(const ListResourceTemplatesResponse& r) { return base::json::Marshal(r); }
base::Result<std::string> ToJson(const ReadResourceResponse& r) { return base::json::Marshal(r); }
base::Result<std::string> ToJson(const SetLevelResponse& r) { return base::json::Marshal(r); }

}  // namespace veldra::mcp
