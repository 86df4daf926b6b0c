#include "tools/psp_report/model/boot_history.h"

#include <cstdio>

#include "tools/psp_report/model/boot_landmarks.h"
#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/model/upload_copy_name.h"

namespace psp::tool {
namespace {

constexpr uint64_t kFileTimePerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// Days to a civil date (proleptic Gregorian), after Howard Hinnant's days_from_civil's inverse.
void CivilOf(int32_t day, int& y, unsigned& m, unsigned& d) {
  const int32_t z = day + 719468;
  const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe) + era * 400 + (m <= 2);
}

int32_t DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int32_t>(doe) - 719468;
}

// Monday 0 .. Sunday 6; 1970-01-01 was a Thursday.
int32_t WeekdayOf(int32_t day) { return ((day % 7) + 7 + 3) % 7; }

// Exact, as SQL's quantile_disc: a week's values are kept whole.
std::optional<int64_t> At(std::vector<int64_t>& values, double q) {
  if (values.empty()) return std::nullopt;
  return NearestRank(values, q);
}

}  // namespace

int32_t DayOf(uint64_t fileTime) {
  const int64_t seconds = static_cast<int64_t>(fileTime / kFileTimePerSecond) - kSecondsFrom1601To1970;
  return static_cast<int32_t>(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
}

std::string DayText(int32_t day) {
  int y;
  unsigned m, d;
  CivilOf(day, y, m, d);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
  return text;
}

int32_t WeekStart(int32_t day) { return day - WeekdayOf(day); }

std::string WeekText(int32_t day) {
  // The ISO year is the year of the week's Thursday.
  const int32_t thursday = WeekStart(day) + 3;
  int y;
  unsigned m, d;
  CivilOf(thursday, y, m, d);
  const int32_t week = (thursday - DaysFromCivil(y, 1, 1)) / 7 + 1;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-W%02d", y, week);
  return text;
}

void HistoryDay::Merge(const HistoryDay& other) {
  reports += other.reports;
  failedCollections += other.failedCollections;
  machines.insert(other.machines.begin(), other.machines.end());
  unnamed += other.unnamed;
  for (size_t k = 0; k < landmarks.size(); ++k)
    landmarks[k].insert(landmarks[k].end(), other.landmarks[k].begin(), other.landmarks[k].end());
  settled.insert(settled.end(), other.settled.begin(), other.settled.end());
  figures.Merge(other.figures);
}

void BootHistory::Add(const std::string& path, const report::Report& report) {
  ++reports_;
  const auto boot = BootTime(report.header);
  if (!boot) return void(++unplaced_);
  HistoryDay& day = days_[DayOf(*boot)];
  ++day.reports;
  if (report.header.collectError != 0) ++day.failedCollections;
  if (const auto copy = ParseUploadCopyName(path))
    day.machines.insert(copy->machineId);
  else
    ++day.unnamed;
  const BootModel model(report, names_);
  const BootLandmarks& landmarks = model.landmarks();
  for (size_t k = 0; k < kLandmarkImages.size(); ++k)
    if (const auto& start = landmarks.landmarks[k].startMs) day.landmarks[k].push_back(*start);
  if (const auto& s = landmarks.lastStart.startMs) day.settled.push_back(*s);
  day.figures.Add(path, report);
}

void BootHistory::Merge(const BootHistory& other) {
  reports_ += other.reports_;
  unplaced_ += other.unplaced_;
  for (const auto& [d, day] : other.days_) days_[d].Merge(day);
}

std::vector<HistoryRow> HistoryRows(const BootHistory& history, bool byWeek) {
  std::vector<HistoryRow> rows;
  if (history.days().empty()) return rows;
  const int32_t first = history.days().begin()->first, last = history.days().rbegin()->first;
  for (int32_t start = byWeek ? WeekStart(first) : first; start <= last; start += byWeek ? 7 : 1) {
    HistoryRow row{start, byWeek ? WeekText(start) : DayText(start)};
    std::vector<int64_t> desktop, settled;
    std::set<std::string> machines;
    uint64_t unnamed = 0;
    for (auto it = history.days().lower_bound(start); it != history.days().end() && it->first < start + (byWeek ? 7 : 1);
         ++it) {
      const HistoryDay& d = it->second;
      row.reports += d.reports;
      row.failedCollections += d.failedCollections;
      machines.insert(d.machines.begin(), d.machines.end());
      unnamed += d.unnamed;
      const auto& explorer = d.landmarks[kExplorerLandmark];
      desktop.insert(desktop.end(), explorer.begin(), explorer.end());
      settled.insert(settled.end(), d.settled.begin(), d.settled.end());
    }
    row.machines = machines.size() + unnamed;
    row.desktopMedian = At(desktop, 0.5);
    row.desktopP90 = At(desktop, 0.9);
    row.settledMedian = At(settled, 0.5);
    row.settledP90 = At(settled, 0.9);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace psp::tool
