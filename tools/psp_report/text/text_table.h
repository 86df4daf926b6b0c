#pragma once
// Tables for terminals: columns as wide as their widest cell in screen
// columns (so CJK, combining marks and emoji line up), two spaces apart,
// each line cut to the terminal's width. Each part of a cell comes with its
// kind, which colours it when colour is on.
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tools/psp_report/text/colour.h"
#include "tools/psp_report/text/text_kind.h"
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
};

// A cell: its parts in order, each valid printable UTF-8 of its kind
// ("svchost.exe" plain, then "  [IoCounters (6 invalid handle)]" a failure).
struct TableCell {
  std::vector<KindedText> parts;

  // A text, plain or of its kind, is a cell of one part: implicitly, so that
  // a row reads as the list of its texts.
  TableCell() = default;
  TableCell(std::string text) : parts{{std::move(text)}} {}
  TableCell(const char* text) : TableCell(std::string(text)) {}
  TableCell(KindedText part) : parts{std::move(part)} {}
  TableCell(std::initializer_list<KindedText> list) : parts(list) {}

  std::string Text() const;
  // Cut to columns as FitToWidth cuts its text; each part keeps its kind.
  TableCell FitTo(size_t columns) const;
  // This cell, then another's parts.
  TableCell& Append(const TableCell& more);
};

class TextTable {
 public:
  explicit TextTable(std::vector<TableColumn> columns) : columns_(std::move(columns)) {}

  // One cell per column; missing cells are empty. The row's kind is that of
  // its plain parts (a row of the path to the desktop).
  void AddRow(std::vector<TableCell> cells, TextKind rowKind = TextKind::kPlain);
  size_t rows() const { return rows_.size(); }

  // The titles, then the rows. A last column aligned left is not padded;
  // trailing spaces are dropped; width 0 cuts nothing.
  void Print(std::ostream& out, size_t width) const;

 private:
  struct Row {
    std::vector<std::string> texts;
    std::vector<TableCell> cells;
  };
  std::vector<TableColumn> columns_;
  std::vector<Row> rows_;
};

// A line cut to width (0: not cut), written with its line end, coloured as
// its kind when colour is on.
void PrintLine(std::ostream& out, const std::string& line, size_t width, TextKind kind = TextKind::kPlain);

}  // namespace psp::tool
