/*
 * Fills the request records from parsed JSON values. Each reader lists its keys, and ReadObject
 * calls back with the index of the key that matched, so a name's position in kKeys decides which
 * member receives the value. Members of a fixed type go through the decoder, while capabilities
 * and arguments are free-form and taken over whole by ReadAnyMap.
 */
#include "internal/mcp/decode.hpp"

#include <string_view>

#include "base/json/json.hpp"

namespace veldra::mcp {
namespace {

using base::json::Decoder;
using base::json::Value;

// A map of any JSON values; null leaves it as it is.
void ReadAnyMap(Decoder& d, const Value& v, nlohmann::json& out) {
  // Tested before the object check, because null would otherwise be reported as a mismatch.
  if (v.is_null()) return;
  if (!v.is_object()) {
    // A list, string or number is reported to the decoder, and the output keeps its earlier value.
    d.TypeMismatch(v, "map[string]interface {}");
    return;
  }
  out = v;
}

}  // namespace

void ReadJson(Decoder& d, const Value& v, Implementation& out) {
  static constexpr std::string_view kKeys[] = {"name", "version"};
  // Index 0 is the name and any other index the version, so a third key would need a branch of its
  // own.
  d.ReadObject(v, "mcp.Implementation", kKeys,
               [&](size_t field, const Value& x) { d.Read(x, field == 0 ? out.name : out.version); });
}

void ReadJson(Decoder& d, const Value& v, InitializeRequest& out) {
  static constexpr std::string_view kKeys[] = {"protocolVersion", "clientInfo", "capabilities"};
  d.ReadObject(v, "mcp.InitializeRequest", kKeys, [&](size_t field, const Value& x) {
    switch (field) {
      case 0:
        // The case numbers are positions in kKeys and have to move with them.
        d.Read(x, out.protocol_version);
        break;
      case 1:
        d.Read(x, out.client_info);
        break;
      case 2:
        ReadAnyMap(d, x, out.capabilities);
        break;
    }
  });
}

void ReadJson(Decoder& d, const Value& v, ListRequest& out) {
  static constexpr std::string_view kKeys[] = {"cursor"};
  // With a single key the index carries no information, so the callback leaves it unnamed.
  d.ReadObject(v, "mcp.ListRequest", kKeys, [&](size_t, const Value& x) { d.Read(x, out.cursor); });
}

void ReadJson(Decoder& d, const Value& v, CallToolRequest& out) {
  static constexpr std::string_view kKeys[] = {"name", "arguments"};
  d.ReadObject(v, "mcp.CallToolRequest", kKeys, [&](size_t field, const Value& x) {
    if (field == 0) {
      d.Read(x, out.name);
    } else {
      // Reached for index 1 only, since the list has two keys. The arguments are kept as JSON
      // because their shape depends on the tool.
      ReadAnyMap(d, x, out.arguments);
    }
  });
}

void ReadJson(Decoder& d, const Value& v, GetPromptRequest& out) {
  static constexpr std::string_view kKeys[] = {"name", "description", "arguments"};
  d.ReadObject(v, "mcp.GetPromptRequest", kKeys, [&](size_t field, const Value& x) {
    // The free-form member is split off first, so that the two remaining ones can share a single
    // typed read.
    if (field == 2) {
      ReadAnyMap(d, x, out.arguments);
    } else {
      d.Read(x, field == 0 ? out.name : out.description);
    }
  });
}

void ReadJson(Decoder& d, const Value& v, ReadResourceRequest& out) {
  static constexpr std::string_view kKeys[] = {"uri"};
  d.ReadObject(v, "mcp.ReadResourceRequest", kKeys, [&](size_t, const Value& x) { d.Read(x, out.uri); });
}

void ReadJson(Decoder& d, const Value& v, SetLevelRequest& out) {
  static constexpr std::string_view kKeys[] = {"level"};
  d.ReadObject(v, "mcp.SetLevelRequest", kKeys, [&](size_t, const Value& x) { d.Read(x, out.level); });
}

}  // namespace veldra::mcp
