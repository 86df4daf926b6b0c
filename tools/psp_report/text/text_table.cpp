#include "tools/psp_report/text/text_table.h"

#include <algorithm>
#include <vector>

namespace psp::tool {

std::string TableCell::Text() const {
  std::string text;
  for (const KindedText& part : parts) text += part.text;
  return text;
}

TableCell TableCell::FitTo(size_t columns) const {
  const std::string text = Text();
  const std::string shown = FitToWidth(text, columns);
  if (shown == text) return *this;
  // A cut text is a prefix of the text and "~".
  const size_t kept = shown.size() - 1;
  TableCell cut;
  size_t at = 0;
  for (const KindedText& part : parts) {
    if (at >= kept) break;
    cut.parts.push_back({part.text.substr(0, kept - at), part.kind});
    at += part.text.size();
  }
  if (cut.parts.empty()) cut.parts.push_back({});
  cut.parts.back().text += "~";
  return cut;
}

TableCell& TableCell::Append(const TableCell& more) {
  parts.insert(parts.end(), more.parts.begin(), more.parts.end());
  return *this;
}

void TextTable::AddRow(std::vector<TableCell> cells, TextKind rowKind) {
  cells.resize(columns_.size());
  Row row;
  for (size_t c = 0; c < cells.size(); ++c) {
    if (c + 1 < columns_.size() && columns_[c].align == Align::kLeft && columns_[c].maxWidth != 0)
      cells[c] = cells[c].FitTo(columns_[c].maxWidth);
    for (KindedText& part : cells[c].parts)
      if (part.kind == TextKind::kPlain) part.kind = rowKind;
    row.texts.push_back(cells[c].Text());
  }
  row.cells = std::move(cells);
  rows_.push_back(std::move(row));
}

void PrintLine(std::ostream& out, const std::string& line, size_t width, TextKind kind) {
  out << Styled(width != 0 ? FitToWidth(line, width) : line, StyleOf(kind)) << '\n';
}

namespace {

// A styled stretch of a line, in bytes.
struct Span {
  size_t begin, end;
  Style style;
};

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
  for (const Row& row : rows_)
    for (size_t c = 0; c < n; ++c)
      if (padded(c)) widths[c] = std::max(widths[c], DisplayWidth(row.texts[c]));

  auto printRow = [&](auto textAt, const std::vector<TableCell>* cells) {
    std::string line;
    std::vector<Span> spans;
    for (size_t c = 0; c < n; ++c) {
      if (c != 0) line += "  ";
      const std::string& text = textAt(c);
      const std::string shown = padded(c) ? PadToWidth(text, widths[c], columns_[c].align) : text;
      if (cells) {
        // Each part's own text within the cell's padding.
        size_t begin = line.size() + (columns_[c].align == Align::kRight ? shown.size() - text.size() : 0);
        for (const KindedText& part : (*cells)[c].parts) {
          if (const Style style = StyleOf(part.kind); style != Style::kNone && !part.text.empty())
            spans.push_back({begin, begin + part.text.size(), style});
          begin += part.text.size();
        }
      }
      line += shown;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    for (Span& s : spans) s.end = std::min(s.end, line.size());
    PrintStyled(out, line, spans, width);
  };
  printRow([&](size_t c) -> const std::string& { return columns_[c].title; }, nullptr);
  for (const Row& row : rows_) printRow([&](size_t c) -> const std::string& { return row.texts[c]; }, &row.cells);
}

}  // namespace psp::tool
