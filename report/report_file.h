#pragma once
// Writes one run's records into a report file, field by field.
#include <windows.h>

#include <cstdint>
#include <string>

#include "common/handles.h"
#include "common/status.h"
#include "format/collection.h"
#include "format/report_format.h"

namespace psp {

// The primitive writes. None of their results is consulted: once the file is
// created the report counts as written, so each returns kWriteDone whatever
// the platform's write reports.
inline constexpr int kWriteDone = 1;
int Write4(HANDLE file, const void* source);
int Write8(HANDLE file, const void* source);
int WriteWideChars(HANDLE file, const wchar_t* source, uint32_t count);
int WriteHeaderBytes(HANDLE file, const uint8_t (&header)[report::kHeaderSize]);

// One text field: the count of UTF-16 units, then the text and its terminator
// when the count is not 0.
void WriteText(const std::wstring& text, HANDLE file);

// A record block in the making: remembers where it starts and, when it ends,
// patches its kind and size into the 8 bytes reserved at that start.
class ReportBlock {
 public:
  explicit ReportBlock(HANDLE file);
  ~ReportBlock();
  ReportBlock(const ReportBlock&) = delete;
  ReportBlock& operator=(const ReportBlock&) = delete;

 private:
  HANDLE file_;
  uint32_t start_;
};

class ReportFile {
 public:
  ReportFile() = default;

  // Creates (or replaces) the file at path and writes the whole report; the
  // file is closed again before returning. E_FAIL when it cannot be created.
  // Only a new file is written: whatever stands at the name (the old report,
  // or a link to some other file put there) loses its name and is never
  // opened, and a name that is taken again at once fails as a held file does.
  // directory: when given, the held directory that path names; the file is
  // then made through it, wherever that directory is named by now.
  Status Write(const std::wstring& path, const Collection& collection, HANDLE directory = nullptr);
  // Write, then the file is held open until Close, for reading and shared
  // for reading only: readers may open it, nobody can change, rename or
  // delete it. E_FAIL (and no file left) also when the bytes at the name are
  // not the ones just written by the time it is held.
  Status WriteHeld(const std::wstring& path, const Collection& collection,
                   HANDLE directory = nullptr);
  Status WriteRecord(const ProcStartupRecord& record);
  void Close();
  // The open file (null while none is open), for what its holder asks of it.
  HANDLE handle() const { return file_.get(); }

 private:
  Status Create(const std::wstring& path, HANDLE directory);
  void WriteContents(const Collection& collection);

  UniqueHandle file_;
};

// Removes what a run killed while it freed the report's name left behind:
// the files in the held directory whose names are aside names of `name`
// (a report file's name in it), read-only ones too, links at such names
// themselves and not what they lead to. Best effort: what cannot be removed
// stays for a later run.
void RemoveAsideNames(HANDLE directory, const std::wstring& name);

}  // namespace psp
