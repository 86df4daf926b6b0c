#pragma once
// Tables for terminals: columns as wide as their widest cell in screen
// columns (so CJK, combining marks and emoji line up), two spaces apart,
// each line cut to the terminal's width.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tools/psp_report/text/colour.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

// The widest a text column gets before its cells are cut (with "~"): one
// long name must not push every column after it off the screen.
inline constexpr size_t kMaxTextColumn = 40;

struct TableColumn {
  std::string title;
  Align align = Align::kLeft;
  // Cells of a left-aligned column that is not the last are cut to this
  // many columns (0: never). The last column is cut by the line's width.
  size_t maxWidth = kMaxTextColumn;
  // A column of failures: its cells are shown as bad (red) when colour is on.
  // Any cell that is "n/a" is muted, and a label's "  [failure]" is bad.
  bool failures = false;
};

class TextTable {
 public:
  explicit TextTable(std::vector<TableColumn> columns) : columns_(std::move(columns)) {}

  // One cell per column, valid printable UTF-8; missing cells are empty.
  // A row's style colours its cells that have no style of their own.
  void AddRow(std::vector<std::string> cells, Style rowStyle = Style::kNone);
  size_t rows() const { return rows_.size(); }

  // The titles, then the rows. A last column aligned left is not padded;
  // trailing spaces are dropped; width 0 cuts nothing.
  void Print(std::ostream& out, size_t width) const;

 private:
  std::vector<TableColumn> columns_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<Style> rowStyles_;
};

// A line cut to width (0: not cut), written with its line end, in style
// when colour is on.
void PrintLine(std::ostream& out, const std::string& line, size_t width, Style style = Style::kNone);

}  // namespace psp::tool
