#include "report/report_reader.h"

#include <gtest/gtest.h>

#include "tests/support/report_bytes.h"

namespace psp::report {
namespace {

using test::ReportBytes;

ReportRecord Sample() {
  ReportRecord b;
  b.processId = 1234;
  b.parentProcessId = 5;
  b.failureStage = StageIoCounters;
  b.lastError = 6;
  b.startTickMs = -7;
  b.cpuTimeMs = 42;
  b.readOperations = 1;
  b.writeOperations = 2;
  b.readBytes = 3;
  b.writeBytes = 4;
  b.serviceStartTime = 0x1122334455667788ull;
  b.serviceExtra = 9;
  b.imagePath = u"C:\\a.exe";
  b.commandLine = u"a -x";
  return b;
}

TEST(ReportReader, DecodesEveryField) {
  ReportBytes r;
  r.Header(2, -5, 0x100000001ull, 0x01D0000000000000ull).Record(Sample()).Record({});
  Report report;
  auto error = ParseReport(r.bytes(), report);
  ASSERT_FALSE(error) << error->what;
  EXPECT_EQ(report.header.recordCount, 2u);
  EXPECT_EQ(report.header.collectError, -5);
  EXPECT_EQ(report.header.collectTickMs, 0x100000001ull);
  EXPECT_EQ(report.header.collectTime, 0x01D0000000000000ull);
  ASSERT_EQ(report.records.size(), 2u);
  const ReportRecord& a = report.records[0];
  EXPECT_EQ(a.processId, 1234u);
  EXPECT_EQ(a.parentProcessId, 5u);
  EXPECT_EQ(a.failureStage, 20u);
  EXPECT_EQ(a.lastError, 6u);
  EXPECT_EQ(a.startTickMs, -7);
  EXPECT_EQ(a.cpuTimeMs, 42);
  EXPECT_EQ(a.readOperations, 1u);
  EXPECT_EQ(a.writeOperations, 2u);
  EXPECT_EQ(a.readBytes, 3u);
  EXPECT_EQ(a.writeBytes, 4u);
  EXPECT_EQ(a.serviceStartTime, 0x1122334455667788ull);
  EXPECT_EQ(a.serviceExtra, 9u);
  EXPECT_EQ(a.imagePath, u"C:\\a.exe");
  EXPECT_EQ(a.commandLine, u"a -x");
  EXPECT_EQ(a.blockOffset, 96u);
  EXPECT_EQ(a.blockSize, 92u + 18u + 10u);
  EXPECT_EQ(report.records[1].blockOffset, 96u + a.blockSize);
  EXPECT_EQ(report.records[1].blockSize, 92u);
}

struct BrokenCase {
  const char* name;
  std::vector<uint8_t> (*make)();
  const char* what;  // part of the message
  uint64_t offset;
};

std::vector<uint8_t> Bytes(ReportBytes& r) { return r.bytes(); }

const BrokenCase kBroken[] = {
    {"short header", [] { ReportBytes r; r.Header(0); auto b = Bytes(r); b.resize(95); return b; },
     "truncated header", 95},
    {"bad version", [] { ReportBytes r; r.Header(0, 0, 0, 0, 2); return Bytes(r); },
     "format version 2", 0},
    {"bad magic", [] { ReportBytes r; r.Header(0, 0, 0, 0, 3, 0x12345678); return Bytes(r); },
     "bad magic", 4},
    {"reserved byte", [] { ReportBytes r; r.Header(0); auto b = Bytes(r); b[70] = 1; return b; },
     "reserved", 70},
    {"block kind", [] { ReportBytes r; r.Header(1).Record({}, 0, 2); return Bytes(r); },
     "block kind 2", 96},
    {"block size too big", [] { ReportBytes r; r.Header(1).Record(Sample(), 2); return Bytes(r); },
     "disagrees", 100},
    {"block size too small", [] { ReportBytes r; r.Header(1).Record(Sample(), -2); return Bytes(r); },
     "disagrees", 100},
    {"missing terminator", [] {
       ReportBytes r; r.Header(1).Record(Sample()); auto b = Bytes(r);
       b[96 + 88 + 16] = 'x';  // the image path's terminator
       return b; },
     "missing terminator of image path", 96 + 88 + 16},
    {"truncated block", [] { ReportBytes r; r.Header(1).Record(Sample()); auto b = Bytes(r); b.resize(96 + 50); return b; },
     "truncated block", 96},
    {"truncated text", [] { ReportBytes r; r.Header(1).Record(Sample()); auto b = Bytes(r); b.resize(b.size() - 3); return b; },
     "truncated command line", 96 + 88 + 18 + 4},
    {"huge text count", [] {
       ReportBytes r; r.Header(1).Record({}); auto b = Bytes(r);
       b[96 + 84] = 0xFF; b[96 + 85] = 0xFF; b[96 + 86] = 0xFF; b[96 + 87] = 0xFF;
       return b; },
     "truncated image path", 96 + 88},
    {"trailing bytes", [] { ReportBytes r; r.Header(1).Record({}); auto b = Bytes(r); b.push_back(0); return b; },
     "trailing", 96 + 92},
    {"count too high", [] { ReportBytes r; r.Header(3).Record({}).Record({}); return Bytes(r); },
     "after 2 of 3 records", 96 + 184},
    {"count too low", [] { ReportBytes r; r.Header(1).Record({}).Record({}); return Bytes(r); },
     "trailing", 96 + 92},
};

class ReportReaderBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ReportReaderBroken, NamesTheFaultAndItsOffset) {
  const BrokenCase& c = GetParam();
  std::vector<uint8_t> bytes = c.make();
  Report report;
  auto error = ParseReport(bytes, report);
  ASSERT_TRUE(error) << c.name;
  EXPECT_NE(error->what.find(c.what), std::string::npos) << c.name << ": " << error->what;
  EXPECT_EQ(error->offset, c.offset) << c.name << ": " << error->what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportReaderBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& param_info) {
                           std::string n = param_info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(ReportReader, EmptyReportIsExactlyTheHeader) {
  ReportBytes r;
  r.Header(0);
  Report report;
  EXPECT_FALSE(ParseReport(r.bytes(), report));
  EXPECT_TRUE(report.records.empty());
}

}  // namespace
}  // namespace psp::report
