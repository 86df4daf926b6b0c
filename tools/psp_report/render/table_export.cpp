#include "tools/psp_report/render/table_export.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {namespace {

// Output is gathered in memory and written in pieces of about this size.
constexpr size_t kFlushBytes = 1 << 20;

template <typename T>
void AppendNumber(T value, std::string& out) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Appends s[i..] up to the first code unit that is not plain (plain ones
// are ASCII and stand for themselves) and returns where it stopped. Texts
// are mostly plain, so this loop is where the export spends its time.
template <typename Plain>
size_t AppendPlainRun(std::u16string_view s, size_t i, std::string& out, Plain plain) {
  size_t end = i;
  while (end < s.size() && plain(s[end])) ++end;
  const size_t at = out.size();
  out.resize(at + (end - i));
  char* p = out.data() + at;
  for (size_t k = i; k < end; ++k) *p++ = static_cast<char>(s[k]);
  return end;
}

// The run of non-ASCII code units at s[i..] (surrogate pairs lie within
// one), converted by convert; returns where it ended.
template <typename Convert>
size_t AppendWideRun(std::u16string_view s, size_t i, std::string& out, Convert convert) {
  size_t end = i;
  while (end < s.size() && s[end] >= 0x80) ++end;
  out += convert(s.substr(i, end - i));
  return end;
}

// As types, not functions, so that the run loops inline them.
struct JsonPlain {
  bool operator()(char32_t c) const { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }
};
struct CsvPlain {
  bool operator()(char32_t c) const { return c >= 0x20 && c < 0x7F && c != '"'; }
};

void AppendJsonSpecial(char32_t c, std::string& out) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: AppendEscaped(c, out);
  }
}

// A report's text, quoted: runs of plain characters copied, runs of
// non-ASCII ones converted by convert, each other character by special.
template <typename Plain, typename Convert, typename Special>
void AppendQuotedText(std::u16string_view s, std::string& out, Plain plain, Convert convert, Special special) {
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    i = AppendPlainRun(s, i, out, plain);
    if (i == s.size()) break;
    if (s[i] >= 0x80) {
      i = AppendWideRun(s, i, out, convert);
    } else {
      special(s[i], out);
      ++i;
    }
  }
  out.push_back('"');
}

// A report's text as a JSON string: the text as stored, in UTF-8, escaped
// where JSON requires it (an unpaired surrogate becomes U+FFFD).
void AppendJsonText(std::u16string_view s, std::string& out) {
  AppendQuotedText(s, out, JsonPlain{}, ToUtf8, AppendJsonSpecial);
}

void AppendJsonUtf8(std::string_view s, std::string& out) {
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    size_t end = i;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) >= 0x80 || JsonPlain{}(static_cast<unsigned char>(s[end]))))
      ++end;
    out.append(s.data() + i, end - i);
    if (end == s.size()) break;
    AppendJsonSpecial(static_cast<unsigned char>(s[end]), out);
    i = end + 1;
  }
  out.push_back('"');
}

// A report's text as a CSV field: as stored, in UTF-8 (an unpaired
// surrogate becomes U+FFFD, as in JSON), quoted, quotes doubled. Inside
// quotes line breaks and control characters are data.
void AppendCsvText(std::u16string_view s, std::string& out) {
  AppendQuotedText(s, out, CsvPlain{}, ToUtf8, [](char32_t c, std::string& line) {
    if (c == '"') line.push_back('"');
    line.push_back(static_cast<char>(c));
  });
}

void AppendCsvUtf8(std::string_view s, std::string& out) {
  out.push_back('"');
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// JSON: "name":value pairs. The keys, written the same on every row, come
// ready-made ('{"file":', ',"machineId":', ...), one per column in order.
class JsonColumns {
 public:
  JsonColumns(std::string& line, const std::string* keys) : line_(line), key_(keys) {}
  void Int(std::string_view, std::optional<int64_t> v) { Number(v); }
  void UInt(std::string_view, std::optional<uint64_t> v) { Number(v); }
  void Utf8(std::string_view, const std::string* v) {
    Key();
    if (v) AppendJsonUtf8(*v, line_); else line_ += "null";
  }
  void Text(std::string_view, const std::u16string* v) {
    Key();
    if (v) AppendJsonText(*v, line_); else line_ += "null";
  }
  void Time(std::string_view, std::optional<uint64_t> fileTime) {
    Key();
    if (!fileTime) {
      line_ += "null";
      return;
    }
    line_.push_back('"');
    line_ += IsoUtcMillis(*fileTime);
    line_.push_back('"');
  }

 private:
  template <typename T>
  void Number(std::optional<T> v) {
    Key();
    if (v) AppendNumber(*v, line_); else line_ += "null";
  }
  void Key() { line_ += *key_++; }
  std::string& line_;
  const std::string* key_;
};

bool IsFormulaMark(char32_t c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// CSV: values only, comma-separated; nothing at all for null.
class CsvColumns {
 public:
  CsvColumns(std::string& line, bool first, bool spreadsheet)
      : line_(line), first_(first), spreadsheet_(spreadsheet) {}
  void Int(std::string_view, std::optional<int64_t> v) { Number(v); }
  void UInt(std::string_view, std::optional<uint64_t> v) { Number(v); }
  void Utf8(std::string_view, const std::string* v) {
    Comma();
    if (!v) return;
    const size_t at = line_.size();
    AppendCsvUtf8(*v, line_);
    if (!v->empty()) MarkAsText(at, static_cast<unsigned char>((*v)[0]));
  }
  void Text(std::string_view, const std::u16string* v) {
    Comma();
    if (!v) return;
    const size_t at = line_.size();
    AppendCsvText(*v, line_);
    if (!v->empty()) MarkAsText(at, (*v)[0]);
  }
  void Time(std::string_view, std::optional<uint64_t> fileTime) {
    Comma();
    if (fileTime) line_ += IsoUtcMillis(*fileTime);
  }

 private:
  template <typename T>
  void Number(std::optional<T> v) {
    Comma();
    if (v) AppendNumber(*v, line_);
  }
  void Comma() {
    if (!first_) line_.push_back(',');
    first_ = false;
  }
  // The quoted cell at `at` starts with `first`: for a spreadsheet, an
  // apostrophe goes before a formula's mark. Rare, so inserted afterwards.
  void MarkAsText(size_t at, char32_t first) {
    if (spreadsheet_ && IsFormulaMark(first)) line_.insert(at + 1, 1, '\'');
  }
  std::string& line_;
  bool first_;
  bool spreadsheet_;
};

// Each column's name and SQL type, for the CSV header and CREATE TABLE.
class ColumnList {
 public:
  void Int(std::string_view name, std::optional<int64_t>) { Add(name, "BIGINT"); }
  void UInt(std::string_view name, std::optional<uint64_t>) { Add(name, "UBIGINT"); }
  void Utf8(std::string_view name, const std::string*) { Add(name, "VARCHAR"); }
  void Text(std::string_view name, const std::u16string*) { Add(name, "VARCHAR"); }
  void Time(std::string_view name, std::optional<uint64_t>) { Add(name, "TIMESTAMP"); }

  struct Column {
    std::string_view name;
    const char* type;
  };
  std::vector<Column> columns;

 private:
  void Add(std::string_view name, const char* type) { columns.push_back({name, type}); }
};

// Calls each column of the table on w, with placeholder values.
template <typename W>
void AllColumns(ExportTable table, W& w) {
  const report::Report none;
  const ReportFacts facts;
  if (table == ExportTable::kReports) return ReportColumns(w, facts, none);
  HeaderColumns(w, facts, none.header);
  RecordColumns(w, 0, report::ReportRecord{}, nullptr, nullptr);
}

ColumnList ColumnsOf(ExportTable table) {
  ColumnList list;
  AllColumns(table, list);
  return list;
}

}  // namespace

TableExport::TableExport(ExportTable table, ExportFormat format, std::ostream& out, bool header)
    : table_(table), format_(format), out_(out) {
  const auto columns = ColumnsOf(table_).columns;
  if (format_ == ExportFormat::kJson) {
    for (const auto& c : columns) jsonKeys_.push_back((jsonKeys_.empty() ? "{\"" : ",\"") + std::string(c.name) + "\":");
    ColumnList head;
    HeaderColumns(head, ReportFacts{}, report::ReportHeader{});
    recordKeys_ = head.columns.size();
    return;
  }
  if (!header) return;
  for (const auto& c : columns) {
    if (!buffer_.empty()) buffer_.push_back(',');
    buffer_ += c.name;
  }
  buffer_.push_back('\n');
}

TableExport::~TableExport() { Finish(); }

void TableExport::Add(const std::string& path, const report::Report& report) {
  const ReportFacts facts = FactsOf(path, report, table_);
  if (table_ == ExportTable::kRecords) {
    AddRecords(facts, report);
  } else if (format_ == ExportFormat::kJson) {
    JsonColumns w(buffer_, jsonKeys_.data());
    ReportColumns(w, facts, report);
    buffer_ += "}\n";
  } else {
    CsvColumns w(buffer_, true, format_ == ExportFormat::kSpreadsheetCsv);
    ReportColumns(w, facts, report);
    buffer_.push_back('\n');
  }
  Flush(kFlushBytes);
}

void TableExport::AddRecords(const ReportFacts& facts, const report::Report& report) {
  const bool json = format_ == ExportFormat::kJson;
  head_.clear();
  if (json) {
    JsonColumns w(head_, jsonKeys_.data());
    HeaderColumns(w, facts, report.header);
  } else {
    CsvColumns w(head_, true, format_ == ExportFormat::kSpreadsheetCsv);
    HeaderColumns(w, facts, report.header);
  }
  std::string stageName;
  for (size_t i = 0; i < report.records.size(); ++i) {
    const report::ReportRecord& r = report.records[i];
    if (r.failureStage != 0) stageName = StageName(r.failureStage);
    const std::string* stage = r.failureStage != 0 ? &stageName : nullptr;
    const ImageNames* names = &names_.Of(r);
    buffer_ += head_;
    if (json) {
      JsonColumns w(buffer_, jsonKeys_.data() + recordKeys_);
      RecordColumns(w, i, r, stage, names);
      buffer_.push_back('}');
    } else {
      CsvColumns w(buffer_, false, format_ == ExportFormat::kSpreadsheetCsv);
      RecordColumns(w, i, r, stage, names);
    }
    buffer_.push_back('\n');
    if (buffer_.size() >= kFlushBytes) Flush(kFlushBytes);
  }
}

void TableExport::Flush(size_t atLeast) {
  if (buffer_.size() < atLeast) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void TableExport::Finish() { Flush(1); }

namespace {

// ClickHouse's names of the same types; every column can be null.
std::string ClickHouseType(std::string_view type) {
  const std::string inner = type == "BIGINT"    ? "Int64"
                            : type == "UBIGINT" ? "UInt64"
                            : type == "VARCHAR" ? "String"
                                                : "DateTime64(3, 'UTC')";
  return "Nullable(" + inner + ")";
}

}  // namespace

std::string SchemaSql(SqlDialect dialect) {
  const bool clickHouse = dialect == SqlDialect::kClickHouse;
  std::string sql;
  for (const auto& [table, name] : {std::pair{ExportTable::kReports, "reports"}, std::pair{ExportTable::kRecords, "records"}}) {
    sql += "CREATE TABLE ";
    sql += name;
    sql += " (\n";
    const auto columns = ColumnsOf(table).columns;
    for (size_t i = 0; i < columns.size(); ++i) {
      sql += "  ";
      sql += columns[i].name;
      sql += ' ';
      sql += clickHouse ? ClickHouseType(columns[i].type) : std::string(columns[i].type);
      sql += i + 1 < columns.size() ? ",\n" : "\n";
    }
    sql += clickHouse ? ") ENGINE = MergeTree ORDER BY tuple();\n" : ");\n";
  }
  return sql;
}

}  // namespace psp::tool
