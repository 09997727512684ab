/*
 * Turns the boolean answers of file handles into the engine's stream results, makes memory and
 * callback streams, and recognises byte-order marks. Most helpers test for a null handle, make one
 * virtual call and map its answer. Reads also refuse to run while the engine's low-memory flag is
 * raised, and writes treat the engine's standard input stream specially. The makers return null
 * when the object can't be allocated, which the helpers taking a handle accept as a failure.
 */
#include "platform/services/file_streams.h"

#include <new>

#include "foundation/string.h"
#include "platform/services/engine_record.h"

void QKSystemCloseFile(QKFileHandle *handle) {
    if (handle != nullptr)
        handle->close();
}

// The end flag is looked at before the boolean, because a memory stream answers true on a short
// read and a callback stream answers false at its end. Asking for 10 bytes with 4 left gives
// r_count 4 and result 3, so callers must use the count even when the result isn't 0.
uint32_t QKSystemRead(void *buffer, uint32_t length, QKFileHandle *handle, uint32_t &r_count) {
    r_count = 0;
    if (QKplatformengine.low_memory || buffer == nullptr || handle == nullptr)
        return kQKSystemStreamError;
    bool ok = handle->read(buffer, length, r_count);
    if (handle->isAtEnd())
        return kQKSystemStreamEnd;
    return ok ? kQKSystemStreamOk : kQKSystemStreamError;
}

// For callers that can't use a partial block: a short read is an error (2) here, not an end of
// file (3), and the count isn't reported.
uint32_t QKSystemReadExactly(void *buffer, uint32_t length, QKFileHandle *handle) {
    if (QKplatformengine.low_memory || buffer == nullptr || handle == nullptr)
        return kQKSystemStreamError;
    uint32_t count = 0;
    if (!handle->read(buffer, length, count) || count != length)
        return kQKSystemStreamError;
    return kQKSystemStreamOk;
}

// Bytes sent to the standard input stream are dropped and reported as written. The null test in
// front keeps a null handle from matching a standard input that hasn't been made.
uint32_t QKSystemWrite(const void *bytes, uint32_t size, uint32_t count, QKFileHandle *handle) {
    if (handle != nullptr && handle == QKplatformengine.std_input)
        return kQKSystemStreamOk;
    if (handle == nullptr)
        return kQKSystemStreamError;
    // Multiplied in 64 bits: 65536 items of 65536 bytes make 2^32, which is refused, where a
    // 32-bit product would wrap to 0 and report success.
    uint64_t total = uint64_t(size) * count;
    if (total > UINT32_MAX || !handle->write(bytes, uint32_t(total)))
        return kQKSystemStreamError;
    return kQKSystemStreamOk;
}

// Writes elsewhere in the stream and returns to the old position. Memory streams refuse a position
// beyond their end, so there this can overwrite or extend but not skip ahead.
uint32_t QKSystemWriteAt(const void *bytes, uint32_t count, uint64_t position, QKFileHandle *handle) {
    if (handle == nullptr)
        return kQKSystemStreamError;
    uint64_t previous = handle->tell();
    bool ok = handle->seek(int64_t(position), kQKFileSeekSet);
    ok = ok && handle->write(bytes, count);
    // The seek stands to the left of && so that it runs even after a failed write; the other way
    // round, a failure would leave the stream at the wrong place.
    ok = handle->seek(int64_t(previous), kQKFileSeekSet) && ok;
    return ok ? kQKSystemStreamOk : kQKSystemStreamError;
}

uint32_t QKSystemPutBackChar(uint8_t byte, QKFileHandle *handle) {
    return handle != nullptr && handle->putBack(byte) ? kQKSystemStreamOk : kQKSystemStreamError;
}

uint32_t QKSystemSeekSet(QKFileHandle *handle, int64_t offset) {
    return handle != nullptr && handle->seek(offset, kQKFileSeekSet) ? kQKSystemStreamOk : kQKSystemStreamError;
}

uint32_t QKSystemSeekCurrent(QKFileHandle *handle, int64_t offset) {
    return handle != nullptr && handle->seek(offset, kQKFileSeekCurrent) ? kQKSystemStreamOk : kQKSystemStreamError;
}

uint32_t QKSystemSeekEnd(QKFileHandle *handle, int64_t offset) {
    return handle != nullptr && handle->seek(offset, kQKFileSeekEnd) ? kQKSystemStreamOk : kQKSystemStreamError;
}

uint64_t QKSystemTell(QKFileHandle *handle) {
    return handle != nullptr ? handle->tell() : 0;
}

uint64_t QKSystemGetFileSize(QKFileHandle *handle) {
    return handle != nullptr ? handle->getSize() : 0;
}

// Compares position with size, so it is true as soon as the last byte has been read, while the
// handle's own flag waits for a read that falls short.
bool QKSystemIsAtEndOfFile(QKFileHandle *handle) {
    return handle != nullptr && handle->tell() == handle->getSize();
}

uint32_t QKSystemFlushFile(QKFileHandle *handle) {
    return handle != nullptr && handle->flush() ? kQKSystemStreamOk : kQKSystemStreamError;
}

uint32_t QKSystemTruncateFile(QKFileHandle *handle) {
    return handle != nullptr && handle->truncate() ? kQKSystemStreamOk : kQKSystemStreamError;
}

uint32_t QKSystemSyncFile(QKFileHandle *handle) {
    return handle != nullptr && handle->sync() ? kQKSystemStreamOk : kQKSystemStreamError;
}

QKFileHandle *QKSystemOpenMemoryFile(const void *bytes, uint32_t count) {
    return new (std::nothrow) QKMemoryFileHandle(bytes, count);
}

QKFileHandle *QKSystemOpenWritableMemoryFile() {
    return new (std::nothrow) QKMemoryFileHandle();
}

// The bytes must be taken before close, which deletes the handle. A read-only stream gives nothing
// up: the result is 2 and its bytes stay with their owner.
uint32_t QKSystemCloseMemoryFileTakingBuffer(QKFileHandle *handle, void *&r_bytes, uint32_t &r_count) {
    if (handle == nullptr)
        return kQKSystemStreamError;
    bool taken = handle->takeBuffer(r_bytes, r_count);
    handle->close();
    return taken ? kQKSystemStreamOk : kQKSystemStreamError;
}

// The record supplies the handle and receives the bytes and count. Its handle field isn't changed,
// so it must not be used after the call.
uint32_t QKSystemCloseMemoryFileTakingBufferRecord(QKSystemMemoryFileBuffer &x_record) {
    return QKSystemCloseMemoryFileTakingBuffer(x_record.handle, x_record.bytes, x_record.count);
}

QKFileHandle *QKSystemOpenCallbackFile(const QKFileHandleCallbacks *callbacks, void *context) {
    return new (std::nothrow) QKCallbackFileHandle(callbacks, context);
}

// Byte-order marks, longest first: FF FE 00 00 is UTF-32, not UTF-16 followed by NULs.
uint32_t QKSystemDetectTextEncodingOfBytes(const void *bytes, uint64_t count) {
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    // The first four bytes FF FE 00 00 also satisfy the two-byte test below, so the order of these
    // blocks decides the answer. With only FF FE 41 00, the four-byte tests fail and the answer is
    // UTF-16LE.
    if (count >= 4) {
        if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
            return kQKFileEncodingUTF32LE;
        if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
            return kQKFileEncodingUTF32BE;
    }
    if (count >= 2) {
        if (b[0] == 0xFE && b[1] == 0xFF)
            return kQKFileEncodingUTF16BE;
        if (b[0] == 0xFF && b[1] == 0xFE)
            return kQKFileEncodingUTF16LE;
    }
    if (count >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return kQKFileEncodingUTF8;
    return kQKFileEncodingNone;
}

uint32_t QKSystemTextEncodingFromFileEncoding(uint32_t code) {
    switch (code) {
    case kQKFileEncodingUTF8:
        return kQKStringEncodingUTF8;
    case kQKFileEncodingUTF16:
        return kQKStringEncodingUTF16;
    case kQKFileEncodingUTF16LE:
        return kQKStringEncodingUTF16LE;
    case kQKFileEncodingUTF16BE:
        return kQKStringEncodingUTF16BE;
    case kQKFileEncodingUTF32:
        return kQKStringEncodingUTF32;
    case kQKFileEncodingUTF32LE:
        return kQKStringEncodingUTF32LE;
    case kQKFileEncodingUTF32BE:
        return kQKStringEncodingUTF32BE;
    default:
        return kQKStringEncodingNative;
    }
}

// Reads at most the first four bytes and goes back to where the stream was. Fewer than 2 bytes
// can't hold a mark, so a stream whose size is reported as 0, as callback streams do, gives "none"
// without a read.
uint32_t QKSystemDetectTextEncoding(QKFileHandle *handle) {
    if (handle == nullptr)
        return kQKFileEncodingNone;
    uint64_t position = handle->tell();
    uint64_t size = handle->getSize();
    uint8_t head[4] = {0, 0, 0, 0};
    uint32_t count = 0;
    uint32_t wanted = size >= 4 ? 4 : uint32_t(size);
    uint32_t encoding = kQKFileEncodingNone;
    // The count really read is passed on, not the number wanted, so the zeros that fill head are
    // never taken for file content.
    if (wanted >= 2 && handle->seek(0, kQKFileSeekSet) && handle->read(head, wanted, count))
        encoding = QKSystemDetectTextEncodingOfBytes(head, count);
    handle->seek(int64_t(position), kQKFileSeekSet);
    return encoding;
}
