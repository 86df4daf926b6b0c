#include "tools/psp_report/text/text_table.h"

#include <algorithm>

namespace psp::tool {

void TextTable::AddRow(std::vector<std::string> cells) {
  cells.resize(columns_.size());
  for (size_t c = 0; c + 1 < columns_.size(); ++c)
    if (columns_[c].align == Align::kLeft && columns_[c].maxWidth != 0)
      cells[c] = FitToWidth(cells[c], columns_[c].maxWidth);
  rows_.push_back(std::move(cells));
}

void PrintLine(std::ostream& out, const std::string& line, size_t width) {
  out << (width != 0 ? FitToWidth(line, width) : line) << '\n';
}

void TextTable::Print(std::ostream& out, size_t width) const {
  const size_t n = columns_.size();
  std::vector<size_t> widths(n);
  for (size_t c = 0; c < n; ++c) widths[c] = DisplayWidth(columns_[c].title);
  // A last column on the left needs no width: nothing follows it.
  auto padded = [&](size_t c) { return c + 1 < n || columns_[c].align == Align::kRight; };
  for (const auto& row : rows_)
    for (size_t c = 0; c < n; ++c)
      if (padded(c)) widths[c] = std::max(widths[c], DisplayWidth(row[c]));

  auto printRow = [&](auto cellAt) {
    std::string line;
    for (size_t c = 0; c < n; ++c) {
      if (c != 0) line += "  ";
      line += padded(c) ? PadToWidth(cellAt(c), widths[c], columns_[c].align) : cellAt(c);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    PrintLine(out, line, width);
  };
  printRow([&](size_t c) -> const std::string& { return columns_[c].title; });
  for (const auto& row : rows_) printRow([&](size_t c) -> const std::string& { return row[c]; });
}

}  // namespace psp::tool
