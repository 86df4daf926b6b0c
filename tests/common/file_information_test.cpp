#include "common/file_information.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace psp {
namespace {

using SetFn = bool (*)(HANDLE, FileInfoClass, void*, DWORD);

struct Way {
  const char* name;
  SetFn set;
};
// Wine's kernel32 has SetFileInformationByHandle: the native way is called
// directly, as the program calls it on 5.2.
const Way kWays[] = {{"by handle", SetFileInfoByHandle}, {"native", SetFileInfoNative}};

UniqueHandle Open(const std::wstring& path, DWORD access) {
  return UniqueHandle(::CreateFileW(path.c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, 0, nullptr));
}

TEST(FileInformation, AttributesAndDeletionThroughTheHandle) {
  test::TempDir dir;
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const std::wstring path =
        dir / (std::wstring(L"file-") + (way.set == SetFileInfoNative ? L"n" : L"k"));
    {
      UniqueHandle file = Open(path, FILE_WRITE_ATTRIBUTES | DELETE);
      ASSERT_TRUE(file.valid());
      FileBasicInformation basic{};
      basic.fileAttributes = FILE_ATTRIBUTE_HIDDEN;
      ASSERT_TRUE(way.set(file.get(), FileInfoClass::kBasic, &basic, sizeof basic));
      EXPECT_EQ(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN,
                static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
      FileDispositionInformation disposition{TRUE};
      ASSERT_TRUE(
          way.set(file.get(), FileInfoClass::kDisposition, &disposition, sizeof disposition));
    }
    EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted at close";

    // A failure comes back as false with the thread's error set.
    FileBasicInformation basic{};
    ::SetLastError(0);
    EXPECT_FALSE(way.set(INVALID_HANDLE_VALUE, FileInfoClass::kBasic, &basic, sizeof basic));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

TEST(FileInformation, DirectoryAttributesByHandle) {
  test::TempDir dir;
  const std::wstring sub = dir / L"sub";
  ASSERT_TRUE(::CreateDirectoryW(sub.c_str(), nullptr));
  UniqueHandle held(::CreateFileW(sub.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(held.valid());
  EXPECT_TRUE(SetAttributesByHandle(held.get(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(::GetFileAttributesW(sub.c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(SetAttributesByHandle(held.get(), FILE_ATTRIBUTE_NORMAL));
}

}  // namespace
}  // namespace psp
