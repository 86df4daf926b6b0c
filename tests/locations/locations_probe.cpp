// Runs one locations operation in a process of its own (own file name, own
// Wine version, own OEM library) and prints what came out as key=value lines.
//
//   locations_probe [--hklm <HKCU subkey>] names | appdata <missing dir> | grant <dir> | lockint
//                   | load-named <module> | load-twice | load-after-copy <dll>
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/handles.h"
#include "common/windows_version.h"
#include "locations/oem_library.h"
#include "locations/product_paths.h"
#include "tests/support/isolated_registry.h"
#include "tests/support/text.h"

namespace {

void Print(const char* key, const std::wstring& value) {
  std::printf("%s=%s\n", key, psp::test::Utf8(value).c_str());
}

void Print(const char* key, long long value) { Print(key, std::to_wstring(value)); }

std::wstring ExeDir() {
  wchar_t buffer[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer);
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using psp::OemLibrary;
  using psp::ProductPaths;
  int arg = 1;
  if (arg + 1 < argc && std::wstring(argv[arg]) == L"--hklm") {
    if (!psp::test::RedirectMachineHiveTo(argv[arg + 1])) return 2;
    arg += 2;
  }
  if (arg >= argc) return 2;
  const std::wstring command = argv[arg];
  const wchar_t* operand = arg + 1 < argc ? argv[arg + 1] : L"";

  if (command == L"names") {
    ProductPaths& paths = ProductPaths::Instance();
    Print("loaded", OemLibrary::Instance().module() != nullptr);
    Print("key", paths.registryKey());
    Print("product", paths.productName());
    Print("recycle", paths.recycleName());
    std::wstring dir = L"(unset)";
    Print("install_status", paths.GetInstallDir(dir, true));
    Print("install", dir);
  } else if (command == L"appdata") {
    std::wstring dir;
    Print("vista", psp::IsVistaOrLater());
    Print("appdata_status", ProductPaths::Instance().GetAppDataDir(dir, true, true));
    Print("appdata", dir);
    Print("grant_missing_status",
          ProductPaths::GrantDirectoryAccess(operand, FILE_ALL_ACCESS, 0));
  } else if (command == L"grant") {
    Print("vista", psp::IsVistaOrLater());
    Print("grant_status", ProductPaths::GrantDirectoryAccess(operand, FILE_ALL_ACCESS, 0));
  } else if (command == L"lockint") {
    OemLibrary& oem = OemLibrary::Instance();
    Print("loaded", oem.Load());
    int32_t value = 0;
    // Tells a test holding the lock that the query is about to wait.
    psp::UniqueHandle marker(::CreateFileW((ExeDir() + L"querying").c_str(), GENERIC_WRITE, 0,
                                           nullptr, CREATE_ALWAYS, 0, nullptr));
    marker.reset();
    const DWORD begin = ::GetTickCount();
    Print("result", oem.QueryInt(13, &value));
    Print("elapsed_ms", static_cast<long long>(::GetTickCount() - begin));
  } else if (command == L"load-named") {
    Print("loaded", OemLibrary::Instance().Load(operand));
  } else if (command == L"load-twice") {
    OemLibrary& oem = OemLibrary::Instance();
    Print("first", oem.Load());
    Print("second", oem.Load());
    // One reference less: gone only if the library was loaded just once.
    ::FreeLibrary(oem.module());
    Print("still_loaded", ::GetModuleHandleW(psp::kOemLibraryName) != nullptr);
  } else if (command == L"load-after-copy") {
    OemLibrary& oem = OemLibrary::Instance();
    Print("first", oem.Load());
    Print("copied", ::CopyFileW(operand, (ExeDir() + psp::kOemLibraryName).c_str(), FALSE) != 0);
    Print("second", oem.Load());
    Print("loaded", ::GetModuleHandleW(psp::kOemLibraryName) != nullptr);
  } else {
    return 2;
  }
  return 0;
}
