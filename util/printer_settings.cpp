/*
 * Reads and builds printer settings blobs through the dictionary format. Parsing unpacks the block
 * only to have it checked, discards that dictionary, then walks the same bytes for the two
 * entries, so the result stays valid only as long as the caller's bytes. The result is filled in
 * only after every check has passed. Keys and lengths of the block are big-endian, while the sizes
 * inside the device mode are little-endian.
 */
#include "util/printer_settings.h"

#include "util/dictionary.h"

#include <cstring>

namespace {

uint16_t ReadU16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// The dictionary keeps copies; the blob's fields must point into the caller's bytes, so the
// entries are found again in place once the whole block has been checked.
bool FindInBlock(const uint8_t *block, uint32_t size, uint32_t key, const uint8_t *&r_bytes, uint32_t &r_length) {
    // Entries start after the 12-byte header. The offset has 64 bits so that a length near the
    // 32-bit limit cannot wrap it past the bounds test.
    uint64_t offset = 12;
    while (offset + 8 <= size) {
        const uint8_t *p = block + offset;
        uint32_t k = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        uint32_t n = (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
        if (offset + 8 + uint64_t(n) > size)
            return false;
        if (k == key) {
            r_bytes = p + 8;
            r_length = n;
            return true;
        }
        // Entry data is padded to a multiple of four: a length of 5 advances by 8 + 8 = 16 bytes.
        offset += 8 + ((uint64_t(n) + 3) & ~uint64_t(3));
    }
    return false;
}

} // namespace

uint32_t QKPrinterDeviceModeTotalSize(const uint8_t *device_mode) {
    return uint32_t(ReadU16(device_mode + 68)) + ReadU16(device_mode + 70);
}

bool QKPrinterSettingsBlobParse(const void *bytes, size_t size, QKPrinterSettingsBlob &r_blob) {
    if (bytes == nullptr || size < 12 || size > UINT32_MAX)
        return false;
    const auto *block = static_cast<const uint8_t *>(bytes);
    // The dictionary's own checks: magic, total length, checksum, entry bounds.
    QKDictionary d;
    QKListHeadInit(d);
    bool whole = d.unpack(block, uint32_t(size));
    d.clear();
    if (!whole)
        return false;
    // The search ends at the length the block declares, so bytes after it in a larger buffer are
    // ignored.
    uint32_t total = (uint32_t(block[4]) << 24) | (uint32_t(block[5]) << 16) | (uint32_t(block[6]) << 8) | block[7];
    if (total > size)
        return false;
    const uint8_t *name = nullptr, *mode = nullptr;
    uint32_t name_length = 0, mode_length = 0;
    if (!FindInBlock(block, total, kQKDictionaryKeyPrinterName, name, name_length) ||
        !FindInBlock(block, total, kQKDictionaryKeyDeviceMode, mode, mode_length))
        return false;
    // One trailing NUL is dropped before the tests below, so a name of a single NUL counts as
    // empty and a second NUL is refused.
    if (name_length > 0 && name[name_length - 1] == 0)
        name_length--;
    if (name_length == 0 || name_length > kQKPrinterNameMaximumLength ||
        std::memchr(name, 0, name_length) != nullptr)
        return false;
    // This must come before the reads at offsets 68 and 70.
    if (mode_length < kQKPrinterDeviceModeMinimumSize)
        return false;
    uint32_t dm_size = ReadU16(mode + 68);
    if (dm_size < kQKPrinterDeviceModeMinimumSize || QKPrinterDeviceModeTotalSize(mode) > mode_length)
        return false;
    r_blob.name = reinterpret_cast<const char *>(name);
    r_blob.name_length = name_length;
    r_blob.device_mode = mode;
    // The length comes from the header, not the entry: sizes 220 and 100 in an entry of 324 bytes
    // give 320.
    r_blob.device_mode_length = QKPrinterDeviceModeTotalSize(mode);
    return true;
}

bool QKPrinterSettingsBlobMake(const char *name, uint32_t name_length, const void *device_mode,
                               uint32_t device_mode_capacity, uint8_t *&r_block, uint32_t &r_size) {
    // The sizes are read from the device mode itself, so the capacity has to cover them first.
    if (device_mode_capacity < kQKPrinterDeviceModeMinimumSize)
        return false;
    const auto *mode = static_cast<const uint8_t *>(device_mode);
    uint32_t mode_length = QKPrinterDeviceModeTotalSize(mode);
    if (mode_length > device_mode_capacity || mode_length < kQKPrinterDeviceModeMinimumSize)
        return false;
    QKDictionary d;
    QKListHeadInit(d);
    // The chain stops at the first failure, so an incomplete dictionary is never packed; it is
    // cleared either way.
    bool ok = d.set(kQKDictionaryKeyPrinterName, name, name_length) &&
              d.set(kQKDictionaryKeyDeviceMode, mode, mode_length) && d.pack(r_block, r_size);
    d.clear();
    return ok;
}
