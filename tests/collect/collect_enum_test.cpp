// Enumeration of real processes in this process (Wine reports 6.1 here, so
// the service path does not apply), and the foreign process reader.
#include <windows.h>

#include <gtest/gtest.h>

#include "collect/collect_startup_records.h"
#include "collect/nt_process.h"
#include "collect/process_readings.h"
#include "collect/win_module.h"
#include "tests/collect/collect_harness.h"

namespace psp {
namespace {

std::wstring LongArguments() {
  std::wstring args = L"--long";
  for (int i = 0; args.size() < 320; ++i) args += L" word" + std::to_wstring(i);
  return args;
}

const ProcStartupRecord* Find(const ProcStartupRecordList& records, DWORD pid) {
  for (const auto& r : records)
    if (r->processId == pid) return r.get();
  return nullptr;
}

TEST(CollectStartupRecords, FindsRunningChildrenWithTheirCommandLines) {
  const std::wstring shortLine = test::Quote(test::IdleChildPath()) + L" short args";
  const std::wstring longLine = test::Quote(test::IdleChildPath()) + L" " + LongArguments();
  ASSERT_GT(longLine.size(), 300u);
  test::ChildProcess shortChild(shortLine), longChild(longLine);
  ASSERT_TRUE(shortChild.started() && longChild.started());
  const DWORD startedAt = ::GetTickCount();
  ASSERT_TRUE(shortChild.WaitForStartUp() && longChild.WaitForStartUp());

  Collection collection;
  collection.collectError = -1;
  const uint64_t before = FileTimeNow();
  ASSERT_EQ(CollectStartupRecords(collection), kStatusOk);
  const ProcStartupRecordList& records = collection.records;
  EXPECT_EQ(collection.collectError, -1);  // untouched: the walk went well
  EXPECT_GE(collection.collectTime, before);
  EXPECT_LE(collection.collectTime, FileTimeNow());
  EXPECT_NEAR(static_cast<double>(collection.collectTickMs), static_cast<double>(::GetTickCount()),
              5000.0);

  for (const auto& [child, line] : {std::pair{&shortChild, shortLine}, {&longChild, longLine}}) {
    const ProcStartupRecord* r = Find(records, child->pid());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->parentProcessId, ::GetCurrentProcessId());
    EXPECT_EQ(_wcsicmp(r->imagePath.c_str(), test::IdleChildPath().c_str()), 0) << r->imagePath;
    EXPECT_EQ(r->commandLine, line.substr(0, 259));
    EXPECT_EQ(r->failureStage, 0u);
    EXPECT_NEAR(static_cast<double>(r->startTickMs), static_cast<double>(startedAt), 2000.0);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_NE(records[i]->processId, 0u);
    EXPECT_NE(records[i]->processId, 4u);
    EXPECT_EQ(records[i]->serviceStartTime, 0u);
    EXPECT_EQ(records[i]->serviceExtra, 0u);
    if (i > 0) {
      EXPECT_LE(records[i - 1]->startTickMs, records[i]->startTickMs);
    }
  }
}

TEST(CollectStartupRecords, AProcessThatCannotBeOpenedLeavesACode1Record) {
  test::LockedChild child;
  ASSERT_NE(child.pid(), 0u);
  ASSERT_TRUE(child.Lock(test::kRefusesEveryone));
  UniqueHandle probe(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, child.pid()));
  if (probe) GTEST_SKIP() << "this system lets the process be opened";
  Collection collection;
  CollectStartupRecords(collection);
  const ProcStartupRecord* r = Find(collection.records, child.pid());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->failureStage, StageOpenProcess);
  EXPECT_EQ(r->lastError, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(r->parentProcessId, ::GetCurrentProcessId());
  EXPECT_EQ(r->startTickMs, 0);
  EXPECT_EQ(r->cpuTimeMs, 0);
  EXPECT_TRUE(r->imagePath.empty());
  EXPECT_TRUE(r->commandLine.empty());
}

UniqueHandle OpenForQuery(DWORD pid) {
  return UniqueHandle(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
}

TEST(CNTProcess, CommandLineIsCutToTheLimit) {
  const std::wstring line = test::Quote(test::IdleChildPath()) + L" " + LongArguments();
  test::ChildProcess child(line);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.WaitForStartUp());
  UniqueHandle process = OpenForQuery(child.pid());
  ASSERT_TRUE(process);
  NT::CNTProcess nt;
  for (int round = 0; round < 2; ++round) {  // the second query reuses the loaded library
    wchar_t buffer[260] = {};
    ASSERT_TRUE(nt.QueryCommandLine(process.get(), buffer, 518));
    EXPECT_EQ(std::wstring(buffer), line.substr(0, 259));
    EXPECT_TRUE(nt.HasEntryPoint());
  }
  wchar_t whole[1024] = {};
  ASSERT_TRUE(nt.QueryCommandLine(process.get(), whole, 2000));
  EXPECT_EQ(std::wstring(whole), line);
  wchar_t untouched[8] = {L'z', L'z', L'z', 0};
  EXPECT_FALSE(nt.QueryCommandLine(process.get(), untouched, 0));
  EXPECT_EQ(std::wstring(untouched), L"zzz");
}

TEST(CNTProcess, IoCountersOfALiveProcess) {
  UniqueHandle self = OpenForQuery(::GetCurrentProcessId());
  ASSERT_TRUE(self);
  NT::CNTProcess nt;
  IO_COUNTERS counters{};
  EXPECT_TRUE(nt.QueryIoCounters(self.get(), &counters));
  EXPECT_FALSE(nt.QueryIoCounters(nullptr, &counters));
}

TEST(CWinModule, KeepsWhatItHeldWhenALoadFails) {
  WinMod::CWinModule module;
  EXPECT_EQ(module.GetProc("GetTickCount"), nullptr);
  ASSERT_EQ(module.Load(L"kernel32.dll"), kStatusOk);
  EXPECT_NE(module.GetProc("GetTickCount"), nullptr);
  EXPECT_EQ(module.GetProc("NoSuchExport"), nullptr);
  // ERROR_MOD_NOT_FOUND (126) as a status.
  EXPECT_EQ(static_cast<uint32_t>(module.Load(L"C:\\no\\such\\library.dll")), 0x8007007Eu);
  EXPECT_NE(module.GetProc("GetTickCount"), nullptr);
  module.Free();
  EXPECT_EQ(module.GetProc("GetTickCount"), nullptr);
}

}  // namespace
}  // namespace psp
