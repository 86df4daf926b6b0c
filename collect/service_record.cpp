#include "collect/service_record.h"

namespace psp {

std::wstring WidenUtf16(const std::u16string& text) { return {text.begin(), text.end()}; }

std::unique_ptr<ProcStartupRecord> RecordFromServiceEntry(const service_table::Entry& entry) {
  if (IsSkippedProcessId(entry.processId)) return nullptr;
  auto record = std::make_unique<ProcStartupRecord>();
  record->processId = entry.processId;
  record->startTickMs = StartTickFromServiceTime(entry.startTime);
  record->imagePath = WidenUtf16(entry.imagePath);
  record->parentProcessId = entry.parentProcessId;
  record->serviceStartTime = entry.startTime;
  record->serviceExtra = entry.extra;
  record->commandLine = record->imagePath + L" " + WidenUtf16(entry.arguments);
  return record;
}

}  // namespace psp
