#pragma once
// The page of a fleet: its landmarks' spread (model/boot_statistics), each
// report as the exports' reports table has it, each image (model/summary).
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "report/report_reader.h"
#include "tools/psp_report/model/boot_statistics.h"
#include "tools/psp_report/model/summary.h"
#include "tools/psp_report/render/export_tables.h"

namespace psp::tool {

// Reports are added one at a time and dropped, as for "summary". Every file
// given is accounted for: a report's row, or a file that could not be read
// with the reason the terminal commands give.
class FleetPage {
 public:
  // page: where the report's own page is, relative to the fleet's page ("":
  // none was written).
  void Add(const std::string& file, const report::Report& report, const std::string& page = {});
  // The same in two halves, for reading on many cores: the report's row and
  // landmarks, which go in file order, and its records for the images'
  // summary, which go in any order.
  void AddRow(const std::string& file, const BootModel& model, const std::string& page = {});
  void AddImages(const report::Report& report) { summary_.Add(report); }
  void AddUnreadable(const std::string& file, const report::ReadError& error);
  // The files of a page made of the files that come after these, as if
  // added here.
  void Merge(FleetPage&& later);
  void Write(std::ostream& out) const;

  // The reports added, by the order they were added in.
  size_t reports() const { return reports_.size(); }
  const BootLandmarks& LandmarksOf(size_t report) const { return reports_[report].facts.landmarks; }
  void SetPage(size_t report, std::string page) { reports_[report].page = std::move(page); }

 private:
  // What the report's row of the exports' reports table is made of.
  struct ReportRow {
    ReportFacts facts;
    report::ReportHeader header;
    std::string page;
  };
  struct Unreadable {
    std::string file;
    std::string reason;
  };
  Summary summary_;
  ImageNameCache names_;
  BootStatistics boot_;
  std::vector<ReportRow> reports_;
  std::vector<Unreadable> unreadable_;
};

}  // namespace psp::tool
