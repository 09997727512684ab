#include "formats/payload_archive.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// The records read, little-endian and packed in the archive. QKPayloadParseRecord copies
// them by their layout letters into the structures below, which have natural alignment;
// the static_asserts after each structure tie the fields used to these tables.
//
// End of central directory: 22 bytes, "PK\5\6", layout "ISSSSIIS"; the archive comment
// follows. A Zip64 archive sets a count to 0xFFFF or an offset or size to 0xFFFFFFFF
// and keeps the true values in Zip64 records before this one, which are not read.
//
//   Offset  Size  Description
//      0      4   Signature
//      4      2   Number of this disk
//      6      2   Disk where the directory starts
//      8      2   Directory records on this disk
//     10      2   Directory records in all
//     12      4   Directory size in bytes
//     16      4   Directory offset from the start of the archive
//     20      2   Comment length
//
// Central directory record: 46 bytes, "PK\1\2", layout "ISSSSSSIIISSSSSII"; the name,
// extra field and comment follow, and the next record after them.
//
//   Offset  Size  Description
//      0      4   Signature
//      4      2   Version made by
//      6      2   Version needed to extract
//      8      2   Flags
//     10      2   Compression method
//     12      2   Modification time
//     14      2   Modification date
//     16      4   CRC-32 of the uncompressed data
//     20      4   Compressed size
//     24      4   Uncompressed size
//     28      2   Name length
//     30      2   Extra field length
//     32      2   Comment length
//     34      2   Disk where the entry starts
//     36      2   Internal attributes
//     38      4   External attributes
//     42      4   Offset of the local header
//
// Local header: 30 bytes, "PK\3\4", layout "ISSSSSIIISS"; its own name and extra field
// follow, then the entry's data. Its sizes are not used: a streamed entry leaves them 0.
//
//   Offset  Size  Description
//      0      4   Signature
//      4      2   Version needed to extract
//      6      2   Flags
//      8      2   Compression method
//     10      2   Modification time
//     12      2   Modification date
//     14      4   CRC-32
//     18      4   Compressed size
//     22      4   Uncompressed size
//     26      2   Name length
//     28      2   Extra field length
namespace {

constexpr size_t LetterWidth(char letter) {
    return letter == 'I' || letter == 'i' ? 4 : letter == 'S' || letter == 's' ? 2 : 0;
}

// Walks a layout as QKPayloadParseRecord does. True when the field that starts at byte `at`
// of the packed record has `width` bytes and lands at `offset` of the parsed one; with
// `at` past the last field, true when the record is `at` bytes packed and parsing writes
// no more than `width` bytes.
constexpr bool LayoutHas(const char *layout, size_t at, size_t offset, size_t width) {
    size_t packed = 0, parsed = 0;
    for (; *layout != '\0'; layout++) {
        size_t w = LetterWidth(*layout);
        if (w == 0)
            continue;
        parsed = (parsed + w - 1) & ~(w - 1);
        if (packed == at)
            return parsed == offset && w == width;
        packed += w;
        parsed += w;
    }
    return packed == at && parsed <= width;
}

#define QK_RECORD_FIELD(Record, layout, member, at)                                          \
    static_assert(LayoutHas(layout, at, offsetof(Record, member), sizeof(Record::member)),   \
                  #Record "::" #member " is not the field at byte " #at)
#define QK_RECORD_SIZE(Record, layout, size)                                                 \
    static_assert(LayoutHas(layout, size, 0, sizeof(Record)), #Record " does not hold its layout")

constexpr const char *kEndLayout = "ISSSSIIS";
constexpr const char *kDirectoryLayout = "ISSSSSSIIISSSSSII";
constexpr const char *kLocalLayout = "ISSSSSIIISS";

constexpr uint32_t kEndSize = 22;
constexpr uint32_t kDirectoryFixedSize = 46;
constexpr uint32_t kLocalFixedSize = 30;

struct EndRecord {
    uint32_t signature;
    uint16_t disk;
    uint16_t directory_disk;
    uint16_t disk_entries;
    uint16_t total_entries;
    uint32_t directory_size;
    uint32_t directory_offset;
    uint16_t comment_length;
};
QK_RECORD_SIZE(EndRecord, kEndLayout, kEndSize);
QK_RECORD_FIELD(EndRecord, kEndLayout, disk_entries, 8);
QK_RECORD_FIELD(EndRecord, kEndLayout, total_entries, 10);
QK_RECORD_FIELD(EndRecord, kEndLayout, directory_size, 12);
QK_RECORD_FIELD(EndRecord, kEndLayout, directory_offset, 16);
QK_RECORD_FIELD(EndRecord, kEndLayout, comment_length, 20);

struct DirectoryRecord {
    uint32_t signature;
    uint16_t version_made_by;
    uint16_t version_needed;
    uint16_t flags;
    uint16_t method;
    uint16_t time;
    uint16_t date;
    uint32_t crc;
    uint32_t compressed_size;
    uint32_t size;
    uint16_t name_length;
    uint16_t extra_length;
    uint16_t comment_length;
    uint16_t disk;
    uint16_t internal_attributes;
    uint32_t external_attributes;
    uint32_t local_offset;
};
QK_RECORD_SIZE(DirectoryRecord, kDirectoryLayout, kDirectoryFixedSize);
QK_RECORD_FIELD(DirectoryRecord, kDirectoryLayout, method, 10);
QK_RECORD_FIELD(DirectoryRecord, kDirectoryLayout, crc, 16);
QK_RECORD_FIELD(DirectoryRecord, kDirectoryLayout, compressed_size, 20);
QK_RECORD_FIELD(DirectoryRecord, kDirectoryLayout, size, 24);
QK_RECORD_FIELD(DirectoryRecord, kDirectoryLayout, name_length, 28);
QK_RECORD_FIELD(DirectoryRecord, kDirectoryLayout, extra_length, 30);
QK_RECORD_FIELD(DirectoryRecord, kDirectoryLayout, comment_length, 32);
QK_RECORD_FIELD(DirectoryRecord, kDirectoryLayout, local_offset, 42);

struct LocalHeader {
    uint32_t signature;
    uint16_t version_needed;
    uint16_t flags;
    uint16_t method;
    uint16_t time;
    uint16_t date;
    uint32_t crc;
    uint32_t compressed_size;
    uint32_t size;
    uint16_t name_length;
    uint16_t extra_length;
};
QK_RECORD_SIZE(LocalHeader, kLocalLayout, kLocalFixedSize);
QK_RECORD_FIELD(LocalHeader, kLocalLayout, name_length, 26);
QK_RECORD_FIELD(LocalHeader, kLocalLayout, extra_length, 28);

const uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
const uint8_t kDirectorySignature[4] = {0x50, 0x4B, 0x01, 0x02};
const uint8_t kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};

// The end record's values that defer to a Zip64 record.
constexpr uint16_t kZip64Count = 0xFFFF;
constexpr uint32_t kZip64OffsetOrSize = 0xFFFFFFFF;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Negative: raw deflate, no zlib header or trailer; 15: the 32 KiB window ZIP writers use.
constexpr int kRawDeflateWindowBits = -15;

// Names are never normalised: folding the case is all there is.
constexpr QKStringOptions kNameOptions = kQKStringOptionFolded;

// A name is UTF-8 when its record's flag bit 11 says so, and code page 437 otherwise.
constexpr uint16_t kFlagUtf8Name = 0x0800;

const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool CreateEntryName(const uint8_t *bytes, uint32_t length, uint16_t flags, QKStringRef &r_name) {
    if ((flags & kFlagUtf8Name) != 0)
        return QKStringCreateWithBytes(bytes, length, kQKStringEncodingUTF8, false, r_name);
    bool ascii = true;
    for (uint32_t i = 0; i < length && ascii; i++)
        ascii = bytes[i] < 0x80;
    if (ascii)
        return QKStringCreateWithNativeChars(reinterpret_cast<const char *>(bytes), length, r_name);
    char16_t *chars = static_cast<char16_t *>(malloc(sizeof(char16_t) * (length != 0 ? length : 1)));
    if (chars == nullptr)
        return false;
    for (uint32_t i = 0; i < length; i++)
        chars[i] = bytes[i] < 0x80 ? char16_t(bytes[i]) : kCp437High[bytes[i] - 0x80];
    return QKStringCreateWithCharsAndRelease(chars, length, r_name);
}

// Per thread: the thread that inflates ahead fails on its own.
thread_local int32_t s_last_error = kQKPayloadErrorNone;
QKStringRef s_refused_name = nullptr;

bool Fail(int32_t code) {
    s_last_error = code;
    return false;
}

// The name hash: FNV-1a over the ASCII letters folded to lower case. A lookup name with a
// character beyond ASCII scans the table instead, since caseless equality may then join
// characters that the hash keeps apart.
uint32_t HashStep(uint32_t hash, uint32_t c) {
    if (c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    return (hash ^ c) * 16777619u;
}
constexpr uint32_t kHashSeed = 2166136261u;

bool LookupHash(QKStringRef name, uint32_t &r_hash) {
    uint32_t hash = kHashSeed, length = QKStringGetLength(name);
    for (uint32_t i = 0; i < length; i++) {
        char16_t c = QKStringGetCharAtIndex(name, i);
        if (c >= 0x80)
            return false;
        hash = HashStep(hash, c);
    }
    r_hash = hash;
    return true;
}

bool BuildIndex(QKPayloadArchive *archive) {
    uint32_t slots = 16;
    while (slots < 2 * uint64_t(archive->entry_count))
        slots *= 2;
    archive->buckets = static_cast<uint32_t *>(calloc(slots, sizeof(uint32_t)));
    if (archive->buckets == nullptr)
        return false;
    archive->bucket_mask = slots - 1;
    for (uint32_t i = 0; i < archive->entry_count; i++) {
        // A name beyond ASCII is never found through the hash: any slot will do for it.
        uint32_t hash = 0;
        LookupHash(archive->entries[i].name, hash);
        uint32_t slot = hash & archive->bucket_mask;
        // Names equal but for case probe from the same slot: the first in directory order
        // stays nearer it and is found first.
        while (archive->buckets[slot] != 0)
            slot = (slot + 1) & archive->bucket_mask;
        archive->buckets[slot] = i + 1;
    }
    return true;
}

bool FindEntry(QKPayloadArchive *archive, QKStringRef name, QKPayloadEntry *&r_entry) {
    uint32_t hash;
    if (archive->buckets != nullptr && LookupHash(name, hash)) {
        for (uint32_t slot = hash & archive->bucket_mask; archive->buckets[slot] != 0;
             slot = (slot + 1) & archive->bucket_mask) {
            QKPayloadEntry &entry = archive->entries[archive->buckets[slot] - 1];
            if (QKStringIsEqualTo(entry.name, name, kNameOptions)) {
                r_entry = &entry;
                return true;
            }
        }
        return Fail(kQKPayloadErrorNoSuchEntry);
    }
    for (uint32_t i = 0; i < archive->entry_count; i++) {
        // The first match in directory order wins.
        if (QKStringIsEqualTo(archive->entries[i].name, name, kNameOptions)) {
            r_entry = &archive->entries[i];
            return true;
        }
    }
    return Fail(kQKPayloadErrorNoSuchEntry);
}

// The archive's bytes [offset, offset + count): in place when the archive lies in memory,
// otherwise read from its source into scratch, which must hold count bytes. The callers
// have checked the range against the archive.
bool At(const QKPayloadArchive *archive, uint64_t offset, uint32_t count, uint8_t *scratch, const uint8_t *&r_bytes) {
    if (archive->data != nullptr) {
        r_bytes = archive->data + offset;
        return true;
    }
    if (count != 0 && !archive->source.read(archive->source.context, offset, scratch, count))
        return Fail(kQKPayloadErrorRead);
    r_bytes = scratch;
    return true;
}

// A block of kQKPayloadSourceBlock bytes for a source's reads: the archive's spare one, or a
// fresh one while another extraction (a progress handler's) holds it.
struct SourceBlock {
    QKPayloadArchive *archive;
    uint8_t *block = nullptr;
    explicit SourceBlock(QKPayloadArchive *a) : archive(a) {
        if (archive->data != nullptr)
            return;
        block = archive->spare != nullptr ? archive->spare : static_cast<uint8_t *>(malloc(kQKPayloadSourceBlock));
        archive->spare = nullptr;
    }
    ~SourceBlock() {
        if (block != nullptr && archive->spare == nullptr)
            archive->spare = block;
        else
            free(block);
    }
    SourceBlock(const SourceBlock &) = delete;
    SourceBlock &operator=(const SourceBlock &) = delete;
    bool ready() const { return archive->data != nullptr || block != nullptr; }
};

// An end record whose directory would not lie inside an archive of under 4 GiB: its
// counts and offsets are in the Zip64 records.
bool SaysZip64(const EndRecord &end) {
    return end.directory_offset == kZip64OffsetOrSize || end.directory_size == kZip64OffsetOrSize;
}

bool IsPlausible(const EndRecord &end, uint64_t p, uint64_t size) {
    // A directory record is at least 46 bytes (with an empty name); a bound of 48 would
    // refuse valid archives whose names are one character long.
    return end.directory_offset < p && end.directory_size < size &&
           end.disk_entries <= end.total_entries &&
           uint64_t(end.disk_entries) * kDirectoryFixedSize <= end.directory_size;
}

// The end record nearest the end of the archive that passes every plausibility rule or
// says Zip64 (which the caller refuses rather than skip to a record further in). A source is
// scanned backwards in blocks that overlap by a record's length less one byte, so that every
// candidate lies whole in one block.
bool FindEndRecord(const QKPayloadArchive *archive, uint64_t size, uint8_t *scratch, uint64_t &r_offset,
                   EndRecord &r_end, bool &r_unreadable) {
    r_unreadable = false;
    if (size < kEndSize)
        return false;
    const uint64_t window = archive->data != nullptr ? size : kQKPayloadSourceBlock;
    for (uint64_t top = size;;) {
        uint64_t bottom = top > window ? top - window : 0;
        const uint8_t *bytes;
        if (!At(archive, bottom, uint32_t(top - bottom), scratch, bytes)) {
            r_unreadable = true;
            return false;
        }
        for (uint64_t p = top - kEndSize + 1; p-- > bottom;) {
            const uint8_t *at = bytes + (p - bottom);
            if (memcmp(at, kEndSignature, 4) != 0)
                continue;
            EndRecord end;
            QKPayloadParseRecord(&end, at, kEndLayout);
            if (p + kEndSize + end.comment_length <= size && (SaysZip64(end) || IsPlausible(end, p, size))) {
                r_offset = p;
                r_end = end;
                return true;
            }
        }
        if (bottom == 0)
            return false;
        top = bottom + kEndSize - 1;
    }
}

// dir: the archive's bytes from the directory's offset to the end record's.
bool ReadDirectory(QKPayloadArchive *archive, const uint8_t *dir, uint64_t end_offset, const EndRecord &end) {
    // Offsets from here on count from the directory's start.
    const uint8_t *bytes = dir;
    const uint64_t limit = end_offset - end.directory_offset;
    uint64_t q = 0;
    for (uint32_t i = 0; i < end.disk_entries; i++) {
        if (q + kDirectoryFixedSize > limit)
            return Fail(kQKPayloadErrorDirectoryTruncated);
        if (memcmp(bytes + q, kDirectorySignature, 4) != 0)
            return Fail(kQKPayloadErrorDirectorySignature);
        DirectoryRecord record;
        QKPayloadParseRecord(&record, bytes + q, kDirectoryLayout);
        uint64_t record_size = uint64_t(kDirectoryFixedSize) + record.name_length +
                               record.extra_length + record.comment_length;
        if (q + record_size > limit)
            return Fail(kQKPayloadErrorDirectoryRecordTruncated);
        if (record.local_offset > end.directory_offset ||
            record.compressed_size > end.directory_offset)
            return Fail(kQKPayloadErrorBadOffset);
        const uint8_t *name = bytes + q + kDirectoryFixedSize;
        if (!QKPayloadNameIsSafe(name, record.name_length)) {
            QKValueRelease(s_refused_name);
            s_refused_name = nullptr;
            CreateEntryName(name, record.name_length, record.flags, s_refused_name);
            return Fail(kQKPayloadErrorUnsafeName);
        }

        QKPayloadEntry &entry = archive->entries[archive->entry_count];
        if (!CreateEntryName(name, record.name_length, record.flags, entry.name))
            return Fail(kQKPayloadErrorOutOfMemory);
        entry.method = record.method;
        entry.crc = record.crc;
        entry.compressed_size = record.compressed_size;
        entry.size = record.size;
        entry.local_offset = record.local_offset;
        entry.flags = record.flags;
        entry.dos_time = record.time;
        entry.dos_date = record.date;
        entry.self_image = record.size == 0 && record.comment_length == kQKPayloadSelfImageCommentLength &&
                           memcmp(name + record.name_length + record.extra_length, kQKPayloadSelfImageComment,
                                  kQKPayloadSelfImageCommentLength) == 0;
        archive->entry_count++;
        q += record_size;
    }
    // A full count with a record after the last one counted: the true count is in the
    // Zip64 records, and the entries past it would be missing.
    if (end.disk_entries == kZip64Count && q + 4 <= limit &&
        memcmp(bytes + q, kDirectorySignature, 4) == 0)
        return Fail(kQKPayloadErrorZip64);
    return true;
}

// Every entry's local header must say what its directory record says, and the headers and
// data of the entries must lie before the directory without sharing a byte: a flipped byte
// in either copy, or a record pointed at another entry's data, refuses the archive before
// anything is extracted. A streamed entry (flag bit 3) may leave its local CRC-32 and sizes
// 0; its data descriptor follows the data and is not read.
constexpr uint16_t kFlagDataDescriptor = 0x0008;

bool AgreesOrStreamed(uint32_t local, uint32_t recorded, bool streamed) {
    return local == recorded || (streamed && local == 0);
}

// A local size of 0xFFFFFFFF (written by a streaming writer that could not know the size)
// stands for the 64-bit value in the header's Zip64 extra field (id 1): the uncompressed
// size, then the compressed size, each present only when its 32-bit field says so.
bool LocalZip64Sizes(const uint8_t *extra, uint32_t length, LocalHeader &x_header) {
    for (uint32_t at = 0; at + 4 <= length;) {
        uint32_t id = uint32_t(extra[at]) | uint32_t(extra[at + 1]) << 8;
        uint32_t size = uint32_t(extra[at + 2]) | uint32_t(extra[at + 3]) << 8;
        if (at + 4 + size > length)
            return false;
        if (id == 1) {
            const uint8_t *p = extra + at + 4;
            uint32_t left = size;
            for (uint32_t *field : {&x_header.size, &x_header.compressed_size}) {
                if (*field != kZip64OffsetOrSize)
                    continue;
                if (left < 8)
                    return false;
                uint64_t v = 0;
                for (int k = 7; k >= 0; k--)
                    v = v << 8 | p[k];
                if (v > 0xFFFFFFFEull)
                    return false;
                *field = uint32_t(v);
                p += 8;
                left -= 8;
            }
            return true;
        }
        at += 4 + size;
    }
    return false;
}

struct Extent {
    uint64_t start, end;
};

// A local header with its name and extra field: what a source reads them into.
constexpr uint32_t kLocalHeaderMax = kLocalFixedSize + 2 * 65535;

bool CheckEntries(QKPayloadArchive *archive, uint32_t directory_offset) {
    Extent *extents = static_cast<Extent *>(malloc(sizeof(Extent) * (archive->entry_count + 1)));
    uint8_t *scratch = archive->data != nullptr ? nullptr : static_cast<uint8_t *>(malloc(kLocalHeaderMax));
    if (extents == nullptr || (archive->data == nullptr && scratch == nullptr)) {
        free(extents);
        return Fail(kQKPayloadErrorOutOfMemory);
    }
    bool ok = true;
    for (uint32_t i = 0; ok && i < archive->entry_count; i++) {
        const QKPayloadEntry &entry = archive->entries[i];
        uint64_t local = entry.local_offset;
        const uint8_t *bytes;
        if (local + kLocalFixedSize > directory_offset) {
            ok = Fail(kQKPayloadErrorDataOutOfBounds);
            break;
        }
        if (!At(archive, local, kLocalFixedSize, scratch, bytes)) {
            ok = false;
            break;
        }
        if (memcmp(bytes, kLocalSignature, 4) != 0) {
            ok = Fail(kQKPayloadErrorLocalSignature);
            break;
        }
        LocalHeader header;
        QKPayloadParseRecord(&header, bytes, kLocalLayout);
        uint64_t start = local + kLocalFixedSize + header.name_length + header.extra_length;
        uint64_t end = start + entry.compressed_size;
        if (end > directory_offset) {
            ok = Fail(kQKPayloadErrorDataOutOfBounds);
            break;
        }
        // The header again with its name and extra field.
        if (!At(archive, local, uint32_t(start - local), scratch, bytes)) {
            ok = false;
            break;
        }
        if ((header.size == kZip64OffsetOrSize || header.compressed_size == kZip64OffsetOrSize) &&
            !LocalZip64Sizes(bytes + kLocalFixedSize + header.name_length, header.extra_length, header)) {
            ok = Fail(kQKPayloadErrorLocalMismatch);
            break;
        }
        bool streamed = (entry.flags & kFlagDataDescriptor) != 0;
        bool same = header.flags == entry.flags && header.method == entry.method &&
                    AgreesOrStreamed(header.crc, entry.crc, streamed) &&
                    AgreesOrStreamed(header.compressed_size, entry.compressed_size, streamed) &&
                    AgreesOrStreamed(header.size, entry.size, streamed);
        if (same) {
            // The local name, read as the record's (the flags agree), is the record's name.
            QKStringRef local_name = nullptr;
            same = CreateEntryName(bytes + kLocalFixedSize, header.name_length, header.flags, local_name) &&
                   QKStringIsEqualTo(local_name, entry.name, kQKStringOptionExact);
            QKValueRelease(local_name);
        }
        if (!same) {
            ok = Fail(kQKPayloadErrorLocalMismatch);
            break;
        }
        extents[i] = {local, end};
    }
    if (ok) {
        qsort(extents, archive->entry_count, sizeof(Extent), [](const void *a, const void *b) {
            uint64_t x = static_cast<const Extent *>(a)->start, y = static_cast<const Extent *>(b)->start;
            return x < y ? -1 : x > y ? 1 : 0;
        });
        for (uint32_t i = 1; ok && i < archive->entry_count; i++)
            if (extents[i].start < extents[i - 1].end)
                ok = Fail(kQKPayloadErrorOverlap);
    }
    free(extents);
    free(scratch);
    return ok;
}

// Where an entry's data start, after its local header; every byte read is checked
// against the archive first.
bool LocateData(const QKPayloadArchive *archive, const QKPayloadEntry &entry,
                uint64_t &r_start) {
    uint64_t local = entry.local_offset;
    if (local + kLocalFixedSize > archive->size)
        return Fail(kQKPayloadErrorDataOutOfBounds);
    uint8_t scratch[kLocalFixedSize];
    const uint8_t *bytes;
    if (!At(archive, local, kLocalFixedSize, scratch, bytes))
        return false;
    if (memcmp(bytes, kLocalSignature, 4) != 0)
        return Fail(kQKPayloadErrorLocalSignature);
    LocalHeader header;
    QKPayloadParseRecord(&header, bytes, kLocalLayout);
    uint64_t start = local + kLocalFixedSize + header.name_length + header.extra_length;
    if (start > archive->size)
        return Fail(kQKPayloadErrorDataOutOfBounds);
    r_start = start;
    return true;
}

// Hands the region's inflated bytes to the callback in pieces of at most one block, after
// checking them against the recorded size and adding them to the running CRC-32.
bool DeliverRegion(const QKPayloadEntry &entry, const QKPayloadOutput &output, const uint8_t *region,
                   uint32_t produced, uint32_t &x_offset, uint32_t &x_crc) {
    // Never deliver a byte beyond the recorded size.
    if (produced > entry.size - x_offset)
        return Fail(kQKPayloadErrorSizeMismatch);
    // The same CRC-32 as zlib's, computed with carry-less multiplication where the processor
    // has it: at zlib's speed the check alone cost a tenth of the extraction.
    x_crc = libdeflate_crc32(x_crc, region, produced);
    for (uint32_t at = 0; at < produced; at += kQKPayloadInflateBlockSize) {
        uint32_t count = produced - at < kQKPayloadInflateBlockSize ? produced - at : kQKPayloadInflateBlockSize;
        if (!output.deliver(output.context, region + at, count, x_offset, entry.size))
            return Fail(kQKPayloadErrorCallbackRefused);
        x_offset += count;
    }
    return true;
}

// A stored entry from a source: read once for its CRC-32 and once more to deliver it, so that
// it still goes out whole or not at all; one read when it fits a region of the output.
bool ExtractStoredFromSource(QKPayloadArchive *archive, const QKPayloadEntry &entry, uint64_t start,
                             const QKPayloadOutput &output) {
    uint32_t capacity = 0;
    uint8_t *region = output.next_region(output.context, capacity);
    if (region == nullptr || capacity == 0)
        return Fail(kQKPayloadErrorCallbackRefused);
    const uint8_t *bytes;
    if (entry.size <= capacity) {
        if (!At(archive, start, entry.size, region, bytes))
            return false;
        if (libdeflate_crc32(0, region, entry.size) != entry.crc)
            return Fail(kQKPayloadErrorCrcMismatch);
        uint32_t offset = 0, crc = 0;
        return entry.size == 0 ? (output.deliver(output.context, region, 0, 0, 0) || Fail(kQKPayloadErrorCallbackRefused))
                               : DeliverRegion(entry, output, region, entry.size, offset, crc);
    }
    uint32_t crc = 0;
    for (uint32_t at = 0; at < entry.size;) {
        uint32_t count = entry.size - at < capacity ? entry.size - at : capacity;
        if (!At(archive, start + at, count, region, bytes))
            return false;
        crc = libdeflate_crc32(crc, region, count);
        at += count;
    }
    if (crc != entry.crc)
        return Fail(kQKPayloadErrorCrcMismatch);
    uint32_t offset = 0, running = 0;
    for (bool first = true; offset < entry.size; first = false) {
        if (!first) {
            region = output.next_region(output.context, capacity);
            if (region == nullptr || capacity == 0)
                return Fail(kQKPayloadErrorCallbackRefused);
        }
        uint32_t count = entry.size - offset < capacity ? entry.size - offset : capacity;
        if (!At(archive, start + offset, count, region, bytes) ||
            !DeliverRegion(entry, output, region, count, offset, running))
            return false;
    }
    return true;
}

bool ExtractStored(QKPayloadArchive *archive, const QKPayloadEntry &entry, uint64_t start,
                   const QKPayloadOutput &output) {
    if (entry.compressed_size != entry.size)
        return Fail(kQKPayloadErrorSizeMismatch);
    if (start + entry.size > archive->size)
        return Fail(kQKPayloadErrorDataOutOfBounds);
    if (archive->data == nullptr)
        return ExtractStoredFromSource(archive, entry, start, output);
    const uint8_t *data = archive->data + start;
    // Checked before anything is delivered: a stored entry goes out whole or not at all.
    if (libdeflate_crc32(0, data, entry.size) != entry.crc)
        return Fail(kQKPayloadErrorCrcMismatch);
    if (!output.deliver(output.context, data, entry.size, 0, entry.size))
        return Fail(kQKPayloadErrorCallbackRefused);
    return true;
}

// A whole entry inflated in one call by libdeflate, about twice zlib's streaming speed, and
// checked against its recorded size and CRC-32.
// The caller's thread's decompressor unless one is given (the thread that inflates ahead
// has its own).
bool InflateWhole(const uint8_t *compressed, const QKPayloadEntry &entry, uint8_t *region,
                  libdeflate_decompressor *decompressor = nullptr) {
    static libdeflate_decompressor *s_decompressor = nullptr;
    if (decompressor == nullptr) {
        if (s_decompressor == nullptr && (s_decompressor = libdeflate_alloc_decompressor()) == nullptr)
            return Fail(kQKPayloadErrorOutOfMemory);
        decompressor = s_decompressor;
    }
    size_t used = 0, produced = 0;
    libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor, compressed, entry.compressed_size, region, entry.size, &used, &produced);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE || (result == LIBDEFLATE_SUCCESS && produced != entry.size))
        return Fail(kQKPayloadErrorSizeMismatch);
    if (result != LIBDEFLATE_SUCCESS)
        return Fail(kQKPayloadErrorInflate);
    if (libdeflate_crc32(0, region, produced) != entry.crc)
        return Fail(kQKPayloadErrorCrcMismatch);
    return true;
}

// The pieces of a checked whole entry, in place.
bool DeliverChecked(const QKPayloadEntry &entry, const QKPayloadOutput &output, const uint8_t *bytes) {
    for (uint32_t at = 0; at < entry.size; at += kQKPayloadInflateBlockSize) {
        uint32_t count = entry.size - at < kQKPayloadInflateBlockSize ? entry.size - at : kQKPayloadInflateBlockSize;
        if (!output.deliver(output.context, bytes + at, count, at, entry.size))
            return Fail(kQKPayloadErrorCallbackRefused);
    }
    return true;
}

// An entry that fits the first region: its pieces are delivered after the whole entry was
// checked.
bool ExtractWhole(const uint8_t *compressed, const QKPayloadEntry &entry, uint8_t *region,
                  const QKPayloadOutput &output) {
    return InflateWhole(compressed, entry, region) && DeliverChecked(entry, output, region);
}

bool ExtractDeflated(QKPayloadArchive *archive, const QKPayloadEntry &entry, uint64_t start,
                     const QKPayloadOutput &output) {
    if (start + entry.compressed_size > archive->size)
        return Fail(kQKPayloadErrorDataOutOfBounds);
    SourceBlock input(archive);
    if (!input.ready())
        return Fail(kQKPayloadErrorOutOfMemory);
    uint32_t first_capacity = 0;
    uint8_t *first = output.next_region(output.context, first_capacity);
    if (first == nullptr || first_capacity == 0)
        return Fail(kQKPayloadErrorCallbackRefused);
    const uint8_t *compressed;
    if (entry.size != 0 && entry.size <= first_capacity &&
        (archive->data != nullptr || entry.compressed_size <= kQKPayloadSourceBlock))
        return At(archive, start, entry.compressed_size, input.block, compressed) &&
               ExtractWhole(compressed, entry, first, output);
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK)
        return Fail(kQKPayloadErrorInflate);
    // In memory straight from the caller's bytes (the archive is never copied); from a
    // source a block at a time.
    uint64_t fed = 0;
    auto feed = [&]() {
        uint32_t count = archive->data != nullptr || entry.compressed_size - fed < kQKPayloadSourceBlock
                             ? uint32_t(entry.compressed_size - fed)
                             : kQKPayloadSourceBlock;
        if (!At(archive, start + fed, count, input.block, compressed))
            return false;
        stream.next_in = const_cast<Bytef *>(compressed);
        stream.avail_in = count;
        fed += count;
        return true;
    };
    if (!feed()) {
        inflateEnd(&stream);
        return false;
    }

    bool ok = false;
    uint32_t offset = 0, crc = 0;
    // The first region was lent already; each next one is asked for once the one before
    // has been delivered.
    uint8_t *region = first;
    uint32_t capacity = first_capacity;
    for (;; region = nullptr) {
        if (region == nullptr) {
            region = output.next_region(output.context, capacity);
            if (region == nullptr || capacity == 0) {
                Fail(kQKPayloadErrorCallbackRefused);
                break;
            }
        }
        stream.next_out = region;
        stream.avail_out = capacity;
        int status = inflate(&stream, Z_SYNC_FLUSH);
        // More input from the source while the region has room and the stream goes on.
        bool unread = false;
        while ((status == Z_OK || status == Z_BUF_ERROR) && stream.avail_in == 0 && stream.avail_out != 0 &&
               fed < entry.compressed_size) {
            if (!feed()) {
                unread = true;
                break;
            }
            status = inflate(&stream, Z_SYNC_FLUSH);
        }
        if (unread)
            break;
        // Data that end early stop here with Z_BUF_ERROR: no input left, no progress.
        if (status != Z_OK && status != Z_STREAM_END) {
            Fail(kQKPayloadErrorInflate);
            break;
        }
        if (!DeliverRegion(entry, output, region, capacity - stream.avail_out, offset, crc))
            break;
        if (status == Z_STREAM_END) {
            if (offset != entry.size)
                Fail(kQKPayloadErrorSizeMismatch);
            else if (crc != entry.crc)
                Fail(kQKPayloadErrorCrcMismatch);
            else
                ok = true;
            break;
        }
    }
    inflateEnd(&stream);
    return ok;
}

// The reader's own output: one block, used again for every piece, since the callback has
// finished with a piece when it returns.
struct OwnBlock {
    uint8_t *block;
    uint32_t capacity;
    QKPayloadExtractCallback callback;
    void *context;
};

uint8_t *OwnBlockRegion(void *context, uint32_t &r_capacity) {
    r_capacity = static_cast<OwnBlock *>(context)->capacity;
    return static_cast<OwnBlock *>(context)->block;
}

bool OwnBlockDeliver(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t total) {
    OwnBlock *own = static_cast<OwnBlock *>(context);
    return own->callback(own->context, bytes, count, offset, total);
}

struct ReadContext {
    uint8_t *block;
    uint32_t size;
};

bool ReadPiece(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t) {
    ReadContext *read = static_cast<ReadContext *>(context);
    if (uint64_t(offset) + count > read->size)
        return false;
    if (count != 0)
        memcpy(read->block + offset, bytes, count);
    return true;
}

bool ExtractEntry(QKPayloadArchive *archive, const QKPayloadEntry &entry, const QKPayloadOutput &output) {
    uint64_t start;
    if (!LocateData(archive, entry, start))
        return false;
    switch (entry.method) {
    case kMethodStored:
        return ExtractStored(archive, entry, start, output);
    case kMethodDeflated:
        return ExtractDeflated(archive, entry, start, output);
    default:
        return Fail(kQKPayloadErrorUnsupportedMethod);
    }
}

// Inflating ahead: once an entry was extracted to an output, the next one in directory
// order is read and inflated whole on a thread kept for the archive, into the one of two
// blocks that the last extraction did not deliver from, while the caller writes. Only that
// thread reads the source while it works: every other read waits for it first.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

}  // namespace

struct QKPayloadPrefetch {
    std::mutex lock;
    std::condition_variable work;  // a job, or stop
    std::condition_variable done;  // the job finished
    std::thread thread;
    uint8_t *blocks[2] = {};
    uint8_t *input = nullptr;  // a source's compressed bytes
    libdeflate_decompressor *decompressor = nullptr;
    // Under lock: the job's entry (none: no job), its block, whether it is still running,
    // and its failure code (none: inflated and checked).
    uint32_t entry = kNoEntry;
    uint32_t block = 0;
    bool running = false;
    bool stopping = false;
    int32_t error = kQKPayloadErrorNone;
    bool broken = false;  // no blocks or no thread: nothing is inflated ahead
};

namespace {

using Ahead = QKPayloadPrefetch;

bool Aheadable(const QKPayloadEntry &entry) {
    return entry.method == kMethodDeflated && entry.size != 0 && entry.size <= kQKPayloadPrefetchLimit &&
           entry.compressed_size <= kQKPayloadPrefetchLimit;
}

// The job, on the thread: the same reads and checks as an extraction of the entry.
int32_t InflateAhead(QKPayloadArchive *archive, const QKPayloadEntry &entry, uint8_t *block, const Ahead &ahead) {
    uint64_t start;
    const uint8_t *compressed;
    if (!LocateData(archive, entry, start))
        return QKPayloadLastError();
    if (start + entry.compressed_size > archive->size)
        return kQKPayloadErrorDataOutOfBounds;
    if (!At(archive, start, entry.compressed_size, ahead.input, compressed) ||
        !InflateWhole(compressed, entry, block, ahead.decompressor))
        return QKPayloadLastError();
    return kQKPayloadErrorNone;
}

void AheadLoop(QKPayloadArchive *archive) {
    Ahead &ahead = *archive->prefetch;
    std::unique_lock<std::mutex> lock(ahead.lock);
    for (;;) {
        ahead.work.wait(lock, [&] { return ahead.stopping || ahead.running; });
        if (ahead.stopping)
            return;
        const QKPayloadEntry &entry = archive->entries[ahead.entry];
        uint8_t *block = ahead.blocks[ahead.block];
        lock.unlock();
        int32_t error = InflateAhead(archive, entry, block, ahead);
        lock.lock();
        ahead.error = error;
        ahead.running = false;
        ahead.done.notify_one();
    }
}

// Waits until the thread is idle, so that the caller may read the source.
void Settle(QKPayloadArchive *archive) {
    Ahead *ahead = archive->prefetch;
    if (ahead == nullptr)
        return;
    std::unique_lock<std::mutex> lock(ahead->lock);
    ahead->done.wait(lock, [&] { return !ahead->running; });
}

// Starts inflating the entry into the block; nothing when it is not worth it or the
// thread and blocks cannot be had (the extraction then reads it itself).
void StartAhead(QKPayloadArchive *archive, uint32_t index, uint32_t block) {
    if (index >= archive->entry_count || !Aheadable(archive->entries[index]))
        return;
    if (archive->prefetch == nullptr) {
        archive->prefetch = new (std::nothrow) QKPayloadPrefetch;
        if (archive->prefetch == nullptr)
            return;
        Ahead &ahead = *archive->prefetch;
        ahead.blocks[0] = static_cast<uint8_t *>(malloc(kQKPayloadPrefetchLimit));
        ahead.blocks[1] = static_cast<uint8_t *>(malloc(kQKPayloadPrefetchLimit));
        if (archive->data == nullptr)
            ahead.input = static_cast<uint8_t *>(malloc(kQKPayloadPrefetchLimit));
        ahead.decompressor = libdeflate_alloc_decompressor();
        ahead.broken = ahead.blocks[0] == nullptr || ahead.blocks[1] == nullptr ||
                       (archive->data == nullptr && ahead.input == nullptr) || ahead.decompressor == nullptr;
        // The library reports a thread it cannot make by throwing; it stops here.
        if (!ahead.broken) {
            try {
                ahead.thread = std::thread(AheadLoop, archive);
            } catch (const std::system_error &) {
                ahead.broken = true;
            }
        }
    }
    Ahead &ahead = *archive->prefetch;
    if (ahead.broken)
        return;
    std::lock_guard<std::mutex> lock(ahead.lock);
    ahead.entry = index;
    ahead.block = block;
    ahead.running = true;
    ahead.work.notify_one();
}

void StopAhead(QKPayloadArchive *archive) {
    Ahead *ahead = archive->prefetch;
    if (ahead == nullptr)
        return;
    if (ahead->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(ahead->lock);
            ahead->stopping = true;
            ahead->work.notify_one();
        }
        ahead->thread.join();
    }
    free(ahead->blocks[0]);
    free(ahead->blocks[1]);
    free(ahead->input);
    if (ahead->decompressor != nullptr)
        libdeflate_free_decompressor(ahead->decompressor);
    delete archive->prefetch;
    archive->prefetch = nullptr;
}

// Counts an extraction running for its lifetime.
struct Depth {
    QKPayloadArchive *archive;
    explicit Depth(QKPayloadArchive *a) : archive(a) { archive->depth++; }
    ~Depth() { archive->depth--; }
    Depth(const Depth &) = delete;
    Depth &operator=(const Depth &) = delete;
};

// An extraction to an output that is no callback's: the entry inflated ahead when it is
// the one, then the next one started.
bool ExtractAhead(QKPayloadArchive *archive, const QKPayloadEntry &entry, const QKPayloadOutput &output) {
    Settle(archive);
    uint32_t index = uint32_t(&entry - archive->entries);
    Ahead *ahead = archive->prefetch;
    if (ahead != nullptr && ahead->entry == index) {
        uint32_t block = ahead->block;
        int32_t error = ahead->error;
        ahead->entry = kNoEntry;
        StartAhead(archive, index + 1, 1 - block);
        if (error != kQKPayloadErrorNone)
            return Fail(error);
        return DeliverChecked(entry, output, ahead->blocks[block]);
    }
    if (ahead != nullptr)
        ahead->entry = kNoEntry;
    bool ok = ExtractEntry(archive, entry, output);
    // Neither block holds anything delivered.
    StartAhead(archive, index + 1, 0);
    return ok;
}

}  // namespace

void QKPayloadParseRecord(void *destination, const void *source, const char *layout) {
    uint8_t *out = static_cast<uint8_t *>(destination);
    const uint8_t *in = static_cast<const uint8_t *>(source);
    size_t at = 0;
    for (const char *letter = layout; *letter != '\0'; letter++) {
        switch (*letter) {
        case 'I':
        case 'i': {
            at = (at + 3) & ~size_t(3);
            uint32_t v = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                         uint32_t(in[3]) << 24;
            memcpy(out + at, &v, 4);
            at += 4;
            in += 4;
            break;
        }
        case 'S':
        case 's': {
            at = (at + 1) & ~size_t(1);
            uint16_t v = uint16_t(in[0] | in[1] << 8);
            memcpy(out + at, &v, 2);
            at += 2;
            in += 2;
            break;
        }
        default:
            break;
        }
    }
}

namespace {

// A component Windows keeps for a device, in any case, alone or before an extension.
bool IsDeviceName(const uint8_t *component, uint32_t length) {
    static const char *const kDevices[] = {"con", "prn", "aux", "nul", "com", "lpt", "conin$", "conout$"};
    uint32_t stem = 0;
    while (stem < length && component[stem] != '.')
        stem++;
    // Windows drops the spaces before the extension too: "nul .txt" is the device.
    while (stem > 0 && component[stem - 1] == ' ')
        stem--;
    // No device name is longer than 7 bytes, nor 8 with a superscript port digit in UTF-8
    // (C2 B9, C2 B2 or C2 B3), which counts as its native byte.
    if (stem > 8)
        return false;
    uint8_t folded[8];
    uint32_t folded_length = 0;
    for (uint32_t i = 0; i < stem; i++) {
        if (component[i] == 0xC2 && i + 1 < stem &&
            (component[i + 1] == 0xB9 || component[i + 1] == 0xB2 || component[i + 1] == 0xB3))
            i++;
        folded[folded_length++] = component[i];
    }
    component = folded;
    stem = folded_length;
    char lower[8];
    if (stem > 7)
        return false;
    for (uint32_t i = 0; i < stem; i++)
        lower[i] = char(component[i] >= 'A' && component[i] <= 'Z' ? component[i] + 32 : component[i]);
    lower[stem] = '\0';
    for (const char *device : kDevices) {
        size_t n = strlen(device);
        if (n == 3 && (strcmp(device, "com") == 0 || strcmp(device, "lpt") == 0)) {
            // com0 to com9 and lpt0 to lpt9 (the superscript digits of the native set too).
            if (stem == 4 && memcmp(lower, device, 3) == 0 &&
                ((lower[3] >= '0' && lower[3] <= '9') || uint8_t(lower[3]) == 0xB9 ||
                 uint8_t(lower[3]) == 0xB2 || uint8_t(lower[3]) == 0xB3))
                return true;
        } else if (stem == n && memcmp(lower, device, n) == 0) {
            return true;
        }
    }
    return false;
}

bool ComponentIsSafe(const uint8_t *component, uint32_t length) {
    if (length == 0)
        return false;
    if ((length == 1 && component[0] == '.') || (length == 2 && component[0] == '.' && component[1] == '.'))
        return false;
    // Windows drops a trailing dot or space: "a." would land on "a".
    if (component[length - 1] == '.' || component[length - 1] == ' ')
        return false;
    return !IsDeviceName(component, length);
}

} // namespace

bool QKPayloadNameIsSafe(const uint8_t *name, uint32_t length) {
    if (length == 0)
        return false;
    for (uint32_t i = 0; i < length; i++) {
        uint8_t c = name[i];
        if (c < 0x20 || c == 0x7F || strchr("\\:<>\"|?*", c) != nullptr)
            return false;
    }
    // A trailing '/' names a folder; every component before it must be a name.
    uint32_t end = name[length - 1] == '/' ? length - 1 : length;
    uint32_t start = 0;
    for (uint32_t i = 0; i <= end; i++) {
        if (i == end || name[i] == '/') {
            if (!ComponentIsSafe(name + start, i - start))
                return false;
            start = i + 1;
        }
    }
    return true;
}

QKStringRef QKPayloadLastRefusedName() {
    return s_refused_name;
}

int32_t QKPayloadLastError() {
    return s_last_error;
}

bool QKPayloadSetLastError(int32_t code) {
    s_last_error = code;
    return true;
}

namespace {

// Parses an archive whose bytes the record (data or source, size) gives.
bool OpenArchive(QKPayloadArchive *archive, uint64_t size, QKPayloadArchive *&r_archive) {
    uint8_t *scratch = nullptr;
    if (archive->data == nullptr && (scratch = static_cast<uint8_t *>(malloc(kQKPayloadSourceBlock))) == nullptr) {
        free(archive);
        return Fail(kQKPayloadErrorOutOfMemory);
    }
    uint64_t end_offset = 0;
    EndRecord end;
    bool unreadable = false;
    bool found = FindEndRecord(archive, size, scratch, end_offset, end, unreadable);
    free(scratch);
    if (!found) {
        free(archive);
        return unreadable ? false : Fail(kQKPayloadErrorNoEndRecord);
    }
    if (SaysZip64(end)) {
        free(archive);
        return Fail(kQKPayloadErrorZip64);
    }
    archive->entries = static_cast<QKPayloadEntry *>(
        calloc(end.total_entries != 0 ? end.total_entries : 1, sizeof(QKPayloadEntry)));
    if (archive->entries == nullptr) {
        free(archive);
        return Fail(kQKPayloadErrorOutOfMemory);
    }
    // The directory, whole: in place, or read once from the source.
    uint64_t directory_length = end_offset - end.directory_offset;
    uint8_t *directory = nullptr;
    const uint8_t *dir = nullptr;
    bool ok = true;
    if (archive->data == nullptr) {
        directory = static_cast<uint8_t *>(malloc(directory_length != 0 ? size_t(directory_length) : 1));
        ok = directory != nullptr || Fail(kQKPayloadErrorOutOfMemory);
    }
    ok = ok && At(archive, end.directory_offset, uint32_t(directory_length), directory, dir) &&
         ReadDirectory(archive, dir, end_offset, end) && CheckEntries(archive, end.directory_offset);
    free(directory);
    if (ok && !BuildIndex(archive))
        ok = Fail(kQKPayloadErrorOutOfMemory);
    if (!ok) {
        QKPayloadArchiveFree(archive);
        return false;
    }
    r_archive = archive;
    return true;
}

QKPayloadArchive *NewArchive(uint64_t size) {
    QKPayloadArchive *archive = static_cast<QKPayloadArchive *>(calloc(1, sizeof(QKPayloadArchive)));
    if (archive != nullptr)
        archive->size = uint32_t(size);
    return archive;
}

} // namespace

bool QKPayloadArchiveOpen(const void *data, uint64_t size, QKPayloadArchive *&r_archive) {
    if (size == 0)
        return Fail(kQKPayloadErrorEmpty);
    if (size > kQKPayloadMaxArchiveSize)
        return Fail(kQKPayloadErrorNoEndRecord);
    QKPayloadArchive *archive = NewArchive(size);
    if (archive == nullptr)
        return Fail(kQKPayloadErrorOutOfMemory);
    archive->data = static_cast<const uint8_t *>(data);
    return OpenArchive(archive, size, r_archive);
}

bool QKPayloadArchiveOpenSource(const QKPayloadSource &source, uint64_t size, QKPayloadArchive *&r_archive) {
    if (size == 0)
        return Fail(kQKPayloadErrorEmpty);
    if (size > kQKPayloadMaxArchiveSize || source.read == nullptr)
        return Fail(kQKPayloadErrorNoEndRecord);
    QKPayloadArchive *archive = NewArchive(size);
    if (archive == nullptr)
        return Fail(kQKPayloadErrorOutOfMemory);
    archive->source = source;
    return OpenArchive(archive, size, r_archive);
}

void QKPayloadArchiveFree(QKPayloadArchive *archive) {
    if (archive == nullptr)
        return;
    StopAhead(archive);
    for (uint32_t i = 0; i < archive->entry_count; i++)
        QKValueRelease(archive->entries[i].name);
    free(archive->entries);
    free(archive->buckets);
    free(archive->spare);
    free(archive);
}

bool QKPayloadArchiveList(QKPayloadArchive *archive, QKPayloadListCallback callback,
                          void *context) {
    for (uint32_t i = 0; i < archive->entry_count; i++)
        if (!callback(context, archive->entries[i].name))
            return false;
    return true;
}

bool QKPayloadArchiveDescribe(QKPayloadArchive *archive, QKStringRef name,
                              QKPayloadEntryInfo &r_info) {
    QKPayloadEntry *entry;
    if (!FindEntry(archive, name, entry))
        return false;
    r_info.crc = entry->crc;
    r_info.compressed_size = entry->compressed_size;
    r_info.size = entry->size;
    r_info.dos_time = entry->dos_time;
    r_info.dos_date = entry->dos_date;
    r_info.self_image = entry->self_image;
    return true;
}

// Success means that the callback received every byte of the entry, in order, exactly the
// recorded size in all, and that their CRC-32 matched.
bool QKPayloadArchiveExtractTo(QKPayloadArchive *archive, QKStringRef name, const QKPayloadOutput &output) {
    QKPayloadEntry *entry;
    if (!FindEntry(archive, name, entry))
        return false;
    Depth depth(archive);
    if (archive->depth > 1) {
        Settle(archive);
        return ExtractEntry(archive, *entry, output);
    }
    return ExtractAhead(archive, *entry, output);
}

bool QKPayloadArchiveExtract(QKPayloadArchive *archive, QKStringRef name,
                             QKPayloadExtractCallback callback, void *context) {
    QKPayloadEntry *entry;
    if (!FindEntry(archive, name, entry))
        return false;
    OwnBlock own = {nullptr, 0, callback, context};
    // Stored data from memory go out in place; everything else passes through the block.
    if (entry->method == kMethodDeflated || (entry->method == kMethodStored && archive->data == nullptr)) {
        // Room for the whole entry when it is small enough to inflate in one call.
        own.capacity = kQKPayloadInflateBlockSize;
        if (entry->size <= kQKPayloadWholeInflateLimit)
            own.capacity = (entry->size + kQKPayloadInflateBlockSize - 1) / kQKPayloadInflateBlockSize *
                           kQKPayloadInflateBlockSize;
        if (own.capacity == 0)
            own.capacity = kQKPayloadInflateBlockSize;
        own.block = static_cast<uint8_t *>(malloc(own.capacity));
        if (own.block == nullptr)
            return Fail(kQKPayloadErrorOutOfMemory);
    }
    QKPayloadOutput output = {OwnBlockRegion, OwnBlockDeliver, &own};
    Depth depth(archive);
    Settle(archive);
    bool ok = ExtractEntry(archive, *entry, output);
    free(own.block);
    return ok;
}

bool QKPayloadArchiveReadEntry(QKPayloadArchive *archive, QKStringRef name, void *&r_bytes,
                               uint32_t &r_size) {
    QKPayloadEntryInfo info;
    if (!QKPayloadArchiveDescribe(archive, name, info))
        return false;
    ReadContext read;
    read.size = info.size;
    read.block = static_cast<uint8_t *>(malloc(info.size != 0 ? info.size : 1));
    if (read.block == nullptr)
        return Fail(kQKPayloadErrorOutOfMemory);
    if (!QKPayloadArchiveExtract(archive, name, ReadPiece, &read)) {
        free(read.block);
        return false;
    }
    r_bytes = read.block;
    r_size = read.size;
    return true;
}

uint32_t QKPayloadCrc32(uint32_t crc, const void *bytes, size_t count) {
    return libdeflate_crc32(crc, bytes, count);
}
