#pragma once
// The report file's fixed layout: a 96-byte header, then one block per record.
#include <cstdint>

namespace psp::report {

inline constexpr uint32_t kFormatVersion = 3;
inline constexpr uint32_t kMagic = 0x43E9752F;
inline constexpr uint32_t kHeaderSize = 96;
inline constexpr uint32_t kBlockKind = 1;

// Header offsets.
inline constexpr uint32_t kHeaderVersionOffset = 0;
inline constexpr uint32_t kHeaderMagicOffset = 4;
inline constexpr uint32_t kHeaderCountOffset = 8;
inline constexpr uint32_t kHeaderErrorOffset = 12;
inline constexpr uint32_t kHeaderTickOffset = 16;
inline constexpr uint32_t kHeaderTimeOffset = 24;
inline constexpr uint32_t kHeaderReservedOffset = 32;
inline constexpr uint32_t kHeaderReservedSize = 64;

// Block offsets, from the block's first byte.
inline constexpr uint32_t kBlockKindOffset = 0;
inline constexpr uint32_t kBlockSizeOffset = 4;
inline constexpr uint32_t kBlockFieldsOffset = 8;
inline constexpr uint32_t kBlockImagePathOffset = 84;
// A block whose two texts are empty: 8 bytes of prefix, 76 of numbers, two 4-byte counts.
inline constexpr uint32_t kBlockMinSize = 92;

}  // namespace psp::report
