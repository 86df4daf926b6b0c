#include <gtest/gtest.h>

#include <string>

#include "locations/ini_text.h"

namespace psp {
namespace {

TEST(SetIniValue, SetsTheKeyAndLeavesTheRestAsItWas) {
  const struct {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"empty file", "", "[proc_startup_perf]\r\nseq_num=1\r\n"},
      {"key replaced, its line end kept", "[proc_startup_perf]\r\nseq_num=0\r\nother=x\r\n",
       "[proc_startup_perf]\r\nseq_num=1\r\nother=x\r\n"},
      {"names in another letter case, spaces around them",
       "[x]\na=1\n [PROC_STARTUP_PERF] \n Seq_Num = 7\n",
       "[x]\na=1\n [PROC_STARTUP_PERF] \nseq_num=1\n"},
      {"key added at the end of its section", "[proc_startup_perf]\r\nother=x\r\n\r\n[next]\r\nseq_num=9\r\n",
       "[proc_startup_perf]\r\nother=x\r\nseq_num=1\r\n\r\n[next]\r\nseq_num=9\r\n"},
      {"section added after a last line without its end", "[x]\r\na=1",
       "[x]\r\na=1\r\n[proc_startup_perf]\r\nseq_num=1\r\n"},
      {"only the first section of the name", "[proc_startup_perf]\nq=1\n[proc_startup_perf]\nseq_num=5\n",
       "[proc_startup_perf]\nq=1\nseq_num=1\r\n[proc_startup_perf]\nseq_num=5\n"},
      {"8-bit text kept byte for byte", "; \xE9t\xE9\r\n[proc_startup_perf]\r\nseq_num=0\r\n",
       "; \xE9t\xE9\r\n[proc_startup_perf]\r\nseq_num=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetIniValue(c.before, "proc_startup_perf", "seq_num", "1"), c.after);
  }
}

TEST(SetIniValue, AUtf16FileStaysUtf16) {
  const auto utf16 = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return bytes;
  };
  EXPECT_EQ(SetIniValue(utf16(u"[\u00e9]\r\n[proc_startup_perf]\r\nseq_num=0\r\n"), "proc_startup_perf",
                        "seq_num", "2"),
            utf16(u"[\u00e9]\r\n[proc_startup_perf]\r\nseq_num=2\r\n"));
}

}  // namespace
}  // namespace psp
