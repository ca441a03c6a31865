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

void TableLayout::Measure(const std::vector<std::string>& line) {
  if (widths_.size() < line.size()) widths_.resize(line.size(), 0);
  for (size_t col = 0; col < line.size(); ++col) {
    std::string_view cell = line[col];
    for (;;) {
      size_t nl = cell.find('\n');
      widths_[col] = std::max(widths_[col], base::textwidth::Width(cell.substr(0, nl)));
      if (nl == std::string_view::npos) break;
      cell.remove_prefix(nl + 1);
    }
  }
}

void TableLayout::Append(const std::vector<std::string>& line, std::string& out) {
  // Cells of one line each, the usual case, go straight out.
  if (std::none_of(line.begin(), line.end(),
                   [](const std::string& cell) { return cell.find('\n') != std::string::npos; })) {
    for (size_t col = 0; col < line.size(); ++col) {
      if (col) out += '\t';
      out += line[col];
      out.append(widths_[col] - base::textwidth::Width(line[col]), ' ');
    }
    out += '\n';
    return;
  }
  row_.clear();
  size_t height = 1;
  for (const std::string& cell : line) {
    row_.push_back(SplitLines(cell));
    height = std::max(height, row_.back().size());
  }
  for (size_t k = 0; k < height; ++k) {
    for (size_t col = 0; col < row_.size(); ++col) {
      std::string_view text = k < row_[col].size() ? row_[col][k] : std::string_view();
      if (col) out += '\t';
      out += text;
      out.append(widths_[col] - base::textwidth::Width(text), ' ');
    }
    out += '\n';
  }
}

std::string LayoutTable(const std::vector<std::vector<std::string>>& lines) {
  TableLayout layout;
  for (const auto& line : lines) layout.Measure(line);
  std::string out;
  for (const auto& line : lines) layout.Append(line, out);
  return out;
}

}  // namespace tvx::printer
