// The program must load on 64-bit Windows 5.2 (XP x64, Server 2003 x64):
// the loader refuses an image whose import table names a function that a
// system library does not export, or whose subsystem version is later than
// the system's, before any of its code runs. Wine exports everything under
// every version setting, so only the image itself can show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imports/pe_image.h"
#include "tests/imports/system_exports.h"
#include "tests/support/test_support.h"
#include "tests/support/text.h"

namespace psp::pe {
namespace {

// The programs deployed with the product: the program and its uploader. The
// service and OEM library built here are stand-ins, and psp-report is a tool
// for the analyst's machine (the README says what it needs).
const wchar_t* const kProductPrograms[] = {L"proc_startup_perf.exe", L"vuvoruze.exe"};

ExportList Windows52Exports() {
  std::vector<uint8_t> text;
  EXPECT_TRUE(test::ReadWholeFile(test::BinDir() + L"\\windows-5.2-x64-exports.txt", text));
  const ExportList list =
      ExportList::Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  EXPECT_GT(list.size(), 1000u);
  return list;
}

std::string Lines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += "  " + item + "\n";
  return out;
}

std::string Listing(const ImageSummary& image) {
  std::string out;
  for (const ImportedLibrary& library : image.imports) {
    out += "  " + library.name + ":";
    for (const std::string& f : library.functions) out += " " + f;
    out += "\n";
  }
  return out;
}

TEST(SystemImports, ProductProgramsLoadOnWindows52) {
  const ExportList exports = Windows52Exports();
  for (const wchar_t* program : kProductPrograms) {
    SCOPED_TRACE(test::Utf8(program));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(test::ReadWholeFile(test::BinDir() + L"\\" + program, bytes));
    ImageSummary image;
    std::string error;
    ASSERT_TRUE(ReadImage(bytes, image, error)) << error;
    EXPECT_EQ(image.machine, 0x8664);
    EXPECT_EQ(image.subsystem, 3) << "a console program";
    // x64 Windows starts at 5.2; a later number makes its loader refuse the image.
    EXPECT_EQ(image.majorSubsystemVersion, 5);
    EXPECT_EQ(image.minorSubsystemVersion, 2);
    EXPECT_EQ(image.majorOsVersion, 5);
    EXPECT_EQ(image.minorOsVersion, 2);
    EXPECT_FALSE(image.hasDelayImports) << "every import is to be in the table checked here";
    const std::vector<std::string> missing = ImportsMissingFrom(image, exports);
    EXPECT_TRUE(missing.empty()) << "not exported by Windows 5.2 x64:\n"
                                 << Lines(missing) << "imports:\n"
                                 << Listing(image);
  }
}

}  // namespace
}  // namespace psp::pe
