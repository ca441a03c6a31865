/*
 * Reads single members out of a tool's JSON arguments and checks the IDs among them. The required
 * readers explain what is wrong, while the optional ones treat a member of the wrong type like an
 * absent one. RequiredId chains the steps: presence and type first, then emptiness, then the
 * characters and segments through CheckId.
 */
#include "internal/mcp/tools/args.hpp"

#include "base/format/format.hpp"

namespace veldra::tools::args {

std::string_view TypeName(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean";
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::object:
      return "object";
    // Integers, unsigned integers and floating-point values are separate types in the library but
    // one type in a JSON schema.
    default:
      return "number";
  }
}

base::Result<std::string> RequiredText(const nlohmann::json& args, std::string_view name) {
  auto it = args.find(name);
  if (it == args.end()) return base::Fail(base::Errorf("the required argument '%s' is missing", name));
  if (!it->is_string()) {
    return base::Fail(base::Errorf("the argument '%s' must be a string, not %s", name, TypeName(*it)));
  }
  return it->get<std::string>();
}

std::string OptionalText(const nlohmann::json& args, std::string_view name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<tarvex::JsonObject> OptionalObject(const nlohmann::json& args, std::string_view name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_object()) return std::nullopt;
  tarvex::JsonObject out;
  for (auto m = it->begin(); m != it->end(); ++m) out.emplace(m.key(), m.value());
  return out;
}

base::Status CheckId(std::string_view name, std::string_view id, bool slashes) {
  auto refuse = [&](std::string_view why) {
    return base::Fail(base::Errorf("the argument '%s' is not a valid ID (%q): %s", name, id, why));
  };
  for (char c : id) {
    // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 text would be
    // negative, compare below 0x20 and be refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return refuse("it holds a control character");
  }
  if (!slashes && id.find('/') != std::string_view::npos) return refuse("it holds a '/'");
  // Without slashes the whole ID is one segment. With them "a/../b" yields "a" and then "..",
  // which is refused. For "a/" the last start equals the size, which substr accepts and answers
  // with an empty segment.
  for (size_t start = 0;;) {
    size_t end = slashes ? id.find('/', start) : std::string_view::npos;
    std::string_view segment = id.substr(start, end == std::string_view::npos ? id.npos : end - start);
    if (segment == "." || segment == "..") return refuse("'.' and '..' name no object");
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return base::Ok();
}

base::Result<std::string> RequiredId(const nlohmann::json& args, std::string_view name, bool slashes) {
  ASSIGN_OR_RETURN(std::string id, RequiredText(args, name));
  // CheckId lets an empty ID pass, so it has to be refused here.
  if (id.empty()) return base::Fail(base::Errorf("the argument '%s' must not be empty", name));
  TRY(CheckId(name, id, slashes));
  return id;
}

}  // namespace veldra::tools::args
