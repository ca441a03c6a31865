// Reading description files and checking that they hold together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "tools/apigen/description.hpp"

namespace apigen {

struct SourceFile {
  std::string path;  // as named on the command line; the area is its stem without leading "_"
  std::string text;
};

// Reads every file and checks the whole: names declared once, every type
// and variant known, responses in ascending status order, parameters that
// can be sent as they are declared. Messages begin with "file:line:column: ".
base::Result<Description> LoadDescription(const std::vector<SourceFile>& files);

// The type expression of `text` ("list<map<any>>").
base::Result<Type> ParseType(std::string_view text);

// The C++ member named from a JSON key or parameter name: split at "_", "-",
// ".", "$" and spaces, each piece with a capital first letter.
std::string MemberName(std::string_view key);

// The area named by a description file's path: its stem without leading "_".
std::string AreaName(std::string_view path);

}  // namespace apigen
