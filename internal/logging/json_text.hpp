// JSON text as the program writes it: compact, map keys in byte order, and
// "<", ">", "&", U+2028 and U+2029 inside strings written as \u escapes so
// that no output can be mistaken for markup. All of veldra's JSON output goes
// through these functions.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"

namespace veldra::jsontext {

// The compact text of `value`.
std::string Encode(const nlohmann::json& value);

// `text` as a JSON string literal.
std::string EncodeString(std::string_view text);

// Parses `text`, which must hold exactly one JSON value (blanks around it
// allowed).
base::Result<nlohmann::json> Parse(std::string_view text);

// Valid JSON text without the blanks between tokens and with the escapes
// above applied inside strings.
std::string Compact(std::string_view text);

// Compact JSON text laid out with one member or element per line, each level
// indented by `indent`; empty objects and lists stay "{}" and "[]".
std::string Indent(std::string_view compact, std::string_view indent = "  ");

// Builds the text of a record: members in the order they are added.
class ObjectText {
 public:
  ObjectText() : text_("{") {}
  // `json` must be compact JSON text (see Encode).
  ObjectText& Raw(std::string_view key, std::string_view json);
  ObjectText& Str(std::string_view key, std::string_view value);
  ObjectText& Value(std::string_view key, const nlohmann::json& value);
  std::string Close();

 private:
  std::string text_;
};

// Elements joined into a JSON list: "[a,b]".
std::string ListText(const std::vector<std::string>& elements);

}  // namespace veldra::jsontext
