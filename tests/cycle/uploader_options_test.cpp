#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions/uploader/uploader_options.h"
#include "tests/support/report_bytes.h"

namespace psp::uploader {
namespace {

using Args = std::vector<std::wstring>;

TEST(UploaderArgs, TakesTheThreeSwitchesInAnyOrder) {
  for (const Args& args :
       {Args{L"/reportlog", L"C:\\a b\\r.dat", L"/server_address", L"http://h/p", L"/dump_channel",
             L"300"},
        Args{L"/dump_channel", L"300", L"/server_address", L"http://h/p", L"/reportlog",
             L"C:\\a b\\r.dat"}}) {
    const auto options = ParseUploaderArgs(args);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->reportPath, L"C:\\a b\\r.dat");
    EXPECT_EQ(options->serverAddress, L"http://h/p");
    EXPECT_EQ(options->channel, 300u);
  }
}

TEST(UploaderArgs, RefusesWhatIsMissingUnknownOrMalformed) {
  const Args cases[] = {
      {},
      {L"/reportlog", L"r.dat"},
      {L"/server_address", L"http://h/p", L"/dump_channel", L"300"},
      {L"/reportlog", L"r.dat", L"/server_address"},
      {L"/reportlog", L"r.dat", L"/server_address", L"http://h/p", L"/dump_channel", L"3x"},
      {L"/reportlog", L"r.dat", L"/server_address", L"http://h/p", L"/dump_channel", L"-1"},
      {L"/reportlog", L"r.dat", L"/server_address", L"http://h/p", L"/dump_channel",
       L"99999999999"},
      {L"/reportlog", L"r.dat", L"/server_address", L"http://h/p", L"/verbose", L"1"},
      {L"/reportlog", L"r.dat", L"/reportlog", L"s.dat", L"/server_address", L"http://h/p"},
      {L"/reportlog", L"", L"/server_address", L"http://h/p"},
  };
  for (const Args& args : cases) {
    std::wstring joined;
    for (const auto& a : args) joined += a + L" ";
    EXPECT_FALSE(ParseUploaderArgs(args).has_value())
        << std::string(joined.begin(), joined.end());
  }
}

TEST(UploaderReportCheck, WantsAWholeHeaderOfTheRightVersionAndMagic) {
  test::ReportBytes good;
  good.Header(0);
  EXPECT_TRUE(LooksLikeReport(good.bytes()));

  std::vector<uint8_t> cut(good.bytes().begin(), good.bytes().end() - 1);
  EXPECT_FALSE(LooksLikeReport(cut));
  EXPECT_FALSE(LooksLikeReport({}));

  test::ReportBytes oldVersion;
  oldVersion.Header(0, 0, 0, 0, 2);
  EXPECT_FALSE(LooksLikeReport(oldVersion.bytes()));

  test::ReportBytes otherMagic;
  otherMagic.Header(0, 0, 0, 0, 3, 0x43E9752E);
  EXPECT_FALSE(LooksLikeReport(otherMagic.bytes()));

  const std::string text(120, 'x');
  EXPECT_FALSE(LooksLikeReport({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

}  // namespace
}  // namespace psp::uploader
