// The Windows printer's settings blob, readable on every target so that scripts' data can be
// checked (and fuzzed) without a spooler. The blob is a "QDCT" dictionary (util/dictionary.h)
// of two entries:
//
//   'NMEA'  the printer name, native characters (a trailing NUL is tolerated)
//   'W32A'  the wide device mode: its public part (dmSize bytes) then its driver part
//           (dmDriverExtra bytes); both sizes are read from the bytes themselves
//
// The device mode's fixed header, as far as the printer reads it (offsets in bytes):
//   0 device name (32 UTF-16 units)  68 dmSize  70 dmDriverExtra  72 dmFields
//   76 orientation 78 paper size 80 paper length 82 paper width 84 scale 86 copies
//   92 colour 94 duplex 100 collate  (everything little-endian)
#pragma once

#include <cstddef>
#include <cstdint>

// The part of the device mode every blob must hold: up to and including dmCollate.
constexpr uint32_t kQKPrinterDeviceModeMinimumSize = 102;
// The wide device mode's whole public part on current systems.
constexpr uint32_t kQKPrinterDeviceModeFullSize = 220;
constexpr uint32_t kQKPrinterNameMaximumLength = 1024;

struct QKPrinterSettingsBlob {
    // Both borrowed from the parsed bytes.
    const char *name;
    uint32_t name_length; // without a NUL
    const uint8_t *device_mode;
    uint32_t device_mode_length; // dmSize + dmDriverExtra
};

// False for anything that is not a whole, consistent blob: the dictionary's own checks, a
// missing or empty name, a NUL inside the name, a missing device mode, one shorter than the
// fields the printer reads, or one whose dmSize plus dmDriverExtra pass its entry. Nothing
// outside [bytes, bytes + size) is read.
bool QKPrinterSettingsBlobParse(const void *bytes, size_t size, QKPrinterSettingsBlob &r_blob);

// The blob of a name and a device mode (whose own sizes say how many bytes it has; false when
// they pass device_mode_capacity). The block is the library allocator's.
bool QKPrinterSettingsBlobMake(const char *name, uint32_t name_length, const void *device_mode,
                               uint32_t device_mode_capacity, uint8_t *&r_block, uint32_t &r_size);

// dmSize + dmDriverExtra of a device mode header of at least 72 bytes.
uint32_t QKPrinterDeviceModeTotalSize(const uint8_t *device_mode);
