#include "internal/mcp/decode.hpp"

#include <functional>
#include <utility>
#include <vector>

#include "base/format/format.hpp"

namespace veldra::mcp {
namespace {

std::string_view JsonTypeName(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      return "object";
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::boolean:
      return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "number";
    default:
      return "null";
  }
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// One known member: its key and how a non-null value is stored.
struct Field {
  std::string_view key;
  std::function<base::Status(const nlohmann::json&, std::string_view where)> set;
};

base::Status Mismatch(const nlohmann::json& v, std::string_view where, std::string_view go_type) {
  return base::Fail(base::NewError(base::Sprintf(
      "json: cannot unmarshal %s into Go struct field %s of type %s", JsonTypeName(v), where, go_type)));
}

Field Text(std::string_view key, std::string& target) {
  return {key, [&target](const nlohmann::json& v, std::string_view where) -> base::Status {
            if (!v.is_string()) return Mismatch(v, where, "string");
            target = v.get<std::string>();
            return base::Ok();
          }};
}

Field Map(std::string_view key, nlohmann::json& target) {
  return {key, [&target](const nlohmann::json& v, std::string_view where) -> base::Status {
            if (!v.is_object()) return Mismatch(v, where, "map[string]interface {}");
            target = v;
            return base::Ok();
          }};
}

base::Status DecodeObject(const nlohmann::json& v, std::string_view record,
                          const std::vector<Field>& fields) {
  if (v.is_null()) return base::Ok();
  if (!v.is_object()) {
    return base::Fail(base::NewError(
        base::Sprintf("json: cannot unmarshal %s into Go value of type mcp.%s", JsonTypeName(v), record)));
  }
  for (const auto& [key, value] : v.items()) {
    if (value.is_null()) continue;
    for (const Field& f : fields) {
      if (EqualFoldAscii(key, f.key)) {
        TRY(f.set(value, base::Sprintf("%s.%s", record, f.key)));
        break;
      }
    }
  }
  return base::Ok();
}

}  // namespace

base::Status Decode(const nlohmann::json& params, InitializeRequest& out) {
  Field client_info{"clientInfo", [&out](const nlohmann::json& v, std::string_view where) -> base::Status {
                      if (!v.is_object()) return Mismatch(v, where, "mcp.Implementation");
                      return DecodeObject(
                          v, "Implementation",
                          {Text("name", out.client_info.name), Text("version", out.client_info.version)});
                    }};
  return DecodeObject(
      params, "InitializeRequest",
      {Text("protocolVersion", out.protocol_version), client_info, Map("capabilities", out.capabilities)});
}

base::Status Decode(const nlohmann::json& params, ListRequest& out) {
  return DecodeObject(params, "ListRequest", {Text("cursor", out.cursor)});
}

base::Status Decode(const nlohmann::json& params, CallToolRequest& out) {
  return DecodeObject(params, "CallToolRequest", {Text("name", out.name), Map("arguments", out.arguments)});
}

base::Status Decode(const nlohmann::json& params, GetPromptRequest& out) {
  return DecodeObject(
      params, "GetPromptRequest",
      {Text("name", out.name), Text("description", out.description), Map("arguments", out.arguments)});
}

base::Status Decode(const nlohmann::json& params, ReadResourceRequest& out) {
  return DecodeObject(params, "ReadResourceRequest", {Text("uri", out.uri)});
}

base::Status Decode(const nlohmann::json& params, SetLevelRequest& out) {
  return DecodeObject(params, "SetLevelRequest", {Text("level", out.level)});
}

}  // namespace veldra::mcp
