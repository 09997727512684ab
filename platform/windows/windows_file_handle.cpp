/*
 * Carries the engine's stream calls to Windows handles, and closes streams that lie over mapped
 * views. A read goes down a pipe path that takes only what is there, or a file path that keeps
 * reading until the request is filled or the file ends. Both hand out a byte that was put back
 * before asking the system for more, and both record whether the end was met. Closing deletes the
 * object, so it must be the last call on a stream.
 */
#include "platform/windows/windows_file_handle.h"

#include <windows.h>

#include "platform/services/engine_record.h"
#include "platform/windows/engine_support.h"

// Reads of files go to the system in pieces of at most this many bytes.
constexpr uint32_t kFileReadPiece = 4u * 1024u * 1024u;

// ---------------------------------------------------------------------------------------
// Windows handles

QKWindowsFileHandle::QKWindowsFileHandle(void *handle, bool is_pipe)
    : m_handle(handle), m_put_back(-1), m_is_pipe(is_pipe), m_at_end(false) {}

void QKWindowsFileHandle::close() {
    if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
    delete this;
}

// Answers what the latest read found without asking the system. After reading exactly the last 10
// bytes of a file it is still false; the next read gets nothing and sets it.
bool QKWindowsFileHandle::isAtEnd() {
    return m_at_end;
}

bool QKWindowsFileHandle::read(void *buffer, uint32_t length, uint32_t &r_count) {
    r_count = 0;
    if (m_handle == nullptr || m_handle == INVALID_HANDLE_VALUE) {
        QKPlatformRecordSystemError();
        return false;
    }
    if (length == 0)
        return true;
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    return m_is_pipe ? readPipe(bytes, length, r_count) : readFile(bytes, length, r_count);
}

// Reads what the pipe holds now, never waiting for more. A pending put-back byte counts as
// available, but stays pending when the pipe can't be asked.
bool QKWindowsFileHandle::readPipe(uint8_t *buffer, uint32_t length, uint32_t &r_count) {
    DWORD available = 0;
    // Peeking tells how many bytes wait without removing them; a plain ReadFile on an empty pipe
    // would block. A broken pipe means the writing side has closed and nothing is left, so it
    // counts as the end and not as an error to record.
    if (!PeekNamedPipe(m_handle, nullptr, 0, nullptr, &available, nullptr)) {
        DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
            m_at_end = true;
            return false;
        }
        m_at_end = false;
        QKPlatformRecordSystemError();
        return false;
    }
    // Added in 64 bits so that the extra byte can't wrap the sum. With 3 bytes waiting, one put
    // back and a length of 10, wanted is 4: one from m_put_back, then 3 from ReadFile.
    uint64_t ready = uint64_t(available) + (m_put_back >= 0 ? 1 : 0);
    uint32_t wanted = ready < length ? uint32_t(ready) : length;
    uint32_t count = 0;
    if (wanted > 0 && m_put_back >= 0) {
        buffer[0] = uint8_t(m_put_back);
        m_put_back = -1;
        count = 1;
    }
    if (wanted > count) {
        DWORD got = 0;
        if (!ReadFile(m_handle, buffer + count, wanted - count, &got, nullptr)) {
            // The count still covers a put-back byte already delivered, since it has left
            // m_put_back and would otherwise be lost.
            r_count = count;
            if (GetLastError() == ERROR_HANDLE_EOF) {
                m_at_end = true;
            } else {
                QKPlatformRecordSystemError();
                m_at_end = false;
            }
            return false;
        }
        count += got;
    }
    // An empty but open pipe also comes here: success with a count of 0 and no end means "nothing
    // yet".
    m_at_end = false;
    r_count = count;
    return true;
}

bool QKWindowsFileHandle::readFile(uint8_t *buffer, uint32_t length, uint32_t &r_count) {
    if (m_put_back >= 0) {
        // The pending byte first, then one read for the rest.
        buffer[0] = uint8_t(m_put_back);
        m_put_back = -1;
        uint32_t count = 1;
        uint32_t rest = length - 1;
        DWORD got = 0;
        if (rest > 0 && !ReadFile(m_handle, buffer + 1, rest, &got, nullptr)) {
            QKPlatformRecordSystemError();
            r_count = count;
            return false;
        }
        count += got;
        r_count = count;
        if (got < rest) {
            m_at_end = true;
            return false;
        }
        m_at_end = false;
        return true;
    }
    uint32_t count = 0;
    while (count < length) {
        // A request for 10 MiB goes out as pieces of 4, 4 and 2 MiB. A piece that comes back short
        // is no end by itself; the loop asks again for the rest.
        uint32_t piece = length - count < kFileReadPiece ? length - count : kFileReadPiece;
        DWORD got = 0;
        if (!ReadFile(m_handle, buffer + count, piece, &got, nullptr)) {
            QKPlatformRecordSystemError();
            r_count = count;
            return false;
        }
        // A successful ReadFile of 0 bytes is how Windows reports the end of a file. The call
        // still succeeds, so callers must look at r_count, which may be less than length or even
        // 0.
        if (got == 0) {
            m_at_end = true;
            r_count = count;
            return true;
        }
        count += got;
    }
    m_at_end = false;
    r_count = count;
    return true;
}

bool QKWindowsFileHandle::write(const void *bytes, uint32_t length) {
    // Writes to the engine's standard input are discarded.
    if (this == QKplatformengine.std_input)
        return true;
    if (length == 0)
        return true;
    DWORD written = 0;
    if (!WriteFile(m_handle, bytes, length, &written, nullptr))
        return false;
    // A partial write answers false although some bytes have gone out, and the count is not passed
    // on.
    return written == length;
}

bool QKWindowsFileHandle::seek(int64_t offset, int whence) {
    // Any whence other than set or current is taken as relative to the end.
    DWORD method = whence == kQKFileSeekSet ? FILE_BEGIN : whence == kQKFileSeekCurrent ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(m_handle, distance, nullptr, method))
        return false;
    // A byte put back belongs to the old position.
    m_put_back = -1;
    m_at_end = false;
    return true;
}

// Makes the system's current file position the new end of the file, so a seek to the wanted size
// comes first.
bool QKWindowsFileHandle::truncate() {
    return SetEndOfFile(m_handle) != 0;
}

// Sets the file position to where it already is, so nothing moves; forcing data out to the device
// is left to flush.
bool QKWindowsFileHandle::sync() {
    LARGE_INTEGER zero, position;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_handle, zero, &position, FILE_CURRENT))
        return false;
    return SetFilePointerEx(m_handle, position, nullptr, FILE_BEGIN) != 0;
}

bool QKWindowsFileHandle::flush() {
    return FlushFileBuffers(m_handle) != 0;
}

// There is room for one byte. A second call fails until a read takes the first or a seek drops it.
bool QKWindowsFileHandle::putBack(uint8_t byte) {
    if (m_put_back >= 0)
        return false;
    m_put_back = byte;
    return true;
}

uint64_t QKWindowsFileHandle::tell() {
    LARGE_INTEGER zero, position;
    zero.QuadPart = 0;
    // A failure answers 0, which can't be told from the start of the file.
    if (!SetFilePointerEx(m_handle, zero, &position, FILE_CURRENT))
        return 0;
    return uint64_t(position.QuadPart);
}

void *QKWindowsFileHandle::getNative() {
    return m_handle;
}

uint64_t QKWindowsFileHandle::getSize() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_handle, &size))
        return 0;
    return uint64_t(size.QuadPart);
}

// No memory buffer stands behind a system handle, so there is none to hand over; the out values
// stay untouched.
bool QKWindowsFileHandle::takeBuffer(void *&r_bytes, uint32_t &r_length) {
    return false;
}

// ---------------------------------------------------------------------------------------
// Mapped views

QKMappedFileHandle::QKMappedFileHandle(const void *view, uint32_t length, void *mapping)
    : QKMemoryFileHandle(view, length), m_mapping(mapping) {}

// The bytes belong to the mapping and not to the heap, so they are unmapped, never freed. Pointers
// into the view are dead afterwards.
void QKMappedFileHandle::close() {
    UnmapViewOfFile(m_buffer);
    CloseHandle(m_mapping);
    delete this;
}
