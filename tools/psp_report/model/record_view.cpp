#include "tools/psp_report/model/record_view.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

MeasuresTaken MeasuresOf(const report::ReportRecord& r) {
  // The collectors' order of reads, and so what each stage leaves, is the
  // format's: MeasuresHeldAt states it beside the stage codes.
  const report::MeasuresHeld held = report::MeasuresHeldAt(r.failureStage);
  const bool anyCounter = (r.readOperations | r.writeOperations | r.readBytes | r.writeBytes) != 0;
  return {held.start, held.cpu,
          held.counters == report::CountersHeld::kYes ||
              (held.counters == report::CountersHeld::kUnlessAllZero && anyCounter)};
}

std::optional<int64_t> StartMs(const report::ReportRecord& r) {
  if (!MeasuresOf(r).start) return std::nullopt;
  return r.startTickMs;
}
std::optional<int64_t> CpuMs(const report::ReportRecord& r) {
  if (!MeasuresOf(r).cpu) return std::nullopt;
  return r.cpuTimeMs;
}
std::optional<uint64_t> ReadOps(const report::ReportRecord& r) {
  if (!MeasuresOf(r).io) return std::nullopt;
  return r.readOperations;
}
std::optional<uint64_t> WriteOps(const report::ReportRecord& r) {
  if (!MeasuresOf(r).io) return std::nullopt;
  return r.writeOperations;
}
std::optional<uint64_t> ReadBytes(const report::ReportRecord& r) {
  if (!MeasuresOf(r).io) return std::nullopt;
  return r.readBytes;
}
std::optional<uint64_t> WriteBytes(const report::ReportRecord& r) {
  if (!MeasuresOf(r).io) return std::nullopt;
  return r.writeBytes;
}

std::string StartCannotBeRight(const report::ReportRecord& r, uint64_t uptimeMs) {
  return StartCannotBeRight(StartMs(r), uptimeMs);
}

std::string StartCannotBeRight(std::optional<int64_t> start, uint64_t uptimeMs) {
  if (!start) return "";
  if (*start < 0) return "negative start tick";
  if (uptimeMs != 0 && static_cast<uint64_t>(*start) > uptimeMs) return "start after the collection";
  return "";
}

std::string CpuCannotBeRight(const report::ReportRecord& r) {
  const auto cpu = CpuMs(r);
  return cpu && *cpu < 0 ? "negative CPU time" : "";
}

std::string StartText(const report::ReportRecord& r, uint64_t uptimeMs) {
  const auto start = StartMs(r);
  if (!start) return "n/a";
  return std::to_string(*start) + (StartCannotBeRight(r, uptimeMs).empty() ? "" : " !");
}

std::string CpuText(const report::ReportRecord& r) {
  return NumberText(CpuMs(r)) + (CpuCannotBeRight(r).empty() ? "" : " !");
}

std::string DurationText(int64_t ms) {
  if (ms > -1000 && ms < 1000) return std::to_string(ms) + " ms";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(ms) / 1000.0);
  return buf;
}

std::string NumberText(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "n/a"; }

std::string DateText(const std::optional<uint64_t>& fileTime) { return fileTime ? UtcDate(*fileTime) : "n/a"; }

std::string StageName(uint32_t stage) {
  if (stage == StageNone) return "";
  const char* name = report::FailureStageName(stage);
  return name ? name : "stage " + std::to_string(stage);
}

std::string_view Win32ErrorName(uint32_t code) {
  switch (code) {
    case 1: return "invalid function";
    case 2: return "file not found";
    case 3: return "path not found";
    case 5: return "access denied";
    case 6: return "invalid handle";
    case 8: return "not enough memory";
    case 24: return "bad length";
    case 31: return "device not functioning";
    case 87: return "invalid parameter";
    case 122: return "buffer too small";
    case 126: return "module not found";
    case 299: return "partial copy";
    case 998: return "invalid memory access";
    case 1314: return "privilege not held";
    case 1450: return "no system resources";
    default: return "";
  }
}

std::string ErrorWithName(uint32_t code) {
  const std::string_view name = Win32ErrorName(code);
  return std::to_string(code) + (name.empty() ? "" : " " + std::string(name));
}

std::string StageWithError(const report::ReportRecord& r) {
  if (r.failureStage == StageNone) return "";
  std::string s = StageName(r.failureStage);
  if (r.lastError != 0) s += " (" + ErrorWithName(r.lastError) + ")";
  return s;
}

std::string ImageName(const report::ReportRecord& r) { return ToPrintableUtf8(StoredImageName(r)); }

std::string ShownImageName(const report::ReportRecord& r) {
  std::string name = ImageName(r);
  return name.empty() ? std::string(kNoImageName) : name;
}

std::string ProcessLabel(const report::ReportRecord& r) {
  const std::string name = ShownImageName(r);
  const std::string stage = StageWithError(r);
  return stage.empty() ? name : name + "  [" + stage + "]";
}

namespace {

// Below 10 units one decimal, else none; a value that rounds up to a whole
// step is shown in the next unit (1048575 B is "1.0 MiB", not "1024 KiB").
std::string Scaled(uint64_t value, const char* const* units, size_t unitCount, double step,
                   const char* firstUnit) {
  if (value < step) return std::to_string(value) + firstUnit;
  double v = static_cast<double>(value);
  size_t u = 0;
  while (v >= step && u + 1 < unitCount) {
    v /= step;
    ++u;
  }
  if (std::round(v) >= step && u + 1 < unitCount) {
    v /= step;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, std::round(v * 10) < 100 ? "%.1f%s" : "%.0f%s", v, units[u]);
  return buf;
}

}  // namespace

std::string HumanBytes(uint64_t bytes) {
  static const char* const kUnits[] = {" B", " KiB", " MiB", " GiB", " TiB", " PiB", " EiB"};
  return Scaled(bytes, kUnits, 7, 1024.0, " B");
}

std::string HumanCount(uint64_t count) {
  static const char* const kUnits[] = {"", "k", "M", "G", "T", "P", "E"};
  return Scaled(count, kUnits, 7, 1000.0, "");
}

namespace {

struct CivilTime {
  int64_t year, month, day, hour, minute, second;
};

CivilTime FromFileTime(uint64_t fileTime) {
  // Days-from-civil in reverse (Howard Hinnant's algorithm), on Unix days.
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  const int64_t seconds = static_cast<int64_t>(fileTime / 10000000) - kSecondsFrom1601To1970;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day, rest / 3600, rest / 60 % 60, rest % 60};
}

std::string FormatCivil(uint64_t fileTime, const char* format) {
  const CivilTime t = FromFileTime(fileTime);
  char buf[64];
  std::snprintf(buf, sizeof buf, format, t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

}  // namespace

std::string UtcDate(uint64_t fileTime) {
  return FormatCivil(fileTime, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 " %02" PRId64 ":%02" PRId64
                               ":%02" PRId64 " UTC");
}

std::string IsoUtc(uint64_t fileTime) {
  return FormatCivil(fileTime, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02" PRId64 ":%02" PRId64
                               ":%02" PRId64 "Z");
}

std::string IsoUtcMillis(uint64_t fileTime) {
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03" PRIu64 "Z", fileTime / 10000 % 1000);
  return FormatCivil(fileTime, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02" PRId64 ":%02" PRId64
                               ":%02" PRId64) + millis;
}

std::string Uptime(uint64_t ms) {
  const uint64_t days = ms / 86400000;
  const uint64_t inDay = ms % 86400000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ".%03" PRIu64,
                inDay / 3600000, inDay / 60000 % 60, inDay / 1000 % 60, inDay % 1000);
  return days == 0 ? std::string(buf) : std::to_string(days) + "d " + buf;
}

}  // namespace psp::tool
