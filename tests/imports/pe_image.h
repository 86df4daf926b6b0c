#pragma once
// What the system loader reads of a Windows executable before it runs any of
// it: the image's machine, subsystem and version fields, and the import
// table (each named library and the functions taken from it). A plain reader
// over the file's bytes, bounded everywhere, for PE32 and PE32+ images.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace psp::pe {

struct ImportedLibrary {
  std::string name;                    // as the image spells it, e.g. "KERNEL32.dll"
  std::vector<std::string> functions;  // imported by name
  std::vector<uint16_t> ordinals;      // imported by number
};

struct ImageSummary {
  uint16_t machine = 0;  // 0x8664 for x64
  bool pe32Plus = false;
  uint16_t subsystem = 0;
  uint16_t majorOsVersion = 0;
  uint16_t minorOsVersion = 0;
  uint16_t majorSubsystemVersion = 0;
  uint16_t minorSubsystemVersion = 0;
  std::vector<ImportedLibrary> imports;
  bool hasDelayImports = false;  // a delay-load directory is present
};

// False, with the reason in error, for bytes that are no PE image or whose
// headers or import table point outside the file.
bool ReadImage(std::span<const uint8_t> bytes, ImageSummary& out, std::string& error);

}  // namespace psp::pe
