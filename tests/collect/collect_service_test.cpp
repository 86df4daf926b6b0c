// The collection as a program of its own against the service stand-in: the
// version gate, the table as input from another process, and every way the
// service path falls back to enumeration.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "companions/snapshot_service/synthetic_entries.h"
#include "tests/collect/collect_harness.h"

namespace psp {
namespace {

using snapshot_service::MakeSyntheticEntry;
using test::ProbeRun;
using test::RunProbe;
using test::StandInService;

// Enumeration's mark: records of real processes, the probe's own among them.
void ExpectEnumerated(const ProbeRun& run) {
  ASSERT_TRUE(run.finished) << run.exitCode << " " << run.output;
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.records.empty());
  bool sawOwnImage = false;
  for (const auto& r : run.records) {
    EXPECT_EQ(r.serviceStartTime, 0u);
    EXPECT_EQ(r.serviceExtra, 0u);
    EXPECT_LE(r.failureStage, 3u);  // codes from 20 on belong to the service path
    if (r.imagePath.find(u"probe-") != std::u16string::npos) sawOwnImage = true;
  }
  EXPECT_TRUE(sawOwnImage);
}

void ExpectSyntheticRecords(const ProbeRun& run, uint32_t n) {
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.channelOutput, "");
  ASSERT_EQ(run.records.size(), n - 2);  // ids 0 and 4 yield none
  for (size_t i = 1; i < run.records.size(); ++i)
    EXPECT_LE(run.records[i - 1].startTickMs, run.records[i].startTickMs);
  for (uint32_t i = 0; i < n; ++i) {
    const auto e = MakeSyntheticEntry(i, n);
    const report::ReportRecord* r = run.Find(e.processId);
    if (e.processId == 0 || e.processId == 4) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr) << i;
    EXPECT_EQ(r->parentProcessId, e.parentProcessId);
    EXPECT_EQ(r->serviceStartTime, e.startTime);
    EXPECT_EQ(r->serviceExtra, e.extra);
    EXPECT_EQ(r->startTickMs, static_cast<int32_t>(static_cast<uint32_t>(e.startTime / 10000)));
    EXPECT_EQ(r->imagePath, e.imagePath);
    EXPECT_EQ(r->commandLine, e.imagePath + u" " + e.arguments);
    // These processes do not exist: no measures, and the refused open says
    // so (it also stands in for the negative start tick's code).
    EXPECT_EQ(r->failureStage, StageServiceOpenProcess) << i;
    EXPECT_EQ(r->lastError, static_cast<uint32_t>(ERROR_INVALID_PARAMETER)) << i;
    EXPECT_EQ(r->cpuTimeMs, 0);
    EXPECT_EQ(r->readBytes + r->writeBytes + r->readOperations + r->writeOperations, 0u);
  }
  EXPECT_LT(run.records.front().startTickMs, 0);  // the negative one sorts first
}

TEST(CollectFromService, GateTakesTheServicePathFromVersion62Only) {
  test::TempDir dir;
  StandInService service(L"--synthetic 10");
  ASSERT_TRUE(service.published());
  ExpectSyntheticRecords(RunProbe(dir, L"win10"), 10);
  const ProbeRun win7 = RunProbe(dir, L"win7");
  ExpectEnumerated(win7);
  EXPECT_EQ(win7.channelOutput, "");
}

TEST(CollectFromService, TableOf2000EntriesIsTakenWhole) {
  test::TempDir dir;
  StandInService service(L"--synthetic 2000");
  ASSERT_TRUE(service.published());
  ExpectSyntheticRecords(RunProbe(dir, L"win10"), 2000);
}

TEST(CollectFromService, EmptyTableGivesNoRecordsAndNoEnumeration) {
  test::TempDir dir;
  StandInService service(L"--empty");
  ASSERT_TRUE(service.published());
  const ProbeRun run = RunProbe(dir, L"win10");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.records.empty());
  EXPECT_NE(run.header.collectTime, 0u);
}

TEST(CollectFromService, UnterminatedTextsAreCutAtTheirFields) {
  test::TempDir dir;
  StandInService service(L"--synthetic 3 --unterminated");
  ASSERT_TRUE(service.published());
  const ProbeRun run = RunProbe(dir, L"win10");
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.records.size(), 1u);
  std::u16string image, args;
  for (int i = 0; i < 260; ++i) {
    image.push_back(static_cast<char16_t>(u'A' + i % 26));
    args.push_back(static_cast<char16_t>(u'a' + i % 26));
  }
  EXPECT_EQ(run.records[0].imagePath, image);
  EXPECT_EQ(run.records[0].commandLine, image + u" " + args);
}

TEST(CollectFromService, RealProcessesComeWithTheirIdsPathsAndArguments) {
  test::TempDir dir;
  test::ChildProcess child(test::Quote(test::IdleChildPath()) + L" --marker service path");
  ASSERT_TRUE(child.started());
  const DWORD startedAt = ::GetTickCount();
  ASSERT_TRUE(child.WaitForStartUp());  // the service reads its arguments
  StandInService service(L"--refresh-ms 0");
  ASSERT_TRUE(service.published());
  const ProbeRun run = RunProbe(dir, L"win10");
  ASSERT_TRUE(run.finished);
  ASSERT_TRUE(run.FromService());
  const report::ReportRecord* r = run.Find(child.pid());
  ASSERT_NE(r, nullptr);
  const std::wstring image = test::Widen(r->imagePath);
  EXPECT_EQ(r->parentProcessId, ::GetCurrentProcessId());
  EXPECT_EQ(_wcsicmp(image.c_str(), test::IdleChildPath().c_str()), 0) << image;
  EXPECT_EQ(r->commandLine, r->imagePath + u" --marker service path");
  EXPECT_NEAR(static_cast<double>(r->startTickMs), static_cast<double>(startedAt), 3000.0);
  EXPECT_EQ(r->failureStage, 0u);
  EXPECT_GE(r->cpuTimeMs, 0);
}

// The words of psp-report show's row for a process id: START IMAGE PID PPID
// CPU READops READ WRITEops WRITE FAILURE COMMAND.
std::vector<std::string> ShownRow(const std::wstring& reportPath, DWORD pid) {
  const test::ProcessResult shown = test::RunProcess(
      test::Quote(test::BinDir() + L"\\psp-report.exe") + L" show " + test::Quote(reportPath) +
      L" --width 0");
  EXPECT_TRUE(shown.finished && shown.exitCode == 0) << shown.output;
  std::istringstream lines(shown.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() > 2 && words[2] == std::to_string(pid)) return words;
  }
  ADD_FAILURE() << "no row for " << pid << " in\n" << shown.output;
  return {};
}

// The service path asks for limited query access alone: a process that
// refuses more is measured, and one that refuses that too carries the
// open's error and shows its measures as not taken.
TEST(CollectFromService, ProcessesAreOpenedWithLimitedQueryAndARefusalShowsAsNotTaken) {
  test::TempDir dir;
  test::LockedChild limited(L"limited"), refusing(L"refusing");
  ASSERT_NE(limited.pid(), 0u);
  ASSERT_NE(refusing.pid(), 0u);
  // The service, which sees every process, has published them both; then
  // they are locked.
  StandInService service(L"--refresh-ms 0");
  ASSERT_TRUE(service.published());
  ASSERT_TRUE(limited.Lock(test::kLimitedQueryOnly));
  ASSERT_TRUE(refusing.Lock(test::kRefusesEveryone));
  for (DWORD pid : {limited.pid(), refusing.pid()}) {
    UniqueHandle wide(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    ASSERT_FALSE(wide) << "the system lets process " << pid << " be opened for 0x410";
  }
  const ProbeRun run = RunProbe(dir, L"win10");
  ASSERT_TRUE(run.finished) << run.output;
  ASSERT_TRUE(run.FromService());

  const report::ReportRecord* measured = run.Find(limited.pid());
  ASSERT_NE(measured, nullptr);
  EXPECT_EQ(measured->failureStage, 0u);
  EXPECT_EQ(measured->lastError, 0u);

  const report::ReportRecord* refused = run.Find(refusing.pid());
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->failureStage, StageServiceOpenProcess);
  EXPECT_EQ(refused->lastError, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(refused->commandLine, refused->imagePath + u" refusing");  // the service's texts stay
  EXPECT_GT(refused->startTickMs, 0);

  const std::vector<std::string> row = ShownRow(run.reportPath, refusing.pid());
  const std::vector<std::string> expected = {"collect_idle_child.exe", std::to_string(refusing.pid()),
                                             std::to_string(::GetCurrentProcessId()), "n/a", "n/a",
                                             "n/a", "n/a", "n/a", "ServiceOpenProcess", "(5",
                                             "access", "denied)"};
  ASSERT_GT(row.size(), expected.size());
  EXPECT_EQ(row[0], std::to_string(refused->startTickMs));
  EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 1 + expected.size()), expected);
  EXPECT_EQ(row.back(), "refusing");  // the command line closes the row
}

// Each table the service must not be trusted with ends in enumeration, with
// the channel's message where it prints one.
TEST(CollectFromService, RefusedTablesFallBackToEnumeration) {
  struct Case {
    const wchar_t* switches;
    const char* message;
    const wchar_t* probeArgs;
  };
  const Case cases[] = {
      {L"--synthetic 2001", "too many processes", L""},
      {L"--bad-magic", "file magic is not equal", L""},
      {L"--bad-version", "file version error", L""},
      {L"--offset-past-end", "", L""},
      {L"--synthetic 100 --small", "", L""},
      {L"--read-only", "", L""},
      {L"--no-enable-event", "", L""},
      // the count raised after the checks: past what the mapping holds, past 2000
      {L"--synthetic 10 --capacity 10", "", L"--raise-count-after-map 11"},
      {L"--synthetic 10", "", L"--raise-count-after-map 2001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.switches, c.switches + wcslen(c.switches)));
    test::TempDir dir;
    StandInService service(c.switches);
    ASSERT_TRUE(service.published());
    const ProbeRun run = RunProbe(dir, L"win10", c.probeArgs);
    ExpectEnumerated(run);
    EXPECT_EQ(run.channelOutput, c.message);
  }
}

TEST(CollectFromService, WritersThatDoNotLetGoEndInEnumerationAfterTheBoundedWait) {
  for (const wchar_t* switches : {L"--hold-writer", L"--waiting-writer"}) {
    SCOPED_TRACE(std::string(switches, switches + wcslen(switches)));
    test::TempDir dir;
    StandInService service(switches);
    ASSERT_TRUE(service.published());
    const ProbeRun run = RunProbe(dir, L"win10");
    ExpectEnumerated(run);
    EXPECT_GE(run.elapsedMs, 2000u);
  }
}

}  // namespace
}  // namespace psp
