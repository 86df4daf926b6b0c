// psp-report.exe plot, the Windows build: seconds parsed as on the host,
// the same checks, the picture written to a file.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace psp::test {
namespace {

ProcessResult Plot(const std::wstring& args) {
  return RunProcess(Quote(BinDir() + L"\\psp-report.exe") + L" plot " +
                    Quote(std::wstring(PSP_TOOL_FIXTURES_W) + L"\\boot_300.dat") + L" " + args);
}

TEST(PlotOnWindows, WritesTheWindowItIsGiven) {
  TempDir dir;
  const ProcessResult r = Plot(L"--from 12.5 --until 20.25 --order tree -o " + Quote(dir / L"boot.svg"));
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0u) << r.output;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(dir / L"boot.svg", bytes));
  const std::string svg(bytes.begin(), bytes.end());
  EXPECT_NE(svg.find(">13 s</text>"), std::string::npos);
  EXPECT_NE(svg.find(">20 s</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">21 s</text>"), std::string::npos);
  EXPECT_NE(svg.find("started outside the window"), std::string::npos);
}

TEST(PlotOnWindows, RefusesAWindowThatIsNone) {
  for (const wchar_t* bad : {L"--until nan", L"--until -5", L"--from 9 --until 3"}) {
    SCOPED_TRACE(std::string(bad, bad + std::wcslen(bad)));
    const ProcessResult r = Plot(bad);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1u) << r.output;
    EXPECT_LT(r.output.size(), 200u) << r.output;
  }
}

}  // namespace
}  // namespace psp::test
