// Archives from arbitrary bytes: open, list, describe, extract and read every entry, and
// check what a success promises: the pieces arrive in order, never past the entry's size,
// and add up to it with the recorded CRC-32; a name not in the archive fails as such.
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

bool CountName(void *context, QKStringRef name) {
    if (name == nullptr)
        __builtin_trap();
    ++*static_cast<uint32_t *>(context);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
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
    for (uint32_t i = 0; i < archive->entry_count && i < 64; i++) {
        QKStringRef name = archive->entries[i].name;
        QKPayloadEntryInfo info;
        if (!QKPayloadArchiveDescribe(archive, name, info))
            __builtin_trap();
        Seen seen{0, info.size, crc32(0L, Z_NULL, 0)};
        if (QKPayloadArchiveExtract(archive, name, Check, &seen)) {
            if (seen.next != info.size || seen.crc != info.crc)
                __builtin_trap();
        }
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
