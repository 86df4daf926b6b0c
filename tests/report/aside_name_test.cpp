#include <gtest/gtest.h>

#include <string>

#include "report/aside_name.h"

namespace psp {
namespace {

TEST(AsideName, ARunRecognisesTheNamesItsWriterGivesAndNoOthers) {
  const std::wstring report = L"proc_startup_perf.dat";
  EXPECT_EQ(AsideNameOf(report, 0x1f4, 0xdeadbeef, 3), L"proc_startup_perf.dat.1f4-deadbeef-3.old");
  EXPECT_TRUE(IsAsideNameOf(AsideNameOf(report, 0xFFFFFFFF, 0, 0xFFFFFFFF), report));
  const struct {
    const wchar_t* entry;
    bool aside;
  } cases[] = {
      {L"proc_startup_perf.dat.1f4-2a3b-1.old", true},
      {L"PROC_STARTUP_PERF.DAT.1F4-2A3B-1.OLD", true},  // the file system ignores letter case
      {L"proc_startup_perf.dat", false},
      {L"proc_startup_perf.dat.old", false},
      {L"proc_startup_perf.dat.1f4-2a3b.old", false},
      {L"proc_startup_perf.dat.1f4-2a3b-1-2.old", false},
      {L"proc_startup_perf.dat.1f4--1.old", false},
      {L"proc_startup_perf.dat.1f4-2a3b-123456789.old", false},  // more than 32 bits
      {L"proc_startup_perf.dat.1f4-2x3b-1.old", false},
      {L"proc_startup_perf.dat.1f4-2a3b-1.old.txt", false},
      {L"proc_startup_perf.dat.1f4-2a3b-1.oldx", false},
      {L"xproc_startup_perf.dat.1f4-2a3b-1.old", false},
      {L"proc_merge.xml.1f4-2a3b-1.old", false},
      {L"proc_startup_perf.dat.\uff11-2-3.old", false},  // fullwidth digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.entry, c.entry + std::char_traits<wchar_t>::length(c.entry)));
    EXPECT_EQ(IsAsideNameOf(c.entry, report), c.aside);
  }
}

}  // namespace
}  // namespace psp
