#include <gtest/gtest.h>

#include "driver/uploader_launch.h"

namespace psp {
namespace {

TEST(UploaderCommandLine, IsExactlyTheFixedForm) {
  const auto commandLine =
      BuildUploaderCommandLine(L"C:\\P", L"C:\\P\\Temp\\r.dat", L"http://h.example/x");
  ASSERT_TRUE(commandLine.has_value());
  EXPECT_EQ(*commandLine,
            L"\"C:\\P\\vuvoruze.exe\" /reportlog \"C:\\P\\Temp\\r.dat\"  /server_address "
            L"\"http://h.example/x\" /dump_channel 300");
}

TEST(UploaderCommandLine, KeepsPathsAsTheyAre) {
  const auto commandLine = BuildUploaderCommandLine(
      L"D:\\Program Files\\T v", L"D:\\Program Files\\T v\\Temp\\a b%d.dat", L"http://h/p");
  ASSERT_TRUE(commandLine.has_value());
  EXPECT_EQ(*commandLine,
            L"\"D:\\Program Files\\T v\\vuvoruze.exe\" /reportlog "
            L"\"D:\\Program Files\\T v\\Temp\\a b%d.dat\"  /server_address \"http://h/p\" "
            L"/dump_channel 300");
}

TEST(UploaderCommandLine, RefusesAQuoteInEitherPath) {
  struct Case {
    const wchar_t* installDir;
    const wchar_t* reportPath;
  };
  for (const Case& c : {Case{L"C:\\evil.exe\" x", L"C:\\P\\Temp\\r.dat"},
                        Case{L"C:\\P", L"C:\\r.dat\" /server_address \"http://other/"},
                        Case{L"\"", L""}, Case{L"C:\\P", L"\""}}) {
    EXPECT_FALSE(BuildUploaderCommandLine(c.installDir, c.reportPath, L"http://h/p").has_value())
        << "install directory and report path with a quote must not make a command line";
  }
}

TEST(UploaderServerAddress, IsHttpOnTheBuildsHostWithTheDumpPath) {
  const std::wstring address = UploaderServerAddress();
  const std::wstring scheme = L"http://";
  const std::wstring path = L"/RudeVevuVavavezu/rova_dump/__utm.gif";
  ASSERT_GT(address.size(), scheme.size() + path.size());
  EXPECT_EQ(address.substr(0, scheme.size()), scheme);
  EXPECT_EQ(address.substr(address.size() - path.size()), path);
  const std::wstring host =
      address.substr(scheme.size(), address.size() - scheme.size() - path.size());
  EXPECT_EQ(host, L"" PSP_UPLOAD_HOST);
}

TEST(UploaderPath, AppendsTheUploaderName) {
  EXPECT_EQ(UploaderPath(L"C:\\P"), L"C:\\P\\vuvoruze.exe");
}

}  // namespace
}  // namespace psp
