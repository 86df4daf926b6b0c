#include "collect/collect_startup_records.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "collect/collect_from_service.h"
#include "collect/nt_process.h"
#include "collect/process_readings.h"
#include "collect/process_rules.h"
#include "common/handles.h"

namespace psp {
namespace {

// The size field of a toolhelp process entry: the 64-bit PROCESSENTRY32W.
constexpr DWORD kToolhelpEntrySize = 568;
// At most 259 characters arrive, so the 260-character buffer stays terminated.
constexpr uint32_t kCommandLineLimitBytes = 518;

static_assert(sizeof(PROCESSENTRY32W) == kToolhelpEntrySize);

void ResetEntry(PROCESSENTRY32W& entry) {
  entry = PROCESSENTRY32W{};
  entry.dwSize = kToolhelpEntrySize;
}

std::unique_ptr<ProcStartupRecord> FailedRecord(const PROCESSENTRY32W& entry, FailureStage stage,
                                                DWORD error) {
  auto record = std::make_unique<ProcStartupRecord>();
  record->processId = entry.th32ProcessID;
  record->parentProcessId = entry.th32ParentProcessID;
  record->failureStage = stage;
  record->lastError = error;
  return record;
}

// Milliseconds from system start to creation, on the 32-bit tick scale.
int32_t StartTick(const FILETIME& creation) {
  const uint64_t now = FileTimeNow();  // the tick count is read after it
  return StartTickFromTimes(now, FileTimeValue(creation), ::GetTickCount());
}

// The enumeration's record of one opened process, or null when its times
// cannot be read.
std::unique_ptr<ProcStartupRecord> MeasureEnumeratedProcess(const PROCESSENTRY32W& entry,
                                                            HANDLE process, NT::CNTProcess& nt) {
  wchar_t path[MAX_PATH] = {};
  if (!::GetModuleFileNameExW(process, nullptr, path, MAX_PATH))
    return FailedRecord(entry, StageModulePath, ::GetLastError());
  FILETIME creation{}, exit{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user)) return nullptr;
  // Neither read marks the record when it fails: the command line then stays
  // empty and the counters zero.
  wchar_t commandLine[MAX_PATH] = {};
  nt.QueryCommandLine(process, commandLine, kCommandLineLimitBytes);
  IO_COUNTERS counters{};
  nt.QueryIoCounters(process, &counters);

  auto record = std::make_unique<ProcStartupRecord>();
  record->processId = entry.th32ProcessID;
  record->startTickMs = StartTick(creation);
  record->imagePath = path;
  record->parentProcessId = entry.th32ParentProcessID;
  record->commandLine = commandLine;
  MarkNegativeStartTick(*record);
  CopyIoCounters(counters, *record);
  record->cpuTimeMs = CpuTimeMs(kernel, user);
  return record;
}

// Walks a snapshot of all processes; false when none could be taken.
bool Enumerate(Collection& collection) {
  NT::CNTProcess nt;
  UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    collection.collectError = static_cast<int32_t>(::GetLastError());
    return false;
  }
  PROCESSENTRY32W entry;
  ResetEntry(entry);
  if (!::Process32FirstW(snapshot.get(), &entry)) {
    collection.collectError = static_cast<int32_t>(::GetLastError());
    return true;
  }
  do {
    if (IsSkippedProcessId(entry.th32ProcessID)) continue;
    UniqueHandle process(OpenProcessToMeasure(entry.th32ProcessID));
    if (!process) {
      collection.records.push_back(FailedRecord(entry, StageOpenProcess, ::GetLastError()));
      continue;
    }
    if (auto record = MeasureEnumeratedProcess(entry, process.get(), nt))
      collection.records.push_back(std::move(record));
  } while ((ResetEntry(entry), ::Process32NextW(snapshot.get(), &entry)));
  return true;
}

}  // namespace

Status CollectStartupRecords(Collection& collection) {
  if (Succeeded(CollectFromService(collection))) return kStatusOk;
  const bool walked = Enumerate(collection);
  SortByStartTick(collection.records);
  StampCollection(collection);
  return walked ? kStatusOk : kStatusFail;
}

}  // namespace psp
