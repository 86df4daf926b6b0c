#pragma once
// File calls by handle that the Win32 layer of the oldest supported systems
// lacks, through ntdll.dll's native functions (present on every NT version,
// looked up when first used): an entry opened or created relative to a held
// directory, attributes and deletion set through a handle, and the reparse
// tag read from one.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace psp {
namespace nt_file {

struct UnicodeString {
  USHORT length, maximumLength;
  const wchar_t* buffer;
};
struct ObjectAttributes {
  ULONG length;
  HANDLE rootDirectory;
  const UnicodeString* objectName;
  ULONG attributes;
  void* securityDescriptor;
  void* securityQualityOfService;
};
struct IoStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
struct BasicInformation {
  LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
  ULONG fileAttributes;
};
struct AttributeTagInformation {
  ULONG fileAttributes, reparseTag;
};
struct DispositionInformation {
  BOOLEAN deleteFile;
};

// Information classes and create values of the native calls.
inline constexpr ULONG kFileBasicInformation = 4;
inline constexpr ULONG kFileRenameInformation = 10;
inline constexpr ULONG kFileDispositionInformation = 13;
inline constexpr ULONG kFileAttributeTagInformation = 35;
inline constexpr ULONG kObjCaseInsensitive = 0x40;
inline constexpr ULONG kFileCreate = 2, kFileOpen = 1, kFileOpenIf = 3;
inline constexpr ULONG kFileSynchronousIoNonAlert = 0x20;
inline constexpr ULONG kFileNonDirectoryFile = 0x40;
inline constexpr ULONG kFileOpenReparsePoint = 0x200000;

using CreateFileFn = LONG(NTAPI*)(HANDLE*, ACCESS_MASK, const ObjectAttributes*, IoStatusBlock*,
                                  LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);
using InformationFn = LONG(NTAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, ULONG);
using StatusToErrorFn = ULONG(NTAPI*)(LONG);

template <typename Fn>
Fn Native(const char* name) {
  // ntdll.dll is in every process from its start and never unloaded.
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
}

// Sets the thread's last error from a native status; true when it succeeded.
inline bool NativeSucceeded(LONG status) {
  if (status >= 0) return true;
  static const auto toError = Native<StatusToErrorFn>("RtlNtStatusToDosError");
  ::SetLastError(toError ? toError(status) : ERROR_GEN_FAILURE);
  return false;
}

inline bool SetInformation(HANDLE file, void* information, ULONG size, ULONG informationClass) {
  static const auto set = Native<InformationFn>("NtSetInformationFile");
  if (!set) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  IoStatusBlock io{};
  return NativeSucceeded(set(file, &io, information, size, informationClass));
}

}  // namespace nt_file

// Opens or creates the file `name` (one element, no backslash; never a
// directory) inside the
// directory that `dir` holds, wherever that directory is named by now.
// access, share and attributes as CreateFileW takes them; disposition
// CREATE_NEW, OPEN_EXISTING or OPEN_ALWAYS; openReparsePoint: a reparse
// point at the name is opened itself, not followed. Null, with the last
// error set, when it fails.
inline HANDLE OpenInDirectory(HANDLE dir, const std::wstring& name, DWORD access, DWORD share,
                              DWORD disposition, DWORD attributes, bool openReparsePoint) {
  static const auto create = nt_file::Native<nt_file::CreateFileFn>("NtCreateFile");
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
  const nt_file::UnicodeString ntName{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                                      static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                                      name.c_str()};
  const nt_file::ObjectAttributes object{sizeof(nt_file::ObjectAttributes), dir, &ntName,
                                         nt_file::kObjCaseInsensitive, nullptr, nullptr};
  HANDLE file = nullptr;
  nt_file::IoStatusBlock io{};
  // Synchronous I/O through the handle, as CreateFileW gives it, needs SYNCHRONIZE.
  const LONG status = create(&file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &object, &io,
                             nullptr, attributes, share, ntDisposition, options, nullptr, 0);
  if (!nt_file::NativeSucceeded(status)) return nullptr;
  return file;
}

// The attributes of an open file, set through its handle (FILE_WRITE_ATTRIBUTES).
inline bool SetAttributesByHandle(HANDLE file, DWORD attributes) {
  nt_file::BasicInformation basic{};  // times 0: left as they are
  basic.fileAttributes = attributes;
  return nt_file::SetInformation(file, &basic, sizeof basic, nt_file::kFileBasicInformation);
}

// Marks an open file (opened with DELETE) for deletion: its name goes when
// the last handle to it closes.
inline bool DeleteByHandle(HANDLE file) {
  nt_file::DispositionInformation disposition{TRUE};
  return nt_file::SetInformation(file, &disposition, sizeof disposition,
                                 nt_file::kFileDispositionInformation);
}

// Deletes the file `name` inside the directory that `dir` holds, as
// DeleteFileW does by name: a link at the name goes, not what it leads to.
inline bool DeleteInDirectory(HANDLE dir, const std::wstring& name) {
  const HANDLE file = OpenInDirectory(dir, name, DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING, 0, true);
  if (!file) return false;
  const bool deleted = DeleteByHandle(file);
  ::CloseHandle(file);
  return deleted;
}

// Gives an open file (opened with DELETE) the name `newName` inside the
// directory that `dir` holds; an entry already there is not replaced.
inline bool RenameInDirectory(HANDLE file, HANDLE dir, const std::wstring& newName) {
  // FILE_RENAME_INFORMATION: ReplaceIfExists, RootDirectory, FileNameLength, FileName.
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
  return nt_file::SetInformation(file, buffer.data(), static_cast<ULONG>(nameOffset + nameBytes),
                                 nt_file::kFileRenameInformation);
}

// The attributes and reparse tag of an open file (tag 0 unless the
// attributes carry FILE_ATTRIBUTE_REPARSE_POINT).
inline bool QueryAttributesAndTag(HANDLE file, uint32_t& attributes, uint32_t& tag) {
  static const auto query = nt_file::Native<nt_file::InformationFn>("NtQueryInformationFile");
  if (!query) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  nt_file::AttributeTagInformation info{};
  nt_file::IoStatusBlock io{};
  if (!nt_file::NativeSucceeded(query(file, &io, &info, sizeof info, nt_file::kFileAttributeTagInformation)))
    return false;
  attributes = info.fileAttributes;
  tag = (info.fileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? info.reparseTag : 0;
  return true;
}

}  // namespace psp
