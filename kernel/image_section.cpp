/*
 * Finds a section by name in a PE image in memory, going from the DOS header to the PE header to
 * the section table. QKModeFindSection does the same for one remembered base, which starts null,
 * so QKModeSetImageBase has to run first.
 */
#include "kernel/image_section.h"

#include <cstring>

namespace {

constexpr uint32_t kPEOffsetField = 60;
constexpr uint32_t kSectionCountField = 6;
constexpr uint32_t kOptionalHeaderSizeField = 20;
constexpr uint32_t kFileHeaderEnd = 24;
constexpr uint32_t kSectionEntrySize = 40;
constexpr uint32_t kSectionNameSize = 8;
constexpr uint32_t kSectionAddressField = 12;

const void *s_image_base = nullptr;

uint32_t Little32(const uint8_t *bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t Little16(const uint8_t *bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

} // namespace

const void *QKImageFindSection(const void *image_base, const char *name) {
    if (image_base == nullptr || name == nullptr)
        return nullptr;
    const uint8_t *image = static_cast<const uint8_t *>(image_base);
    const uint8_t *pe = image + Little32(image + kPEOffsetField);
    uint16_t count = Little16(pe + kSectionCountField);
    // The optional header's size varies, so the table's place is computed from it: with a size of
    // 224, the first entry is 24 + 224 = 248 bytes after the PE header.
    const uint8_t *entry = pe + kFileHeaderEnd + Little16(pe + kOptionalHeaderSizeField);
    size_t n = strlen(name);
    if (n > kSectionNameSize)
        n = kSectionNameSize;
    for (uint16_t i = 0; i < count; i++, entry += kSectionEntrySize)
        if (memcmp(entry, name, n) == 0)
            return image + Little32(entry + kSectionAddressField);
    return nullptr;
}

void QKModeSetImageBase(const void *image_base) {
    s_image_base = image_base;
}

const void *QKModeFindSection(const char *name) {
    return QKImageFindSection(s_image_base, name);
}
