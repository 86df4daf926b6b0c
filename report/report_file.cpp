#include "report/report_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/file_identity.h"
#include "common/nt_file.h"
#include "report/aside_name.h"
#include "format/report_format.h"

namespace psp {
namespace {

int WriteBytes(HANDLE file, const void* source, DWORD size) {
  DWORD written = 0;
  ::WriteFile(file, source, size, &written, nullptr);
  return kWriteDone;
}

uint32_t CurrentPosition(HANDLE file) {
  return static_cast<uint32_t>(::SetFilePointer(file, 0, nullptr, FILE_CURRENT));
}

// Positions are 32-bit, so a report stays below 2 GiB; a move is not
// consulted any more than a write is.
void MoveTo(HANDLE file, uint32_t position) {
  ::SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN);
}

// Opens path with CreateFileW's arguments, or, with a directory handle, the
// name inside that directory; a link at the name is not followed.
HANDLE OpenReport(const std::wstring& path, HANDLE directory, DWORD access, DWORD share,
                  DWORD disposition) {
  if (directory)
    return OpenInDirectory(directory, NameInDirectoryOf(path), access, share, disposition,
                           FILE_ATTRIBUTE_NORMAL, true);
  const HANDLE file = ::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// A file that does not exist yet.
HANDLE CreateNewFile(const std::wstring& path, HANDLE directory) {
  return OpenReport(path, directory, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
}

bool DeleteName(const std::wstring& path, HANDLE directory) {
  return directory ? DeleteInDirectory(directory, NameInDirectoryOf(path))
                   : ::DeleteFileW(path.c_str()) != FALSE;
}

// A name beside path that no other file has: this process's id, the tick
// count and a count of the calls so far.
std::wstring AsideName(const std::wstring& path) {
  static uint32_t calls = 0;
  return AsideNameOf(path, ::GetCurrentProcessId(), ::GetTickCount(), ++calls);
}

// Frees the name for a file that does not exist yet. A deleted file that
// another process still holds (a scanner, an indexer, sharing deletion)
// keeps its name until the last handle closes, and a new file cannot take
// it meanwhile; so the file is first renamed to a name of its own in the
// same folder, and it is that name that waits. A rename or a delete acts on
// the name alone: a link at the name is moved or removed, never the file it
// leads to, and a file with other names keeps its bytes under them. A folder
// at the name is left where it is, and so is a file that the rename admits
// but the delete refuses (it goes back to its name).
void FreeNameByPath(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const std::wstring aside = AsideName(path);
    if (::MoveFileExW(path.c_str(), aside.c_str(), 0)) {
      if (!::DeleteFileW(aside.c_str())) ::MoveFileExW(aside.c_str(), path.c_str(), 0);
      return;
    }
  }
  ::DeleteFileW(path.c_str());
}

// FreeName through a held directory: the file at the name is opened for
// deletion (a folder is not), renamed aside within the directory and
// deleted through that handle, read-only or not, or named again as before
// when the delete is refused.
void FreeNameInDirectory(HANDLE directory, const std::wstring& name) {
  const UniqueHandle file(OpenInDirectory(directory, name, DELETE | FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          OPEN_EXISTING, 0, true));
  if (file) {
    if (RenameInDirectory(file.get(), directory, AsideName(name))) {
      if (!DeleteByHandleReadOnlyToo(file.get())) RenameInDirectory(file.get(), directory, name);
      return;
    }
  }
  DeleteInDirectory(directory, name);
}

void FreeName(const std::wstring& path, HANDLE directory) {
  if (directory)
    FreeNameInDirectory(directory, NameInDirectoryOf(path));
  else
    FreeNameByPath(path);
}

// The whole file from its start; false when it cannot be read or is 1 GiB or more.
bool ReadAll(HANDLE file, std::string& out) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart >= (1 << 30)) return false;
  out.assign(static_cast<size_t>(size.QuadPart), '\0');
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  DWORD read = 0;
  return out.empty() ||
         (::ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &read, nullptr) &&
          read == out.size());
}

}  // namespace

int Write4(HANDLE file, const void* source) { return WriteBytes(file, source, 4); }
int Write8(HANDLE file, const void* source) { return WriteBytes(file, source, 8); }
int WriteWideChars(HANDLE file, const wchar_t* source, uint32_t count) {
  return WriteBytes(file, source, count * 2);
}
int WriteHeaderBytes(HANDLE file, const uint8_t (&header)[report::kHeaderSize]) {
  return WriteBytes(file, header, sizeof header);
}

void WriteText(const std::wstring& text, HANDLE file) {
  const auto count = static_cast<uint32_t>(text.size());
  Write4(file, &count);
  if (count > 0) WriteWideChars(file, text.c_str(), count + 1);
}

ReportBlock::ReportBlock(HANDLE file) : file_(file), start_(CurrentPosition(file)) {
  const uint8_t placeholder[8] = {};
  Write8(file_, placeholder);
}

ReportBlock::~ReportBlock() {
  const uint32_t end = CurrentPosition(file_);
  uint8_t prefix[8];
  StoreLE32(prefix, report::kBlockKind);
  StoreLE32(prefix + 4, end - start_);
  MoveTo(file_, start_);
  Write8(file_, prefix);
  MoveTo(file_, end);
}

Status ReportFile::Create(const std::wstring& path, HANDLE directory) {
  file_.reset(CreateNewFile(path, directory));
  if (!file_ && (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)) {
    FreeName(path, directory);
    file_.reset(CreateNewFile(path, directory));
  }
  return file_ ? kStatusOk : kStatusFail;
}

void ReportFile::WriteContents(const Collection& collection) {
  report::ReportHeader numbers;
  numbers.formatVersion = report::kFormatVersion;
  numbers.magic = report::kMagic;
  numbers.recordCount = static_cast<uint32_t>(collection.records.size());
  numbers.collectError = collection.collectError;
  numbers.collectTickMs = collection.collectTickMs;
  numbers.collectTime = collection.collectTime;
  uint8_t header[report::kHeaderSize] = {};  // the reserved bytes stay zero
  report::ForEachHeaderNumber(
      numbers, [&header](uint32_t offset, const auto& field) { StoreLE(header + offset, field); });
  WriteHeaderBytes(file_.get(), header);

  for (const auto& record : collection.records) WriteRecord(*record);
}

Status ReportFile::Write(const std::wstring& path, const Collection& collection, HANDLE directory) {
  if (Failed(Create(path, directory))) return kStatusFail;
  WriteContents(collection);
  Close();
  return kStatusOk;
}

Status ReportFile::WriteHeld(const std::wstring& path, const Collection& collection,
                             HANDLE directory) {
  if (Failed(Create(path, directory))) return kStatusFail;
  WriteContents(collection);
  // A handle that may write keeps readers out, so the file is closed and
  // opened again for reading; what it holds then must be what was written.
  std::string written, held;
  FileIdentity writtenId, heldId;
  const bool known = ReadAll(file_.get(), written) && IdentityOf(file_.get(), writtenId);
  Close();
  if (known) file_.reset(OpenReport(path, directory, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  if (file_ && IdentityOf(file_.get(), heldId) && heldId == writtenId &&
      ReadAll(file_.get(), held) && held == written)
    return kStatusOk;
  Close();
  DeleteName(path, directory);
  return kStatusFail;
}

Status ReportFile::WriteRecord(const ProcStartupRecord& r) {
  HANDLE file = file_.get();
  {
    ReportBlock block(file);
    // Each number a write of its own, in file order.
    report::ForEachNumber(r, [file](uint32_t, const auto& field) {
      if constexpr (sizeof field == 4)
        Write4(file, &field);
      else
        Write8(file, &field);
    });
    WriteText(r.imagePath, file);
    WriteText(r.commandLine, file);
  }
  return kStatusOk;
}

void ReportFile::Close() { file_.reset(); }

void RemoveAsideNames(HANDLE directory, const std::wstring& name) {
  std::vector<std::wstring> names;
  if (!ListFileNames(directory, names)) return;
  for (const std::wstring& entry : names) {
    if (!IsAsideNameOf(entry, name)) continue;
    // A link at the name is opened itself: the link goes, not what it leads to.
    const UniqueHandle file(OpenInDirectory(directory, entry, DELETE | FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            OPEN_EXISTING, 0, true));
    if (file) DeleteByHandleReadOnlyToo(file.get());
  }
}

}  // namespace psp
