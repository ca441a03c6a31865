// JSON text as veldra writes it, through the project's JSON layer: compact,
// map keys in byte order, and "<", ">", "&", U+2028 and U+2029 inside strings
// written as \u escapes so that no output can be mistaken for markup.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace veldra::jsontext {

// The compact text of `value` (values that came from parsing always encode).
std::string Encode(const nlohmann::json& value);

// `text` as a JSON string literal.
std::string EncodeString(std::string_view text);

// Parses `text`, which must hold exactly one JSON value (blanks around it
// allowed), within the JSON layer's depth limit.
base::Result<nlohmann::json> Parse(std::string_view text);

// Valid JSON text without the blanks between tokens and with the escapes
// above applied, its member order kept.
std::string Compact(std::string_view text);

// Valid JSON text laid out with one member or element per line, indented by
// two blanks a level; empty objects and lists stay "{}" and "[]".
std::string Indent(std::string_view text);

}  // namespace veldra::jsontext
