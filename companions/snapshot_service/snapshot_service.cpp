// snapshot_service.exe: a stand-in for the product's monitoring service, for
// tests and scripts/run; not part of the product. It creates the enable event
// and the shared process table under their machine-wide names, fills the table
// from its own walk of the running processes (real ids, paths, arguments and
// start times in 100-ns units from system start; a process whose times it
// cannot read, one that ended meanwhile, is left out), holds the writer side of
// the table's lock while it writes, and refreshes the table periodically.
//
// Switches (any order):
//   --ready-event NAME   set this event (created if missing) once the table is
//                        published; "published" is also printed on stdout
//   --stop-event NAME    exit cleanly when this event is set; without it the
//                        program runs until it is terminated
//   --refresh-ms N       rewrite the table every N ms (default 500; 0: once)
//   --synthetic N        publish N made-up entries instead of the real
//                        processes (see synthetic_entries.h; entries 0 and 1
//                        carry ids 0 and 4); N may exceed 2000
//   --empty              publish a table with no entries
//   --bad-magic          header magic 0x00505248
//   --bad-version        header version 0x00010002
//   --offset-past-end    tableOffset points beyond the end of the mapping
//   --small              the mapping holds only half the entries the table
//                        claims (use with --synthetic)
//   --capacity N         the mapping holds N entries (rounded up to whole
//                        pages by the system) instead of at least 2001
//   --unterminated       every entry's path and arguments fill their whole
//                        260-character fields without a terminating zero
//   --hold-writer        after publishing, take the writer side (negative
//                        readerCount) and never let go
//   --waiting-writer     after publishing, raise writerFlag and keep it
//                        raised with readerCount 0, as a writer that waits
//   --read-only          other processes may open the mapping for reading only
//   --no-enable-event    publish the mapping but create no enable event
//   --hold-guard-ms N    catch a reader inside the table: keep the lock's
//                        guard most of the time, letting it go for a moment
//                        every millisecond, and when a reader came in
//                        meanwhile hold the guard N ms while it wants to
//                        leave; the catches are counted in the table's
//                        32-bit word at offset 16 (a word readers skip)
//   --keep-guard         as --hold-guard-ms, but the caught reader's guard is
//                        never given back while the stand-in runs: a
//                        service that hangs or stopped holding it
// With any switch but the two events and --refresh-ms the table is written
// once and never refreshed.
#include <windows.h>
#include <psapi.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "collect/process_readings.h"
#include "collect/nt_process.h"
#include "collect/service_snapshot_channel.h"
#include "collect/service_table.h"
#include "common/byte_order.h"
#include "common/handles.h"
#include "common/tick_clock.h"
#include "companions/snapshot_service/synthetic_entries.h"

namespace {

namespace table = psp::service_table;
using psp::snapshot_service::SyntheticEntry;

constexpr uint32_t kTableOffset = 64;

struct Options {
  std::wstring readyEvent, stopEvent;
  DWORD refreshMs = 500;
  long synthetic = -1;
  long capacity = -1;
  DWORD holdGuardMs = 0;
  bool empty = false, badMagic = false, badVersion = false, offsetPastEnd = false;
  bool small = false, unterminated = false, holdWriter = false, waitingWriter = false;
  bool readOnly = false, noEnableEvent = false;
  bool Faulty() const {
    return badMagic || badVersion || offsetPastEnd || small || unterminated || holdWriter ||
           waitingWriter || readOnly || empty || synthetic >= 0 || capacity >= 0 ||
           holdGuardMs > 0;
  }
};

bool ParseOptions(int argc, wchar_t** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == L"--ready-event" && hasValue) o.readyEvent = argv[++i];
    else if (a == L"--stop-event" && hasValue) o.stopEvent = argv[++i];
    else if (a == L"--refresh-ms" && hasValue) o.refreshMs = static_cast<DWORD>(_wtol(argv[++i]));
    else if (a == L"--synthetic" && hasValue) o.synthetic = _wtol(argv[++i]);
    else if (a == L"--capacity" && hasValue) o.capacity = _wtol(argv[++i]);
    else if (a == L"--hold-guard-ms" && hasValue) o.holdGuardMs = static_cast<DWORD>(_wtol(argv[++i]));
    else if (a == L"--keep-guard") o.holdGuardMs = INFINITE;
    else if (a == L"--empty") o.empty = true;
    else if (a == L"--bad-magic") o.badMagic = true;
    else if (a == L"--bad-version") o.badVersion = true;
    else if (a == L"--offset-past-end") o.offsetPastEnd = true;
    else if (a == L"--small") o.small = true;
    else if (a == L"--unterminated") o.unterminated = true;
    else if (a == L"--hold-writer") o.holdWriter = true;
    else if (a == L"--waiting-writer") o.waitingWriter = true;
    else if (a == L"--read-only") o.readOnly = true;
    else if (a == L"--no-enable-event") o.noEnableEvent = true;
    else return false;
  }
  return true;
}

// The writer side of the table's lock.
class WriterLock {
 public:
  explicit WriterLock(uint8_t* tableStart)
      : guard_(Word(tableStart, table::kGuardOffset)),
        readers_(Word(tableStart, table::kReaderCountOffset)),
        writer_(Word(tableStart, table::kWriterFlagOffset)) {}

  // Announces the writer, then waits until no reader is inside.
  void Acquire() {
    ::InterlockedExchange(writer_, 1);
    for (;;) {
      if (::InterlockedCompareExchange(guard_, 1, 0) == 0) {
        const bool free = *readers_ == 0;
        if (free) *readers_ = -1;
        ::InterlockedExchange(guard_, 0);
        if (free) return;
      }
      ::Sleep(1);
    }
  }
  void Release() {
    while (::InterlockedCompareExchange(guard_, 1, 0) != 0) ::Sleep(1);
    *readers_ = 0;
    ::InterlockedExchange(guard_, 0);
    ::InterlockedExchange(writer_, 0);
  }
  void RaiseWriterFlag() { ::InterlockedExchange(writer_, 1); }

 private:
  static volatile LONG* Word(uint8_t* base, size_t offset) {
    return reinterpret_cast<volatile LONG*>(base + offset);
  }
  volatile LONG* guard_;
  volatile LONG* readers_;
  volatile LONG* writer_;
};

constexpr size_t kCatchCountOffset = 16;

struct GuardHold {
  uint8_t* tableStart;
  DWORD holdMs;
  volatile LONG stop = 0;  // set before the view goes, so the thread never reads past it
};

DWORD WINAPI HoldGuardOnReaders(void* p) {
  const GuardHold& hold = *static_cast<GuardHold*>(p);
  auto* guard = reinterpret_cast<volatile LONG*>(hold.tableStart + table::kGuardOffset);
  auto* readers = reinterpret_cast<volatile LONG*>(hold.tableStart + table::kReaderCountOffset);
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  const LONGLONG opening = frequency.QuadPart / 20000;  // 50 us
  while (!hold.stop) {
    while (::InterlockedCompareExchange(guard, 1, 0) != 0) {
      if (hold.stop) return 0;
      YieldProcessor();
    }
    if (*readers > 0) {
      uint8_t* caught = hold.tableStart + kCatchCountOffset;
      psp::StoreLE32(caught, psp::LoadLE32(caught) + 1);
      // INFINITE: until the stand-in stops.
      const DWORD caughtAt = ::GetTickCount();
      while (!hold.stop && (hold.holdMs == INFINITE || ::GetTickCount() - caughtAt < hold.holdMs))
        ::Sleep(1);
      ::InterlockedExchange(guard, 0);
      while (*readers > 0 && !hold.stop) ::Sleep(1);
      continue;
    }
    ::Sleep(1);
    ::InterlockedExchange(guard, 0);
    LARGE_INTEGER start, now;
    ::QueryPerformanceCounter(&start);
    do {
      if (*readers > 0) break;
      ::QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < opening);
  }
  return 0;
}

void StoreText(uint8_t* field, const std::u16string& text, bool unterminated, char16_t filler) {
  for (size_t i = 0; i < table::kTextChars; ++i) {
    char16_t c = 0;
    if (unterminated) c = static_cast<char16_t>(filler + i % 26);
    else if (i < text.size() && i + 1 < table::kTextChars) c = text[i];
    field[2 * i] = static_cast<uint8_t>(c);
    field[2 * i + 1] = static_cast<uint8_t>(c >> 8);
  }
}

void StoreEntry(uint8_t* entry, const SyntheticEntry& e, bool unterminated) {
  std::memset(entry, 0, table::kEntrySize);
  StoreText(entry + table::kImagePathOffset, e.imagePath, unterminated, u'A');
  psp::StoreLE32(entry + table::kProcessIdOffset, e.processId);
  psp::StoreLE32(entry + table::kParentProcessIdOffset, e.parentProcessId);
  psp::StoreLE64(entry + table::kStartTimeOffset, e.startTime);
  StoreText(entry + table::kArgumentsOffset, e.arguments, unterminated, u'a');
  psp::StoreLE64(entry + table::kExtraOffset, e.extra);
}

// The arguments: the command line after the program's own name.
std::u16string ArgumentsOf(const std::wstring& commandLine) {
  size_t i = 0;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    i = commandLine.find(L'"', 1);
    i = i == std::wstring::npos ? commandLine.size() : i + 1;
  } else {
    while (i < commandLine.size() && commandLine[i] != L' ' && commandLine[i] != L'\t') ++i;
  }
  while (i < commandLine.size() && (commandLine[i] == L' ' || commandLine[i] == L'\t')) ++i;
  return {commandLine.begin() + static_cast<std::ptrdiff_t>(i), commandLine.end()};
}

std::vector<SyntheticEntry> RunningProcesses(psp::NT::CNTProcess& nt) {
  std::vector<SyntheticEntry> entries;
  const uint64_t boot = psp::FileTimeNow() - psp::TickCount64() * 10000;
  psp::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return entries;
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &pe); more;
       more = ::Process32NextW(snapshot.get(), &pe)) {
    SyntheticEntry e{};
    e.processId = pe.th32ProcessID;
    e.parentProcessId = pe.th32ParentProcessID;
    e.imagePath.assign(pe.szExeFile, pe.szExeFile + std::wcslen(pe.szExeFile));
    psp::UniqueHandle process(
        ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pe.th32ProcessID));
    if (process) {
      wchar_t path[MAX_PATH] = {};
      if (::GetModuleFileNameExW(process.get(), nullptr, path, MAX_PATH))
        e.imagePath.assign(path, path + std::wcslen(path));
      FILETIME creation{}, exit{}, kernel{}, user{};
      if (::GetProcessTimes(process.get(), &creation, &exit, &kernel, &user)) {
        const uint64_t created = psp::FileTimeValue(creation);
        e.startTime = created > boot ? created - boot : 0;
        e.extra = created;
      }
      wchar_t commandLine[MAX_PATH + 2] = {};
      if (nt.QueryCommandLine(process.get(), commandLine, 2 * MAX_PATH))
        e.arguments = ArgumentsOf(commandLine);
    }
    // A process that ended between the snapshot and its opening has no
    // creation time to give; the service lists the processes it knows, each
    // with its start, so this one is left out.
    if (e.extra != 0) entries.push_back(std::move(e));
    pe = PROCESSENTRY32W{};
    pe.dwSize = sizeof pe;
  }
  return entries;
}

std::vector<SyntheticEntry> EntriesFor(const Options& o, psp::NT::CNTProcess& nt) {
  if (o.empty) return {};
  if (o.synthetic < 0) return RunningProcesses(nt);
  std::vector<SyntheticEntry> entries;
  const auto n = static_cast<uint32_t>(o.synthetic);
  for (uint32_t i = 0; i < n; ++i) entries.push_back(psp::snapshot_service::MakeSyntheticEntry(i, n));
  return entries;
}

// Creates the named mapping; with readOnly others get read access only.
psp::UniqueHandle CreateTableMapping(DWORD size, bool readOnly) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  psp::UniqueLocalMem descriptor;
  if (readOnly) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    // Everyone: map for reading and query; nothing more.
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;0x00000005;;;WD)",
                                                               SDDL_REVISION_1, &sd, nullptr))
      descriptor.reset(sd);
    attributes.lpSecurityDescriptor = descriptor.get();
  }
  // A table of an earlier run that a process still holds may be smaller
  // than this one: wait a while for it to go, rather than write past it.
  for (int attempt = 0;; ++attempt) {
    psp::UniqueHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes,
                                                   PAGE_READWRITE, 0, size,
                                                   psp::kServiceMappingName));
    if (!mapping || ::GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100) return mapping;
    mapping.reset();
    ::Sleep(50);
  }
}

void WriteTable(uint8_t* view, uint32_t tableOffset, const std::vector<SyntheticEntry>& entries,
                uint32_t capacity, const Options& o) {
  uint8_t* start = view + tableOffset;
  const auto count = static_cast<uint32_t>(entries.size());
  const uint32_t written = count < capacity ? count : capacity;
  for (uint32_t i = 0; i < written; ++i)
    StoreEntry(start + table::kEntriesOffset + i * table::kEntrySize, entries[i], o.unterminated);
  psp::StoreLE32(start + table::kEntryCountOffset, count);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr, "snapshot_service: unknown switch\n");
    return 2;
  }
  psp::NT::CNTProcess nt;
  std::vector<SyntheticEntry> entries = EntriesFor(o, nt);

  // Room for at least 2001 entries, so a refresh can grow the table.
  const auto count = static_cast<uint32_t>(entries.size());
  uint32_t capacity = count > table::kMaxEntries + 1 ? count : table::kMaxEntries + 1;
  if (o.small) capacity = count / 2;
  if (o.capacity >= 0) capacity = static_cast<uint32_t>(o.capacity);
  const DWORD size = kTableOffset + table::kEntriesOffset + capacity * table::kEntrySize;

  psp::UniqueHandle mapping = CreateTableMapping(size, o.readOnly);
  if (!mapping) {
    std::fprintf(stderr, "snapshot_service: CreateFileMapping failed: %lu\n", ::GetLastError());
    return 3;
  }
  psp::UniqueMappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!view) return 3;
  // CreateTableMapping gives up waiting after a while and hands back the
  // earlier run's table: never write past it.
  MEMORY_BASIC_INFORMATION region{};
  if (::VirtualQuery(view.get(), &region, sizeof region) == 0 || region.RegionSize < size) {
    std::fprintf(stderr, "snapshot_service: a smaller table of an earlier run is still held\n");
    return 3;
  }
  auto* base = static_cast<uint8_t*>(view.get());

  psp::StoreLE32(base + table::kMagicOffset, o.badMagic ? table::kMagic - 1 : table::kMagic);
  psp::StoreLE32(base + table::kVersionOffset,
                 o.badVersion ? table::kVersion - 1 : table::kVersion);
  WriterLock lock(base + kTableOffset);
  lock.Acquire();
  WriteTable(base, kTableOffset, entries, capacity, o);
  psp::StoreLE32(base + table::kTableOffsetOffset,
                 o.offsetPastEnd ? 0x7FFFFF00u : kTableOffset);
  lock.Release();

  psp::UniqueHandle enable;
  if (!o.noEnableEvent)
    enable.reset(::CreateEventW(nullptr, TRUE, FALSE, psp::kServiceEnableEventName));
  if (o.holdWriter) lock.Acquire();
  if (o.waitingWriter) lock.RaiseWriterFlag();
  GuardHold guardHold{base + kTableOffset, o.holdGuardMs};
  psp::UniqueHandle guardHolder;
  if (o.holdGuardMs > 0)
    guardHolder.reset(::CreateThread(nullptr, 0, HoldGuardOnReaders, &guardHold, 0, nullptr));

  psp::UniqueHandle stop;
  if (!o.stopEvent.empty()) stop.reset(::CreateEventW(nullptr, TRUE, FALSE, o.stopEvent.c_str()));
  psp::UniqueHandle ready;
  if (!o.readyEvent.empty()) {
    ready.reset(::CreateEventW(nullptr, TRUE, FALSE, o.readyEvent.c_str()));
    ::SetEvent(ready.get());
  }
  std::printf("published\n");
  std::fflush(stdout);

  const bool refresh = o.refreshMs > 0 && !o.Faulty();
  for (;;) {
    const DWORD waitMs = refresh ? o.refreshMs : INFINITE;
    if (stop) {
      if (::WaitForSingleObject(stop.get(), waitMs) == WAIT_OBJECT_0) break;
    } else {
      ::Sleep(waitMs);
    }
    if (!refresh) continue;
    entries = RunningProcesses(nt);
    lock.Acquire();
    WriteTable(base, kTableOffset, entries, capacity, o);
    lock.Release();
  }
  // The guard holder works on the view, which goes when this scope ends.
  if (guardHolder) {
    guardHold.stop = 1;
    ::WaitForSingleObject(guardHolder.get(), 10000);
  }
  return 0;
}
