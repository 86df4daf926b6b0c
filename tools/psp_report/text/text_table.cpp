#include "tools/psp_report/text/text_table.h"

#include <algorithm>
#include <vector>

namespace psp::tool {

void TextTable::AddRow(std::vector<std::string> cells, Style rowStyle) {
  cells.resize(columns_.size());
  for (size_t c = 0; c + 1 < columns_.size(); ++c)
    if (columns_[c].align == Align::kLeft && columns_[c].maxWidth != 0)
      cells[c] = FitToWidth(cells[c], columns_[c].maxWidth);
  rows_.push_back(std::move(cells));
  rowStyles_.push_back(rowStyle);
}

void PrintLine(std::ostream& out, const std::string& line, size_t width, Style style) {
  out << Styled(width != 0 ? FitToWidth(line, width) : line, style) << '\n';
}

namespace {

// A styled stretch of a line, in bytes.
struct Span {
  size_t begin, end;
  Style style;
};

Style CellStyle(const TableColumn& column, const std::string& cell) {
  if (cell == "n/a") return Style::kMuted;
  if (column.failures && !cell.empty()) return Style::kBad;
  if (cell.ends_with(" !")) return Style::kBad;
  return Style::kNone;
}

// The line as cut to width, with the spans' styles inside what is kept.
void PrintStyled(std::ostream& out, const std::string& line, const std::vector<Span>& spans, size_t width) {
  const std::string shown = width != 0 ? FitToWidth(line, width) : line;
  if (!ColorOutput() || spans.empty()) {
    out << shown << '\n';
    return;
  }
  // A cut line is a prefix of the line and "~".
  const size_t kept = shown.size() == line.size() ? shown.size() : shown.size() - 1;
  std::string styled;
  size_t at = 0;
  for (const Span& s : spans) {
    if (s.begin >= kept) break;
    const size_t end = std::min(s.end, kept);
    styled += shown.substr(at, s.begin - at);
    styled += StyleOpen(s.style);
    styled += shown.substr(s.begin, end - s.begin);
    styled += kStyleClose;
    at = end;
  }
  styled += shown.substr(at);
  out << styled << '\n';
}

}  // namespace

void TextTable::Print(std::ostream& out, size_t width) const {
  const size_t n = columns_.size();
  std::vector<size_t> widths(n);
  for (size_t c = 0; c < n; ++c) widths[c] = DisplayWidth(columns_[c].title);
  // A last column on the left needs no width: nothing follows it.
  auto padded = [&](size_t c) { return c + 1 < n || columns_[c].align == Align::kRight; };
  for (const auto& row : rows_)
    for (size_t c = 0; c < n; ++c)
      if (padded(c)) widths[c] = std::max(widths[c], DisplayWidth(row[c]));

  auto printRow = [&](auto cellAt, bool styled, Style rowStyle) {
    std::string line;
    std::vector<Span> spans;
    for (size_t c = 0; c < n; ++c) {
      if (c != 0) line += "  ";
      const std::string& cell = cellAt(c);
      const std::string shown = padded(c) ? PadToWidth(cell, widths[c], columns_[c].align) : cell;
      if (styled && !cell.empty()) {
        // The cell's own text within its padding.
        const size_t begin = line.size() + (columns_[c].align == Align::kRight ? shown.size() - cell.size() : 0);
        if (const Style style = CellStyle(columns_[c], cell); style != Style::kNone) {
          spans.push_back({begin, begin + cell.size(), style});
        } else if (const size_t label = cell.find("  ["); label != std::string::npos && cell.back() == ']') {
          if (rowStyle != Style::kNone) spans.push_back({begin, begin + label, rowStyle});
          spans.push_back({begin + label + 2, begin + cell.size(), Style::kBad});
        } else if (rowStyle != Style::kNone) {
          spans.push_back({begin, begin + cell.size(), rowStyle});
        }
      }
      line += shown;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    for (Span& s : spans) s.end = std::min(s.end, line.size());
    PrintStyled(out, line, spans, width);
  };
  printRow([&](size_t c) -> const std::string& { return columns_[c].title; }, false, Style::kNone);
  for (size_t r = 0; r < rows_.size(); ++r)
    printRow([&](size_t c) -> const std::string& { return rows_[r][c]; }, true, rowStyles_[r]);
}

}  // namespace psp::tool
