#include <gtest/gtest.h>
#include <windows.h>

#include "common/handles.h"
#include "driver/uploader_launch.h"
#include "tests/support/own_handle_count.h"
#include "tests/support/recording_uploader.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

namespace psp {
namespace {


// An installation folder with spaces in its name, holding the recording stand-in.
class UploaderLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    installDir_ = temp_ / L"Install Dir x";
    ASSERT_TRUE(::CreateDirectoryW(installDir_.c_str(), nullptr));
    const std::wstring reportDir = installDir_ + L"\\Temp dir";
    ASSERT_TRUE(::CreateDirectoryW(reportDir.c_str(), nullptr));
    reportPath_ = reportDir + L"\\proc startup perf_0.dat";
    ASSERT_TRUE(test::WriteWholeFile(reportPath_, "report", 6));
    ASSERT_TRUE(test::InstallRecordingUploader(installDir_));
  }

  test::TempDir temp_;
  std::wstring installDir_;
  std::wstring reportPath_;
};

TEST_F(UploaderLaunch, StartsTheUploaderWithTheExactCommandLine) {
  EXPECT_EQ(LaunchUploaderAt(installDir_, reportPath_, 60000), 1);

  test::UploaderRecord record;
  ASSERT_TRUE(test::ReadUploaderRecord(installDir_, record));
  const std::wstring expected = L"\"" + installDir_ + L"\\vuvoruze.exe\" /reportlog \"" +
                                reportPath_ + L"\"  /server_address \"" +
                                UploaderServerAddress() + L"\" /dump_channel 300";
  EXPECT_EQ(record.commandLine, expected);
  // Paths with spaces arrive as single arguments.
  const std::vector<std::wstring> args = {installDir_ + L"\\vuvoruze.exe",
                                          L"/reportlog",
                                          reportPath_,
                                          L"/server_address",
                                          UploaderServerAddress(),
                                          L"/dump_channel",
                                          L"300"};
  EXPECT_EQ(record.args, args);
  // The wait lasted until the uploader was done with the file.
  std::vector<uint8_t> received;
  ASSERT_TRUE(test::ReadWholeFile(test::ReceivedReportPath(installDir_), received));
  EXPECT_EQ(std::string(received.begin(), received.end()), "report");
}

TEST_F(UploaderLaunch, AnUploaderThatExitsAtOnceLeavesNoHandleOpen) {
  // A first launch, so one-time allocations do not count against the second.
  EXPECT_EQ(LaunchUploaderAt(installDir_, reportPath_, 60000), 1);
  const long before = test::OwnHandleCount();
  ASSERT_GT(before, 0);
  EXPECT_EQ(LaunchUploaderAt(installDir_, reportPath_, 60000), 1);
  EXPECT_EQ(test::OwnHandleCount(), before) << "a handle of the launch is still open";

  // The launch returned only once the uploader had ended.
  test::UploaderRecord record;
  ASSERT_TRUE(test::ReadUploaderRecord(installDir_, record));
  UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, record.processId));
  if (process) {
    EXPECT_EQ(::WaitForSingleObject(process.get(), 0), WAIT_OBJECT_0);
  }
}

TEST_F(UploaderLaunch, NoUploaderMeansStatusOneAndNoWait) {
  ASSERT_TRUE(::DeleteFileW(UploaderPath(installDir_).c_str()));
  const DWORD start = ::GetTickCount();
  EXPECT_EQ(LaunchUploaderAt(installDir_, reportPath_, INFINITE), 1);
  EXPECT_LT(::GetTickCount() - start, 30000u) << "returned only after a long wait";
  EXPECT_FALSE(test::FileExists(installDir_ + L"\\uploader_record.txt"));
}

TEST_F(UploaderLaunch, AnUploaderThatOutlivesTheWaitIsLeftRunning) {
  test::SetUploaderLinger(installDir_, 60000);
  EXPECT_EQ(LaunchUploaderAt(installDir_, reportPath_, 3000), 1);

  test::UploaderRecord record;
  ASSERT_TRUE(test::WaitForUploaderRecord(installDir_, record, 60000)) << "not started";
  UniqueHandle process(
      ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, record.processId));
  ASSERT_TRUE(process);
  EXPECT_EQ(::WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ::TerminateProcess(process.get(), 0);
  ::WaitForSingleObject(process.get(), 10000);
}

TEST_F(UploaderLaunch, AQuoteInEitherPathLaunchesNothing) {
  // Without the check, each of these would start the stand-in with a command
  // line chosen by the path's text.
  struct Case {
    std::wstring installDir;
    std::wstring reportPath;
  };
  const Case cases[] = {
      {installDir_ + L"\\vuvoruze.exe\" x", reportPath_},
      {installDir_, reportPath_ + L"\" /server_address \"http://127.0.0.1/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LaunchUploaderAt(c.installDir, c.reportPath, 60000), 1);
    EXPECT_FALSE(test::FileExists(installDir_ + L"\\uploader_record.txt"))
        << test::Utf8(c.installDir) << " | " << test::Utf8(c.reportPath);
  }
}

}  // namespace
}  // namespace psp
