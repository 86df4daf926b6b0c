#pragma once
// Builds report files byte by byte, independently of the product's writer, so
// tests can make both valid and broken files.
#include <cstdint>
#include <string>
#include <vector>

#include "report/report_reader.h"

namespace psp::test {

class ReportBytes {
 public:
  ReportBytes& Header(uint32_t count, int32_t collectError = 0, uint64_t tick = 0,
                      uint64_t time = 0, uint32_t version = 3, uint32_t magic = 0x43E9752F) {
    Put32(version);
    Put32(magic);
    Put32(count);
    Put32(static_cast<uint32_t>(collectError));
    Put64(tick);
    Put64(time);
    bytes_.resize(bytes_.size() + 64, 0);
    return *this;
  }

  // A well-formed block; sizeDelta makes its blockSize disagree on purpose.
  // The values come in the reader's record (its blockOffset and blockSize
  // are not used); the bytes are laid out here, by hand, so that the reader
  // and the writer are compared with something neither of them made.
  ReportBytes& Record(const report::ReportRecord& b, int32_t sizeDelta = 0, uint32_t kind = 1) {
    const size_t start = bytes_.size();
    Put32(kind);
    Put32(0);
    Put32(b.processId);
    Put32(b.parentProcessId);
    Put32(b.failureStage);
    Put32(b.lastError);
    Put32(static_cast<uint32_t>(b.startTickMs));
    Put64(static_cast<uint64_t>(b.cpuTimeMs));
    Put64(b.readOperations);
    Put64(b.writeOperations);
    Put64(b.readBytes);
    Put64(b.writeBytes);
    Put64(b.serviceStartTime);
    Put64(b.serviceExtra);
    Text(b.imagePath);
    Text(b.commandLine);
    const auto size = static_cast<uint32_t>(bytes_.size() - start) + static_cast<uint32_t>(sizeDelta);
    for (int i = 0; i < 4; ++i) bytes_[start + 4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return *this;
  }

  void Text(const std::u16string& s) {
    Put32(static_cast<uint32_t>(s.size()));
    if (s.empty()) return;
    for (char16_t c : s) Put16(c);
    Put16(0);
  }
  void Put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Put64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace psp::test
