/*
 * Turns JSON-RPC records into JSON text and carries their errors through base::Error. Messages are
 * joined from pieces rather than built as a JSON tree: results, notification parameters and error
 * data are JSON text already and go in unchanged, while method names, error messages and text IDs
 * are escaped here. ToError puts a JsonRpcError into an error, and FindJsonRpcError gets it back
 * out of the chain.
 */
#include "internal/rpc/records.hpp"

#include <nlohmann/json.hpp>

#include "base/format/format.hpp"
#include "internal/logging/json_text.hpp"

namespace veldra::rpc {
namespace {

// The typed-literal form of a decoded JSON value, as the data of an error
// prints in its text: map[string]interface {}{"raw":"x"}.
std::string GoSyntax(const nlohmann::json& v) {
  // Works from the inside out: {"a":[1,null]} prints as map[string]interface {}{"a":[]interface
  // {}{1, interface {}(nil)}}.
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      std::string out = "map[string]interface {}{";
      bool first = true;
      // nlohmann::json keeps object keys sorted by default, so the same data prints the same text
      // each time.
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
    // Integers, signed or unsigned, end up here and print as their digits.
    default:
      return v.dump();
  }
}

std::string DataJson(const std::map<std::string, std::string>& data) {
  std::string out = "{";
  for (const auto& [k, v] : data) {
    // A length above 1 means that a member already follows the opening brace.
    if (out.size() > 1) out += ',';
    // The key is escaped but the value is not: a plain word in data, without its JSON quotes,
    // would break the whole message.
    out += jsontext::EncodeString(k) + ":" + v;
  }
  return out + "}";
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
    // GoSyntax needs decoded values, so the data is put together as JSON and parsed again. If a
    // value is not valid JSON, the joined text is shown instead.
    base::Result<nlohmann::json> parsed = jsontext::Parse(DataJson(data));
    text += " (" + (parsed ? GoSyntax(*parsed) : DataJson(data)) + ")";
  }
  return text;
}

std::string JsonRpcError::Json() const {
  std::string out = "{\"code\":" + std::to_string(code) + ",\"message\":" + jsontext::EncodeString(message);
  if (!data.empty()) out += ",\"data\":" + DataJson(data);
  return out + "}";
}

base::Error JsonRpcError::ToError() const { return base::Error::OfKind(*this, Text()); }

const JsonRpcError* FindJsonRpcError(const base::Error& err) { return base::As<JsonRpcError>(err); }

JsonRpcError NewJsonRpcErrorFromErr(const base::Error& err) {
  if (const JsonRpcError* e = FindJsonRpcError(err)) return *e;
  return JsonRpcError{.code = kInternalError, .message = err.Message(), .data = {}};
}

std::string ErrorLogJson(const base::Error& err) {
  // Checks this error itself and not its causes, so a wrapped JsonRpcError logs as {}.
  if (const JsonRpcError* e = err.Kind<JsonRpcError>()) return e->Json();
  return "{}";
}

// A client may use -1 as a real ID, so the result does not tell whether the request had one.
RequestId IdOrMinusOne(const JsonRpcRequest& req) { return req.id.value_or(RequestId(int64_t{-1})); }

// The result must be JSON text and not empty. Encode leaves out an empty one, and the answer would
// then carry neither "result" nor "error"; a handler with nothing to say passes "{}".
JsonRpcResponse ResultResponse(RequestId id, std::string result) {
  JsonRpcResponse r;
  r.inner = JsonRpcResponseInner{.id = std::move(id), .result = std::move(result), .error = std::nullopt};
  return r;
}

JsonRpcResponse ErrorResponse(RequestId id, JsonRpcError error) {
  JsonRpcResponse r;
  // The result stays empty so that Encode writes "error" alone.
  r.inner = JsonRpcResponseInner{.id = std::move(id), .result = {}, .error = std::move(error)};
  return r;
}

// Messages are put together from parts that are JSON text already: the
// results and errors that the method table encoded, and the IDs.
std::string Encode(const JsonRpcResponse& msg) {
  // Built in place: an answer can be the whole tool list, and each copy of it
  // costs. The room left over takes the line end that a writer adds.
  std::string out;
  // With a result, the fixed parts take 33 bytes, and the longest integer ID takes 20. That makes
  // 53 of the 64, with room for a line end. An error or a long text ID may exceed this, and the
  // string then simply grows.
  out.reserve(64 + (msg.inner ? msg.inner->result.size() : 0) +
              (msg.notification ? msg.notification->params.size() : 0));
  out += "{\"jsonrpc\":\"2.0\"";
  if (msg.inner) {
    out += ",\"id\":";
    out += IdJson(msg.inner->id);
    // Result and error are tested separately, so a record that had both would be written with
    // both. The two builders above set one each.
    if (!msg.inner->result.empty()) {
      out += ",\"result\":";
      out += msg.inner->result;
    }
    if (msg.inner->error) {
      out += ",\"error\":";
      out += msg.inner->error->Json();
    }
  }
  if (msg.notification) {
    out += ",\"method\":";
    out += jsontext::EncodeString(msg.notification->method);
    if (!msg.notification->params.empty()) {
      out += ",\"params\":";
      out += msg.notification->params;
    }
  }
  out += '}';
  return out;
}

std::string Encode(const JsonRpcRequest& req) {
  std::string out = "{\"jsonrpc\":\"2.0\",\"id\":" + (req.id ? IdJson(*req.id) : std::string("null")) +
                    ",\"method\":" + jsontext::EncodeString(req.method);
  // Request parameters are kept as the client spaced them, unlike those of a notification, so they
  // are compacted here: { "x" : 1 } becomes {"x":1}.
  if (!req.params.empty()) out += ",\"params\":" + jsontext::Compact(req.params);
  return out + "}";
}

std::string LogValue(const JsonRpcRequest& req) { return Encode(req); }
std::string LogValue(const JsonRpcResponse& msg) { return Encode(msg); }

}  // namespace veldra::rpc
