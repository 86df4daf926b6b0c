// Writes the fixture reports with the product's own writer into the folder
// given as the only argument:  write_fixture_reports.exe <folder>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "report/report_file.h"
#include "tests/support/text.h"
#include "tests/tools/fixture_reports.h"

namespace {

psp::ProcStartupRecordList ToRecords(const psp::report::Report& report) {
  psp::ProcStartupRecordList list;
  for (const auto& r : report.records) {
    auto p = std::make_unique<psp::ProcStartupRecord>();
    static_cast<psp::report::RecordNumbers&>(*p) = r;
    p->imagePath = psp::test::Widen(r.imagePath);
    p->commandLine = psp::test::Widen(r.commandLine);
    list.push_back(std::move(p));
  }
  return list;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: write_fixture_reports.exe <folder>\n");
    return 1;
  }
  const std::wstring folder = argv[1];
  for (const auto& [name, report] : psp::test::FixtureReports()) {
    const std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end());
    psp::ReportFile file;
    const psp::Status status =
        file.Write(path, psp::Collection{ToRecords(report), report.header.collectError,
                                         report.header.collectTickMs, report.header.collectTime});
    file.Close();
    if (psp::Failed(status)) {
      std::fwprintf(stderr, L"%ls: cannot write (0x%08lx)\n", path.c_str(), static_cast<unsigned long>(status));
      return 1;
    }
  }
  return 0;
}
