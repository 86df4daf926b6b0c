#include "tests/support/directory_link.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "common/handles.h"
#include "tests/support/test_support.h"

namespace psp::test {
namespace {

// REPARSE_DATA_BUFFER for a mount point, as the file system takes it.
struct MountPointReparse {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset, substituteLength, printOffset, printLength;
  wchar_t names[2 * MAX_PATH + 8];
};

bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  UniqueHandle dir(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const std::wstring substitute = L"\\??\\" + target;
  MountPointReparse data{};
  const auto substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const auto printBytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
  bool set = false;
  if (dir && substitute.size() + target.size() + 2 <= std::size(data.names)) {
    data.tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(data.names, substitute.c_str(), substituteBytes + sizeof(wchar_t));
    std::memcpy(data.names + substitute.size() + 1, target.c_str(), printBytes + sizeof(wchar_t));
    data.substituteLength = substituteBytes;
    data.printOffset = static_cast<WORD>(substituteBytes + sizeof(wchar_t));
    data.printLength = printBytes;
    data.dataLength = static_cast<WORD>(8 + substituteBytes + printBytes + 2 * sizeof(wchar_t));
    DWORD returned = 0;
    set = ::DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, &data, data.dataLength + 8u,
                            nullptr, 0, &returned, nullptr) != FALSE;
  }
  dir.reset();
  if (!set) ::RemoveDirectoryW(link.c_str());
  return set;
}

using UnixFileNameFn = char*(__cdecl*)(const wchar_t*);

// The host's name for a path; empty when not under Wine.
std::wstring HostPath(const std::wstring& path) {
  const auto unixName = reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!unixName) return L"";
  char* name = unixName(path.c_str());
  if (!name) return L"";
  const std::string narrow(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return std::wstring(narrow.begin(), narrow.end());
}

// Starts a host program; Wine gives no handle to wait on, so the caller
// polls for the effect.
bool StartHostProgram(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = program + L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW((L"Z:\\bin\\" + program).c_str(), commandLine.data(), nullptr, nullptr,
                        FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  UniqueHandle process(info.hProcess), thread(info.hThread);
  return true;
}

template <typename Done>
bool PollFor(Done done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    ::Sleep(50);
  }
  return false;
}

bool ShowsAsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

DirectoryLink::DirectoryLink(std::wstring link, const std::wstring& target)
    : link_(std::move(link)) {
  if (!MakeJunction(link_, target)) {
    const std::wstring hostLink = HostPath(link_), hostTarget = HostPath(target);
    if (hostLink.empty() || hostTarget.empty()) return;
    byHost_ = StartHostProgram(L"ln", L"-s " + Quote(hostTarget) + L" " + Quote(hostLink));
    if (!byHost_ || !PollFor([&] { return ShowsAsLink(link_); })) return;
  }
  // It leads to the target: a file made there shows through the link.
  const std::wstring marker = L"link_marker.tmp";
  if (!WriteWholeFile(target + L"\\" + marker, "x", 1)) return;
  made_ = ShowsAsLink(link_) && FileExists(link_ + L"\\" + marker);
  ::DeleteFileW((target + L"\\" + marker).c_str());
}

DirectoryLink::~DirectoryLink() {
  if (!byHost_) {
    ::RemoveDirectoryW(link_.c_str());  // a junction goes like an empty folder
    return;
  }
  const std::wstring hostLink = HostPath(link_);
  if (!hostLink.empty() && StartHostProgram(L"rm", L"-f " + Quote(hostLink)))
    PollFor([&] { return ::GetFileAttributesW(link_.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

}  // namespace psp::test
