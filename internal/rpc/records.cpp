#include "internal/rpc/records.hpp"

#include <nlohmann/json.hpp>

#include "base/format/format.hpp"
#include "internal/logging/json_text.hpp"

namespace veldra::rpc {
namespace {

using veldra::jsontext::ObjectText;

// The typed-literal form of a decoded JSON value, as the data of an error
// prints in its text: map[string]interface {}{"raw":"x"}.
std::string GoSyntax(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      std::string out = "map[string]interface {}{";
      bool first = true;
      for (const auto& [k, item] : v.items()) {
        if (!first) out += ", ";
        first = false;
        out += base::Quote(k) + ":" + GoSyntax(item);
      }
      return out + "}";
    }
    case nlohmann::json::value_t::array: {
      std::string out = "[]interface {}{";
      for (size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ", ";
        out += GoSyntax(v[i]);
      }
      return out + "}";
    }
    case nlohmann::json::value_t::string:
      return base::Quote(v.get<std::string>());
    case nlohmann::json::value_t::null:
      return "interface {}(nil)";
    case nlohmann::json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_float:
      return base::FormatFloatShortest(v.get<double>());
    default:
      return v.dump();
  }
}

std::string DataJson(const std::map<std::string, std::string>& data) {
  ObjectText obj;
  for (const auto& [k, v] : data) obj.Raw(k, v);
  return std::move(obj).Close();
}

void AppendTail(ObjectText& obj, const JsonRpcResponse& msg) {
  if (msg.inner) {
    obj.Raw("id", IdJson(msg.inner->id));
    if (!msg.inner->result.empty()) obj.Raw("result", msg.inner->result);
    if (msg.inner->error) obj.Raw("error", msg.inner->error->Json());
  }
  if (msg.notification) {
    obj.Str("method", msg.notification->method);
    if (!msg.notification->params.empty()) obj.Raw("params", msg.notification->params);
  }
}

}  // namespace

std::string IdJson(const RequestId& id) {
  if (const int64_t* n = std::get_if<int64_t>(&id)) return std::to_string(*n);
  if (const std::string* s = std::get_if<std::string>(&id)) return jsontext::EncodeString(*s);
  return "null";
}

std::string JsonRpcError::Text() const {
  std::string text = base::Sprintf("json rpc error: %d: %s", code, message);
  if (!data.empty()) {
    base::Result<nlohmann::json> parsed = jsontext::Parse(DataJson(data));
    text += " (" + (parsed ? GoSyntax(*parsed) : DataJson(data)) + ")";
  }
  return text;
}

std::string JsonRpcError::Json() const {
  ObjectText obj;
  obj.Raw("code", std::to_string(code)).Str("message", message);
  if (!data.empty()) obj.Raw("data", DataJson(data));
  return std::move(obj).Close();
}

base::Error JsonRpcError::ToError() const { return base::Error::OfKind(*this, Text()); }

const JsonRpcError* FindJsonRpcError(const base::Error& err) { return base::As<JsonRpcError>(err); }

JsonRpcError NewJsonRpcErrorFromErr(const base::Error& err) {
  if (const JsonRpcError* e = FindJsonRpcError(err)) return *e;
  return JsonRpcError{.code = kInternalError, .message = err.Message(), .data = {}};
}

std::string ErrorLogJson(const base::Error& err) {
  if (const JsonRpcError* e = err.Kind<JsonRpcError>()) return e->Json();
  return "{}";
}

RequestId IdOrMinusOne(const JsonRpcRequest& req) { return req.id.value_or(RequestId(int64_t{-1})); }

JsonRpcResponse ResultResponse(RequestId id, std::string result) {
  JsonRpcResponse r;
  r.inner = JsonRpcResponseInner{.id = std::move(id), .result = std::move(result), .error = std::nullopt};
  return r;
}

JsonRpcResponse ErrorResponse(RequestId id, JsonRpcError error) {
  JsonRpcResponse r;
  r.inner = JsonRpcResponseInner{.id = std::move(id), .result = {}, .error = std::move(error)};
  return r;
}

std::string Encode(const JsonRpcResponse& msg) {
  ObjectText obj;
  obj.Raw("jsonrpc", "\"2.0\"");
  AppendTail(obj, msg);
  return std::move(obj).Close();
}

std::string Encode(const JsonRpcRequest& req) {
  ObjectText obj;
  obj.Raw("jsonrpc", "\"2.0\"").Raw("id", req.id ? IdJson(*req.id) : "null").Str("method", req.method);
  if (!req.params.empty()) obj.Raw("params", jsontext::Compact(req.params));
  return std::move(obj).Close();
}

std::string LogValue(const JsonRpcRequest& req) { return Encode(req); }
std::string LogValue(const JsonRpcResponse& msg) { return Encode(msg); }

}  // namespace veldra::rpc
