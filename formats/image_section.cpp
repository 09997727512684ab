/*
 * Reads PE image headers, mapped in memory or from a file, to find sections, to verify the
 * checksum of a whole file and to write a copy without its last section. The file routines first
 * pass the leading bytes through QKImageChecksumField, whose bounds test covers the fixed header
 * reads that follow. Verification feeds the file in order to one QKImageChecksum and compares the
 * result with the stored field. Writing plans the patched headers, then runs the same emission
 * twice, first into a checksum and then to the caller. The only lasting state is the image base,
 * which must be set before QKModeFindSection can find anything.
 */
#include "formats/image_section.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/services/file_handle.h"

namespace {

constexpr uint32_t kPEOffsetField = 60;
// This offset and the next two count from the "PE\0\0" signature, so its 4 bytes are included: the
// section count lies 2 bytes into the header after it, hence 6.
constexpr uint32_t kSectionCountField = 6;
constexpr uint32_t kOptionalHeaderSizeField = 20;
constexpr uint32_t kFileHeaderEnd = 24;
constexpr uint32_t kSectionEntrySize = 40;
constexpr uint32_t kSectionNameSize = 8;
constexpr uint32_t kSectionVirtualSizeField = 8;
constexpr uint32_t kSectionAddressField = 12;

// A plain pointer without a lock: set it before other threads look sections up.
const void *s_image_base = nullptr;

uint32_t Little32(const uint8_t *bytes) {
    // The bytes are widened before the shift, since a top byte of 0x80 or more shifted by 24 would
    // not fit an int. Assembling them singly also lets the field lie at any alignment.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t Little16(const uint8_t *bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

} // namespace

// Takes the headers as they stand, so a non-null base must be that of a mapped PE image. With the
// PE header at 128 and an optional header of 240 bytes, the first section entry is at 128 + 24 +
// 240 = 392. When nothing matches, r_mapped_size is left untouched.
const void *QKImageFindSection(const void *image_base, const char *name, uint32_t *r_mapped_size) {
    if (image_base == nullptr || name == nullptr)
        return nullptr;
    const uint8_t *image = static_cast<const uint8_t *>(image_base);
    const uint8_t *pe = image + Little32(image + kPEOffsetField);
    uint16_t count = Little16(pe + kSectionCountField);
    const uint8_t *entry = pe + kFileHeaderEnd + Little16(pe + kOptionalHeaderSizeField);
    size_t n = strlen(name);
    // The name field has 8 bytes and no NUL when full, so the comparison must not go past it. A
    // shorter name matches as a prefix: ".pro" finds ".project".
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

// The word boundaries are those of the file, not of the piece: m_pending holds a low byte whose
// partner has not come yet, even across calls. Folding waits for finish(), because every addend is
// below 2^32 and the 64-bit sum has ample room.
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
        // Bulk words bypass at(), so they must stop before the checksum field. With the field at
        // 216 and the position at 0, 108 words go in bulk, the four field bytes pass singly as
        // zeros, and bulk resumes at 220.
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
        // Reached with a single byte left, or next to or inside the field. The byte waits as the
        // low half of a word for the next turn or the next call.
        m_pending = at(i);
        i++, m_position++;
    }
    m_sum = sum;
}

// Changes no member. The loop repeats because a fold can carry again: 0x1FFFF gives 0x10000, which
// gives 1.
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
    // 68 is the field's offset in the optional header, 64, plus its 4 bytes. With the PE header at
    // 128 the field is at 216 and at least 220 bytes are needed. The sum is 64-bit so that a huge
    // header offset cannot wrap past the test.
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
    // QKImageChecksumField must have accepted these bytes first; that keeps the reads at pe + 6
    // and pe + 20 inside them. The section table is tested here, and one that runs past the block
    // is refused.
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
    // A placeholder: the field's offset is known only once the first block is read, and the object
    // is replaced then, before any byte is added.
    QKImageChecksum checksum(0);
    while (ok && done < size) {
        // A short read counts as failure. A file of 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB.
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
    // An empty file never enters the loop, so ok is still true and the size test is what refuses
    // it.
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
    // Called for its checks alone, which make the header reads below stay within the bytes read;
    // the two values it returns are not used.
    if (!QKImageChecksumField(head, got, field, stored))
        return false;
    uint32_t pe = Little32(head + kPEOffsetField);
    uint16_t count = Little16(head + pe + kSectionCountField);
    uint64_t table = uint64_t(pe) + kFileHeaderEnd + Little16(head + pe + kOptionalHeaderSizeField);
    size_t n = strlen(name) < kSectionNameSize ? strlen(name) : kSectionNameSize;
    // A table that goes past the bytes read ends the search there instead of failing at once. With
    // the table at 392 and 4096 bytes read, entries 0 to 91 are examined.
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

namespace {

// These offsets are the same in 32-bit and 64-bit optional headers, so the code need not tell the
// two apart.
constexpr uint32_t kInitialisedDataField = 8;   // of the optional header
constexpr uint32_t kSectionAlignmentField = 32;
constexpr uint32_t kFileAlignmentField = 36;
constexpr uint32_t kImageSizeField = 56;
constexpr uint32_t kChecksumField = 64;

void Put32(uint8_t *bytes, uint32_t value) {
    for (int i = 0; i < 4; i++)
        bytes[i] = uint8_t(value >> (8 * i));
}

// Works for any alignment, not only powers of two; 0 leaves the value as it is. AlignUp(1004, 512)
// is 1024.
uint64_t AlignUp(uint64_t value, uint32_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// The stripped image's parts: the patched headers, the bytes between them and the project,
// and the project section's data.
struct StrippedPlan {
    uint8_t head[4096];
    // The bytes the first read gave, at most 4096. They are emitted from the patched buffer, and
    // copying from the input resumes right after them.
    uint32_t head_length;
    uint64_t project_offset;     // where the project's raw data begins, in both files
    uint64_t project_raw;        // its raw length in the output
    uint64_t copied_project;     // how much of it comes from the input (the rest: capsule or zeros)
    uint64_t checksum_offset;
};

// Checks the image's shape and patches the header copy in r_plan; the input file is only read.
// After a false result the plan may be half filled and must not be used.
bool PlanStripped(QKFileHandle &image, const uint8_t *capsule, uint32_t capsule_length, StrippedPlan &r_plan) {
    uint32_t got = 0;
    if (!image.seek(0, kQKFileSeekSet) || !image.read(r_plan.head, sizeof r_plan.head, got))
        return false;
    uint8_t *head = r_plan.head;
    uint32_t stored = 0;
    if (!QKImageChecksumField(head, got, r_plan.checksum_offset, stored))
        return false;
    uint32_t pe = Little32(head + kPEOffsetField);
    uint16_t count = Little16(head + pe + kSectionCountField);
    uint64_t optional = uint64_t(pe) + kFileHeaderEnd;
    uint64_t table = optional + Little16(head + pe + kOptionalHeaderSizeField);
    if (count < 2 || table + uint64_t(count) * kSectionEntrySize > got || optional + kChecksumField + 4 > got)
        return false;
    uint8_t *project = head + table + uint64_t(count - 2) * kSectionEntrySize;
    uint8_t *payload = project + kSectionEntrySize;
    if (memcmp(project, ".project", 8) != 0 || memcmp(payload, ".payload", 8) != 0)
        return false;
    uint64_t file_size = image.getSize();
    uint64_t project_offset = Little32(project + kSectionRawOffsetField);
    uint64_t project_raw = Little32(project + kSectionRawSizeField);
    uint64_t payload_offset = Little32(payload + kSectionRawOffsetField);
    uint64_t payload_raw = Little32(payload + kSectionRawSizeField);
    // The project must start at or after the end of the header buffer, or the length to copy in
    // EmitStripped would go below zero and wrap.
    if (project_offset < got || project_offset + project_raw > payload_offset ||
        payload_offset + payload_raw > file_size)
        return false;
    uint32_t section_alignment = Little32(head + optional + kSectionAlignmentField);
    uint32_t file_alignment = Little32(head + optional + kFileAlignmentField);
    uint64_t virtual_size = Little32(project + kSectionVirtualSizeField);
    uint64_t new_raw = project_raw;
    r_plan.copied_project = project_raw;
    if (capsule != nullptr) {
        // The 4 bytes are the size word before the capsule. A capsule of 1000 bytes gives a
        // virtual size of 1004 and, with a file alignment of 512, a raw size of 1024.
        virtual_size = uint64_t(capsule_length) + 4;
        new_raw = AlignUp(virtual_size, file_alignment);
        // This limit also keeps capsule_length + 4 from wrapping in the 32-bit arithmetic of
        // EmitStripped.
        if (new_raw > 0x7FFFFFFFu)
            return false;
        r_plan.copied_project = 0;
        Put32(project + kSectionVirtualSizeField, uint32_t(virtual_size));
        Put32(project + kSectionRawSizeField, uint32_t(new_raw));
    }
    // The project becomes the last section, so its end is the image's end. At address 0x5000 with
    // virtual size 1004 and alignment 0x1000, the image size is 0x6000.
    uint64_t image_size = AlignUp(uint64_t(Little32(project + kSectionAddressField)) + virtual_size, section_alignment);
    uint64_t initialised = Little32(head + optional + kInitialisedDataField);
    // Adds before subtracting, so the unsigned value cannot pass below zero; a header total too
    // small for its sections gives 0. From 10000, with the project going from 2048 to 1024 and a
    // payload of 6144, 2832 remains.
    initialised = initialised + new_raw >= project_raw + payload_raw ? initialised + new_raw - project_raw - payload_raw : 0;
    if (image_size > 0xFFFFFFFFu || initialised > 0xFFFFFFFFu)
        return false;
    memset(payload, 0, kSectionEntrySize);
    head[pe + kSectionCountField] = uint8_t(count - 1);
    head[pe + kSectionCountField + 1] = uint8_t((count - 1) >> 8);
    Put32(head + optional + kImageSizeField, uint32_t(image_size));
    Put32(head + optional + kInitialisedDataField, uint32_t(initialised));
    Put32(head + r_plan.checksum_offset, 0);
    r_plan.head_length = got;
    r_plan.project_offset = project_offset;
    r_plan.project_raw = new_raw;
    return true;
}

// Emits the planned image: the headers, the input up to the project's end (or its start,
// with a new project), then the capsule with its size word and the zeros to the raw length.
bool EmitStripped(QKFileHandle &image, const StrippedPlan &plan, const uint8_t *capsule, uint32_t capsule_length,
                  QKImageEmit emit, void *context) {
    // The seek is needed on every call, since the pass before left the file position at the end of
    // what it copied.
    if (!emit(context, plan.head, plan.head_length) || !image.seek(plan.head_length, kQKFileSeekSet))
        return false;
    uint8_t *block = static_cast<uint8_t *>(malloc(kVerifyBlock));
    if (block == nullptr)
        return false;
    bool ok = true;
    uint64_t left = plan.project_offset + plan.copied_project - plan.head_length;
    while (ok && left > 0) {
        uint32_t want = left < kVerifyBlock ? uint32_t(left) : kVerifyBlock, got = 0;
        ok = image.read(block, want, got) && got == want && emit(context, block, got);
        left -= want;
    }
    uint64_t written = plan.copied_project;
    if (ok && capsule != nullptr) {
        uint8_t word[4];
        // The size word counts itself: for 1000 bytes it says 1004, and with a raw size of 1024
        // the loop further down adds 20 zeros.
        Put32(word, capsule_length + 4);
        ok = emit(context, word, 4);
        for (uint32_t done = 0; ok && done < capsule_length;) {
            uint32_t piece = capsule_length - done < kVerifyBlock ? capsule_length - done : kVerifyBlock;
            ok = emit(context, capsule + done, piece);
            done += piece;
        }
        written = uint64_t(capsule_length) + 4;
    }
    if (ok && written < plan.project_raw) {
        memset(block, 0, kVerifyBlock);
        for (uint64_t zeros = plan.project_raw - written; ok && zeros > 0;) {
            uint32_t piece = zeros < kVerifyBlock ? uint32_t(zeros) : kVerifyBlock;
            ok = emit(context, block, piece);
            zeros -= piece;
        }
    }
    free(block);
    return ok;
}

// Has the shape of an emit callback and never refuses, so the summing pass can fail only on a
// seek, a read or an allocation.
bool SumInto(void *context, const void *bytes, uint32_t count) {
    static_cast<QKImageChecksum *>(context)->update(bytes, count);
    return true;
}

} // namespace

// Nothing reaches emit until the whole first pass has succeeded, but a failure in the second
// leaves the pieces already sent with the caller. The image and capsule must not change between
// the passes, or the checksum would not fit the bytes written.
bool QKImageWriteWithoutPayload(QKFileHandle &image, const uint8_t *capsule, uint32_t capsule_length,
                                QKImageEmit emit, void *context, uint64_t &r_size) {
    StrippedPlan *plan = static_cast<StrippedPlan *>(malloc(sizeof(StrippedPlan)));
    bool ok = plan != nullptr && PlanStripped(image, capsule, capsule_length, *plan);
    if (ok) {
        // The checksum covers every byte, so a first pass sums them and the second writes.
        QKImageChecksum checksum(plan->checksum_offset);
        ok = EmitStripped(image, *plan, capsule, capsule_length, SumInto, &checksum);
        // Must come between the passes: the sum counts the field as zero, so filling it in now
        // does not alter the result, and the second pass emits it with the headers.
        Put32(plan->head + plan->checksum_offset, checksum.finish());
        r_size = plan->project_offset + plan->project_raw;
        ok = ok && EmitStripped(image, *plan, capsule, capsule_length, emit, context);
    }
    free(plan);
    return ok;
}
