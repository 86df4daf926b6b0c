#pragma once
// Setting a file's information through its handle, on every Windows from 5.2
// on. SetFileInformationByHandle (kernel32, 6.0 and later) is looked up when
// it is called; where kernel32 does not export it, the request goes to
// NtSetInformationFile (ntdll, every version), the call it wraps. For the
// classes below both take the same structure.
#include <windows.h>
#include <winternl.h>

#include "common/system_library.h"

namespace psp {

// FILE_BASIC_INFO and FILE_BASIC_INFORMATION: one layout. A time of 0 and
// attributes of 0 leave that field as it is.
struct FileBasicInformation {
  LARGE_INTEGER creationTime;
  LARGE_INTEGER lastAccessTime;
  LARGE_INTEGER lastWriteTime;
  LARGE_INTEGER changeTime;
  DWORD fileAttributes;
};
static_assert(sizeof(FileBasicInformation) == 40);

// FILE_DISPOSITION_INFO and FILE_DISPOSITION_INFORMATION: the file goes when
// its last handle closes (the handle needs DELETE access).
struct FileDispositionInformation {
  BOOLEAN deleteFile;
};
static_assert(sizeof(FileDispositionInformation) == 1);

// FILE_RENAME_INFO and FILE_RENAME_INFORMATION share their layout too: a
// flag, the directory the new name is relative to, the name's byte count,
// then the name (see RenameInDirectory in common/nt_file.h).
enum class FileInfoClass { kBasic, kDisposition, kRename };

namespace file_information {

struct ClassNumbers {
  int byHandle;                   // FILE_INFO_BY_HANDLE_CLASS
  FILE_INFORMATION_CLASS native;  // the native class
};

constexpr ClassNumbers NumbersOf(FileInfoClass c) {
  switch (c) {
    case FileInfoClass::kBasic:
      return {0, static_cast<FILE_INFORMATION_CLASS>(4)};  // FileBasicInfo, FileBasicInformation
    case FileInfoClass::kDisposition:
      return {4, static_cast<FILE_INFORMATION_CLASS>(13)};  // FileDispositionInfo, ...Information
    case FileInfoClass::kRename:
      return {3, static_cast<FILE_INFORMATION_CLASS>(10)};  // FileRenameInfo, FileRenameInformation
  }
  return {-1, static_cast<FILE_INFORMATION_CLASS>(0)};
}

}  // namespace file_information

// Through NtSetInformationFile only, the form every version has. False with
// the thread's last error set (from the native status) on failure.
inline bool SetFileInfoNative(HANDLE file, FileInfoClass infoClass, void* info, DWORD size) {
  using SetInformationFileFn =
      NTSTATUS(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FILE_INFORMATION_CLASS);
  using StatusToErrorFn = ULONG(NTAPI*)(NTSTATUS);
  const UniqueLibrary ntdll = HoldLoadedLibrary(L"ntdll.dll");
  const auto setInformation = ExportOf<SetInformationFileFn>(ntdll, "NtSetInformationFile");
  const auto statusToError = ExportOf<StatusToErrorFn>(ntdll, "RtlNtStatusToDosError");
  if (!setInformation || !statusToError) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      setInformation(file, &io, info, size, file_information::NumbersOf(infoClass).native);
  if (status >= 0) return true;
  ::SetLastError(statusToError(status));
  return false;
}

// Through SetFileInformationByHandle where kernel32 exports it, else as
// SetFileInfoNative. False with the thread's last error set on failure.
inline bool SetFileInfoByHandle(HANDLE file, FileInfoClass infoClass, void* info, DWORD size) {
  using SetByHandleFn = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
  const UniqueLibrary kernel32 = HoldLoadedLibrary(L"kernel32.dll");
  const auto setByHandle = ExportOf<SetByHandleFn>(kernel32, "SetFileInformationByHandle");
  if (!setByHandle) return SetFileInfoNative(file, infoClass, info, size);
  return setByHandle(file, file_information::NumbersOf(infoClass).byHandle, info, size) != FALSE;
}

// The attributes of the file or directory behind `file` (opened with
// FILE_WRITE_ATTRIBUTES), its times left alone.
inline bool SetAttributesByHandle(HANDLE file, DWORD attributes) {
  FileBasicInformation basic{};
  basic.fileAttributes = attributes;
  return SetFileInfoByHandle(file, FileInfoClass::kBasic, &basic, sizeof basic);
}

}  // namespace psp
