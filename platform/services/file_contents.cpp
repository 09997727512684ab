/*
 * Opens files by engine path and moves whole files between disk and memory as text or raw bytes.
 * Loads go through LoadFileBytes, which hands a heap buffer to its caller; the text path then
 * finds the byte-order mark, decodes what follows it and normalises line endings, while the binary
 * path gives the buffer to a data value. Saves build their bytes first and end in SaveFileBytes.
 * The shared state is the platform result: each failing step of these loads and saves leaves its
 * message there, and SaveFileBytes even derives its answer from it, so the order of clearing and
 * setting matters.
 */
#include "platform/services/file_contents.h"

#include "platform/services/engine_record.h"
#include "platform/services/file_streams.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "util/cstring.h"

// The native path is needed only for the open call, so it is released before the handle is tested,
// which covers both outcomes. The caller owns the returned handle and ends it with close.
QKFileHandle *QKSystemOpenFile(QKStringRef path, uint32_t mode, bool may_map, bool map_always, int64_t offset) {
    QKStringRef native = nullptr;
    if (!QKSystemResolveToNative(path, native))
        return nullptr;
    QKSystemServices *services = QKSystemGetServices();
    QKFileHandle *file;
    if (map_always)
        file = services->openMappedFile(native, mode);
    else
        file = services->openFileOrDevice(native, mode, may_map && QKplatformengine.memory_mapping);
    QKValueRelease(native);
    if (file == nullptr)
        return nullptr;
    // Append ignores the offset argument, because its position has to be the end of the existing
    // content. For the other modes offset 0 needs no seek, as a new handle is taken to start
    // there.
    if (mode == kQKFileModeAppend)
        file->seek(0, kQKFileSeekEnd);
    else if (offset != 0)
        file->seek(offset, kQKFileSeekSet);
    return file;
}

// Native bytes as a string with their line endings normalised (CR LF, LF CR and a lone CR
// become LF).
bool QKSystemNativeTextFromBytes(const char *bytes, uint32_t count, QKStringRef &r_text) {
    QKStringRef raw;
    if (!QKStringCreateWithNativeChars(bytes, count, raw))
        return false;
    // The failure branch releases raw itself, so this code relies on the call consuming raw only
    // when it succeeds.
    if (!QKStringNormaliseLineEndingsAndRelease(raw, r_text)) {
        QKValueRelease(raw);
        return false;
    }
    return true;
}

// Gives the number of leading bytes to skip before decoding. Codes without a fixed byte order and
// "none" fall to 0; detection doesn't return the host-order codes.
static uint32_t ByteOrderMarkLength(uint32_t file_encoding) {
    switch (file_encoding) {
    case kQKFileEncodingUTF8:
        return 3;
    case kQKFileEncodingUTF16LE:
    case kQKFileEncodingUTF16BE:
        return 2;
    case kQKFileEncodingUTF32LE:
    case kQKFileEncodingUTF32BE:
        return 4;
    default:
        return 0;
    }
}

// Reads the whole file. Failures set the result text and answer false.
static bool LoadFileBytes(QKStringRef path, uint8_t *&r_bytes, uint32_t &r_count) {
    // A forbidden disk gives the same text as a failed open, so the result alone doesn't tell the
    // two apart. The test comes before the path is resolved or a handle made.
    if (!QKPlatformCanAccessDisk()) {
        QKPlatformResultSetCString("can't open file");
        return false;
    }
    QKFileHandle *file = QKSystemOpenFile(path, kQKFileModeRead, false, false, 0);
    if (file == nullptr) {
        QKPlatformResultSetCString("can't open file");
        return false;
    }
    // A size beyond the 32-bit length is refused rather than read in part.
    uint64_t size = file->getSize();
    // Starts null because the failure branch below frees it even when the size tests stop the
    // chain before the allocation. The chain's order also keeps the cast to 32 bits behind the
    // range check. A file that yields fewer bytes than its reported size counts as a read error.
    void *bytes = nullptr;
    if (size > UINT32_MAX || size > SIZE_MAX || !QKMemoryAllocate(size_t(size), bytes) ||
        QKSystemReadExactly(bytes, uint32_t(size), file) != kQKSystemStreamOk) {
        QKMemoryDeallocate(bytes);
        file->close();
        QKPlatformResultSetCString("error reading file");
        return false;
    }
    file->close();
    // From here the caller owns the buffer and must free it or pass it on; on failure both outputs
    // stay unset.
    r_bytes = static_cast<uint8_t *>(bytes);
    r_count = uint32_t(size);
    return true;
}

// Writes all bytes to a file made anew. Failures set the result text and answer false.
static bool SaveFileBytes(QKStringRef path, const void *bytes, uint32_t count) {
    // The clear has to come first: the return value at the end is "the result holds no value", so
    // a value left from an earlier operation would make a good write look failed.
    QKPlatformResultClear();
    if (!QKPlatformCanAccessDisk()) {
        QKPlatformResultSetCString("can't open file");
        return false;
    }
    QKFileHandle *file = QKSystemOpenFile(path, kQKFileModeWrite, false, false, 0);
    if (file == nullptr) {
        QKPlatformResultSetCString("can't open file");
        return false;
    }
    // A write error only sets the result and falls through, so that the handle is closed on this
    // path too.
    if (QKSystemWrite(bytes, 1, count, file) != kQKSystemStreamOk)
        QKPlatformResultSetCString("error writing file");
    file->close();
    return QKPlatformResultHoldsNoValue();
}


// For the bytes EF BB BF 41 0D 0A the detected encoding is UTF-8 and the mark is 3, so the 3 bytes
// 41 0D 0A are decoded and normalised to "A" and a line feed. r_text is assigned only on success.
bool QKSystemLoadTextFile(QKStringRef path, QKStringRef &r_text) {
    uint8_t *bytes;
    uint32_t count;
    if (!LoadFileBytes(path, bytes, count))
        return false;
    uint32_t encoding = QKSystemDetectTextEncodingOfBytes(bytes, count);
    uint32_t mark = ByteOrderMarkLength(encoding);
    QKStringRef text = nullptr;
    bool ok;
    if (encoding == kQKFileEncodingNone) {
        ok = QKSystemNativeTextFromBytes(reinterpret_cast<const char *>(bytes), count, text);
    } else {
        // Null at first, so the release below has a defined argument when decoding fails. Count
        // minus mark can't wrap, since detection reports a mark only after comparing that many
        // bytes.
        QKStringRef decoded = nullptr;
        ok = QKStringCreateWithBytes(bytes + mark, count - mark, QKSystemTextEncodingFromFileEncoding(encoding), false,
                                     decoded) &&
             QKStringNormaliseLineEndings(decoded, text);
        QKValueRelease(decoded);
    }
    QKMemoryDeallocate(bytes);
    if (!ok) {
        QKPlatformResultSetCString("error reading file");
        return false;
    }
    QKPlatformResultClear();
    r_text = text;
    return true;
}

bool QKSystemLoadBinaryFile(QKStringRef path, QKDataRef &r_data) {
    uint8_t *bytes;
    uint32_t count;
    if (!LoadFileBytes(path, bytes, count))
        return false;
    // On success the data value takes over the buffer, so there is no copy and no free here. On
    // failure the buffer is still ours and is freed.
    if (!QKDataCreateWithBytesAndRelease(bytes, count, r_data)) {
        QKMemoryDeallocate(bytes);
        QKPlatformResultSetCString("error reading file");
        return false;
    }
    QKPlatformResultClear();
    return true;
}

// Everything that can fail in memory, conversion and both size checks, is done before the file is
// opened, so such a failure leaves an existing file untouched.
bool QKSystemSaveTextFile(QKStringRef path, QKStringRef text) {
    // Line feeds become CR LF; characters without a native byte become "?".
    char *native = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToNative(text, native, count)) {
        QKPlatformResultSetCString("error writing file");
        return false;
    }
    // Counted in 64 bits, because a text of nothing but line feeds doubles in size. "a", line
    // feed, "b" has count 3 and expands to 4.
    uint64_t expanded = count;
    for (uint32_t i = 0; i < count; i++)
        expanded += native[i] == '\n' ? 1 : 0;
    void *buffer = nullptr;
    if (expanded > UINT32_MAX || !QKMemoryAllocate(size_t(expanded), buffer)) {
        QKMemoryDeallocate(native);
        QKPlatformResultSetCString("error writing file");
        return false;
    }
    char *out = static_cast<char *>(buffer);
    // j runs ahead of i by one for each line feed passed and ends equal to expanded, which was
    // checked to fit 32 bits.
    for (uint32_t i = 0, j = 0; i < count; i++) {
        if (native[i] == '\n')
            out[j++] = '\r';
        out[j++] = native[i];
    }
    QKMemoryDeallocate(native);
    bool ok = SaveFileBytes(path, buffer, uint32_t(expanded));
    QKMemoryDeallocate(buffer);
    return ok;
}

// Null data is passed on as no bytes with a count of 0, the same count as for empty data.
bool QKSystemSaveBinaryFile(QKStringRef path, QKDataRef data) {
    return SaveFileBytes(path, data != nullptr ? QKDataGetBytePtr(data) : nullptr,
                         data != nullptr ? QKDataGetByteCount(data) : 0);
}

// No platform has the resource service yet: these report "not supported".
static bool NotSupported() {
    if (QKSystemGetServices() != nullptr && QKSystemGetServices()->getService(kQKSystemServiceResources) != nullptr)
        return false;
    QKPlatformResultSetCString("not supported");
    return true;
}

bool QKSystemLoadResourceFile(QKStringRef path, QKDataRef &r_data) {
    r_data = QKValueRetain(kQKEmptyData);
    return NotSupported();
}
bool QKSystemSaveResourceFile(QKStringRef path, QKDataRef data) {
    return NotSupported();
}
