#pragma once
// Builds small PE images for the reader's tests and the fuzz seeds: headers,
// one section, and an import table. Written apart from the reader, from the
// format's layout, so that the two check each other.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace psp::pe::test {

struct LibraryImports {
  std::string name;
  std::vector<std::string> functions;
  std::vector<uint16_t> ordinals;
};

struct ImageLayout {
  bool pe32Plus = true;
  uint16_t majorOsVersion = 5, minorOsVersion = 2;
  uint16_t majorSubsystemVersion = 5, minorSubsystemVersion = 2;
  uint16_t subsystem = 3;  // console
  std::vector<LibraryImports> imports;
};

inline void Put(std::vector<uint8_t>& b, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::vector<uint8_t> BuildImage(const ImageLayout& layout) {
  constexpr uint32_t kHeadersSize = 0x400, kSectionRva = 0x1000;
  const size_t thunk = layout.pe32Plus ? 8 : 4;

  // The section: descriptors, then each library's lookup list, then names.
  std::vector<uint8_t> section((layout.imports.size() + 1) * 20);
  std::vector<size_t> lists;
  for (const LibraryImports& l : layout.imports) {
    lists.push_back(section.size());
    section.resize(section.size() + (l.functions.size() + l.ordinals.size() + 1) * thunk);
  }
  auto append = [&](const std::string& text, bool hint) {
    const size_t at = section.size();
    if (hint) section.insert(section.end(), {0, 0});
    section.insert(section.end(), text.begin(), text.end());
    section.push_back(0);
    if (section.size() % 2) section.push_back(0);
    return static_cast<uint32_t>(kSectionRva + at);
  };
  for (size_t i = 0; i < layout.imports.size(); ++i) {
    const LibraryImports& l = layout.imports[i];
    size_t slot = lists[i];
    for (const std::string& f : l.functions) {
      const uint32_t rva = append(f, true);
      Put(section, slot, rva, static_cast<int>(thunk));
      slot += thunk;
    }
    for (uint16_t o : l.ordinals) {
      const uint64_t flag = layout.pe32Plus ? uint64_t{1} << 63 : uint64_t{1} << 31;
      Put(section, slot, flag | o, static_cast<int>(thunk));
      slot += thunk;
    }
    const size_t d = i * 20;
    Put(section, d, kSectionRva + lists[i], 4);       // lookup list
    Put(section, d + 12, append(l.name, false), 4);   // name
    Put(section, d + 16, kSectionRva + lists[i], 4);  // address list (same here)
  }
  const size_t rawSize = (section.size() + 0x1FF) & ~size_t{0x1FF};
  section.resize(rawSize);

  const size_t optionalSize = layout.pe32Plus ? 240 : 224;
  const size_t directories = layout.pe32Plus ? 112 : 96;
  std::vector<uint8_t> image(kHeadersSize);
  image[0] = 'M';
  image[1] = 'Z';
  Put(image, 0x3C, 0x40, 4);
  Put(image, 0x40, 0x00004550, 4);
  const size_t coff = 0x44, optional = coff + 20;
  Put(image, coff, layout.pe32Plus ? 0x8664 : 0x14C, 2);
  Put(image, coff + 2, 1, 2);  // one section
  Put(image, coff + 16, optionalSize, 2);
  Put(image, optional, layout.pe32Plus ? 0x20B : 0x10B, 2);
  Put(image, optional + 40, layout.majorOsVersion, 2);
  Put(image, optional + 42, layout.minorOsVersion, 2);
  Put(image, optional + 48, layout.majorSubsystemVersion, 2);
  Put(image, optional + 50, layout.minorSubsystemVersion, 2);
  Put(image, optional + 60, kHeadersSize, 4);
  Put(image, optional + 68, layout.subsystem, 2);
  Put(image, optional + directories - 4, 16, 4);
  if (!layout.imports.empty()) {
    Put(image, optional + directories + 8, kSectionRva, 4);
    Put(image, optional + directories + 12, (layout.imports.size() + 1) * 20, 4);
  }
  const size_t header = optional + optionalSize;
  std::copy_n(".idata", 6, image.begin() + static_cast<std::ptrdiff_t>(header));
  Put(image, header + 8, section.size(), 4);
  Put(image, header + 12, kSectionRva, 4);
  Put(image, header + 16, rawSize, 4);
  Put(image, header + 20, kHeadersSize, 4);
  image.insert(image.end(), section.begin(), section.end());
  return image;
}

}  // namespace psp::pe::test
