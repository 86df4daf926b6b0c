// Any bytes as an executable image: the reader reads within them (the
// sanitizers watch), a refusal says why, and the import check of what it
// read names each library an empty list lacks.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tests/imports/pe_image.h"
#include "tests/imports/system_exports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  psp::pe::ImageSummary image;
  std::string error;
  if (!psp::pe::ReadImage(std::span<const uint8_t>(data, size), image, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const psp::pe::ExportList none = psp::pe::ExportList::Parse("");
  if (psp::pe::ImportsMissingFrom(image, none).size() != image.imports.size()) std::abort();
  return 0;
}
