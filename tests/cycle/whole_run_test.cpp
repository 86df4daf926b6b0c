// The real program, end to end under Wine, on a sandbox installation.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "report/report_reader.h"
#include "tests/support/product_install.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

namespace psp {
namespace {

report::Report ReadReport(const std::wstring& path) {
  report::Report report;
  std::string why;
  EXPECT_TRUE(test::ReadReport(path, report, &why)) << why;
  return report;
}

TEST(WholeRun, WritesTheLocalReportOfTheRunningProcessesSilently) {
  test::ProductInstall install;
  ASSERT_TRUE(::CreateDirectoryW((install / L"AppData").c_str(), nullptr));
  ASSERT_TRUE(test::WriteWholeFile(install / L"AppData\\proc_merge.xml", "<merge/>", 8));
  // A process of our own with a command line to look for.
  const std::wstring marker = install / L"held by the whole run test.txt";
  const std::wstring holderLine =
      test::Quote(test::BinDir() + L"\\hold_file.exe") + L" " + test::Quote(marker) + L" 60000";
  test::ChildProcess holder(holderLine);
  ASSERT_TRUE(holder.started());

  const test::ProcessResult run = install.Run(L"/ignored --arguments");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(run.output, "");

  const report::Report report = ReadReport(install.localReport());
  EXPECT_NE(report.header.collectTime, 0u);
  EXPECT_NE(report.header.collectTickMs, 0u);
  ASSERT_GT(report.records.size(), 2u);
  EXPECT_TRUE(std::is_sorted(report.records.begin(), report.records.end(),
                             [](const auto& a, const auto& b) { return a.startTickMs < b.startTickMs; }));
  const auto mine = std::find_if(report.records.begin(), report.records.end(),
                                 [&](const auto& r) { return r.processId == holder.pid(); });
  ASSERT_NE(mine, report.records.end());
  EXPECT_EQ(mine->parentProcessId, ::GetCurrentProcessId());
  EXPECT_EQ(mine->commandLine, test::ToU16(holderLine));
  EXPECT_NE(mine->imagePath.find(u"hold_file.exe"), std::u16string::npos);

  EXPECT_FALSE(test::FileExists(install / L"AppData\\proc_merge.xml"));
  const std::vector<std::wstring> pending = test::PendingDeletions();
  EXPECT_NE(std::find(pending.begin(), pending.end(), install.localReport()), pending.end());
}

TEST(WholeRun, ArgumentsChangeNothing) {
  test::ProductInstall install;
  for (const wchar_t* args : {L"", L"/upload /server_address x"}) {
    const test::ProcessResult run = install.Run(args);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(ReadReport(install.localReport()).records.empty());
    ASSERT_TRUE(::DeleteFileW(install.localReport().c_str()));
  }
}

}  // namespace
}  // namespace psp
