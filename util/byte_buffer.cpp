#include "util/byte_buffer.h"

#include <cstring>

namespace {

bool Resize(QKByteBuffer &buffer, uint32_t capacity) {
    uint8_t *grown;
    if (!QKMemoryReallocateTyped(buffer.bytes, capacity, grown))
        return false;
    buffer.bytes = grown;
    buffer.capacity = capacity;
    return true;
}

// Geometric growth, so that appending n bytes costs O(n) overall.
bool Grow(QKByteBuffer &buffer, uint32_t needed) {
    if (needed <= buffer.capacity && buffer.bytes != nullptr)
        return true;
    uint64_t capacity = buffer.capacity < 256 ? 256 : uint64_t(buffer.capacity) * 2;
    if (capacity < needed)
        capacity = needed;
    if (capacity > UINT32_MAX)
        capacity = UINT32_MAX;
    return Resize(buffer, uint32_t(capacity));
}

uint64_t RoundedCapacity(uint64_t length) {
    if (length <= 65536)
        return (length + 4095) & ~uint64_t(4095);
    return (length + 65535) & ~uint64_t(65535);
}

} // namespace

bool QKByteBuffer::reserve(uint32_t n) {
    return Grow(*this, n);
}

bool QKByteBuffer::setLength(uint32_t n) {
    if (n > length) {
        if (!Grow(*this, n))
            return false;
        memset(bytes + length, 0, n - length);
    }
    length = n;
    return true;
}

bool QKByteBuffer::append(const void *data, uint32_t n) {
    if (n > UINT32_MAX - length)
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (!Grow(*this, length + n))
        return false;
    if (n != 0)
        memcpy(bytes + length, data, n);
    length += n;
    return true;
}

bool QKByteBuffer::appendRepeated(uint8_t byte, uint32_t n) {
    if (n > UINT32_MAX - length)
        return QKErrorThrow(kQKErrorOutOfMemory);
    if (!Grow(*this, length + n))
        return false;
    memset(bytes + length, byte, n);
    length += n;
    return true;
}

bool QKByteBuffer::toData(QKDataRef &r_data) {
    if (length == 0) {
        if (!QKDataCreateWithBytes(nullptr, 0, r_data))
            return false;
        clear();
        return true;
    }
    // Shrunk to the bytes: a data value keeps its block for its whole life.
    if (capacity > length && !Resize(*this, length))
        return false;
    if (!QKDataCreateWithBytesAndRelease(bytes, length, r_data))
        return false;
    bytes = nullptr;
    length = capacity = 0;
    return true;
}

bool QKByteBuffer::takeAsString(QKStringRef &r_string) {
    if (length == 0) {
        r_string = QKValueRetain(kQKEmptyString);
        clear();
        return true;
    }
    if (!QKStringCreateWithNativeCharsBuffer(reinterpret_cast<char *>(bytes), length, capacity, r_string))
        return false;
    bytes = nullptr;
    length = capacity = 0;
    return true;
}

void QKByteBuffer::clear() {
    QKMemoryDeallocate(bytes);
    bytes = nullptr;
    length = capacity = 0;
}

uint32_t QKByteBufferAppend(QKByteBuffer &x_buffer, const void *bytes, uint32_t count, uint32_t elementSize) {
    uint64_t n = uint64_t(count) * elementSize;
    uint64_t newLength = x_buffer.length + n;
    if (newLength > UINT32_MAX)
        return 2;
    if (x_buffer.bytes == nullptr || x_buffer.capacity < newLength) {
        uint64_t capacity = RoundedCapacity(newLength);
        if (capacity > UINT32_MAX)
            capacity = UINT32_MAX;
        if (!Resize(x_buffer, uint32_t(capacity)))
            return 2;
    }
    if (n != 0)
        memcpy(x_buffer.bytes + x_buffer.length, bytes, size_t(n));
    x_buffer.length = uint32_t(newLength);
    return 0;
}
