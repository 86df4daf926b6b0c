#include "tests/imports/pe_image.h"

#include "common/byte_order.h"

namespace psp::pe {
namespace {

// Offsets and sizes of the PE/COFF format.
constexpr size_t kDosNewHeaderOffset = 0x3C;
constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kImportDescriptorSize = 20;
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kDelayImportDirectory = 13;
// Limits against images built to make a reader loop: far above any real one.
constexpr size_t kMaxLibraries = 4096;
constexpr size_t kMaxFunctionsPerLibrary = 65536;
constexpr size_t kMaxNameLength = 4096;

struct Section {
  uint32_t virtualAddress;
  uint32_t rawSize;
  uint32_t rawOffset;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Has(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  uint16_t U16(size_t offset) const { return LoadLE16(bytes_.data() + offset); }
  uint32_t U32(size_t offset) const { return LoadLE32(bytes_.data() + offset); }
  uint64_t U64(size_t offset) const { return LoadLE64(bytes_.data() + offset); }

  // The NUL-terminated text at offset, if it ends within the file and the limit.
  bool Text(size_t offset, std::string& out) const {
    for (size_t i = 0; i < kMaxNameLength && offset + i < bytes_.size(); ++i) {
      if (bytes_[offset + i] == 0) {
        out.assign(reinterpret_cast<const char*>(bytes_.data() + offset), i);
        return true;
      }
    }
    return false;
  }

  std::vector<Section> sections;

  // The file offset of an address in the loaded image, if a section's file
  // bytes hold it (with room for size bytes).
  bool OffsetOf(uint32_t rva, uint64_t size, size_t& offset) const {
    for (const Section& s : sections) {
      if (rva < s.virtualAddress) continue;
      const uint64_t into = uint64_t{rva} - s.virtualAddress;
      if (into >= s.rawSize || size > s.rawSize - into) continue;
      const uint64_t at = uint64_t{s.rawOffset} + into;
      if (!Has(at, size)) return false;
      offset = static_cast<size_t>(at);
      return true;
    }
    return false;
  }

 private:
  std::span<const uint8_t> bytes_;
};

bool Fail(std::string& error, const char* reason) {
  error = reason;
  return false;
}

bool ReadLibrary(const Reader& r, size_t descriptor, bool pe32Plus, ImportedLibrary& library,
                 std::string& error) {
  const uint32_t lookupRva = r.U32(descriptor) != 0 ? r.U32(descriptor) : r.U32(descriptor + 16);
  size_t nameOffset = 0;
  if (!r.OffsetOf(r.U32(descriptor + 12), 1, nameOffset) || !r.Text(nameOffset, library.name))
    return Fail(error, "an imported library's name lies outside the file");
  const size_t thunkSize = pe32Plus ? 8 : 4;
  for (size_t i = 0;; ++i) {
    if (i == kMaxFunctionsPerLibrary) return Fail(error, "an import list does not end");
    size_t thunk = 0;
    if (!r.OffsetOf(static_cast<uint32_t>(lookupRva + i * thunkSize), thunkSize, thunk))
      return Fail(error, "an import list lies outside the file");
    const uint64_t entry = pe32Plus ? r.U64(thunk) : r.U32(thunk);
    if (entry == 0) return true;
    const uint64_t ordinalFlag = pe32Plus ? uint64_t{1} << 63 : uint64_t{1} << 31;
    if (entry & ordinalFlag) {
      library.ordinals.push_back(static_cast<uint16_t>(entry & 0xFFFF));
      continue;
    }
    size_t hintName = 0;
    std::string function;
    // The entry is the address of a 2-byte hint followed by the name.
    if (entry > 0xFFFFFFFFu || !r.OffsetOf(static_cast<uint32_t>(entry), 3, hintName) ||
        !r.Text(hintName + 2, function))
      return Fail(error, "an imported function's name lies outside the file");
    library.functions.push_back(std::move(function));
  }
}

}  // namespace

bool ReadImage(std::span<const uint8_t> bytes, ImageSummary& out, std::string& error) {
  Reader r(bytes);
  if (!r.Has(0, kDosNewHeaderOffset + 4) || bytes[0] != 'M' || bytes[1] != 'Z')
    return Fail(error, "no MZ header");
  const uint32_t pe = r.U32(kDosNewHeaderOffset);
  if (!r.Has(pe, 4 + kCoffHeaderSize) || r.U32(pe) != 0x00004550u)
    return Fail(error, "no PE signature");
  const size_t coff = pe + 4;
  ImageSummary summary;
  summary.machine = r.U16(coff);
  const uint16_t sectionCount = r.U16(coff + 2);
  const uint16_t optionalSize = r.U16(coff + 16);
  const size_t optional = coff + kCoffHeaderSize;
  if (optionalSize < 2 || !r.Has(optional, optionalSize))
    return Fail(error, "optional header cut off");
  const uint16_t magic = r.U16(optional);
  if (magic != kMagicPe32 && magic != kMagicPe32Plus) return Fail(error, "unknown optional header");
  summary.pe32Plus = magic == kMagicPe32Plus;
  const size_t directoriesAt = summary.pe32Plus ? 112 : 96;
  if (optionalSize < directoriesAt) return Fail(error, "optional header too short");
  summary.majorOsVersion = r.U16(optional + 40);
  summary.minorOsVersion = r.U16(optional + 42);
  summary.majorSubsystemVersion = r.U16(optional + 48);
  summary.minorSubsystemVersion = r.U16(optional + 50);
  summary.subsystem = r.U16(optional + 68);
  const uint32_t directoryCount = r.U32(optional + directoriesAt - 4);
  if (directoryCount > (optionalSize - directoriesAt) / 8)
    return Fail(error, "data directories exceed the optional header");

  const size_t sectionTable = optional + optionalSize;
  if (!r.Has(sectionTable, uint64_t{sectionCount} * kSectionHeaderSize))
    return Fail(error, "section table cut off");
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const size_t s = sectionTable + size_t{i} * kSectionHeaderSize;
    r.sections.push_back({r.U32(s + 12), r.U32(s + 16), r.U32(s + 20)});
  }

  auto directory = [&](uint32_t index, uint32_t& rva, uint32_t& size) {
    rva = size = 0;
    if (index >= directoryCount) return;
    rva = r.U32(optional + directoriesAt + index * 8);
    size = r.U32(optional + directoriesAt + index * 8 + 4);
  };
  uint32_t delayRva = 0, delaySize = 0;
  directory(kDelayImportDirectory, delayRva, delaySize);
  summary.hasDelayImports = delayRva != 0 && delaySize != 0;

  uint32_t importRva = 0, importSize = 0;
  directory(kImportDirectory, importRva, importSize);
  if (importRva != 0) {
    for (size_t i = 0;; ++i) {
      if (i == kMaxLibraries) return Fail(error, "the import table does not end");
      size_t descriptor = 0;
      if (!r.OffsetOf(static_cast<uint32_t>(importRva + i * kImportDescriptorSize),
                      kImportDescriptorSize, descriptor))
        return Fail(error, "the import table lies outside the file");
      bool empty = true;
      for (size_t b = 0; b < kImportDescriptorSize; ++b)
        empty = empty && bytes[descriptor + b] == 0;
      if (empty) break;
      ImportedLibrary library;
      if (!ReadLibrary(r, descriptor, summary.pe32Plus, library, error)) return false;
      summary.imports.push_back(std::move(library));
    }
  }
  out = std::move(summary);
  return true;
}

}  // namespace psp::pe
