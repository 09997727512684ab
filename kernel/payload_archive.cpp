/*
 * Reads a ZIP archive held in memory and delivers an entry's bytes, stored or deflated, through a
 * callback. Opening finds the end record and turns the central directory into an array of entries;
 * later calls search that array and return to the raw bytes for the local header and the data. The
 * archive points at the caller's bytes without copying them, so they must outlive it. Failures
 * detected here leave a code in s_last_error, which a later success does not clear.
 */
#include "kernel/payload_archive.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

// Records read, little-endian and packed in the archive; QKPayloadParseRecord lays them out
// with natural alignment, which these structures have.
//
//   end of central directory   22 bytes   "PK\5\6"   ISSSSIIS
//   central directory record   46 bytes   "PK\1\2"   ISSSSSSIIISSSSSII   + name, extra, comment
//   local header               30 bytes   "PK\3\4"   ISSSSSIIISS         + name, extra, data
namespace {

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

// Each layout must match its structure member by member, in order and width, because
// QKPayloadParseRecord writes by the letters and knows nothing of the structure.
constexpr const char *kEndLayout = "ISSSSIIS";
constexpr const char *kDirectoryLayout = "ISSSSSSIIISSSSSII";
constexpr const char *kLocalLayout = "ISSSSSIIISS";

// Packed sizes as they stand in the archive, not sizeof: with alignment the structures take 24, 48
// and 32 bytes.
constexpr uint32_t kEndSize = 22;
constexpr uint32_t kDirectoryFixedSize = 46;
constexpr uint32_t kLocalFixedSize = 30;

const uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
const uint8_t kDirectorySignature[4] = {0x50, 0x4B, 0x01, 0x02};
const uint8_t kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};

// One code shared by all archives, so it tells of the latest failure recorded, whichever archive
// it came from.
int32_t s_last_error = kQKPayloadErrorNone;

// Answers false so that a caller can record the code and leave in one statement.
bool Fail(int32_t code) {
    s_last_error = code;
    return false;
}

// The entry handed back points into the archive's own array and is valid until the archive is
// freed.
bool FindEntry(QKPayloadArchive *archive, QKStringRef name, QKPayloadEntry *&r_entry) {
    for (uint32_t i = 0; i < archive->entry_count; i++) {
        // Option 3: caseless; the first match in directory order wins.
        if (QKStringIsEqualTo(archive->entries[i].name, name, 3)) {
            r_entry = &archive->entries[i];
            return true;
        }
    }
    return Fail(kQKPayloadErrorNoSuchEntry);
}

// The end record nearest the end of the archive that passes every plausibility rule.
bool FindEndRecord(const uint8_t *bytes, uint64_t size, uint64_t &r_offset, EndRecord &r_end) {
    if (size < kEndSize)
        return false;
    // The test comes before the decrement, so p runs from size - 22 down to 0 inclusive although
    // it is unsigned. With size 22, p starts at 1 and the body runs once, with p = 0.
    for (uint64_t p = size - kEndSize + 1; p-- > 0;) {
        if (memcmp(bytes + p, kEndSignature, 4) != 0)
            continue;
        // The four signature bytes can also occur by chance in a comment or in data, so a match
        // that fails the rules below does not end the search; the scan goes on toward the start.
        EndRecord end;
        QKPayloadParseRecord(&end, bytes + p, kEndLayout);
        // A directory record is at least 46 bytes (with an empty name); a bound of 48 would
        // refuse valid archives whose names are one character long.
        if (p + kEndSize + end.comment_length <= size && end.directory_offset < p &&
            end.directory_size < size && end.disk_entries <= end.total_entries &&
            uint64_t(end.disk_entries) * kDirectoryFixedSize <= end.directory_size) {
            r_offset = p;
            r_end = end;
            return true;
        }
    }
    return false;
}

bool ReadDirectory(QKPayloadArchive *archive, uint64_t end_offset, const EndRecord &end) {
    const uint8_t *bytes = archive->data;
    // Kept in 64 bits so that adding record lengths to a 32-bit offset cannot wrap past the bounds
    // checks.
    uint64_t q = end.directory_offset;
    for (uint32_t i = 0; i < end.disk_entries; i++) {
        // Two checks are needed: the fixed part must fit before its length fields can be read, and
        // then the whole record, with name, extra field and comment, must fit before the end
        // record.
        if (q + kDirectoryFixedSize > end_offset)
            return Fail(kQKPayloadErrorDirectoryTruncated);
        if (memcmp(bytes + q, kDirectorySignature, 4) != 0)
            return Fail(kQKPayloadErrorDirectorySignature);
        DirectoryRecord record;
        QKPayloadParseRecord(&record, bytes + q, kDirectoryLayout);
        uint64_t record_size = uint64_t(kDirectoryFixedSize) + record.name_length +
                               record.extra_length + record.comment_length;
        if (q + record_size > end_offset)
            return Fail(kQKPayloadErrorDirectoryRecordTruncated);
        // A coarse test of each value by itself. Where the data really end is checked at
        // extraction, when the local header's lengths are known.
        if (record.local_offset > end.directory_offset ||
            record.compressed_size > end.directory_offset)
            return Fail(kQKPayloadErrorBadOffset);

        // The index stays inside the array: the array has room for total_entries, and
        // FindEndRecord accepted the end record only with disk_entries no larger than that.
        QKPayloadEntry &entry = archive->entries[archive->entry_count];
        // Names are taken as native bytes whatever the record's UTF-8 flag says.
        if (!QKStringCreateWithNativeChars(
                reinterpret_cast<const char *>(bytes + q + kDirectoryFixedSize),
                record.name_length, entry.name))
            return Fail(kQKPayloadErrorOutOfMemory);
        entry.method = record.method;
        entry.crc = record.crc;
        entry.compressed_size = record.compressed_size;
        entry.size = record.size;
        entry.local_offset = record.local_offset;
        // Counted only after the name has been made, because QKPayloadArchiveFree releases the
        // names of counted entries, also when a later record fails.
        archive->entry_count++;
        q += record_size;
    }
    return true;
}

// Where an entry's data start, after its local header; every byte read is checked
// against the archive first.
bool LocateData(const QKPayloadArchive *archive, const QKPayloadEntry &entry,
                uint64_t &r_start) {
    uint64_t local = entry.local_offset;
    if (local + kLocalFixedSize > archive->size)
        return Fail(kQKPayloadErrorDataOutOfBounds);
    if (memcmp(archive->data + local, kLocalSignature, 4) != 0)
        return Fail(kQKPayloadErrorLocalSignature);
    LocalHeader header;
    QKPayloadParseRecord(&header, archive->data + local, kLocalLayout);
    // The name and extra lengths come from the local header, since its extra field may differ in
    // length from the directory's. With local = 100, a 5-byte name and no extra field, the data
    // start at 135. Sizes and CRC are still taken from the directory entry.
    uint64_t start = local + kLocalFixedSize + header.name_length + header.extra_length;
    if (start > archive->size)
        return Fail(kQKPayloadErrorDataOutOfBounds);
    r_start = start;
    return true;
}

bool ExtractStored(const QKPayloadArchive *archive, const QKPayloadEntry &entry, uint64_t start,
                   QKPayloadExtractCallback callback, void *context) {
    // Stored data are not transformed, so the two recorded sizes must agree.
    if (entry.compressed_size != entry.size)
        return Fail(kQKPayloadErrorSizeMismatch);
    if (start + entry.size > archive->size)
        return Fail(kQKPayloadErrorDataOutOfBounds);
    const uint8_t *data = archive->data + start;
    // Checked before anything is delivered: a stored entry goes out whole or not at all.
    if (libdeflate_crc32(0, data, entry.size) != entry.crc)
        return Fail(kQKPayloadErrorCrcMismatch);
    // The callback is called exactly once, with a count of 0 for an empty entry; an empty deflated
    // entry ends without calling it at all.
    return callback(context, data, entry.size, 0, entry.size);
}

// Inflates block by block and passes each block on at once. The CRC is known only at the end, so
// after a failure the callback may already have received bytes, which its owner must discard.
bool ExtractDeflated(const QKPayloadArchive *archive, const QKPayloadEntry &entry,
                     uint64_t start, QKPayloadExtractCallback callback, void *context) {
    if (start + entry.compressed_size > archive->size)
        return Fail(kQKPayloadErrorDataOutOfBounds);
    uint8_t *block = static_cast<uint8_t *>(malloc(kQKPayloadInflateBlockSize));
    if (block == nullptr)
        return Fail(kQKPayloadErrorOutOfMemory);
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    // Negative window bits select raw deflate with a 32 KB window: ZIP entries carry no zlib
    // header or trailer.
    if (inflateInit2(&stream, -15) != Z_OK) {
        free(block);
        return Fail(kQKPayloadErrorInflate);
    }
    stream.next_in = const_cast<Bytef *>(archive->data + start);
    // All the input is given at once, so each turn of the loop only has to renew the output space.
    stream.avail_in = entry.compressed_size;

    bool ok = false;
    uint32_t offset = 0;
    // The same CRC-32 as zlib's, computed with carry-less multiplication where the processor
    // has it: at zlib's speed the check alone cost a tenth of the extraction.
    uint32_t crc = 0;
    for (;;) {
        stream.next_out = block;
        stream.avail_out = kQKPayloadInflateBlockSize;
        int status = inflate(&stream, Z_SYNC_FLUSH);
        // Data that end early stop here with Z_BUF_ERROR: no input left, no progress.
        if (status != Z_OK && status != Z_STREAM_END) {
            Fail(kQKPayloadErrorInflate);
            break;
        }
        // Output is dealt with before the end status is looked at, because the call that reports
        // Z_STREAM_END can also have produced the last bytes.
        uint32_t produced = kQKPayloadInflateBlockSize - stream.avail_out;
        if (produced != 0) {
            // Never deliver a byte beyond the recorded size.
            if (produced > entry.size - offset) {
                Fail(kQKPayloadErrorSizeMismatch);
                break;
            }
            crc = libdeflate_crc32(crc, block, produced);
            // A callback that answers false stops the extraction without setting an error code;
            // s_last_error keeps what it held unless the callback changes it.
            if (!callback(context, block, produced, offset, entry.size))
                break;
            offset += produced;
        }
        if (status == Z_STREAM_END) {
            // A stream can end properly and still be too short, so the size is compared before the
            // CRC.
            if (offset != entry.size)
                Fail(kQKPayloadErrorSizeMismatch);
            else if (crc != entry.crc)
                Fail(kQKPayloadErrorCrcMismatch);
            else
                ok = true;
            break;
        }
    }
    // Success and failure both leave the loop by break, so the zlib state and the block are
    // released here in either case.
    inflateEnd(&stream);
    free(block);
    return ok;
}

struct ReadContext {
    uint8_t *block;
    uint32_t size;
};

bool ReadPiece(void *context, const void *bytes, uint32_t count, uint32_t offset, uint32_t) {
    ReadContext *read = static_cast<ReadContext *>(context);
    // Added in 64 bits so that a large offset cannot wrap around and pass the test.
    if (uint64_t(offset) + count > read->size)
        return false;
    if (count != 0)
        memcpy(read->block + offset, bytes, count);
    return true;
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
            // In a local header the first five 16-bit fields end at byte 14. The CRC is read from
            // source byte 14 but written at (14 + 3) & ~3 = 16, where the structure has it.
            at = (at + 3) & ~size_t(3);
            // Put together byte by byte, so the source may be unaligned and the processor's byte
            // order does not matter.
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

int32_t QKPayloadLastError() {
    return s_last_error;
}

// Answers true whatever the code, unlike Fail.
bool QKPayloadSetLastError(int32_t code) {
    s_last_error = code;
    return true;
}

bool QKPayloadArchiveOpen(const void *data, uint64_t size, QKPayloadArchive *&r_archive) {
    if (size == 0)
        return Fail(kQKPayloadErrorEmpty);
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    uint64_t end_offset = 0;
    EndRecord end;
    if (size > kQKPayloadMaxArchiveSize || !FindEndRecord(bytes, size, end_offset, end))
        return Fail(kQKPayloadErrorNoEndRecord);

    // Zeroed memory matters: ReadDirectory appends at entry_count, which must start at 0.
    QKPayloadArchive *archive = static_cast<QKPayloadArchive *>(calloc(1, sizeof *archive));
    if (archive == nullptr)
        return Fail(kQKPayloadErrorOutOfMemory);
    archive->data = bytes;
    archive->size = uint32_t(size);
    // At least one element is asked for, because calloc may answer null for none, and an empty
    // archive would then look like a lack of memory.
    archive->entries = static_cast<QKPayloadEntry *>(
        calloc(end.total_entries != 0 ? end.total_entries : 1, sizeof(QKPayloadEntry)));
    if (archive->entries == nullptr) {
        free(archive);
        return Fail(kQKPayloadErrorOutOfMemory);
    }
    if (!ReadDirectory(archive, end_offset, end)) {
        // Frees the partly filled archive; r_archive is assigned only on success.
        QKPayloadArchiveFree(archive);
        return false;
    }
    r_archive = archive;
    return true;
}

// Releases the names, the array and the archive itself, but not the data, which stay the caller's.
void QKPayloadArchiveFree(QKPayloadArchive *archive) {
    if (archive == nullptr)
        return;
    for (uint32_t i = 0; i < archive->entry_count; i++)
        QKValueRelease(archive->entries[i].name);
    free(archive->entries);
    free(archive);
}

bool QKPayloadArchiveList(QKPayloadArchive *archive, QKPayloadListCallback callback,
                          void *context) {
    // Names are passed in directory order without an added reference. The first false from the
    // callback ends the walk and sets no error code here.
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
    return true;
}

// Success means that the callback received every byte of the entry, in order, exactly the
// recorded size in all, and that their CRC-32 matched.
bool QKPayloadArchiveExtract(QKPayloadArchive *archive, QKStringRef name,
                             QKPayloadExtractCallback callback, void *context) {
    QKPayloadEntry *entry;
    if (!FindEntry(archive, name, entry))
        return false;
    uint64_t start;
    if (!LocateData(archive, *entry, start))
        return false;
    // Method 0 is stored and 8 is deflate; other methods can be listed and described but not
    // extracted.
    switch (entry->method) {
    case 0:
        return ExtractStored(archive, *entry, start, callback, context);
    case 8:
        return ExtractDeflated(archive, *entry, start, callback, context);
    default:
        return Fail(kQKPayloadErrorUnsupportedMethod);
    }
}

bool QKPayloadArchiveReadEntry(QKPayloadArchive *archive, QKStringRef name, void *&r_bytes,
                               uint32_t &r_size) {
    // The recorded size is looked up first so that one block can take the whole entry, which
    // ReadPiece then fills piece by piece. On success the caller owns the block and releases it
    // with free; on failure the outputs are left untouched.
    QKPayloadEntryInfo info;
    if (!QKPayloadArchiveDescribe(archive, name, info))
        return false;
    ReadContext read;
    read.size = info.size;
    // One byte is allocated for an empty entry, so null here means a failed allocation.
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
