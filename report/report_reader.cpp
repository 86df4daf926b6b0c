#include "report/report_reader.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/byte_order.h"
#include "format/report_format.h"

namespace psp::report {
namespace {

ReadError Fault(std::string what, uint64_t offset) { return ReadError{std::move(what), offset}; }

ReadError SystemFault(const char* what, int error) {
  return ReadError{std::string(what) + ": " + std::strerror(error), 0, error};
}

// Decodes one text field at pos; advances pos past it.
std::optional<ReadError> ReadText(std::span<const uint8_t> bytes, uint64_t& pos,
                                  const char* name, std::u16string& out) {
  if (bytes.size() - pos < 4) return Fault(std::string("truncated ") + name + " count", pos);
  const uint64_t count = LoadLE32(bytes.data() + pos);
  pos += 4;
  if (count == 0) {
    out.clear();
    return std::nullopt;
  }
  const uint64_t textBytes = 2 * count + 2;
  if (bytes.size() - pos < textBytes)
    return Fault(std::string("truncated ") + name + " (" + std::to_string(count) + " characters)",
                 pos);
  out.resize(count);
  if constexpr (std::endian::native == std::endian::little) {
    // The stored form is the in-memory form: one copy of the whole text.
    std::memcpy(out.data(), bytes.data() + pos, 2 * count);
  } else {
    for (uint64_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>(LoadLE16(bytes.data() + pos + 2 * i));
  }
  const uint64_t terminatorAt = pos + 2 * count;
  if (LoadLE16(bytes.data() + terminatorAt) != 0)
    return Fault(std::string("missing terminator of ") + name, terminatorAt);
  pos += textBytes;
  return std::nullopt;
}

std::optional<ReadError> ReadBlock(std::span<const uint8_t> bytes, uint64_t start,
                                   ReportRecord& r) {
  const uint64_t available = bytes.size() - start;
  if (available < kBlockMinSize) return Fault("truncated block", start);
  const uint8_t* b = bytes.data() + start;
  const uint32_t kind = LoadLE32(b + kBlockKindOffset);
  if (kind != kBlockKind)
    return Fault("block kind " + std::to_string(kind) + ", expected " + std::to_string(kBlockKind), start + kBlockKindOffset);
  r.blockSize = LoadLE32(b + kBlockSizeOffset);
  r.blockOffset = start;
  ForEachNumber(r, [b](uint32_t offset, auto& field) { LoadLE(b + offset, field); });
  uint64_t pos = start + kBlockImagePathOffset;
  if (auto e = ReadText(bytes, pos, "image path", r.imagePath)) return e;
  if (auto e = ReadText(bytes, pos, "command line", r.commandLine)) return e;
  const uint64_t actual = pos - start;
  if (actual != r.blockSize)
    return Fault("block size " + std::to_string(r.blockSize) + " disagrees with its texts (" +
                     std::to_string(actual) + " bytes)",
                 start + kBlockSizeOffset);
  return std::nullopt;
}

// What a file that exists but is no regular file is, for the message; null
// for a regular file or one whose status is unknown.
const char* NonRegularKind(const std::filesystem::file_status& status) {
  namespace fs = std::filesystem;
  switch (status.type()) {
    case fs::file_type::fifo: return "a pipe";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::unknown: return "a special file";
    default: return nullptr;
  }
}

// The parse, each record decoded into slot(i) and handed to done(record).
template <typename Slot, typename Done>
std::optional<ReadError> Parse(std::span<const uint8_t> bytes, const HeaderSink& onHeader, Slot slot, Done done) {
  if (bytes.size() < kHeaderSize)
    return Fault("truncated header (" + std::to_string(bytes.size()) + " of " + std::to_string(kHeaderSize) + " bytes)",
                 bytes.size());
  ReportHeader h;
  const uint8_t* p = bytes.data();
  ForEachHeaderNumber(h, [p](uint32_t offset, auto& field) { LoadLE(p + offset, field); });
  // Without the magic the file is something else (a text, a picture), and
  // its first bytes are no version to speak of.
  if (h.magic != kMagic) return Fault("not a report file: bad magic", kHeaderMagicOffset);
  if (h.formatVersion != kFormatVersion)
    return Fault("format version " + std::to_string(h.formatVersion) + ", expected " + std::to_string(kFormatVersion),
                 kHeaderVersionOffset);
  for (uint32_t i = 0; i < kHeaderReservedSize; ++i)
    if (p[kHeaderReservedOffset + i] != 0)
      return Fault("reserved header byte not zero", kHeaderReservedOffset + i);
  if (onHeader) onHeader(h);

  uint64_t pos = kHeaderSize;
  for (uint32_t i = 0; i < h.recordCount; ++i) {
    if (pos == bytes.size())
      return Fault("file ends after " + std::to_string(i) + " of " +
                       std::to_string(h.recordCount) + " records",
                   pos);
    ReportRecord& record = slot(i);
    if (auto e = ReadBlock(bytes, pos, record)) return e;
    pos += record.blockSize;
    done(record);
  }
  if (pos != bytes.size())
    return Fault(std::to_string(bytes.size() - pos) + " trailing bytes after record " +
                     std::to_string(h.recordCount),
                 pos);
  return std::nullopt;
}

}  // namespace

std::optional<ReadError> ParseReport(std::span<const uint8_t> bytes, const HeaderSink& onHeader,
                                     const RecordSink& onRecord) {
  ReportRecord record;
  return Parse(
      bytes, onHeader, [&](uint32_t) -> ReportRecord& { return record; },
      [&](const ReportRecord& r) {
        if (onRecord) onRecord(r);
      });
}

std::optional<ReadError> ParseReport(std::span<const uint8_t> bytes, Report& out) {
  // Each record is decoded where it stays, into the memory the records out
  // held before: a report read after another mostly allocates nothing.
  out.header = ReportHeader{};
  size_t count = 0;
  auto e = Parse(
      bytes, [&](const ReportHeader& h) { out.header = h; },
      [&](uint32_t i) -> ReportRecord& {
        if (i == out.records.size()) out.records.emplace_back();
        return out.records[i];
      },
      [&](const ReportRecord&) { ++count; });
  out.records.resize(count);
  return e;
}

std::optional<ReadError> ReadFileBytes(const std::string& path, std::vector<uint8_t>& out,
                                       uint64_t maxBytes) {
  namespace fs = std::filesystem;
  fs::path file;
  try {
    file = fs::path(std::u8string(path.begin(), path.end()));
  } catch (const std::exception&) {  // Windows: names are UTF-16, this one has no such form
    return SystemFault("cannot open", EINVAL);
  }
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (fs::is_directory(status)) return ReadError{"is a folder, not a report file", 0, EISDIR};
  // A pipe would block the open or never end, a device could give anything:
  // only a regular file is read (what does not exist fails at the open).
  if (const char* kind = NonRegularKind(status))
    return ReadError{std::string("is ") + kind + ", not a regular file", 0, EINVAL};
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) return SystemFault("cannot open", errno != 0 ? errno : EIO);
  // Read in large pieces: a byte-wise copy costs more than decoding.
  out.clear();
  constexpr size_t kPiece = 1 << 16;
  for (;;) {
    const size_t have = out.size();
    if (have > maxBytes) {
      out.clear();
      return Fault("file longer than " + std::to_string(maxBytes) + " bytes", maxBytes);
    }
    out.resize(have + kPiece);
    in.read(reinterpret_cast<char*>(out.data() + have), kPiece);
    out.resize(have + static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) return SystemFault("cannot read", errno != 0 ? errno : EIO);
  if (out.size() > maxBytes) {
    out.clear();
    return Fault("file longer than " + std::to_string(maxBytes) + " bytes", maxBytes);
  }
  return std::nullopt;
}

std::optional<ReadError> ReadReportFile(const std::string& path, Report& out) {
  std::vector<uint8_t> bytes;
  if (auto e = ReadFileBytes(path, bytes)) return e;
  return ParseReport(bytes, out);
}

}  // namespace psp::report
