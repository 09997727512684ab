// An owned, growable byte buffer that the filters build and then hand over to a data value
// or a string. The block comes from the value library's allocator.
#pragma once

#include "foundation/data.h"
#include "foundation/string.h"

#include <cstdint>

struct QKByteBuffer {
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;

    QKByteBuffer() = default;
    QKByteBuffer(const QKByteBuffer &) = delete;
    QKByteBuffer &operator=(const QKByteBuffer &) = delete;
    ~QKByteBuffer() { clear(); }

    // Room for at least n bytes in all; the length stays.
    bool reserve(uint32_t n);
    // New bytes are zero.
    bool setLength(uint32_t n);
    bool append(const void *data, uint32_t n);
    bool appendRepeated(uint8_t byte, uint32_t n);
    // Hands the bytes to a new data value (or string) and empties the buffer; on failure the
    // buffer keeps them.
    bool toData(QKDataRef &r_data);
    bool takeAsString(QKStringRef &r_string);
    void clear();
};

// Appends count x elementSize bytes; 0 on success, 2 when the buffer cannot grow (the
// stream status codes). The block grows in steps of 4096 bytes up to 64 KiB and of 64 KiB
// beyond.
uint32_t QKByteBufferAppend(QKByteBuffer &x_buffer, const void *bytes, uint32_t count, uint32_t elementSize);
