#include "formats/image_section.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/services/file_handle.h"

namespace {

constexpr uint32_t kPEOffsetField = 60;
constexpr uint32_t kSectionCountField = 6;
constexpr uint32_t kOptionalHeaderSizeField = 20;
constexpr uint32_t kFileHeaderEnd = 24;
constexpr uint32_t kSectionEntrySize = 40;
constexpr uint32_t kSectionNameSize = 8;
constexpr uint32_t kSectionVirtualSizeField = 8;
constexpr uint32_t kSectionAddressField = 12;

const void *s_image_base = nullptr;

uint32_t Little32(const uint8_t *bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t Little16(const uint8_t *bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

} // namespace

const void *QKImageFindSection(const void *image_base, const char *name, uint32_t *r_mapped_size) {
    if (image_base == nullptr || name == nullptr)
        return nullptr;
    const uint8_t *image = static_cast<const uint8_t *>(image_base);
    const uint8_t *pe = image + Little32(image + kPEOffsetField);
    uint16_t count = Little16(pe + kSectionCountField);
    const uint8_t *entry = pe + kFileHeaderEnd + Little16(pe + kOptionalHeaderSizeField);
    size_t n = strlen(name);
    if (n > kSectionNameSize)
        n = kSectionNameSize;
    for (uint16_t i = 0; i < count; i++, entry += kSectionEntrySize)
        if (memcmp(entry, name, n) == 0) {
            if (r_mapped_size != nullptr)
                *r_mapped_size = Little32(entry + kSectionVirtualSizeField);
            return image + Little32(entry + kSectionAddressField);
        }
    return nullptr;
}

void QKModeSetImageBase(const void *image_base) {
    s_image_base = image_base;
}

const void *QKModeFindSection(const char *name, uint32_t *r_mapped_size) {
    return QKImageFindSection(s_image_base, name, r_mapped_size);
}

void QKImageChecksum::update(const void *bytes, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    // A byte of the field counts as 0 (positions before it wrap to large distances).
    auto at = [this, p](size_t i) { return m_position - m_field < 4 ? uint8_t(0) : p[i]; };
    uint64_t sum = m_sum;
    size_t i = 0;
    while (i < length) {
        if (m_pending >= 0) {
            sum += uint32_t(m_pending) | uint32_t(at(i)) << 8;
            m_pending = -1;
            i++, m_position++;
            continue;
        }
        // At a word boundary: whole words in bulk, up to the field when it comes next.
        uint64_t words = (length - i) / 2;
        if (m_position < m_field + 4 && m_position + 2 * words > m_field)
            words = m_position < m_field ? (m_field - m_position) / 2 : 0;
        if (words > 0) {
            uint64_t w = 0;
            // Two words at a time as one little-endian 32-bit word: 2^16 is 1 modulo 0xFFFF,
            // so the folded sum comes out the same.
            if constexpr (std::endian::native == std::endian::little) {
                for (; w + 1 < words; w += 2, i += 4) {
                    uint32_t pair;
                    memcpy(&pair, p + i, 4);
                    sum += pair;
                }
            }
            for (; w < words; w++, i += 2)
                sum += uint32_t(p[i]) | uint32_t(p[i + 1]) << 8;
            m_position += 2 * words;
            continue;
        }
        m_pending = at(i);
        i++, m_position++;
    }
    m_sum = sum;
}

uint32_t QKImageChecksum::finish() const {
    uint64_t sum = m_sum + (m_pending >= 0 ? uint32_t(m_pending) : 0);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum) + uint32_t(m_position);
}

bool QKImageChecksumField(const uint8_t *head, size_t length, uint64_t &r_offset, uint32_t &r_stored) {
    if (length < 64 || head[0] != 'M' || head[1] != 'Z')
        return false;
    uint32_t pe = Little32(head + kPEOffsetField);
    if (uint64_t(pe) + kFileHeaderEnd + 68 > length || memcmp(head + pe, "PE\0\0", 4) != 0)
        return false;
    r_offset = uint64_t(pe) + kFileHeaderEnd + 64;
    r_stored = Little32(head + r_offset);
    return true;
}

namespace {

constexpr uint32_t kVerifyBlock = 1024 * 1024;
constexpr uint32_t kSectionRawSizeField = 16;
constexpr uint32_t kSectionRawOffsetField = 20;

// Every section's raw data must end inside the file: a cut file fails here before its sum.
bool SectionsInside(const uint8_t *head, size_t length, uint64_t file_size) {
    uint32_t pe = Little32(head + kPEOffsetField);
    uint16_t count = Little16(head + pe + kSectionCountField);
    uint64_t table = uint64_t(pe) + kFileHeaderEnd + Little16(head + pe + kOptionalHeaderSizeField);
    if (table + uint64_t(count) * kSectionEntrySize > length)
        return false;
    for (uint16_t i = 0; i < count; i++) {
        const uint8_t *entry = head + table + uint64_t(i) * kSectionEntrySize;
        uint64_t end = uint64_t(Little32(entry + kSectionRawOffsetField)) + Little32(entry + kSectionRawSizeField);
        if (end > file_size)
            return false;
    }
    return true;
}

} // namespace

bool QKImageVerifyFile(QKFileHandle &file) {
    uint64_t size = file.getSize();
    uint8_t *block = static_cast<uint8_t *>(malloc(kVerifyBlock));
    if (block == nullptr || !file.seek(0, kQKFileSeekSet)) {
        free(block);
        return false;
    }
    bool ok = true;
    uint64_t field = 0, done = 0;
    uint32_t stored = 0;
    QKImageChecksum checksum(0);
    while (ok && done < size) {
        uint32_t want = size - done < kVerifyBlock ? uint32_t(size - done) : kVerifyBlock, got = 0;
        ok = file.read(block, want, got) && got == want;
        if (ok && done == 0) {
            // The headers come first, in the first block.
            ok = QKImageChecksumField(block, got, field, stored) && stored != 0 && SectionsInside(block, got, size);
            checksum = QKImageChecksum(field);
        }
        if (ok)
            checksum.update(block, got);
        done += got;
    }
    free(block);
    return ok && size != 0 && checksum.finish() == stored;
}

bool QKImageFindSectionInFile(QKFileHandle &file, const char *name, uint64_t &r_offset, uint32_t &r_raw_size) {
    // The headers lie in the first 4 KiB of every image the linker and the packer make.
    uint8_t head[4096];
    uint32_t got = 0;
    if (!file.seek(0, kQKFileSeekSet) || !file.read(head, sizeof head, got))
        return false;
    uint64_t field;
    uint32_t stored;
    if (!QKImageChecksumField(head, got, field, stored))
        return false;
    uint32_t pe = Little32(head + kPEOffsetField);
    uint16_t count = Little16(head + pe + kSectionCountField);
    uint64_t table = uint64_t(pe) + kFileHeaderEnd + Little16(head + pe + kOptionalHeaderSizeField);
    size_t n = strlen(name) < kSectionNameSize ? strlen(name) : kSectionNameSize;
    for (uint16_t i = 0; i < count && table + uint64_t(i + 1) * kSectionEntrySize <= got; i++) {
        const uint8_t *entry = head + table + uint64_t(i) * kSectionEntrySize;
        if (memcmp(entry, name, n) == 0) {
            r_offset = Little32(entry + kSectionRawOffsetField);
            r_raw_size = Little32(entry + kSectionRawSizeField);
            return true;
        }
    }
    return false;
}
