#pragma once
// Builds report files byte by byte, independently of the product's writer, so
// tests can make both valid and broken files.
#include <cstdint>
#include <string>
#include <vector>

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

  struct Block {
    uint32_t pid = 0, ppid = 0, stage = 0, error = 0;
    int32_t startTick = 0;
    int64_t cpu = 0;
    uint64_t readOps = 0, writeOps = 0, readBytes = 0, writeBytes = 0;
    uint64_t serviceStart = 0, serviceExtra = 0;
    std::u16string image, command;
  };

  // A well-formed block; sizeDelta makes its blockSize disagree on purpose.
  ReportBytes& Record(const Block& b, int32_t sizeDelta = 0, uint32_t kind = 1) {
    const size_t start = bytes_.size();
    Put32(kind);
    Put32(0);
    Put32(b.pid);
    Put32(b.ppid);
    Put32(b.stage);
    Put32(b.error);
    Put32(static_cast<uint32_t>(b.startTick));
    Put64(static_cast<uint64_t>(b.cpu));
    Put64(b.readOps);
    Put64(b.writeOps);
    Put64(b.readBytes);
    Put64(b.writeBytes);
    Put64(b.serviceStart);
    Put64(b.serviceExtra);
    Text(b.image);
    Text(b.command);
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
