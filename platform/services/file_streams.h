// The stream helpers: the operations of a file handle as the engine's stream results
// (0 success, 2 error, 3 end of file), memory and callback streams, and the detection of a
// text file's encoding from its byte-order mark. Null handles fail (or are ignored by close).
#pragma once

#include <cstdint>

#include "platform/services/file_handle.h"

// Stream results.
constexpr uint32_t kQKSystemStreamOk = 0;
constexpr uint32_t kQKSystemStreamError = 2;
constexpr uint32_t kQKSystemStreamEnd = 3;

// Detected text encodings of a file (its byte-order mark).
constexpr uint32_t kQKFileEncodingNone = 1;
constexpr uint32_t kQKFileEncodingUTF8 = 2;
constexpr uint32_t kQKFileEncodingUTF16 = 3; // host order
constexpr uint32_t kQKFileEncodingUTF16LE = 4;
constexpr uint32_t kQKFileEncodingUTF16BE = 5;
constexpr uint32_t kQKFileEncodingUTF32 = 6; // host order
constexpr uint32_t kQKFileEncodingUTF32LE = 7;
constexpr uint32_t kQKFileEncodingUTF32BE = 8;

// Closes and deletes the handle (null is ignored).
void QKSystemCloseFile(QKFileHandle *handle);
uint32_t QKSystemRead(void *buffer, uint32_t length, QKFileHandle *handle, uint32_t &r_count);
uint32_t QKSystemReadExactly(void *buffer, uint32_t length, QKFileHandle *handle);
uint32_t QKSystemWrite(const void *bytes, uint32_t size, uint32_t count, QKFileHandle *handle);
uint32_t QKSystemWriteAt(const void *bytes, uint32_t count, uint64_t position, QKFileHandle *handle);
uint32_t QKSystemPutBackChar(uint8_t byte, QKFileHandle *handle);
uint32_t QKSystemSeekSet(QKFileHandle *handle, int64_t offset);
uint32_t QKSystemSeekCurrent(QKFileHandle *handle, int64_t offset);
uint32_t QKSystemSeekEnd(QKFileHandle *handle, int64_t offset);
uint64_t QKSystemTell(QKFileHandle *handle);
uint64_t QKSystemGetFileSize(QKFileHandle *handle);
bool QKSystemIsAtEndOfFile(QKFileHandle *handle);
uint32_t QKSystemFlushFile(QKFileHandle *handle);
uint32_t QKSystemTruncateFile(QKFileHandle *handle);
uint32_t QKSystemSyncFile(QKFileHandle *handle);
// Read-only over the caller's bytes (kept alive by the caller), position 0.
QKFileHandle *QKSystemOpenMemoryFile(const void *bytes, uint32_t count);
QKFileHandle *QKSystemOpenWritableMemoryFile();
// Takes the stream's bytes (freed with QKMemoryDeallocate) and closes it; 0 when the bytes
// were handed over, else 2 (the stream is closed either way).
uint32_t QKSystemCloseMemoryFileTakingBuffer(QKFileHandle *handle, void *&r_bytes, uint32_t &r_count);
struct QKSystemMemoryFileBuffer {
    QKFileHandle *handle;
    void *bytes;
    uint32_t count;
};
uint32_t QKSystemCloseMemoryFileTakingBufferRecord(QKSystemMemoryFileBuffer &x_record);
QKFileHandle *QKSystemOpenCallbackFile(const QKFileHandleCallbacks *callbacks, void *context);
// The byte-order mark's encoding; the position is kept.
uint32_t QKSystemDetectTextEncoding(QKFileHandle *handle);
// The same rule over bytes in memory.
uint32_t QKSystemDetectTextEncodingOfBytes(const void *bytes, uint64_t count);
// The value library's text encoding (QKStringEncoding) of a detected file encoding; native
// (1) for none and for any code that is not one.
uint32_t QKSystemTextEncodingFromFileEncoding(uint32_t code);
