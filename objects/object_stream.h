// Object streams: the buffered readers and writers of extension blocks, the parts of an
// object record that the format gained over time. A block is a tag header and its content:
//
//   4-byte header  tag <= 255 and length < 2^23: one word, length << 8 | tag (bit 31 clear)
//   8-byte header  otherwise: first word  bit 31 set, bits 30-8 length bits 22-0,
//                                         bits 7-0 tag bits 7-0
//                             second word bits 31-24 length bits 30-23, bits 23-0 tag
//                                         bits 31-8
//
// The length counts the content after the header. A reader reads the tag, marks, reads
// what it knows and skips to mark + length, so content a newer writer added is passed
// over. All numbers are big-endian; a string is a 32-bit byte count and UTF-8 (Unicode
// form) or native text and a NUL (legacy form).
//
// Every operation answers a stream status: 0 success, 2 failure, 3 the block has no more
// bytes. An input stream never reads past its block, and a count read from the block is
// checked against what the block still holds before anything is allocated.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"
#include "platform/services/file_handle.h"

struct QKColor;

constexpr uint32_t kQKObjectStreamBufferSize = 16384;

class QKObjectInputStream {
public:
    // Over the next length bytes of the source. The creator flag is only kept.
    QKObjectInputStream(QKFileHandle *source, uint32_t length, bool creator_flag);
    QKObjectInputStream(const QKObjectInputStream &) = delete;
    QKObjectInputStream &operator=(const QKObjectInputStream &) = delete;
    virtual ~QKObjectInputStream();

    // Moves the unread bytes to the front of the buffer (the mark with them) and tops it
    // up from the source; 3 when the block has nothing left.
    virtual uint32_t refill();

    // A null destination skips the bytes.
    uint32_t read(void *destination, uint32_t count);
    uint32_t mark();
    // Skips to the mark plus length; 2 when more than length was read since the mark.
    uint32_t skipTo(uint32_t length);
    // Skips what is left of the block, buffered or not.
    uint32_t finish();

    uint32_t readUInt8(uint8_t &r_value);
    uint32_t readInt8(int8_t &r_value);
    uint32_t readUInt16(uint16_t &r_value);
    uint32_t readInt16(int16_t &r_value);
    uint32_t readUInt32(uint32_t &r_value);
    uint32_t readInt32(int32_t &r_value);
    uint32_t readUInt64(uint64_t &r_value);
    uint32_t readFloat64(double &r_value);
    // The three channels; the pixel word and flags stay.
    uint32_t readColor(QKColor &x_color);
    uint32_t readString(QKStringRef &r_string, bool unicode);
    uint32_t readName(QKNameRef &r_name, bool unicode);
    // The legacy form, turned from Mac Roman into native while the file being read asks
    // for it (QKStreamTranslateChars).
    uint32_t readLegacyString(QKStringRef &r_string);
    uint32_t readTag(uint32_t &r_tag, uint32_t &r_length, uint32_t &r_header_size);
    // A block's tag header inside a length that holds it (2 when header and block do not
    // fit in it), then the mark at the block's content.
    uint32_t readBlockHeader(uint32_t limit, uint32_t &r_tag, uint32_t &r_length, uint32_t &r_header_size);

    // The bytes of the block not yet read: buffered plus still in the source.
    uint64_t available() const { return uint64_t(m_readable_end - m_read) + m_remaining; }
    bool getCreatorFlag() const { return m_creator_flag; }

private:
    uint32_t readBigEndian(uint32_t count, uint64_t &r_value);
    // An integer of the type's width, big-endian, the value set only on success.
    template <typename T> uint32_t readInteger(T &r_value) {
        uint64_t value = 0;
        uint32_t status = readBigEndian(sizeof(T), value);
        if (status == 0)
            r_value = T(value);
        return status;
    }
    uint32_t readLegacyBytes(char *&r_bytes, uint32_t &r_count);

    QKFileHandle *m_source;
    // Signed and 64-bit: a refill moves it down by the bytes it drops, below 0 once the
    // marked byte has left the buffer.
    int64_t m_mark;
    uint8_t *m_buffer;
    uint32_t m_read;
    uint32_t m_readable_end;
    uint32_t m_buffered_end;
    uint32_t m_remaining;
    bool m_creator_flag;
};

class QKObjectOutputStream {
public:
    // Without its buffer (memory) the stream fails every write with 2.
    explicit QKObjectOutputStream(QKFileHandle *target);
    QKObjectOutputStream(const QKObjectOutputStream &) = delete;
    QKObjectOutputStream &operator=(const QKObjectOutputStream &) = delete;
    // Frees the buffer without writing it.
    virtual ~QKObjectOutputStream();

    // Writes the waiting bytes to the target.
    virtual uint32_t flush();

    bool hasBuffer() const { return m_buffer != nullptr; }

    uint32_t write(const void *bytes, uint32_t count);
    uint32_t writeUInt8(uint8_t value);
    uint32_t writeUInt16(uint16_t value);
    uint32_t writeUInt32(uint32_t value);
    uint32_t writeInt32(int32_t value);
    uint32_t writeUInt64(uint64_t value);
    uint32_t writeFloat64(double value);
    uint32_t writeColor(const QKColor &color);
    uint32_t writeString(QKStringRef string, bool unicode);
    uint32_t writeNameString(QKNameRef name, bool unicode);
    // Lengths from 2^31 have no header form: 2.
    uint32_t writeTag(uint32_t tag, uint32_t length);

    // Exactly the bytes writeString writes for the string (0 when it cannot be encoded).
    static uint32_t measureString(QKStringRef string, bool unicode);

private:
    QKFileHandle *m_target;
    uint8_t *m_buffer;
    uint32_t m_flush_position;
    uint32_t m_fill;
};

// The string forms as bytes: Unicode form UTF-8, legacy form native text up to its first
// NUL with '?' for what has no native byte. The caller frees the bytes
// (QKMemoryDeallocate); false when memory runs out.
bool QKObjectStreamEncodeString(QKStringRef string, bool unicode, char *&r_bytes, uint32_t &r_count);
