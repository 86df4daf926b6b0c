#include <gtest/gtest.h>
#include <windows.h>

#include "tests/cycle/loopback_http_server.h"
#include "tests/support/report_bytes.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

namespace psp {
namespace {

const std::wstring kDumpPath = L"/RudeVevuVavavezu/rova_dump/__utm.gif";

std::vector<uint8_t> SomeReport() {
  report::ReportRecord first, second;
  first.processId = 4;
  first.startTickMs = 10;
  first.imagePath = u"C:\\a b\\x.exe";
  first.commandLine = u"x.exe /y";
  second.processId = 8;
  second.parentProcessId = 4;
  second.startTickMs = 20;
  second.imagePath = u"C:\\z.exe";
  test::ReportBytes report;
  report.Header(2, 0, 123456, 0x01D0000000000000ull).Record(first).Record(second);
  return report.bytes();
}

test::ProcessResult RunUploader(const std::wstring& reportPath, const std::wstring& url) {
  return test::RunProcess(test::Quote(test::BinDir() + L"\\vuvoruze.exe") + L" /reportlog " +
                              test::Quote(reportPath) + L"  /server_address " + test::Quote(url) +
                              L" /dump_channel 300",
                          180000);
}

class Vuvoruze : public ::testing::Test {
 protected:
  std::wstring WriteFile(const std::vector<uint8_t>& bytes) {
    const std::wstring path = temp_ / L"proc startup perf_0.dat";
    EXPECT_TRUE(test::WriteWholeFile(path, bytes.data(), bytes.size()));
    return path;
  }
  test::TempDir temp_;
};

TEST_F(Vuvoruze, PostsTheFileAsTheBodyAndExitsZeroOnSuccess) {
  for (int status : {200, 204}) {
    test::LoopbackHttpServer server(status);
    ASSERT_TRUE(server.listening());
    const std::vector<uint8_t> report = SomeReport();
    const test::ProcessResult run = RunUploader(WriteFile(report), server.Url(kDumpPath));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << "answer " << status;
    EXPECT_EQ(run.output, "");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, std::string(kDumpPath.begin(), kDumpPath.end()));
    EXPECT_EQ(requests[0].body, report);
  }
}

TEST_F(Vuvoruze, AnErrorAnswerOrNoServerMeansNonZeroWithinItsTimeouts) {
  test::LoopbackHttpServer failing(500);
  ASSERT_TRUE(failing.listening());
  const uint16_t unused = test::UnusedLoopbackPort();
  ASSERT_NE(unused, 0);
  const std::wstring nobody = L"http://127.0.0.1:" + std::to_wstring(unused) + kDumpPath;
  const std::wstring report = WriteFile(SomeReport());
  for (const std::wstring& url : {failing.Url(kDumpPath), nobody}) {
    const test::ProcessResult run = RunUploader(report, url);
    ASSERT_TRUE(run.finished) << "still running after 180 s";
    EXPECT_NE(run.exitCode, 0u) << test::Utf8(url);
    EXPECT_EQ(run.output, "");
  }
  EXPECT_EQ(failing.Requests().size(), 1u);
}

TEST_F(Vuvoruze, AServerThatNeverAnswersIsGivenUpWithinTheTimeouts) {
  test::LoopbackHttpServer silent(test::LoopbackHttpServer::kNeverAnswer);
  ASSERT_TRUE(silent.listening());
  const test::ProcessResult run = RunUploader(WriteFile(SomeReport()), silent.Url(kDumpPath));
  ASSERT_TRUE(run.finished) << "still waiting for an answer after 180 s";
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_EQ(silent.Requests().size(), 1u);
}

TEST_F(Vuvoruze, SendsNothingThatIsNotAReport) {
  test::LoopbackHttpServer server(200);
  ASSERT_TRUE(server.listening());
  const std::vector<uint8_t> good = SomeReport();
  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[4] ^= 1;
  std::vector<uint8_t> wrongVersion = good;
  wrongVersion[0] = 2;
  const std::vector<uint8_t> cases[] = {
      {}, std::vector<uint8_t>(good.begin(), good.begin() + 95), wrongMagic, wrongVersion};
  for (const auto& bytes : cases) {
    const test::ProcessResult run = RunUploader(WriteFile(bytes), server.Url(kDumpPath));
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0u) << bytes.size() << " bytes";
    EXPECT_EQ(run.output, "");
  }
  const test::ProcessResult missing =
      RunUploader(temp_ / L"no such file.dat", server.Url(kDumpPath));
  ASSERT_TRUE(missing.finished);
  EXPECT_NE(missing.exitCode, 0u);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Vuvoruze, RefusesMissingOrUnknownSwitchesWithoutSending) {
  test::LoopbackHttpServer server(200);
  ASSERT_TRUE(server.listening());
  const std::wstring report = test::Quote(WriteFile(SomeReport()));
  const std::wstring url = test::Quote(server.Url(kDumpPath));
  const std::wstring program = test::Quote(test::BinDir() + L"\\vuvoruze.exe");
  for (const std::wstring& args :
       {std::wstring(L""), L" /reportlog " + report, L" /server_address " + url,
        L" /reportlog " + report + L" /server_address " + url + L" /dump_channel x",
        L" /reportlog " + report + L" /server_address " + url + L" /upload now"}) {
    const test::ProcessResult run = test::RunProcess(program + args, 60000);
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0u) << test::Utf8(args);
    EXPECT_EQ(run.output, "");
  }
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace psp
