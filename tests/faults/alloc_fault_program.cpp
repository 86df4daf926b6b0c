// alloc_fault_program.exe BLOCKS: the program's own run (RunEntry) on a
// machine where memory runs out while the service's table is copied. Once
// the reader has allocated BLOCKS entry blocks before taking the table's
// lock, the table grows by one entry, as a service that adds a process
// between the reader's look at the count and its lock would; the block for
// that entry, allocated under the lock, is refused with std::bad_alloc.
// Prints "allocation refused inside the reader lock" when the refusal came
// while this reader was counted in the table.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "collect/service_snapshot_channel.h"
#include "collect/service_table.h"
#include "common/byte_order.h"
#include "common/handles.h"
#include "driver/entry.h"

namespace {

namespace table = psp::service_table;

long g_growAfter = -1;  // entry blocks allocated before the table grows
long g_blocks = 0;

uint8_t* TableInOwnView() {
  static uint8_t* base = nullptr;
  if (!base) {
    // Closed on the way out: the view keeps the section.
    const psp::UniqueHandle mapping(
        ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, psp::kServiceMappingName));
    if (!mapping) return nullptr;
    base = static_cast<uint8_t*>(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!base) return nullptr;
  }
  return base + psp::LoadLE32(base + table::kTableOffsetOffset);
}

volatile LONG* Word(uint8_t* t, size_t offset) {
  return reinterpret_cast<volatile LONG*>(t + offset);
}

// One entry more, written under the writer side as the service does.
void GrowTableByOne() {
  uint8_t* t = TableInOwnView();
  if (!t) return;
  ::InterlockedExchange(Word(t, table::kWriterFlagOffset), 1);
  for (;;) {
    while (::InterlockedCompareExchange(Word(t, table::kGuardOffset), 1, 0) != 0) ::Sleep(1);
    const bool free = *Word(t, table::kReaderCountOffset) == 0;
    if (free) *Word(t, table::kReaderCountOffset) = -1;
    ::InterlockedExchange(Word(t, table::kGuardOffset), 0);
    if (free) break;
    ::Sleep(1);
  }
  psp::StoreLE32(t + table::kEntryCountOffset, psp::LoadLE32(t + table::kEntryCountOffset) + 1);
  while (::InterlockedCompareExchange(Word(t, table::kGuardOffset), 1, 0) != 0) ::Sleep(1);
  *Word(t, table::kReaderCountOffset) = 0;
  ::InterlockedExchange(Word(t, table::kGuardOffset), 0);
  ::InterlockedExchange(Word(t, table::kWriterFlagOffset), 0);
}

void SayRefusedInsideLock() {
  uint8_t* t = TableInOwnView();
  if (!t || *Word(t, table::kReaderCountOffset) <= 0) return;
  static const char kText[] = "allocation refused inside the reader lock\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), kText, sizeof kText - 1, &written, nullptr);
}

}  // namespace

void* operator new(size_t size) {
  if (size == sizeof(table::EntryBlock) && g_growAfter >= 0) {
    ++g_blocks;
    if (g_blocks == g_growAfter + 1) {
      SayRefusedInsideLock();
      throw std::bad_alloc();
    }
    if (g_blocks == g_growAfter) {
      void* block = std::malloc(size);
      if (!block) throw std::bad_alloc();
      GrowTableByOne();
      return block;
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int wmain(int argc, wchar_t** argv) {
  if (argc > 1) g_growAfter = _wtol(argv[1]);
  return psp::RunEntry();
}
