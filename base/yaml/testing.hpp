// Helpers shared by the YAML tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "base/format/format.hpp"
#include "base/yaml/float_text.hpp"

namespace base::yaml::testing {

// A typed text of a value: integers and floats stay apart ("1" against
// "float(1)"), text is quoted; the same form as the golden files use.
inline std::string Canon(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
      return std::to_string(v.get<int64_t>());
    // The JSON parser stores whole numbers from 0 up as unsigned and negative ones as signed. Both
    // print as bare digits, so a 7 held either way gives the same "7" and only floats stand apart.
    case nlohmann::json::value_t::number_unsigned:
      return std::to_string(v.get<uint64_t>());
    case nlohmann::json::value_t::number_float:
      return "float(" + FormatFloatG(v.get<double>()) + ")";
    case nlohmann::json::value_t::string:
      return Quote(v.get<std::string>());
    case nlohmann::json::value_t::array: {
      std::string out = "[";
      for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + Canon(v[i]);
      return out + "]";
    }
    case nlohmann::json::value_t::object: {
      std::string out = "{";
      bool first = true;
      // A default nlohmann object keeps its keys sorted, so two objects with the same members give
      // the same text whatever order they were written in.
      for (auto it = v.begin(); it != v.end(); ++it) {
        out += (first ? "" : ",") + Quote(it.key()) + ":" + Canon(it.value());
        first = false;
      }
      return out + "}";
    }
    default:
      return "?";
  }
}

inline nlohmann::json ReadTestData(const std::string& name) {
  const char* dir = std::getenv("TVX_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/base/yaml/testdata/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  // A file that cannot be opened leaves the text empty, which is not valid JSON, so parse throws
  // instead of returning an empty value.
  return nlohmann::json::parse(ss.str());
}

}  // namespace base::yaml::testing
