#include "tests/faults/leftovers.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

#include "common/handles.h"
#include "tests/support/test_support.h"

namespace psp::test {
namespace {

std::wstring Lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
  return s;
}

// The product's file and folder names, and those of its stand-ins.
bool IsProductName(const std::wstring& lowerName) {
  for (const wchar_t* prefix : {L"proc_startup_perf", L"proc_merge", L"tvntray", L"msg.ini",
                                L"munpublic", L"tovintray", L"vuvoruze", L"uploader_"})
    if (lowerName.rfind(prefix, 0) == 0) return true;
  for (const wchar_t* name : {L"appdata", L"cfg", L"temp", L"log", L"debug.log"})
    if (lowerName == name) return true;
  return false;
}

std::wstring WithSlash(std::wstring dir) {
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  return dir;
}

// Where a file name without its directory, or a relative path, would end up.
std::vector<std::wstring> WatchedFolders() {
  std::vector<std::wstring> dirs;
  wchar_t buffer[MAX_PATH] = {};
  const std::wstring bin = WithSlash(BinDir());
  dirs.push_back(bin);
  dirs.push_back(bin.substr(0, 3));  // the current drive's root: tests start in bin
  dirs.push_back(L"C:\\");
  if (::GetTempPathW(MAX_PATH, buffer)) dirs.push_back(WithSlash(buffer));
  if (::GetWindowsDirectoryW(buffer, MAX_PATH)) dirs.push_back(WithSlash(buffer));
  if (::GetSystemDirectoryW(buffer, MAX_PATH)) dirs.push_back(WithSlash(buffer));
  std::sort(dirs.begin(), dirs.end(),
            [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); });
  dirs.erase(std::unique(dirs.begin(), dirs.end(),
                         [](const std::wstring& a, const std::wstring& b) {
                           return Lower(a) == Lower(b);
                         }),
             dirs.end());
  return dirs;
}

}  // namespace

OutsideWatch::OutsideWatch() {
  for (const std::wstring& dir : WatchedFolders()) before_.emplace_back(dir, EntriesOf(dir));
}

std::vector<std::wstring> OutsideWatch::NewProductEntries() const {
  std::vector<std::wstring> found;
  for (const auto& [dir, names] : before_)
    for (const std::wstring& name : EntriesOf(dir))
      if (IsProductName(name) && !names.count(name)) found.push_back(dir + name);
  return found;
}

std::vector<DWORD> ProcessesRunningFrom(const std::wstring& dir) {
  std::vector<DWORD> ids;
  const std::wstring prefix = Lower(WithSlash(dir));
  UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE,
                                       FALSE, entry.th32ProcessID));
    if (!process || ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) continue;
    wchar_t image[MAX_PATH * 2] = {};
    if (!::GetModuleFileNameExW(process.get(), nullptr, image, MAX_PATH * 2)) continue;
    if (Lower(image).rfind(prefix, 0) == 0) ids.push_back(entry.th32ProcessID);
  }
  return ids;
}

bool OpenableExclusively(const std::wstring& path) {
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  return file.valid();
}

}  // namespace psp::test
