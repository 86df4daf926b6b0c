#include "tools/psp_report/text/value_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace psp::tool {

std::string NumberText(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : std::string(kNotAvailable); }

std::string MsText(const std::optional<int64_t>& ms) {
  return ms ? std::to_string(*ms) + " ms" : std::string(kNotAvailable);
}

std::string DurationText(int64_t ms) {
  if (ms > -1000 && ms < 1000) return std::to_string(ms) + " ms";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(ms) / 1000.0);
  return buf;
}

std::string SecondsFigure(double ms, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, ms / 1000);
  return buf;
}

std::string SecondsText(double ms, int decimals) { return SecondsFigure(ms, decimals) + " s"; }

std::string SecondsAsGiven(double seconds) {
  std::string s = SecondsFigure(seconds * 1000, 3);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string SignedText(int64_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

std::string IntervalText(const std::string& low, const std::string& high) { return "[" + low + ", " + high + "]"; }

std::string ShareText(double share) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", share * 100);
  return buf;
}

std::string SignedShareText(double share) { return (share > 0 ? "+" : "") + ShareText(share); }

std::string RateText(double share) {
  std::string s = std::to_string(share * 100);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s + "%";
}

std::string PValueText(double p) {
  if (!(p >= 0.001)) return "< 0.001";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2g", p);
  return buf;
}

std::string ApproximateText(const std::optional<int64_t>& v, bool approximate) {
  if (!v) return std::string(kNotAvailable);
  return (approximate ? "~" : "") + std::to_string(*v);
}

std::string Counted(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string LeftOutText(uint64_t unreadable, uint64_t files) {
  return std::to_string(unreadable) + " of " + Counted(files, "file", "files") + (unreadable == 1 ? " is" : " are") +
         " left out of every figure above, for the reason the terminal commands give.";
}

std::string DateText(const std::optional<uint64_t>& fileTime) {
  return fileTime ? UtcDate(*fileTime) : std::string(kNotAvailable);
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
