// Read-only reader of a ZIP archive (single volume, no encryption; Zip64 is refused) that lies
// whole in memory: the installer's payload section or a mapped payload file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/foundation.h"

// One central-directory record, in directory order.
struct QKPayloadEntry {
    QKStringRef name;  // owned; the name bytes taken as native characters
    uint32_t method;   // 0 stored, 8 deflated
    uint32_t crc;
    uint32_t compressed_size;
    uint32_t size;
    uint32_t local_offset;
    uint16_t flags;
    uint16_t dos_time;  // the record's modification time and date, MS-DOS form, local time
    uint16_t dos_date;
    bool self_image;   // the stand-in for the program's own image without its payload (below)
};

// An empty entry whose directory comment is this text stands for the installer's own image
// without the payload section: the uninstaller, which the installer writes from itself at
// install time instead of carrying a second copy of the engine.
constexpr char kQKPayloadSelfImageComment[] = "quenlark: the installer's own image";
constexpr uint16_t kQKPayloadSelfImageCommentLength = sizeof kQKPayloadSelfImageComment - 1;

// Where an archive's bytes come from when they are not in memory: a file read piece by
// piece, so that a payload of hundreds of megabytes never occupies memory.
struct QKPayloadSource {
    // length bytes at offset of the archive into buffer; false when they cannot all be read.
    bool (*read)(void *context, uint64_t offset, void *buffer, uint32_t length);
    void *context;  // borrowed: the caller keeps it alive while the archive is open
};

struct QKPayloadArchive {
    const uint8_t *data;  // borrowed: the caller keeps the bytes alive while the archive is open;
                          // none when the bytes come from source
    uint32_t size;
    uint32_t entry_count;
    QKPayloadEntry *entries;  // room for the end record's total entry count
    // Open addressing over the caseless names: slot values are entry index + 1, 0 empty;
    // bucket_mask + 1 slots, a power of two. None: lookups scan the table.
    uint32_t *buckets;
    uint32_t bucket_mask;
    QKPayloadSource source;
    uint8_t *spare;  // a source's input block, kept between extractions; none while one uses it
    // The entry after the one extracted to an output, inflated ahead on a thread of its own
    // while the caller writes; none until the first such extraction.
    struct QKPayloadPrefetch *prefetch;
    uint32_t depth;  // extractions running (a callback may start another)
};

struct QKPayloadEntryInfo {
    uint32_t crc;
    uint32_t compressed_size;
    uint32_t size;
    uint16_t dos_time;  // the entry's modification time and date, MS-DOS form
    uint16_t dos_date;
    bool self_image;
};

// Codes of the last error, one per thread; set by every failure, cleared by nothing.
enum : int32_t {
    kQKPayloadErrorNone = 0,
    kQKPayloadErrorOutOfMemory = 1,
    kQKPayloadErrorEmpty = 2,
    kQKPayloadErrorNoEndRecord = 3,            // also an archive of 4 GiB or more
    kQKPayloadErrorDirectoryTruncated = 4,     // a record's fixed part runs past the end record
    kQKPayloadErrorDirectorySignature = 5,
    kQKPayloadErrorDirectoryRecordTruncated = 6,  // name, extra field or comment run past it
    kQKPayloadErrorBadOffset = 7,              // local offset or compressed size past the directory
    kQKPayloadErrorNoSuchEntry = 8,
    kQKPayloadErrorLocalSignature = 9,
    kQKPayloadErrorDataOutOfBounds = 10,       // local header or entry data past the archive end
    kQKPayloadErrorCrcMismatch = 11,
    kQKPayloadErrorInflate = 12,
    kQKPayloadErrorUnsupportedMethod = 13,     // neither stored nor deflated
    kQKPayloadErrorSizeMismatch = 14,          // the data do not give the recorded size
    kQKPayloadErrorCallbackRefused = 15,       // the extract callback answered false
    kQKPayloadErrorZip64 = 16,                 // the end record defers to Zip64 records
    kQKPayloadErrorUnsafeName = 17,            // a name that would land outside the target
    kQKPayloadErrorLocalMismatch = 18,         // a local header that disagrees with its record
    kQKPayloadErrorOverlap = 19,               // two entries' headers and data share bytes
    kQKPayloadErrorRead = 20,                  // the source could not read the bytes
};

// Archive size limit: ZIP offsets are 32-bit, so 4 GiB or more is refused.
constexpr uint64_t kQKPayloadMaxArchiveSize = 0xFFFFFFFFull;

// Size of the block that deflated data pass through, and of the pieces delivered.
constexpr uint32_t kQKPayloadInflateBlockSize = 65536;
// A deflated entry up to this size is inflated whole, in one call, when its output region
// holds it; a larger one streams through the regions.
constexpr uint32_t kQKPayloadWholeInflateLimit = 1024 * 1024;
// A deflated entry up to this size (inflated and compressed) is inflated ahead, whole.
constexpr uint32_t kQKPayloadPrefetchLimit = 4 * 1024 * 1024;
// The block a source is read in.
constexpr uint32_t kQKPayloadSourceBlock = 1024 * 1024;

using QKPayloadListCallback = bool (*)(void *context, QKStringRef name);
// count bytes at offset of an entry of total bytes; false stops the extraction with failure
// (kQKPayloadErrorCallbackRefused).
using QKPayloadExtractCallback = bool (*)(void *context, const void *bytes, uint32_t count,
                                          uint32_t offset, uint32_t total);

// Where the inflated bytes of an extraction go when the caller keeps them past the callback
// (a writer thread writing them while the next ones inflate): every region comes from the
// caller, is filled by inflate, delivered through deliver in pieces of at most
// kQKPayloadInflateBlockSize bytes, and never touched by the reader again. A stored entry's
// bytes are delivered in place, as by QKPayloadArchiveExtract.
struct QKPayloadOutput {
    // A region of r_capacity bytes, a non-zero multiple of kQKPayloadInflateBlockSize; none
    // stops the extraction with failure (kQKPayloadErrorCallbackRefused).
    uint8_t *(*next_region)(void *context, uint32_t &r_capacity);
    QKPayloadExtractCallback deliver;
    void *context;
};

bool QKPayloadArchiveOpen(const void *data, uint64_t size, QKPayloadArchive *&r_archive);
// The same over bytes read from a source as they are needed: the directory is read once, an
// entry's data in blocks of kQKPayloadSourceBlock bytes. Reads that fail fail the operation
// (kQKPayloadErrorRead).
bool QKPayloadArchiveOpenSource(const QKPayloadSource &source, uint64_t size, QKPayloadArchive *&r_archive);
void QKPayloadArchiveFree(QKPayloadArchive *archive);
bool QKPayloadArchiveList(QKPayloadArchive *archive, QKPayloadListCallback callback,
                          void *context);
bool QKPayloadArchiveDescribe(QKPayloadArchive *archive, QKStringRef name,
                              QKPayloadEntryInfo &r_info);
bool QKPayloadArchiveExtract(QKPayloadArchive *archive, QKStringRef name,
                             QKPayloadExtractCallback callback, void *context);
// An entry extracted this way, up to kQKPayloadPrefetchLimit bytes and deflated, may be
// delivered in place from a block of the archive's, which stays as it is until the next
// extraction begins; meanwhile the entry after it in directory order is inflated ahead.
bool QKPayloadArchiveExtractTo(QKPayloadArchive *archive, QKStringRef name, const QKPayloadOutput &output);
// The whole entry in a new block of exactly its size, to be freed with free().
bool QKPayloadArchiveReadEntry(QKPayloadArchive *archive, QKStringRef name, void *&r_bytes,
                               uint32_t &r_size);

// Copies little-endian fields from packed source bytes into a record with natural
// alignment: "I"/"i" a 32-bit field aligned to 4, "S"/"s" a 16-bit field aligned to 2;
// other letters are skipped.
void QKPayloadParseRecord(void *destination, const void *source, const char *layout);

// Whether an entry name is a relative path that stays inside the folder it is extracted to
// and that Windows can hold: '/'-separated components, none empty (a trailing '/' marks a
// folder), ".", "..", a device name (con, nul, com1, ...; with or without an extension), or
// ending in a dot or a space; no backslash, drive colon, control character or any of
// <>:"|?*.
bool QKPayloadNameIsSafe(const uint8_t *name, uint32_t length);

// The name of the entry that the last open refused with kQKPayloadErrorUnsafeName (borrowed;
// none before the first such refusal).
QKStringRef QKPayloadLastRefusedName();

int32_t QKPayloadLastError();
bool QKPayloadSetLastError(int32_t code);

// The CRC-32 of ZIP archives, continued over more bytes (0 to begin).
uint32_t QKPayloadCrc32(uint32_t crc, const void *bytes, size_t count);
