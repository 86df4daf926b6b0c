#include "tools/psp_report/render/table_export.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tools/psp_report/model/record_view.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {namespace {

// Output is gathered in memory and written in pieces of about this size.
constexpr size_t kFlushBytes = 1 << 20;

// Rows are written through a cursor into room made for the whole row
// beforehand (RowRoom): no bounds check or length update per character.
// These are the most bytes one value can take.
constexpr size_t kNumberBytes = 24;         // "-9223372036854775808" and a separator
constexpr size_t kTimeBytes = 32;           // "\"2026-12-23T06:18:21.004Z\"" and a separator
constexpr size_t kBytesPerCodeUnit = 6;     // "\u001f" in JSON; UTF-8 takes at most 3
constexpr size_t kBytesPerUtf8Byte = 6;     // the same, for texts already in UTF-8
constexpr size_t kTextFraming = 4;          // quotes, an apostrophe, a separator

char* PutNumber(char* p, auto value) { return std::to_chars(p, p + kNumberBytes, value).ptr; }

char* Put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

char* PutEscaped(char* p, char32_t c) {
  static const char kHex[] = "0123456789abcdef";
  *p++ = '\\';
  *p++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(c >> shift) & 0xF];
  return p;
}

// What JSON needs escaped, as short forms where JSON has one.
char* PutJsonSpecial(char* p, char32_t c) {
  switch (c) {
    case '"': return Put(p, "\\\"");
    case '\\': return Put(p, "\\\\");
    case '\b': return Put(p, "\\b");
    case '\f': return Put(p, "\\f");
    case '\n': return Put(p, "\\n");
    case '\r': return Put(p, "\\r");
    case '\t': return Put(p, "\\t");
    default: return PutEscaped(p, c);
  }
}

bool JsonPlain(char32_t c) { return c >= 0x20 && c != '"' && c != '\\'; }

// The code units at s[i..] from the first that is not ASCII up to the next
// ASCII one, as UTF-8 (surrogates paired, a lone one U+FFFD, as ToUtf8).
char* PutNonAscii(char* p, std::u16string_view s, size_t& i) {
  for (; i < s.size() && s[i] >= 0x80; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (c >> 12));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (c >> 18));
      *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return p;
}

// Texts are mostly plain ASCII, and copying them is where the exports spend
// their time: so, where SSE2 is there (every x86-64), eight code units are
// looked at and copied at a time up to the first that is not plain; the
// loops of the callers take that one, and every unit elsewhere.
struct JsonPlainRun {
#if defined(__SSE2__)
  __m128i Special(__m128i v) const {
    // Signed compares: units from 0x8000 are negative, so below 0x20 too.
    return _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(0x20)), _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F))),
                        _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')), _mm_cmpeq_epi16(v, _mm_set1_epi16('\\'))));
  }
#endif
};
struct CsvPlainRun {
#if defined(__SSE2__)
  __m128i Special(__m128i v) const {
    return _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(v, _mm_setzero_si128()), _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F))),
                        _mm_cmpeq_epi16(v, _mm_set1_epi16('"')));
  }
#endif
};

// Copies the plain code units at s[i..], eight at a time; i and p move past
// them. Each store writes eight bytes, of which those past the plain units
// are written over next: the room a row is given (kBytesPerCodeUnit for
// each unit still to come) holds them.
template <typename Run>
char* PutPlainRun(char* p, std::u16string_view s, size_t& i, Run run) {
#if defined(__SSE2__)
  while (i + 8 <= s.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
    const auto special = static_cast<unsigned>(_mm_movemask_epi8(run.Special(v)));
    const size_t plain = special == 0 ? 8 : static_cast<size_t>(std::countr_zero(special)) / 2;
    i += plain;
    p += plain;
    if (plain < 8) break;
  }
#else
  (void)s, (void)i, (void)run;
#endif
  return p;
}

// A report's text as a JSON string: the text as stored, in UTF-8, escaped
// where JSON requires it.
char* PutJsonText(char* p, std::u16string_view s) {
  *p++ = '"';
  for (size_t i = 0; i < s.size();) {
    p = PutPlainRun(p, s, i, JsonPlainRun{});
    if (i == s.size()) break;
    const char16_t c = s[i];
    if (c >= 0x80) {
      p = PutNonAscii(p, s, i);
    } else {
      p = JsonPlain(c) ? (*p = static_cast<char>(c), p + 1) : PutJsonSpecial(p, c);
      ++i;
    }
  }
  *p++ = '"';
  return p;
}

char* PutJsonUtf8(char* p, std::string_view s) {
  *p++ = '"';
  for (const char byte : s) {
    const auto c = static_cast<unsigned char>(byte);
    p = c >= 0x80 || JsonPlain(c) ? (*p = byte, p + 1) : PutJsonSpecial(p, c);
  }
  *p++ = '"';
  return p;
}

// A report's text as a CSV field: as stored, in UTF-8 (a lone surrogate
// U+FFFD, as in JSON), quoted, quotes doubled. Inside quotes line breaks and
// control characters are data. For a spreadsheet, a text that would be a
// formula gets an apostrophe first.
char* PutCsvText(char* p, std::u16string_view s, bool markFormula) {
  *p++ = '"';
  if (markFormula) *p++ = '\'';
  for (size_t i = 0; i < s.size();) {
    p = PutPlainRun(p, s, i, CsvPlainRun{});
    if (i == s.size()) break;
    const char16_t c = s[i];
    if (c >= 0x80) {
      p = PutNonAscii(p, s, i);
      continue;
    }
    if (c == '"') *p++ = '"';
    *p++ = static_cast<char>(c);
    ++i;
  }
  *p++ = '"';
  return p;
}

char* PutCsvUtf8(char* p, std::string_view s, bool markFormula) {
  *p++ = '"';
  if (markFormula) *p++ = '\'';
  for (const char c : s) {
    if (c == '"') *p++ = '"';
    *p++ = c;
  }
  *p++ = '"';
  return p;
}

// JSON: "name":value pairs. The keys, written the same on every row, come
// ready-made ('{"file":', ',"machineId":', ...), one per column in order.
class JsonColumns {
 public:
  JsonColumns(char*& p, const std::string* keys) : p_(p), key_(keys) {}
  void Int(std::string_view, std::optional<int64_t> v) { Number(v); }
  void UInt(std::string_view, std::optional<uint64_t> v) { Number(v); }
  void Utf8(std::string_view, const std::string* v) {
    Key();
    p_ = v ? PutJsonUtf8(p_, *v) : Put(p_, "null");
  }
  void Text(std::string_view, const std::u16string* v) {
    Key();
    p_ = v ? PutJsonText(p_, *v) : Put(p_, "null");
  }
  void Time(std::string_view, std::optional<uint64_t> fileTime) {
    Key();
    if (!fileTime) {
      p_ = Put(p_, "null");
      return;
    }
    *p_++ = '"';
    p_ = Put(p_, IsoUtcMillis(*fileTime));
    *p_++ = '"';
  }

 private:
  template <typename T>
  void Number(std::optional<T> v) {
    Key();
    p_ = v ? PutNumber(p_, *v) : Put(p_, "null");
  }
  void Key() { p_ = Put(p_, *key_++); }
  char*& p_;
  const std::string* key_;
};

bool IsFormulaMark(char32_t c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// CSV: values only, comma-separated; nothing at all for null.
class CsvColumns {
 public:
  CsvColumns(char*& p, bool first, bool spreadsheet) : p_(p), first_(first), spreadsheet_(spreadsheet) {}
  void Int(std::string_view, std::optional<int64_t> v) { Number(v); }
  void UInt(std::string_view, std::optional<uint64_t> v) { Number(v); }
  void Utf8(std::string_view, const std::string* v) {
    Comma();
    if (v) p_ = PutCsvUtf8(p_, *v, spreadsheet_ && !v->empty() && IsFormulaMark(static_cast<unsigned char>((*v)[0])));
  }
  void Text(std::string_view, const std::u16string* v) {
    Comma();
    if (v) p_ = PutCsvText(p_, *v, spreadsheet_ && !v->empty() && IsFormulaMark((*v)[0]));
  }
  void Time(std::string_view, std::optional<uint64_t> fileTime) {
    Comma();
    if (fileTime) p_ = Put(p_, IsoUtcMillis(*fileTime));
  }

 private:
  template <typename T>
  void Number(std::optional<T> v) {
    Comma();
    if (v) p_ = PutNumber(p_, *v);
  }
  void Comma() {
    if (!first_) *p_++ = ',';
    first_ = false;
  }
  char*& p_;
  bool first_;
  bool spreadsheet_;
};

// The most bytes the columns of a row take with these texts, keys and
// separators included: what RowRoom makes room for.
class RowBound {
 public:
  void Int(std::string_view, std::optional<int64_t>) { bytes += kNumberBytes; }
  void UInt(std::string_view, std::optional<uint64_t>) { bytes += kNumberBytes; }
  void Utf8(std::string_view, const std::string* v) { bytes += kTextFraming + (v ? v->size() * kBytesPerUtf8Byte : 4); }
  void Text(std::string_view, const std::u16string* v) { bytes += kTextFraming + (v ? v->size() * kBytesPerCodeUnit : 4); }
  void Time(std::string_view, std::optional<uint64_t>) { bytes += kTimeBytes; }
  size_t bytes = 0;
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
  const report::ReportRecord stored;
  BootRecord record;
  record.stored = &stored;
  RecordColumns(w, 0, record, nullptr, nullptr);
}

ColumnList ColumnsOf(ExportTable table) {
  ColumnList list;
  AllColumns(table, list);
  return list;
}

}  // namespace

TableExport::TableExport(ExportTable table, ExportFormat format, std::ostream* out, bool header)
    : table_(table), format_(format), out_(out) {
  const auto columns = ColumnsOf(table_).columns;
  if (format_ == ExportFormat::kJson) {
    for (const auto& c : columns) jsonKeys_.push_back((jsonKeys_.empty() ? "{\"" : ",\"") + std::string(c.name) + "\":");
    ColumnList head;
    HeaderColumns(head, ReportFacts{}, report::ReportHeader{});
    recordKeys_ = head.columns.size();
    for (const std::string& key : jsonKeys_) keyBytes_ += key.size();
    return;
  }
  if (!header) return;
  std::string line;
  for (const auto& c : columns) {
    if (!line.empty()) line.push_back(',');
    line += c.name;
  }
  line.push_back('\n');
  Written(Put(Room(line.size()), line));
}

TableExport::TableExport(ExportTable table, ExportFormat format, std::ostream& out, bool header)
    : TableExport(table, format, &out, header) {}

TableExport::TableExport(ExportTable table, ExportFormat format) : TableExport(table, format, nullptr, false) {}

TableExport::~TableExport() { Finish(); }

char* TableExport::Room(size_t bytes) {
  if (buffer_.size() < used_ + bytes) buffer_.resize(std::max(used_ + bytes, 2 * buffer_.size()));
  return buffer_.data() + used_;
}

void TableExport::Written(char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }

template <typename Columns>
size_t TableExport::RoomFor(const Columns& columns) {
  RowBound bound;
  columns(bound);
  return bound.bytes + keyBytes_ + 4;
}

void TableExport::Add(const std::string& path, const report::Report& report) {
  const BootModel model(report, names_);
  const ReportFacts facts = FactsOf(path, model, table_);
  if (table_ == ExportTable::kRecords) {
    AddRecords(facts, model);
  } else {
    const auto columns = [&](auto& w) { ReportColumns(w, facts, report); };
    char* p = Room(RoomFor(columns));
    if (format_ == ExportFormat::kJson) {
      JsonColumns w(p, jsonKeys_.data());
      columns(w);
      *p++ = '}';
    } else {
      CsvColumns w(p, true, format_ == ExportFormat::kSpreadsheetCsv);
      columns(w);
    }
    *p++ = '\n';
    Written(p);
  }
  Flush(kFlushBytes);
}

void TableExport::AddRecords(const ReportFacts& facts, const BootModel& model) {
  const report::Report& report = model.report();
  const bool json = format_ == ExportFormat::kJson;
  const bool spreadsheet = format_ == ExportFormat::kSpreadsheetCsv;
  // The columns every record repeats, once per report.
  const auto headColumns = [&](auto& w) { HeaderColumns(w, facts, report.header); };
  head_.resize(RoomFor(headColumns));
  char* h = head_.data();
  if (json) {
    JsonColumns w(h, jsonKeys_.data());
    headColumns(w);
  } else {
    CsvColumns w(h, true, spreadsheet);
    headColumns(w);
  }
  head_.resize(static_cast<size_t>(h - head_.data()));
  std::string stageName;
  for (size_t i = 0; i < model.size(); ++i) {
    const BootRecord& r = model[i];
    const uint32_t failure = r.stored->failureStage;
    if (failure != 0) stageName = StageName(failure);
    const std::string* stage = failure != 0 ? &stageName : nullptr;
    const auto columns = [&](auto& w) { RecordColumns(w, i, r, stage, r.names); };
    char* p = Put(Room(head_.size() + RoomFor(columns)), head_);
    if (json) {
      JsonColumns w(p, jsonKeys_.data() + recordKeys_);
      columns(w);
      *p++ = '}';
    } else {
      CsvColumns w(p, false, spreadsheet);
      columns(w);
    }
    *p++ = '\n';
    Written(p);
    if (used_ >= kFlushBytes) Flush(kFlushBytes);
  }
}

void TableExport::Flush(size_t atLeast) {
  if (!out_ || used_ < atLeast) return;
  out_->write(buffer_.data(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

void TableExport::Finish() { Flush(1); }

std::string_view TableExport::Rows() const { return {buffer_.data(), used_}; }

void TableExport::ClearRows() { used_ = 0; }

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
