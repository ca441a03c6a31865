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
  // Every row as its cells' lines.
  std::vector<std::vector<std::vector<std::string_view>>> rows;
  std::vector<size_t> widths;
  for (const auto& line : lines) {
    auto& row = rows.emplace_back();
    for (size_t col = 0; col < line.size(); ++col) {
      row.push_back(SplitLines(line[col]));
      if (widths.size() <= col) widths.resize(col + 1, 0);
      for (std::string_view part : row.back())
        widths[col] = std::max(widths[col], base::textwidth::Width(part));
    }
  }
  std::string out;
  for (const auto& row : rows) {
    size_t height = 1;
    for (const auto& cell : row) height = std::max(height, cell.size());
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
