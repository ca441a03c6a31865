#include <algorithm>

#include "base/textwidth/textwidth.hpp"
#include "internal/printer/printer.hpp"

namespace tvx::printer {
namespace {

// The first line of `rest`, which then holds the lines after it; whether
// there are any (a cell ending in a newline has an empty last line).
bool TakeLine(std::string_view& rest, std::string_view& line) {
  size_t nl = rest.find('\n');
  line = rest.substr(0, nl);
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  return nl != std::string_view::npos;
}

}  // namespace

void TableLayout::Measure(const std::vector<std::string>& line) {
  views_.assign(line.begin(), line.end());
  Measure(std::span<const std::string_view>(views_));
}

void TableLayout::Append(const std::vector<std::string>& line, std::string& out) {
  views_.assign(line.begin(), line.end());
  Append(std::span<const std::string_view>(views_), out);
}

void TableLayout::Measure(std::span<const std::string_view> line) {
  if (widths_.size() < line.size()) widths_.resize(line.size(), 0);
  for (size_t col = 0; col < line.size(); ++col) {
    std::string_view rest = line[col];
    std::string_view text;
    bool more = true;
    while (more) {
      more = TakeLine(rest, text);
      widths_[col] = std::max(widths_[col], base::textwidth::Width(text));
    }
  }
}

void TableLayout::Append(std::span<const std::string_view> line, std::string& out) {
  // Each cell is read line by line in place; a cell out of lines shows empty.
  rest_.assign(line.begin(), line.end());
  bool more = true;
  while (more) {
    more = false;
    for (size_t col = 0; col < rest_.size(); ++col) {
      std::string_view text;
      more |= TakeLine(rest_[col], text);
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
