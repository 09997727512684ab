// Archives from arbitrary bytes: open, list, describe, extract and read every entry, and
// check what a success promises: the pieces arrive in order, never past the entry's size,
// and add up to it with the recorded CRC-32; a name not in the archive fails as such.
// Every entry is extracted to an output first, in directory order, so that each after the
// first was inflated ahead on the archive's thread: what that gives (success, and the
// failure's code where both ways inflate whole) must be what the callback's extraction
// gives.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>

#include "foundation/foundation.h"
#include "formats/payload_archive.h"

namespace {

struct Seen {
    uint32_t next;
    uint32_t size;
    uLong crc;
};

bool Check(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t total) {
    Seen *seen = static_cast<Seen *>(context);
    if (offset != seen->next || total != seen->size || uint64_t(offset) + count > total)
        __builtin_trap();
    // Reading every byte lets the sanitizer see a piece that lies outside the input.
    seen->crc = crc32(seen->crc, static_cast<const Bytef *>(bytes), count);
    seen->next += count;
    return true;
}

// The output's one region, lent again for every piece: delivered pieces are consumed by Check.
constexpr uint32_t kRegionSize = 1024 * 1024;
uint8_t *s_region = nullptr;

uint8_t *Region(void *, uint32_t &r_capacity) {
    r_capacity = kRegionSize;
    return s_region;
}

struct Outcome {
    bool ok;
    int32_t error;
};

bool CountName(void *context, QKStringRef name) {
    if (name == nullptr)
        __builtin_trap();
    ++*static_cast<uint32_t *>(context);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize() || (s_region = static_cast<uint8_t *>(malloc(kRegionSize))) == nullptr)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QKPayloadArchive *archive = nullptr;
    if (!QKPayloadArchiveOpen(data, size, archive))
        return 0;
    uint32_t listed = 0;
    if (!QKPayloadArchiveList(archive, CountName, &listed) || listed != archive->entry_count)
        __builtin_trap();
    const uint32_t count = archive->entry_count < 64 ? archive->entry_count : 64;
    Outcome ahead[64];
    for (uint32_t i = 0; i < count; i++) {
        QKStringRef name = archive->entries[i].name;
        QKPayloadEntryInfo info;
        if (!QKPayloadArchiveDescribe(archive, name, info))
            __builtin_trap();
        Seen seen{0, info.size, crc32(0L, Z_NULL, 0)};
        QKPayloadOutput output = {Region, Check, &seen};
        QKPayloadSetLastError(kQKPayloadErrorNone);
        ahead[i].ok = QKPayloadArchiveExtractTo(archive, name, output);
        ahead[i].error = QKPayloadLastError();
        if (ahead[i].ok && (seen.next != info.size || seen.crc != info.crc))
            __builtin_trap();
    }
    for (uint32_t i = 0; i < count; i++) {
        QKStringRef name = archive->entries[i].name;
        QKPayloadEntryInfo info;
        if (!QKPayloadArchiveDescribe(archive, name, info))
            __builtin_trap();
        Seen seen{0, info.size, crc32(0L, Z_NULL, 0)};
        QKPayloadSetLastError(kQKPayloadErrorNone);
        bool ok = QKPayloadArchiveExtract(archive, name, Check, &seen);
        if (ok && (seen.next != info.size || seen.crc != info.crc))
            __builtin_trap();
        // A deflated entry of up to one region is inflated whole both ways: the same failure.
        // Another streams through regions of other sizes, and zlib may meet a fault and the
        // end of the recorded size in another order.
        // (A name that an earlier one equals but for case names that earlier entry.)
        uint32_t found = 0;
        while (!QKStringIsEqualTo(archive->entries[found].name, name, kQKStringOptionFolded))
            found++;
        const QKPayloadEntry &entry = archive->entries[found];
        bool whole = entry.method != 8 || (entry.size != 0 && entry.size <= kRegionSize);
        if (ok != ahead[i].ok || (!ok && whole && QKPayloadLastError() != ahead[i].error))
            __builtin_trap();
        // Reading a whole entry allocates its recorded size; keep that within reason.
        if (info.size <= (1u << 24)) {
            void *bytes = nullptr;
            uint32_t read_size = 0;
            if (QKPayloadArchiveReadEntry(archive, name, bytes, read_size)) {
                if (read_size != info.size || crc32(0L, static_cast<Bytef *>(bytes), read_size) != info.crc)
                    __builtin_trap();
                free(bytes);
            }
        }
    }
    // A name that no entry has fails with its own error, whatever the archive holds.
    QKStringRef missing = nullptr;
    if (QKStringCreateWithCString("\x01no such entry\x02", missing)) {
        QKPayloadEntryInfo info;
        if (!QKPayloadArchiveDescribe(archive, missing, info) && QKPayloadLastError() != kQKPayloadErrorNoSuchEntry)
            __builtin_trap();
        QKValueRelease(missing);
    }
    QKPayloadArchiveFree(archive);
    return 0;
}
