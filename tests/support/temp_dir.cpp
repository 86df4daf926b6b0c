#include "tests/support/temp_dir.h"

#include "tests/support/unique_name.h"

#ifdef _WIN32
#include <windows.h>

#include "common/handles.h"
#endif

namespace psp::test {
namespace fs = std::filesystem;
namespace {

#ifdef _WIN32
// By Win32 calls: the C runtime under std::filesystem stops at MAX_PATH,
// and tests make longer paths.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  const UniqueFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &data));
  if (find) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only ones too
      const bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      const bool link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      // A link to a folder goes itself; what it leads to is not this tree's.
      if (folder && link)
        ::RemoveDirectoryW(child.c_str());
      else if (folder)
        RemoveTree(child);
      else
        ::DeleteFileW(child.c_str());
    } while (::FindNextFileW(find.get(), &data));
  }
  ::RemoveDirectoryW(path.c_str());
}
#else
void RemoveTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}
#endif

}  // namespace

TempDir::TempDir() : path_((fs::temp_directory_path() / UniqueName("psp-")).native()) {
  fs::create_directories(path_);
}

TempDir::~TempDir() { RemoveTree(path_); }

}  // namespace psp::test
