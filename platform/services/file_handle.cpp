/*
 * Implements two kinds of byte stream behind the common handle interface: one over a block of
 * memory and one that forwards to caller-supplied callbacks. The memory stream tells its forms
 * apart by capacity: 0 with a buffer means borrowed, read-only bytes, 0 without one means writable
 * but not yet grown, and anything else means an owned buffer. Its methods keep position <= length,
 * and for an owned buffer length <= capacity, which reads and writes rely on for their arithmetic.
 * In both kinds the end flag is set by a read and cleared by a successful seek. Closing deletes
 * the object, so a handle can't be used afterwards.
 */
#include "platform/services/file_handle.h"

#include <algorithm>
#include <cstring>

#include "foundation/value.h"

// Writable memory streams grow in multiples of this many bytes, and by at least half their
// size, so that a stream written in small pieces costs amortised constant time per byte.
constexpr uint32_t kMemoryGrowStep = 4096;

// A read-only stream over no bytes still needs a buffer address: a null buffer with
// capacity 0 is how a writable stream that has not grown yet looks.
static const uint8_t kNoBytes[1] = {0};

// ---------------------------------------------------------------------------------------
// Memory blocks

QKMemoryFileHandle::QKMemoryFileHandle(const void *bytes, uint32_t length)
    : m_buffer(const_cast<uint8_t *>(bytes != nullptr ? static_cast<const uint8_t *>(bytes) : kNoBytes)), m_position(0),
      m_length(bytes != nullptr ? length : 0), m_capacity(0), m_at_end(false) {}

// Nothing is allocated until the first write that carries bytes.
QKMemoryFileHandle::QKMemoryFileHandle()
    : m_buffer(nullptr), m_position(0), m_length(0), m_capacity(0), m_at_end(false) {}

void QKMemoryFileHandle::close() {
    // Capacity 0 with a buffer: the bytes are the caller's.
    if (m_capacity != 0)
        QKMemoryDeallocate(m_buffer);
    delete this;
}

// This is the flag of the last read, not a comparison of positions: a stream read exactly to its
// last byte still answers false until a further read comes up short.
bool QKMemoryFileHandle::isAtEnd() {
    return m_at_end;
}

// A short read still answers true; the caller learns of it from r_count and the end flag. With
// length 10 and position 8, a read of 5 copies 2 bytes, moves to 10 and sets the flag, while a
// read of 2 leaves it clear.
bool QKMemoryFileHandle::read(void *buffer, uint32_t length, uint32_t &r_count) {
    uint32_t remaining = m_length - m_position;
    uint32_t count = length < remaining ? length : remaining;
    if (count > 0)
        memcpy(buffer, m_buffer + m_position, count);
    m_position += count;
    m_at_end = count < length;
    r_count = count;
    return true;
}

// Overwrites from the current position and extends the length only when the write passes it.
// Borrowed bytes are refused first, even for an empty write, which is what makes the constructor's
// const_cast tolerable.
bool QKMemoryFileHandle::write(const void *bytes, uint32_t length) {
    if (m_capacity == 0 && m_buffer != nullptr)
        return false;
    if (length == 0)
        return true;
    // Summed in 64 bits, so that a position near the 32-bit limit can't wrap and pass the capacity
    // test.
    uint64_t end = uint64_t(m_position) + length;
    if (end > m_capacity) {
        if (end > UINT32_MAX)
            return false;
        // A first write of 10 bytes gives wanted 10 and capacity 4096. With those 4096 full, one
        // more byte gives end 4097, wanted 6144 and capacity 8192. Adding a whole step before
        // dividing always leaves some room above wanted, until the cap at the 32-bit maximum
        // applies.
        uint64_t wanted = std::max<uint64_t>(end, m_capacity + uint64_t(m_capacity) / 2);
        uint64_t capacity = std::min<uint64_t>((wanted + kMemoryGrowStep) / kMemoryGrowStep * kMemoryGrowStep,
                                               UINT32_MAX);
        void *grown;
        if (!QKMemoryReallocate(m_buffer, size_t(capacity), grown))
            return false;
        // The fields change only after the reallocation has succeeded. Growth can move the block,
        // so an address taken earlier from getNative may no longer hold.
        m_buffer = static_cast<uint8_t *>(grown);
        m_capacity = uint32_t(capacity);
    }
    memcpy(m_buffer + m_position, bytes, length);
    m_position += length;
    if (m_position > m_length)
        m_length = m_position;
    m_at_end = false;
    return true;
}

// Any whence other than set and current counts from the end, so with length 100 an offset of -10
// gives position 90. Targets past the end are refused, so a seek can't open a gap, and read's
// subtraction of position from length can't wrap.
bool QKMemoryFileHandle::seek(int64_t offset, int whence) {
    int64_t base = whence == kQKFileSeekSet       ? 0
                   : whence == kQKFileSeekCurrent ? int64_t(m_position)
                                                  : int64_t(m_length);
    // Both operands are far from the 64-bit limits: the base is 32-bit.
    if (offset > INT64_MAX - base)
        return false;
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(m_length))
        return false;
    m_position = uint32_t(target);
    m_at_end = false;
    return true;
}

// Only the length drops; the capacity stays and later writes reuse it.
bool QKMemoryFileHandle::truncate() {
    if (m_capacity == 0)
        return false;
    m_length = m_position;
    return true;
}

bool QKMemoryFileHandle::sync() {
    return true;
}

bool QKMemoryFileHandle::flush() {
    return true;
}

// The byte itself is not stored: stepping back re-reads the byte that was there.
bool QKMemoryFileHandle::putBack(uint8_t byte) {
    if (m_position == 0)
        return false;
    m_position -= 1;
    return true;
}

uint64_t QKMemoryFileHandle::tell() {
    return m_position;
}

void *QKMemoryFileHandle::getNative() {
    return m_buffer;
}

uint64_t QKMemoryFileHandle::getSize() {
    return m_length;
}

// Trims the block to its length and passes ownership to the caller.
bool QKMemoryFileHandle::takeBuffer(void *&r_bytes, uint32_t &r_length) {
    // The bytes of a read-only stream are not ours to hand over.
    if (m_capacity == 0 && m_buffer != nullptr)
        return false;
    void *shrunk;
    if (!QKMemoryReallocate(m_buffer, m_length, shrunk) || shrunk == nullptr)
        return false;
    r_bytes = shrunk;
    r_length = m_length;
    // Back to the state of a new writable stream. Capacity 0 also stops close from freeing the
    // block that the caller now owns.
    m_buffer = nullptr;
    m_position = 0;
    m_length = 0;
    m_capacity = 0;
    m_at_end = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Callbacks

QKCallbackFileHandle::QKCallbackFileHandle(const QKFileHandleCallbacks *callbacks, void *context)
    : m_context(context), m_callbacks(callbacks), m_at_end(false) {}

// The context and the callback table belong to the caller and aren't released here.
void QKCallbackFileHandle::close() {
    delete this;
}

bool QKCallbackFileHandle::isAtEnd() {
    return m_at_end;
}

// Result 3 answers false but sets the end flag, and that flag is how QKSystemRead tells an end of
// file from an error. Whatever count the callback stored stays in r_count, so bytes delivered
// along with the end aren't lost.
bool QKCallbackFileHandle::read(void *buffer, uint32_t length, uint32_t &r_count) {
    r_count = 0;
    if (m_callbacks == nullptr || m_callbacks->read == nullptr)
        return false;
    uint32_t result = m_callbacks->read(m_context, buffer, length, r_count);
    if (result == 3) {
        m_at_end = true;
        return false;
    }
    m_at_end = false;
    return result == 0;
}

bool QKCallbackFileHandle::write(const void *bytes, uint32_t length) {
    return false;
}

// A seek from the end is refused, as there is no callback for it; so is a kind of seek whose
// callback is null.
bool QKCallbackFileHandle::seek(int64_t offset, int whence) {
    if (m_callbacks == nullptr)
        return false;
    int result;
    if (whence == kQKFileSeekSet && m_callbacks->seek_set != nullptr)
        result = m_callbacks->seek_set(m_context, offset);
    else if (whence == kQKFileSeekCurrent && m_callbacks->seek_current != nullptr)
        result = m_callbacks->seek_current(m_context, offset);
    else
        return false;
    if (result != 0)
        return false;
    m_at_end = false;
    return true;
}

bool QKCallbackFileHandle::truncate() {
    return false;
}

bool QKCallbackFileHandle::sync() {
    return true;
}

bool QKCallbackFileHandle::flush() {
    return true;
}

bool QKCallbackFileHandle::putBack(uint8_t byte) {
    return false;
}

// Without a tell callback the answer is 0, the same as at the start of the stream.
uint64_t QKCallbackFileHandle::tell() {
    if (m_callbacks == nullptr || m_callbacks->tell == nullptr)
        return 0;
    return m_callbacks->tell(m_context);
}

void *QKCallbackFileHandle::getNative() {
    return nullptr;
}

// The table has no size callback, so 0 here doesn't mean that the stream is empty.
uint64_t QKCallbackFileHandle::getSize() {
    return 0;
}

bool QKCallbackFileHandle::takeBuffer(void *&r_bytes, uint32_t &r_length) {
    return false;
}
