/*
 * Reads and writes tagged blocks through one 16384-byte buffer per stream. On input, every typed
 * read comes down to a byte copy or a NUL scan over the buffer, and both call refill when it runs
 * dry; the count of bytes still in the source keeps refill inside the block. A block's reader
 * takes the header, marks the content, reads what it knows and skips the rest relative to the
 * mark. On output, typed writes collect in the buffer, which goes to the target when it is full
 * and more bytes follow, so the last bytes need a flush before the stream is destroyed.
 */
#include "objects/object_stream.h"

#include "runtime/display.h"
#include "platform/services/file_streams.h"
#include "formats/stream_primitives.h"

#include <cstring>

// Header forms: a 4-byte header holds lengths below this.
constexpr uint32_t kShortLengthLimit = 1u << 23;
// Serves twice: it flags an 8-byte header, and as a mask on a length it finds those of 2^31 or
// more, which no header can hold.
constexpr uint32_t kLongFormBit = 0x80000000u;

// ---------------------------------------------------------------------------------------
// Input.

QKObjectInputStream::QKObjectInputStream(QKFileHandle *source, uint32_t length, bool creator_flag)
    : m_source(source), m_mark(0), m_buffer(nullptr), m_read(0), m_readable_end(0), m_buffered_end(0),
      m_remaining(length), m_creator_flag(creator_flag) {}

// Only the buffer belongs to the stream; the source handle is left open.
QKObjectInputStream::~QKObjectInputStream() {
    QKMemoryDeallocate(m_buffer);
}

// Works on whatever is unread, so it may be called before the buffer is empty. The counters for
// new bytes move only after a successful read, so a failed one adds nothing to the readable range.
uint32_t QKObjectInputStream::refill() {
    if (m_remaining == 0)
        return kQKSystemStreamEnd;
    // The buffer is made at the first refill, so a stream over an empty block never allocates one.
    if (m_buffer == nullptr && !QKMemoryAllocate(kQKObjectStreamBufferSize, m_buffer))
        return kQKSystemStreamError;
    if (m_read > 0) {
        memmove(m_buffer, m_buffer + m_read, m_buffered_end - m_read);
        // Moving the mark by the same amount keeps m_read - m_mark, the bytes read since the mark,
        // unchanged. With the mark at 16380 and m_read at 16384, the mark becomes -4 and m_read 0:
        // still 4 bytes.
        m_mark -= m_read;
        m_readable_end -= m_read;
        m_buffered_end -= m_read;
        m_read = 0;
    }
    // The request is the smaller of the free room and the rest of the block, so bytes after the
    // block stay in the source for its next user.
    uint32_t count = kQKObjectStreamBufferSize - m_buffered_end;
    if (count > m_remaining)
        count = m_remaining;
    uint32_t status = QKSystemReadExactly(m_buffer + m_buffered_end, count, m_source);
    if (status != kQKSystemStreamOk)
        return status;
    m_buffered_end += count;
    m_readable_end = m_buffered_end;
    m_remaining -= count;
    return kQKSystemStreamOk;
}

// Copies in pieces, so a request may be larger than the buffer. On failure the pieces already
// copied stay consumed, and the destination may be partly filled.
uint32_t QKObjectInputStream::read(void *destination, uint32_t count) {
    uint8_t *out = static_cast<uint8_t *>(destination);
    while (count > 0) {
        // Here nothing is unread, so refill has the whole buffer free and a success always brings
        // at least one byte; the loop cannot spin.
        if (m_read == m_readable_end) {
            uint32_t status = refill();
            if (status != kQKSystemStreamOk)
                return status;
            continue;
        }
        uint32_t n = m_readable_end - m_read;
        if (n > count)
            n = count;
        if (out != nullptr) {
            memcpy(out, m_buffer + m_read, n);
            out += n;
        }
        m_read += n;
        count -= n;
    }
    return kQKSystemStreamOk;
}

uint32_t QKObjectInputStream::mark() {
    m_mark = m_read;
    return kQKSystemStreamOk;
}

uint32_t QKObjectInputStream::skipTo(uint32_t length) {
    // What is left to skip is the length minus the bytes read since the mark. With the mark at -4,
    // m_read at 0 and a length of 10, 6 bytes remain. Signed 64-bit arithmetic is needed because
    // both the mark and the result can be negative.
    int64_t left = int64_t(length) - (int64_t(m_read) - m_mark);
    if (left < 0)
        return kQKSystemStreamError;
    if (left == 0)
        return kQKSystemStreamOk;
    // A skip the block cannot satisfy fails at once instead of reading to its end.
    if (uint64_t(left) > available())
        return kQKSystemStreamEnd;
    return read(nullptr, uint32_t(left));
}

uint32_t QKObjectInputStream::finish() {
    // Dropping the buffered bytes first gives each refill the full buffer. With a full buffer of
    // unread bytes, refill would have no room and m_remaining would never shrink.
    m_read = m_readable_end;
    while (m_remaining > 0) {
        uint32_t status = refill();
        if (status != kQKSystemStreamOk)
            return status;
        m_read = m_readable_end;
    }
    return kQKSystemStreamOk;
}

uint32_t QKObjectInputStream::readUInt8(uint8_t &r_value) {
    return read(&r_value, 1);
}

uint32_t QKObjectInputStream::readInt8(int8_t &r_value) {
    // Read through a local, so the caller's value stays as it was on failure.
    uint8_t byte = 0;
    uint32_t status = read(&byte, 1);
    if (status == kQKSystemStreamOk)
        r_value = int8_t(byte);
    return status;
}

// count bytes (at most 8), most significant first.
uint32_t QKObjectInputStream::readBigEndian(uint32_t count, uint64_t &r_value) {
    uint8_t b[8];
    uint32_t status = read(b, count);
    if (status != kQKSystemStreamOk)
        return status;
    uint64_t value = 0;
    // Shifting in one byte at a time makes the result independent of the machine's byte order:
    // 0x12 then 0x34 gives 0x1234.
    for (uint32_t i = 0; i < count; i++)
        value = value << 8 | b[i];
    r_value = value;
    return status;
}

uint32_t QKObjectInputStream::readUInt16(uint16_t &r_value) {
    return readInteger(r_value);
}

uint32_t QKObjectInputStream::readInt16(int16_t &r_value) {
    return readInteger(r_value);
}

uint32_t QKObjectInputStream::readUInt32(uint32_t &r_value) {
    return readInteger(r_value);
}

uint32_t QKObjectInputStream::readInt32(int32_t &r_value) {
    return readInteger(r_value);
}

uint32_t QKObjectInputStream::readUInt64(uint64_t &r_value) {
    return readBigEndian(8, r_value);
}

uint32_t QKObjectInputStream::readFloat64(double &r_value) {
    uint64_t bits = 0;
    uint32_t status = readUInt64(bits);
    // The bit pattern is copied, not converted, so the double comes back exactly as written.
    if (status == kQKSystemStreamOk)
        memcpy(&r_value, &bits, sizeof r_value);
    return status;
}

uint32_t QKObjectInputStream::readColor(QKColor &x_color) {
    uint16_t red = 0, green = 0, blue = 0;
    uint32_t status = readUInt16(red);
    if (status == kQKSystemStreamOk)
        status = readUInt16(green);
    if (status == kQKSystemStreamOk)
        status = readUInt16(blue);
    // The colour is changed only once all three channels have arrived, never in part.
    if (status != kQKSystemStreamOk)
        return status;
    x_color.red = red;
    x_color.green = green;
    x_color.blue = blue;
    return status;
}

// The bytes up to the next NUL, which is consumed; the scan goes across refills, so the
// text is bounded by the block itself.
uint32_t QKObjectInputStream::readLegacyBytes(char *&r_bytes, uint32_t &r_count) {
    // Stays null when the string is empty, since nothing is allocated before the first byte.
    // Callers therefore test the count before they use the bytes.
    char *text = nullptr;
    uint32_t count = 0;
    for (;;) {
        if (m_read == m_readable_end) {
            uint32_t status = refill();
            if (status != kQKSystemStreamOk) {
                QKMemoryDeallocate(text);
                return status;
            }
        }
        const uint8_t *start = m_buffer + m_read;
        uint32_t span = m_readable_end - m_read;
        const uint8_t *nul = static_cast<const uint8_t *>(memchr(start, 0, span));
        // Without a NUL the whole buffered span belongs to the text and the loop goes on after a
        // refill. Text of 5 bytes split 3 and 2 is appended in two rounds.
        uint32_t n = nul != nullptr ? uint32_t(nul - start) : span;
        if (n > 0) {
            char *grown = nullptr;
            // The extra byte gives the capacity of count + 1 that TakeNativeBytes states. On
            // failure the old text is still ours and has to be freed.
            if (!QKMemoryReallocateTyped(text, size_t(count) + n + 1, grown)) {
                QKMemoryDeallocate(text);
                return kQKSystemStreamError;
            }
            text = grown;
            memcpy(text + count, start, n);
            count += n;
        }
        m_read += n;
        if (nul != nullptr) {
            // Steps over the NUL so that the next read starts after it; the count leaves it out.
            m_read++;
            break;
        }
    }
    r_bytes = text;
    r_count = count;
    return kQKSystemStreamOk;
}

// A string over the bytes of readLegacyBytes (count + 1 bytes allocated), which it takes.
static uint32_t TakeNativeBytes(char *bytes, uint32_t count, QKStringRef &r_string) {
    if (QKStringCreateWithNativeCharsBuffer(bytes, count, count + 1, r_string))
        return kQKSystemStreamOk;
    // The string did not take the bytes, so they are freed here; callers must not free them in
    // either case.
    QKMemoryDeallocate(bytes);
    return kQKSystemStreamError;
}

uint32_t QKObjectInputStream::readString(QKStringRef &r_string, bool unicode) {
    if (!unicode) {
        char *bytes = nullptr;
        uint32_t count = 0;
        uint32_t status = readLegacyBytes(bytes, count);
        if (status != kQKSystemStreamOk)
            return status;
        if (count == 0) {
            r_string = QKValueRetain(kQKEmptyString);
            return kQKSystemStreamOk;
        }
        return TakeNativeBytes(bytes, count, r_string);
    }
    uint32_t count = 0;
    uint32_t status = readUInt32(count);
    if (status != kQKSystemStreamOk)
        return status;
    // A corrupt count fails here, before it can cause a huge allocation.
    if (count > available())
        return kQKSystemStreamError;
    if (count == 0) {
        r_string = QKValueRetain(kQKEmptyString);
        return kQKSystemStreamOk;
    }
    void *bytes = nullptr;
    if (!QKMemoryAllocate(count, bytes))
        return kQKSystemStreamError;
    status = read(bytes, count);
    if (status == kQKSystemStreamOk && !QKStringCreateWithBytes(bytes, count, kQKStringEncodingUTF8, false, r_string))
        status = kQKSystemStreamError;
    // Reached after success and failure alike; unlike the legacy branch, this one keeps ownership
    // of its bytes.
    QKMemoryDeallocate(bytes);
    return status;
}

uint32_t QKObjectInputStream::readName(QKNameRef &r_name, bool unicode) {
    QKStringRef string = nullptr;
    uint32_t status = readString(string, unicode);
    if (status != kQKSystemStreamOk)
        return status;
    bool made = QKNameCreate(string, r_name);
    // The string was needed only to make the name, so its reference is given back whether or not
    // that worked.
    QKValueRelease(string);
    return made ? kQKSystemStreamOk : kQKSystemStreamError;
}

uint32_t QKObjectInputStream::readLegacyString(QKStringRef &r_string) {
    char *bytes = nullptr;
    uint32_t count = 0;
    uint32_t status = readLegacyBytes(bytes, count);
    if (status != kQKSystemStreamOk)
        return status;
    if (count == 0) {
        r_string = QKValueRetain(kQKEmptyString);
        return kQKSystemStreamOk;
    }
    // Has to come before the hand-over below, after which the bytes belong to the string.
    if (QKStreamTranslateChars)
        QKCharsMacRomanToNative(bytes, count);
    return TakeNativeBytes(bytes, count, r_string);
}

uint32_t QKObjectInputStream::readTag(uint32_t &r_tag, uint32_t &r_length, uint32_t &r_header_size) {
    uint32_t first = 0;
    uint32_t status = readUInt32(first);
    if (status != kQKSystemStreamOk)
        return status;
    uint32_t tag, length, header;
    // The top bit of the first word picks the form. 0x00000512 is short: tag 0x12, length 5.
    if ((first & kLongFormBit) == 0) {
        tag = first & 0xFF;
        length = first >> 8;
        header = 4;
    } else {
        uint32_t second = 0;
        status = readUInt32(second);
        if (status != kQKSystemStreamOk)
            return status;
        // Joins the parts from both words. 0x80000534 followed by 0x00000012 gives tag 0x34 | 0x12
        // << 8 = 0x1234 and length 5. For a length of 2^23 the low 23 bits are zero and the second
        // word's top byte is 1.
        tag = (first & 0xFF) | (second & 0xFFFFFF) << 8;
        length = ((first >> 8) & 0x7FFFFF) | (second >> 24) << 23;
        header = 8;
    }
    // A block cannot be longer than what holds it.
    if (length > available())
        return kQKSystemStreamError;
    r_tag = tag;
    r_length = length;
    r_header_size = header;
    return kQKSystemStreamOk;
}

uint32_t QKObjectInputStream::readBlockHeader(uint32_t limit, uint32_t &r_tag, uint32_t &r_length,
                                              uint32_t &r_header_size) {
    uint32_t status = readTag(r_tag, r_length, r_header_size);
    if (status != kQKSystemStreamOk)
        return status;
    // The sum is made in 64 bits so that it cannot wrap. With a limit of 20 and a 4-byte header, a
    // length of 16 passes and 17 fails. The results are already set by then, so callers must go by
    // the status.
    if (uint64_t(r_header_size) + r_length > limit)
        return kQKSystemStreamError;
    return mark();
}

// ---------------------------------------------------------------------------------------
// Output.

QKObjectOutputStream::QKObjectOutputStream(QKFileHandle *target)
    : m_target(target), m_buffer(nullptr), m_flush_position(0), m_fill(0) {
    if (!QKMemoryAllocate(kQKObjectStreamBufferSize, m_buffer))
        m_buffer = nullptr;
}

QKObjectOutputStream::~QKObjectOutputStream() {
    QKMemoryDeallocate(m_buffer);
}

uint32_t QKObjectOutputStream::flush() {
    if (m_buffer == nullptr)
        return kQKSystemStreamError;
    if (m_fill == 0)
        return kQKSystemStreamOk;
    // The buffer counts as empty afterwards whatever the status, so bytes of a failed write are
    // not sent again by a later flush.
    uint32_t status = QKSystemWrite(m_buffer, 1, m_fill, m_target);
    m_flush_position = 0;
    m_fill = 0;
    return status;
}

uint32_t QKObjectOutputStream::write(const void *bytes, uint32_t count) {
    if (m_buffer == nullptr)
        return kQKSystemStreamError;
    const uint8_t *in = static_cast<const uint8_t *>(bytes);
    while (count > 0) {
        // Flushes only when another byte needs the room. Writing 20000 bytes to an empty stream
        // sends 16384 and leaves 3616 waiting.
        if (m_fill == kQKObjectStreamBufferSize) {
            uint32_t status = flush();
            if (status != kQKSystemStreamOk)
                return status;
        }
        uint32_t n = kQKObjectStreamBufferSize - m_fill;
        if (n > count)
            n = count;
        memcpy(m_buffer + m_fill, in, n);
        m_fill += n;
        in += n;
        count -= n;
    }
    return kQKSystemStreamOk;
}

uint32_t QKObjectOutputStream::writeUInt8(uint8_t value) {
    return write(&value, 1);
}

uint32_t QKObjectOutputStream::writeUInt16(uint16_t value) {
    uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    return write(b, 2);
}

uint32_t QKObjectOutputStream::writeUInt32(uint32_t value) {
    uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return write(b, 4);
}

uint32_t QKObjectOutputStream::writeInt32(int32_t value) {
    return writeUInt32(uint32_t(value));
}

uint32_t QKObjectOutputStream::writeUInt64(uint64_t value) {
    uint8_t b[8];
    // Filled from the last byte backwards, which puts the most significant byte first.
    for (int i = 7; i >= 0; i--) {
        b[i] = uint8_t(value);
        value >>= 8;
    }
    return write(b, 8);
}

uint32_t QKObjectOutputStream::writeFloat64(double value) {
    uint64_t bits = 0;
    memcpy(&bits, &value, sizeof bits);
    return writeUInt64(bits);
}

uint32_t QKObjectOutputStream::writeColor(const QKColor &color) {
    uint32_t status = writeUInt16(color.red);
    if (status == kQKSystemStreamOk)
        status = writeUInt16(color.green);
    if (status == kQKSystemStreamOk)
        status = writeUInt16(color.blue);
    return status;
}

// Both writeString and measureString go through here, which keeps a measured size equal to the
// bytes written. A null string counts as empty.
bool QKObjectStreamEncodeString(QKStringRef string, bool unicode, char *&r_bytes, uint32_t &r_count) {
    if (string == nullptr)
        string = kQKEmptyString;
    char *bytes = nullptr;
    uint32_t count = 0;
    if (unicode ? !QKStringConvertToUTF8(string, bytes, count) : !QKStringConvertToNative(string, bytes, count))
        return false;
    // A NUL would end the legacy form early; what follows it is not written.
    if (!unicode)
        count = uint32_t(strnlen(bytes, count));
    r_bytes = bytes;
    r_count = count;
    return true;
}

uint32_t QKObjectOutputStream::writeString(QKStringRef string, bool unicode) {
    char *bytes = nullptr;
    uint32_t count = 0;
    if (!QKObjectStreamEncodeString(string, unicode, bytes, count))
        return kQKSystemStreamError;
    // Only the Unicode form starts with its byte count; the legacy form ends with a NUL instead.
    // Readers must pass the same flag, as the bytes do not tell which form they have.
    uint32_t status = unicode ? writeUInt32(count) : kQKSystemStreamOk;
    if (status == kQKSystemStreamOk)
        status = write(bytes, count);
    if (status == kQKSystemStreamOk && !unicode)
        status = writeUInt8(0);
    QKMemoryDeallocate(bytes);
    return status;
}

uint32_t QKObjectOutputStream::writeNameString(QKNameRef name, bool unicode) {
    return writeString(name != nullptr ? QKNameGetString(name) : kQKEmptyString, unicode);
}

uint32_t QKObjectOutputStream::writeTag(uint32_t tag, uint32_t length) {
    // Both limits must hold: a larger tag would run into the length bits, and a longer length
    // would set bit 31 and look like the long form.
    if (tag <= 0xFF && length < kShortLengthLimit)
        return writeUInt32(length << 8 | tag);
    if ((length & kLongFormBit) != 0)
        return kQKSystemStreamError;
    // Tag 0x1234 with length 5 becomes 0x80000534 and then 0x00000012, the reverse of readTag.
    uint32_t status = writeUInt32(kLongFormBit | (length & 0x7FFFFF) << 8 | (tag & 0xFF));
    if (status == kQKSystemStreamOk)
        status = writeUInt32((length >> 23) << 24 | tag >> 8);
    return status;
}

uint32_t QKObjectOutputStream::measureString(QKStringRef string, bool unicode) {
    char *bytes = nullptr;
    uint32_t count = 0;
    if (!QKObjectStreamEncodeString(string, unicode, bytes, count))
        return 0;
    QKMemoryDeallocate(bytes);
    // The 4 is the count word, the 1 the closing NUL: "abc" measures 7 in Unicode form and 4 in
    // legacy form.
    return unicode ? count + 4 : count + 1;
}
