#include "tests/imports/pe_image.h"

#include <gtest/gtest.h>

#include "tests/imports/pe_image_builder.h"
#include "tests/imports/system_exports.h"

namespace psp::pe {
namespace {

test::ImageLayout TwoLibraries(bool pe32Plus) {
  test::ImageLayout layout;
  layout.pe32Plus = pe32Plus;
  layout.majorOsVersion = 4;
  layout.minorOsVersion = 0;
  layout.majorSubsystemVersion = 6;
  layout.minorSubsystemVersion = 1;
  layout.imports = {{"KERNEL32.dll", {"GetTickCount", "GetTickCount64"}, {}},
                  {"PSAPI.DLL", {"GetModuleFileNameExW"}, {7}}};
  return layout;
}

TEST(PeImage, ReadsHeaderVersionsAndImports) {
  for (bool pe32Plus : {true, false}) {
    SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
    const std::vector<uint8_t> bytes = test::BuildImage(TwoLibraries(pe32Plus));
    ImageSummary image;
    std::string error;
    ASSERT_TRUE(ReadImage(bytes, image, error)) << error;
    EXPECT_EQ(image.pe32Plus, pe32Plus);
    EXPECT_EQ(image.machine, pe32Plus ? 0x8664 : 0x14C);
    EXPECT_EQ(image.subsystem, 3);
    EXPECT_EQ(image.majorOsVersion, 4);
    EXPECT_EQ(image.minorOsVersion, 0);
    EXPECT_EQ(image.majorSubsystemVersion, 6);
    EXPECT_EQ(image.minorSubsystemVersion, 1);
    EXPECT_FALSE(image.hasDelayImports);
    ASSERT_EQ(image.imports.size(), 2u);
    EXPECT_EQ(image.imports[0].name, "KERNEL32.dll");
    EXPECT_EQ(image.imports[0].functions,
              (std::vector<std::string>{"GetTickCount", "GetTickCount64"}));
    EXPECT_EQ(image.imports[1].name, "PSAPI.DLL");
    EXPECT_EQ(image.imports[1].functions, std::vector<std::string>{"GetModuleFileNameExW"});
    EXPECT_EQ(image.imports[1].ordinals, std::vector<uint16_t>{7});
  }
}

// Every prefix of an image, and every byte of its headers and import table
// changed in turn: the reader answers (true or false) without reading
// outside the bytes, which the sanitizer builds check.
TEST(PeImage, DamagedImagesAreReadWithinTheirBytes) {
  const std::vector<uint8_t> bytes = test::BuildImage(TwoLibraries(true));
  ImageSummary image;
  std::string error;
  for (size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<uint8_t> cut(bytes.begin(),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(size));
    if (size < 0x400)
      EXPECT_FALSE(ReadImage(cut, image, error)) << size;
    else
      ReadImage(cut, image, error);
  }
  for (size_t at = 0; at < 0x500; ++at) {
    std::vector<uint8_t> changed = bytes;
    changed[at] ^= 0xFF;
    ReadImage(changed, image, error);
  }
  EXPECT_FALSE(ReadImage(std::vector<uint8_t>{'M', 'Z'}, image, error));
}

TEST(SystemExports, NamesWhatTheListDoesNotHold) {
  const ExportList list = ExportList::Parse(
      "# comment\n"
      "kernel32!GetTickCount\n"
      "psapi!GetModuleFileNameExW\r\n"
      "not a line\n");
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(list.Exports("KERNEL32.DLL", "GetTickCount"));
  EXPECT_FALSE(list.Exports("kernel32", "gettickcount"));  // names are exact
  ImageSummary image;
  std::string error;
  test::ImageLayout layout = TwoLibraries(true);
  layout.imports.push_back({"WINHTTP.dll", {"WinHttpOpen"}, {}});
  ASSERT_TRUE(ReadImage(test::BuildImage(layout), image, error)) << error;
  EXPECT_EQ(ImportsMissingFrom(image, list),
            (std::vector<std::string>{"KERNEL32.dll!GetTickCount64", "PSAPI.DLL!#7",
                                      "WINHTTP.dll (library not in the list)"}));
}

}  // namespace
}  // namespace psp::pe
