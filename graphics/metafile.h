// Picture data of the two metafile kinds the engine plays: what kind a block is, and where
// its metafile bits lie. A placeable Windows metafile starts with a 22-byte header:
//
//   offset  size  field
//        0     4  key 0x9AC6CDD7
//        4     2  handle (0)
//        6     8  bounding box: left, top, right, bottom (signed 16-bit)
//       14     2  units per inch
//       16     4  reserved
//       20     2  checksum
//       22        the Windows metafile
//
// An enhanced metafile has the signature " EMF" (0x464D4520) in the 32-bit word at offset 40
// of its header record. Words are little-endian. Pure: no system calls.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kQKPlaceableMetafileKey = 0x9AC6CDD7u;
constexpr size_t kQKPlaceableMetafileHeaderSize = 22;
constexpr uint32_t kQKEnhancedMetafileSignature = 0x464D4520u;
constexpr size_t kQKEnhancedMetafileSignatureOffset = 40;

enum QKMetafileKind : uint8_t {
    kQKMetafileNone,
    kQKMetafilePlaceable,
    kQKMetafileEnhanced,
};

struct QKMetafileInfo {
    QKMetafileKind kind;
    // Placeable: the header's fields and the frame's extents in 0.01 mm as the system's
    // metafile picture takes them (MM_ANISOTROPIC).
    int16_t left, top, right, bottom;
    uint16_t units_per_inch;
    int32_t x_extent, y_extent;
    // The metafile bits: after the placeable header, or the whole enhanced block.
    const uint8_t *bits;
    size_t bits_size;
};

// The kind and the bits of the data. Data of neither kind, a placeable header cut short or
// with no units per inch, and a placeable header with nothing after it give kind none.
QKMetafileInfo QKMetafileRead(const void *data, size_t size);

// (units + length × 72 - 1) / units × 2540 / 96 in integer arithmetic, left to right; units
// is not 0.
int32_t QKMetafileExtent(int32_t length, uint16_t units_per_inch);
