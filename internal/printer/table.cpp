#include <algorithm>

#include "base/textwidth/textwidth.hpp"
#include "internal/printer/printer.hpp"

namespace tvx::printer {
namespace {

std::vector<std::string_view> SplitLines(std::string_view cell) {
  std::vector<std::string_view> out;
  for (;;) {
    size_t nl = cell.find('\n');
    out.push_back(cell.substr(0, nl));
    if (nl == std::string_view::npos) return out;
    cell.remove_prefix(nl + 1);
  }
}

}  // namespace

std::string LayoutTable(const std::vector<std::vector<std::string>>& lines) {
  // Widths first, then one row at a time: only one row's cells are split at
  // a time, however long the table.
  std::vector<size_t> widths;
  for (const auto& line : lines) {
    if (widths.size() < line.size()) widths.resize(line.size(), 0);
    for (size_t col = 0; col < line.size(); ++col) {
      for (std::string_view part : SplitLines(line[col]))
        widths[col] = std::max(widths[col], base::textwidth::Width(part));
    }
  }
  std::string out;
  std::vector<std::vector<std::string_view>> row;
  for (const auto& line : lines) {
    row.clear();
    size_t height = 1;
    for (const std::string& cell : line) {
      row.push_back(SplitLines(cell));
      height = std::max(height, row.back().size());
    }
    for (size_t k = 0; k < height; ++k) {
      for (size_t col = 0; col < row.size(); ++col) {
        std::string_view text = k < row[col].size() ? row[col][k] : std::string_view();
        if (col) out += '\t';
        out += text;
        out.append(widths[col] - base::textwidth::Width(text), ' ');
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace tvx::printer
