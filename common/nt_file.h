#pragma once
// File calls that the Win32 layer of the oldest supported systems lacks,
// through ntdll.dll's native functions (present on every NT version, looked
// up when called): a file opened or created relative to a held directory,
// renamed or deleted through its handle, its reparse tag, and the listing of
// a held directory.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_information.h"
#include "common/system_library.h"

namespace psp {
namespace nt_file {

struct AttributeTagInformation {
  ULONG fileAttributes, reparseTag;
};

// Values of the native create call and the query class it needs.
inline constexpr ULONG kFileAttributeTagInformation = 35;
inline constexpr ULONG kObjCaseInsensitive = 0x40;
inline constexpr ULONG kFileCreate = 2, kFileOpen = 1, kFileOpenIf = 3;
inline constexpr ULONG kFileSynchronousIoNonAlert = 0x20;
inline constexpr ULONG kFileNonDirectoryFile = 0x40;
inline constexpr ULONG kFileOpenReparsePoint = 0x200000;

// Sets the thread's last error from a failed native status; true when it succeeded.
inline bool NativeSucceeded(const UniqueLibrary& ntdll, NTSTATUS status) {
  if (status >= 0) return true;
  using StatusToErrorFn = ULONG(NTAPI*)(NTSTATUS);
  const auto toError = ExportOf<StatusToErrorFn>(ntdll, "RtlNtStatusToDosError");
  ::SetLastError(toError ? toError(status) : ERROR_GEN_FAILURE);
  return false;
}

}  // namespace nt_file

// The last element of a path: the name that OpenInDirectory and the calls
// below take inside the directory the rest of the path names.
inline std::wstring NameInDirectoryOf(const std::wstring& path) {
  return path.substr(path.rfind(L'\\') + 1);
}

// Opens or creates the file `name` (one element, no backslash; never a
// directory) inside the directory that `dir` holds, wherever that directory
// is named by now. access, share and attributes as CreateFileW takes them;
// disposition CREATE_NEW, OPEN_EXISTING or OPEN_ALWAYS; openReparsePoint: a
// reparse point at the name is opened itself, not followed. Null, with the
// last error set, when it fails.
inline HANDLE OpenInDirectory(HANDLE dir, const std::wstring& name, DWORD access, DWORD share,
                              DWORD disposition, DWORD attributes, bool openReparsePoint) {
  using CreateFileFn = NTSTATUS(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, IO_STATUS_BLOCK*,
                                        LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);
  const UniqueLibrary ntdll = HoldLoadedLibrary(L"ntdll.dll");
  const auto create = ExportOf<CreateFileFn>(ntdll, "NtCreateFile");
  if (!create) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos || name.size() > 32767) {
    ::SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  const ULONG ntDisposition = disposition == CREATE_NEW      ? nt_file::kFileCreate
                              : disposition == OPEN_ALWAYS   ? nt_file::kFileOpenIf
                                                             : nt_file::kFileOpen;
  ULONG options = nt_file::kFileSynchronousIoNonAlert | nt_file::kFileNonDirectoryFile;
  if (openReparsePoint) options |= nt_file::kFileOpenReparsePoint;
  UNICODE_STRING ntName{};
  ntName.Length = ntName.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  ntName.Buffer = const_cast<wchar_t*>(name.c_str());
  OBJECT_ATTRIBUTES object{};
  object.Length = sizeof object;
  object.RootDirectory = dir;
  object.ObjectName = &ntName;
  object.Attributes = nt_file::kObjCaseInsensitive;
  HANDLE file = nullptr;
  IO_STATUS_BLOCK io{};
  // Synchronous I/O through the handle, as CreateFileW gives it, needs SYNCHRONIZE.
  const NTSTATUS status = create(&file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &object, &io,
                                 nullptr, attributes, share, ntDisposition, options, nullptr, 0);
  if (!nt_file::NativeSucceeded(ntdll, status)) return nullptr;
  return file;
}

// Marks an open file (opened with DELETE) for deletion: its name goes when
// the last handle to it closes.
inline bool DeleteByHandle(HANDLE file) {
  FileDispositionInformation disposition{TRUE};
  return SetFileInfoByHandle(file, FileInfoClass::kDisposition, &disposition, sizeof disposition);
}

// Deletes the file `name` inside the directory that `dir` holds, as
// DeleteFileW does by name: a link at the name goes, not what it leads to.
inline bool DeleteInDirectory(HANDLE dir, const std::wstring& name) {
  const UniqueHandle file(OpenInDirectory(dir, name, DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          OPEN_EXISTING, 0, true));
  return file && DeleteByHandle(file.get());
}

// Gives an open file (opened with DELETE) the name `newName` inside the
// directory that `dir` holds; an entry already there is not replaced.
inline bool RenameInDirectory(HANDLE file, HANDLE dir, const std::wstring& newName) {
  struct RenameHeader {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
  };
  const size_t nameBytes = newName.size() * sizeof(wchar_t);
  const size_t nameOffset = offsetof(RenameHeader, fileNameLength) + sizeof(ULONG);
  std::vector<uint64_t> buffer((nameOffset + nameBytes) / sizeof(uint64_t) + 1, 0);
  auto* header = reinterpret_cast<RenameHeader*>(buffer.data());
  header->replaceIfExists = FALSE;
  header->rootDirectory = dir;
  header->fileNameLength = static_cast<ULONG>(nameBytes);
  std::memcpy(reinterpret_cast<char*>(buffer.data()) + nameOffset, newName.data(), nameBytes);
  // The native call: the one form that takes a relative name on every version.
  return SetFileInfoNative(file, FileInfoClass::kRename, buffer.data(),
                           static_cast<DWORD>(nameOffset + nameBytes));
}

// The reparse tag of an open file whose attributes carry
// FILE_ATTRIBUTE_REPARSE_POINT. GetFileInformationByHandleEx gives the same
// from 6.0 on; the native query has it on every version. File systems
// without reparse points (FAT, exFAT) refuse this class: ask it only of a
// reparse point (see ReparseTagOf in locations/reparse_rules.h).
inline bool QueryReparseTag(HANDLE file, uint32_t& tag) {
  using QueryFn = NTSTATUS(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FILE_INFORMATION_CLASS);
  const UniqueLibrary ntdll = HoldLoadedLibrary(L"ntdll.dll");
  const auto query = ExportOf<QueryFn>(ntdll, "NtQueryInformationFile");
  if (!query) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  nt_file::AttributeTagInformation info{};
  IO_STATUS_BLOCK io{};
  if (!nt_file::NativeSucceeded(
          ntdll, query(file, &io, &info, sizeof info,
                       static_cast<FILE_INFORMATION_CLASS>(nt_file::kFileAttributeTagInformation))))
    return false;
  tag = info.reparseTag;
  return true;
}

// Deletes an open file (opened with DELETE and FILE_WRITE_ATTRIBUTES)
// through its handle, a read-only one too, since the system refuses to
// delete a file that carries the attribute: it is cleared for the delete,
// and given back when the delete is refused or the file keeps other names.
inline bool DeleteByHandleReadOnlyToo(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return false;
  const DWORD attributes = info.dwFileAttributes;
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly) {
    const DWORD cleared = attributes & ~FILE_ATTRIBUTE_READONLY;
    SetAttributesByHandle(file, cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
  }
  const bool deleted = DeleteByHandle(file);
  if (readOnly && (!deleted || info.nNumberOfLinks > 1)) SetAttributesByHandle(file, attributes);
  return deleted;
}

// The names of the entries that are no directories in the directory that
// `dir` holds (opened with FILE_LIST_DIRECTORY), read through that handle,
// wherever the directory is named by now. False when it cannot be listed.
inline bool ListFileNames(HANDLE dir, std::vector<std::wstring>& out) {
  using QueryDirectoryFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, void*, void*, IO_STATUS_BLOCK*, void*,
                                            ULONG, FILE_INFORMATION_CLASS, BOOLEAN, UNICODE_STRING*,
                                            BOOLEAN);
  // FILE_DIRECTORY_INFORMATION, which every file system answers.
  constexpr auto kFileDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(1);
  constexpr size_t kNextOffset = 0, kAttributesOffset = 56, kNameLengthOffset = 60, kNameOffset = 64;
  constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
  const UniqueLibrary ntdll = HoldLoadedLibrary(L"ntdll.dll");
  const auto query = ExportOf<QueryDirectoryFn>(ntdll, "NtQueryDirectoryFile");
  if (!query) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  out.clear();
  std::vector<uint64_t> buffer(64 * 1024 / sizeof(uint64_t));
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
  const auto field = [bytes](size_t at) {
    ULONG value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
  };
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        query(dir, nullptr, nullptr, nullptr, &io, buffer.data(),
              static_cast<ULONG>(buffer.size() * sizeof(uint64_t)), kFileDirectoryInformation,
              FALSE, nullptr, restart);
    if (status == kNoMoreFiles) return true;
    if (!nt_file::NativeSucceeded(ntdll, status)) return false;
    if (io.Information == 0) return true;
    // Entries are taken only where they lie wholly within what was filled in.
    const size_t filled = std::min<size_t>(io.Information, buffer.size() * sizeof(uint64_t));
    for (size_t entry = 0; entry + kNameOffset <= filled;) {
      const size_t nameBytes = field(entry + kNameLengthOffset);
      if (nameBytes > filled - entry - kNameOffset) return false;
      if ((field(entry + kAttributesOffset) & FILE_ATTRIBUTE_DIRECTORY) == 0)
        out.emplace_back(reinterpret_cast<const wchar_t*>(bytes + entry + kNameOffset),
                         nameBytes / sizeof(wchar_t));
      const ULONG next = field(entry + kNextOffset);
      if (next == 0) break;
      entry += next;
    }
  }
}

}  // namespace psp
