// Reading the golden files that the oracle programs in this folder write:
// one case a line, fields separated by tabs, "#" lines skipped, and
// backslash, tab, newline and bytes outside printable ASCII escaped as
// \\ \t \n \xHH.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tvx_golden {

inline std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 't') {
      out += '\t';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 'x' && i + 2 < s.size() + 1) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The lines of tools/oracles/NAME/golden.txt, each split into unescaped
// fields; empty when the file cannot be read (TVX_SOURCE_DIR names the
// source tree).
inline std::vector<std::vector<std::string>> ReadGolden(std::string_view name) {
  std::vector<std::vector<std::string>> lines;
  const char* root = std::getenv("TVX_SOURCE_DIR");
  if (root == nullptr) return lines;
  std::ifstream in(std::string(root) + "/tools/oracles/" + std::string(name) + "/golden.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
      const size_t end = line.find('\t', start);
      fields.push_back(Unescape(std::string_view(line).substr(start, end - start)));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    lines.push_back(std::move(fields));
  }
  return lines;
}

}  // namespace tvx_golden
