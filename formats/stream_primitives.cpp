// The stack-file stream primitives (layout in stream_primitives.h). Integers go through the
// exact-read and write helpers of the file streams; string and data bodies go through the
// mode's transfer operations.
#include "formats/stream_primitives.h"

#include <cstring>

#include "runtime/display.h"
#include "util/filters.h"

// Moves the single fields of a stack file between memory and an open handle: integers at the
// bottom, length-prefixed bytes above them, strings and names on top. A string read takes the
// length first, then ReadBody checks it against what the stream has left and fills a new buffer,
// which either becomes the string or is decoded and freed. Writing turns the string into bytes
// first, then sends length and body. The two switches are shared state looked up during the calls,
// so they must be set before the fields they affect. A failure returns at once as a status,
// leaving the stream wherever it had got to.
bool QKStreamSwapBytes = false;
// Looked up only in QKStreamReadCStringOfWidth, and there only when the caller asks for
// translation. The writers here have no step back to Mac Roman.
bool QKStreamTranslateChars = false;

// Above this size a body of unknown length left is read in pieces, so that a damaged
// length costs at most what the stream really holds plus one piece.
constexpr uint32_t kBodyPiece = 64 * 1024;

QKStreamStatus QKModeStreamRead(void *bytes, uint32_t count, QKFileHandle *stream) {
    // An empty body succeeds without touching the stream, even a null one; the write below differs
    // in that a null stream fails there.
    if (count == 0)
        return kQKStreamOk;
    return QKSystemReadExactly(bytes, count, stream);
}

QKStreamStatus QKModeStreamWrite(const void *bytes, uint32_t count, QKFileHandle *stream) {
    if (count == 0)
        return stream != nullptr ? kQKStreamOk : kQKStreamError;
    return QKSystemWrite(bytes, 1, count, stream);
}

// Gives the limit that lengths read from the file are checked against before memory is allocated
// for them.
uint64_t QKStreamGetBytesLeft(QKFileHandle *stream) {
    if (stream == nullptr)
        return 0;
    uint64_t size = stream->getSize();
    // A size of 0 stands for "cannot tell", so an empty file also answers UINT64_MAX. Callers then
    // depend on the read itself failing at the end of the stream.
    if (size == 0)
        return UINT64_MAX;
    uint64_t position = stream->tell();
    // A position past the end gives 0; a plain subtraction would wrap to a huge number and let a
    // bad length pass.
    return position < size ? size - position : 0;
}

// ---------------------------------------------------------------------------------------
// Integers, reals and raw bytes.

static QKStreamStatus ReadExactly(void *buffer, uint32_t count, QKFileHandle *stream) {
    return QKSystemReadExactly(buffer, count, stream);
}

static QKStreamStatus Write(const void *bytes, uint32_t count, QKFileHandle *stream) {
    return QKSystemWrite(bytes, 1, count, stream);
}

// Swapping twice gives the value back, so readers and writers share this one function. With the
// switch on, 0x1234 becomes 0x3412, which a host that stores the low byte first puts in the file
// as 12 34.
static uint16_t Swap16(uint16_t v) {
    return QKStreamSwapBytes ? __builtin_bswap16(v) : v;
}

static uint32_t Swap32(uint32_t v) {
    return QKStreamSwapBytes ? __builtin_bswap32(v) : v;
}

QKStreamStatus QKStreamReadBytes(void *buffer, uint32_t count, QKFileHandle *stream) {
    return QKModeStreamRead(buffer, count, stream);
}

QKStreamStatus QKStreamWriteBytes(const void *buffer, uint32_t size, uint32_t count, QKFileHandle *stream) {
    // Multiplied in 64 bits so that the range test sees the real product: 65536 items of 65536
    // bytes make 2^32, which would be 0 in 32 bits and pass as an empty write.
    uint64_t total = uint64_t(size) * count;
    if (total > UINT32_MAX)
        return kQKStreamError;
    return QKModeStreamWrite(buffer, uint32_t(total), stream);
}

QKStreamStatus QKStreamReadUInt8(uint8_t &r_value, QKFileHandle *stream) {
    return ReadExactly(&r_value, 1, stream);
}

QKStreamStatus QKStreamReadInt8(int8_t &r_value, QKFileHandle *stream) {
    return ReadExactly(&r_value, 1, stream);
}

QKStreamStatus QKStreamWriteUInt8(uint8_t value, QKFileHandle *stream) {
    return Write(&value, 1, stream);
}

QKStreamStatus QKStreamWriteInt8(int8_t value, QKFileHandle *stream) {
    return Write(&value, 1, stream);
}

QKStreamStatus QKStreamReadUInt16(uint16_t &r_value, QKFileHandle *stream) {
    // Read into a local so that the caller's value changes only after both bytes have arrived and
    // been swapped.
    uint16_t v;
    QKStreamStatus status = ReadExactly(&v, 2, stream);
    if (status == kQKStreamOk)
        r_value = Swap16(v);
    return status;
}

QKStreamStatus QKStreamReadInt16(int16_t &r_value, QKFileHandle *stream) {
    uint16_t v;
    QKStreamStatus status = QKStreamReadUInt16(v, stream);
    // The same 16 bits taken as signed: 0xFFFE in the file gives -2.
    if (status == kQKStreamOk)
        r_value = int16_t(v);
    return status;
}

QKStreamStatus QKStreamWriteUInt16(uint16_t value, QKFileHandle *stream) {
    uint16_t v = Swap16(value);
    return Write(&v, 2, stream);
}

// Goes through the unsigned writer, so the sign needs no care of its own and the byte order is
// decided in one place.
QKStreamStatus QKStreamWriteInt16(int16_t value, QKFileHandle *stream) {
    return QKStreamWriteUInt16(uint16_t(value), stream);
}

QKStreamStatus QKStreamReadUInt32(uint32_t &r_value, QKFileHandle *stream) {
    uint32_t v;
    QKStreamStatus status = ReadExactly(&v, 4, stream);
    if (status == kQKStreamOk)
        r_value = Swap32(v);
    return status;
}

QKStreamStatus QKStreamReadInt32(int32_t &r_value, QKFileHandle *stream) {
    uint32_t v;
    QKStreamStatus status = QKStreamReadUInt32(v, stream);
    // As with 16 bits, the swap is already done and only the sign is reinterpreted: 0xFFFFFFFF
    // gives -1.
    if (status == kQKStreamOk)
        r_value = int32_t(v);
    return status;
}

QKStreamStatus QKStreamWriteUInt32(uint32_t value, QKFileHandle *stream) {
    uint32_t v = Swap32(value);
    return Write(&v, 4, stream);
}

QKStreamStatus QKStreamWriteInt32(int32_t value, QKFileHandle *stream) {
    return QKStreamWriteUInt32(uint32_t(value), stream);
}

QKStreamStatus QKStreamReadFloat64(double &r_value, QKFileHandle *stream) {
    double v;
    // The eight bytes are taken as they lie in the file. QKStreamSwapBytes must not be applied
    // here, since the writer does not apply it either.
    QKStreamStatus status = ReadExactly(&v, 8, stream);
    if (status == kQKStreamOk)
        r_value = v;
    return status;
}

QKStreamStatus QKStreamWriteFloat64(double value, QKFileHandle *stream) {
    return Write(&value, 8, stream);
}

QKStreamStatus QKStreamReadFloat32(float &r_value, QKFileHandle *stream) {
    float v;
    QKStreamStatus status = ReadExactly(&v, 4, stream);
    if (status == kQKStreamOk)
        r_value = v;
    return status;
}

QKStreamStatus QKStreamWriteFloat32(float value, QKFileHandle *stream) {
    return Write(&value, 4, stream);
}

QKStreamStatus QKStreamReadColor(QKColor &x_color, QKFileHandle *stream) {
    // All three words are collected before the colour is touched, so a stream that ends after
    // green leaves x_color as it was.
    uint16_t channels[3];
    for (uint16_t &channel : channels) {
        QKStreamStatus status = QKStreamReadUInt16(channel, stream);
        if (status != kQKStreamOk)
            return status;
    }
    x_color.red = channels[0];
    x_color.green = channels[1];
    x_color.blue = channels[2];
    return kQKStreamOk;
}

// Stops at the first failing word; the channels written before it stay in the stream.
QKStreamStatus QKStreamWriteColor(const QKColor &color, QKFileHandle *stream) {
    QKStreamStatus status = QKStreamWriteUInt16(color.red, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt16(color.green, stream);
    if (status == kQKStreamOk)
        status = QKStreamWriteUInt16(color.blue, stream);
    return status;
}

// The top bit of the first word tells whether a second follows. The first word carries the low 15
// bits, the second the bits above them. The words 0x86A0 and 3 give 3 * 32768 + 1696 = 100000.
QKStreamStatus QKStreamReadCompactLength(uint32_t &r_value, QKFileHandle *stream) {
    uint16_t first;
    QKStreamStatus status = QKStreamReadUInt16(first, stream);
    if (status != kQKStreamOk)
        return status;
    if ((first & 0x8000) == 0) {
        r_value = first;
        return kQKStreamOk;
    }
    uint16_t second;
    status = QKStreamReadUInt16(second, stream);
    // Two full words give 31 bits, so the largest result is 2^31 - 1.
    if (status == kQKStreamOk)
        r_value = uint32_t(second) << 15 | (first & 0x7FFF);
    return status;
}

QKStreamStatus QKStreamWriteCompactLength(uint32_t value, QKFileHandle *stream) {
    // One word is used only below 16384, although the reader accepts a single word up to 32767. A
    // value of 20000 therefore goes out as 0xCE20 and 0, which reads back as 20000.
    if (value < 16384)
        return QKStreamWriteUInt16(uint16_t(value), stream);
    // The second word has room for bits 15 to 30 only. Testing here, before the first word goes
    // out, keeps a refused value from leaving half a length in the stream.
    if (value >= 0x80000000u)
        return kQKStreamError;
    QKStreamStatus status = QKStreamWriteUInt16(uint16_t((value & 0x7FFF) | 0x8000), stream);
    if (status != kQKStreamOk)
        return status;
    return QKStreamWriteUInt16(uint16_t(value >> 15), stream);
}

// ---------------------------------------------------------------------------------------
// Bodies.

// Reads a body of count bytes when the stream cannot tell how many it has left: the buffer
// grows (doubling) as the bytes arrive.
static QKStreamStatus ReadBodyInPieces(uint32_t count, uint32_t extra, QKFileHandle *stream, char *&r_bytes) {
    // The size of the finished buffer, and the ceiling for growth. For count 200000 and extra 1
    // the capacity goes 65537, 131074, 200001, and the last piece of 3392 bytes needs no further
    // growth.
    uint64_t total = uint64_t(count) + extra;
    char *bytes = nullptr;
    uint64_t capacity = 0;
    uint32_t done = 0;
    while (done < count) {
        uint32_t piece = count - done < kBodyPiece ? count - done : kBodyPiece;
        // The extra bytes are counted in at each step, so the buffer has room for them whichever
        // piece turns out to be the last.
        uint64_t needed = uint64_t(done) + piece + extra;
        if (needed > capacity) {
            uint64_t doubled = capacity * 2 < total ? capacity * 2 : total;
            uint64_t wanted = needed > doubled ? needed : doubled;
            char *grown = nullptr;
            if (!QKMemoryReallocateTyped(bytes, size_t(wanted), grown)) {
                // The old block still belongs to this function when growing fails, so it is freed
                // here; r_bytes is not set.
                QKMemoryDeallocate(bytes);
                return kQKStreamError;
            }
            bytes = grown;
            capacity = wanted;
        }
        // A length larger than the real stream ends here: the piece that runs past the end fails,
        // and growth stops with it.
        QKStreamStatus status = QKModeStreamRead(bytes + done, piece, stream);
        if (status != kQKStreamOk) {
            QKMemoryDeallocate(bytes);
            return status;
        }
        done += piece;
    }
    r_bytes = bytes;
    return kQKStreamOk;
}

// A buffer of count + extra bytes holding the next count bytes of the stream. A count
// beyond what the stream has left fails before anything is allocated.
static QKStreamStatus ReadBody(uint32_t count, uint32_t extra, QKFileHandle *stream, char *&r_bytes) {
    // A null stream answers 0 bytes left, which a count of 0 would pass, hence the separate null
    // test.
    uint64_t left = QKStreamGetBytesLeft(stream);
    if (stream == nullptr || (left != UINT64_MAX && count > left))
        return kQKStreamError;
    // Keeps the whole buffer size within 32 bits. A count of UINT32_MAX with one extra byte is
    // refused.
    if (uint64_t(count) + extra > UINT32_MAX)
        return kQKStreamError;
    // When the size is unknown, a body of up to one piece is still allocated in one go, since a
    // wrong length then costs no more than that piece.
    if (left == UINT64_MAX && count > kBodyPiece)
        return ReadBodyInPieces(count, extra, stream, r_bytes);
    char *bytes = nullptr;
    if (!QKMemoryAllocate(size_t(count) + extra, bytes))
        return kQKStreamError;
    QKStreamStatus status = QKModeStreamRead(bytes, count, stream);
    if (status != kQKStreamOk) {
        QKMemoryDeallocate(bytes);
        return status;
    }
    // From here the caller owns the buffer. On the failing paths it has been freed and r_bytes is
    // untouched, so callers return without cleaning up.
    r_bytes = bytes;
    return kQKStreamOk;
}

// ---------------------------------------------------------------------------------------
// Length-prefixed byte strings.

static QKStreamStatus ReadLengthOfWidth(uint32_t &r_length, QKFileHandle *stream, uint32_t width) {
    QKStreamStatus status = kQKStreamOk;
    switch (width) {
    case 1: {
        uint8_t n = 0;
        status = QKStreamReadUInt8(n, stream);
        r_length = n;
        break;
    }
    case 2: {
        uint16_t n = 0;
        status = QKStreamReadUInt16(n, stream);
        r_length = n;
        break;
    }
    case 4:
        status = QKStreamReadUInt32(r_length, stream);
        break;
    // An unsupported width reads no bytes and reports an empty string with success, matching the
    // writer, which puts nothing in the stream for such a width.
    default:
        r_length = 0;
        break;
    }
    return status;
}

QKStreamStatus QKStreamReadCStringOfWidth(char *&r_bytes, uint32_t &r_length, QKFileHandle *stream,
                                          uint32_t width, bool terminated, bool translate) {
    uint32_t n = 0;
    QKStreamStatus status = ReadLengthOfWidth(n, stream, width);
    if (status != kQKStreamOk)
        return status;
    // Must come before n - 1 is formed below, which would wrap for 0. Callers get a null buffer
    // here, not an empty text, and have to allow for it.
    if (n == 0) {
        r_bytes = nullptr;
        r_length = 0;
        return kQKStreamOk;
    }
    // With a terminator the stored 6 means 5 characters in a buffer of 6, and the 0 goes to index
    // 5. Without one, 6 means 6 characters, ReadBody adds a byte, and the 0 goes to index 6.
    uint32_t length = terminated ? n - 1 : n;
    char *bytes = nullptr;
    status = ReadBody(n, terminated ? 0 : 1, stream, bytes);
    if (status != kQKStreamOk)
        return status;
    // The file's terminator is not trusted to be 0: callers read the text as a C string.
    bytes[length] = 0;
    // Works on the text alone, leaving the 0 byte after it out of the table lookup.
    if (translate && QKStreamTranslateChars)
        QKCharsMacRomanToNative(bytes, length);
    r_bytes = bytes;
    r_length = length;
    return kQKStreamOk;
}

QKStreamStatus QKStreamWriteCStringOfWidth(QKCharSpan text, QKFileHandle *stream, uint32_t width,
                                           bool terminated) {
    // Counted in 64 bits so that adding the terminator cannot wrap. An empty text stays 0 even
    // with a terminator, because the reader takes 0 as "nothing follows".
    uint64_t n = text.length == 0 ? 0 : uint64_t(text.length) + (terminated ? 1 : 0);
    QKStreamStatus status;
    switch (width) {
    case 1:
        // The cut applies to the count with its terminator. A terminated text of 300 characters
        // gives 301, cut to 255, so 254 characters and the 0 byte are written and the length still
        // matches the body.
        n = n < 255 ? n : 255;
        status = QKStreamWriteUInt8(uint8_t(n), stream);
        break;
    case 2:
        n = n < 65535 ? n : 65535;
        status = QKStreamWriteUInt16(uint16_t(n), stream);
        break;
    case 4:
        // Checked before the length is written, so this failure leaves the stream unchanged.
        if (n > UINT32_MAX)
            return kQKStreamError;
        status = QKStreamWriteUInt32(uint32_t(n), stream);
        break;
    default:
        return kQKStreamOk;
    }
    if (status != kQKStreamOk || n == 0)
        return status;
    status = QKModeStreamWrite(text.chars, uint32_t(n) - (terminated ? 1 : 0), stream);
    if (status != kQKStreamOk || !terminated)
        return status;
    // Written on its own rather than taken from the text, since the span may have been cut or may
    // have no 0 byte behind it.
    static const char kZero = 0;
    return QKModeStreamWrite(&kZero, 1, stream);
}

// The length is dropped, so the caller sees the text only up to its first 0 byte. An empty string
// gives a null pointer.
QKStreamStatus QKStreamReadCString(char *&r_bytes, QKFileHandle *stream, uint32_t width) {
    uint32_t length = 0;
    return QKStreamReadCStringOfWidth(r_bytes, length, stream, width, true, true);
}

QKStreamStatus QKStreamReadRawCString(char *&r_bytes, QKFileHandle *stream, uint32_t width) {
    uint32_t length = 0;
    return QKStreamReadCStringOfWidth(r_bytes, length, stream, width, true, false);
}

QKStreamStatus QKStreamWriteCString(const char *cstring, QKFileHandle *stream, uint32_t width) {
    QKCharSpan text;
    text.assignCString(cstring);
    return QKStreamWriteCStringOfWidth(text, stream, width, true);
}

// ---------------------------------------------------------------------------------------
// Strings and names.

// The native bytes of a string for the time of a write: a native string's own bytes, else
// a lossy converted copy.
struct NativeBytes {
    QKCharSpan span;
    // Set only when a converted copy was made. For a native string it stays null and span points
    // into the string itself, which must then outlive this object.
    char *owned = nullptr;

    bool assign(QKStringRef string) {
        if (QKStringIsNative(string)) {
            span.chars = QKStringGetNativeCharPtr(string);
            span.length = QKStringGetLength(string);
            return true;
        }
        uint32_t count = 0;
        if (!QKStringConvertToNative(string, owned, count))
            return false;
        span.chars = owned;
        span.length = count;
        return true;
    }
    ~NativeBytes() { QKMemoryDeallocate(owned); }
};

// The cast matters where char is signed: the byte 0xC3 would be -61 there and count as below 0x80.
// No bytes at all count as ASCII.
static bool IsAscii(const char *bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (static_cast<uint8_t>(bytes[i]) >= 0x80)
            return false;
    return true;
}

bool QKStreamTakeNativeString(char *bytes, uint32_t length, QKStringRef &r_string) {
    if (bytes == nullptr) {
        // Retained so that the caller holds a reference to release in this case just as with a
        // newly made string.
        r_string = QKValueRetain(kQKEmptyString);
        return true;
    }
    // On success the string owns the buffer; on failure it is freed below. Either way the caller
    // must not free it afterwards.
    if (QKStringCreateWithNativeCharsBuffer(bytes, length, length + 1, r_string))
        return true;
    QKMemoryDeallocate(bytes);
    return false;
}

static QKStreamStatus StringOverBuffer(char *bytes, uint32_t length, QKStringRef &r_string) {
    return QKStreamTakeNativeString(bytes, length, r_string) ? kQKStreamOk : kQKStreamError;
}

// Decodes and frees the bytes.
static QKStreamStatus StringFromEncodedBytes(char *bytes, uint32_t count, QKStringEncoding encoding,
                                             QKStringRef &r_string) {
    bool ok = QKStringCreateWithBytes(bytes, count, encoding, false, r_string);
    // Decoding makes a separate string, so the bytes are freed whether or not it worked.
    QKMemoryDeallocate(bytes);
    return ok ? kQKStreamOk : kQKStreamError;
}

static QKStreamStatus ReadUnicodeStringValue(QKStringRef &r_string, QKFileHandle *stream) {
    uint32_t count = 0;
    QKStreamStatus status = QKStreamReadCompactLength(count, stream);
    if (status != kQKStreamOk)
        return status;
    if (count == 0) {
        r_string = QKValueRetain(kQKEmptyString);
        return kQKStreamOk;
    }
    char *bytes = nullptr;
    status = ReadBody(count, 1, stream, bytes);
    if (status != kQKStreamOk)
        return status;
    // ASCII is the same text in native form: the buffer becomes the string.
    if (IsAscii(bytes, count))
        return StringOverBuffer(bytes, count, r_string);
    // The count is in bytes, not characters: the two bytes C3 A9 decode to a single character, so
    // this buffer cannot be taken over as it is.
    return StringFromEncodedBytes(bytes, count, kQKStringEncodingUTF8, r_string);
}

static QKStreamStatus WriteUnicodeStringValue(QKStringRef string, QKFileHandle *stream) {
    if (QKStringIsNative(string)) {
        const char *chars = QKStringGetNativeCharPtr(string);
        uint32_t length = QKStringGetLength(string);
        // For ASCII the native bytes and the UTF-8 bytes are the same, so they are written without
        // a conversion. One byte from 0x80 up sends the whole string through UTF-8.
        if (IsAscii(chars, length)) {
            QKStreamStatus status = QKStreamWriteCompactLength(length, stream);
            return status != kQKStreamOk ? status : QKModeStreamWrite(chars, length, stream);
        }
    }
    char *utf8 = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToUTF8(string, utf8, count))
        return kQKStreamError;
    // The length written is that of the converted bytes. A native text of three characters, one of
    // them é, has the length 4 here.
    QKStreamStatus status = QKStreamWriteCompactLength(count, stream);
    if (status == kQKStreamOk)
        status = QKModeStreamWrite(utf8, count, stream);
    QKMemoryDeallocate(utf8);
    return status;
}

QKStreamStatus QKStreamReadStringValue(QKStringRef &r_string, QKFileHandle *stream, bool unicode, uint32_t width) {
    if (unicode)
        return ReadUnicodeStringValue(r_string, stream);
    char *bytes = nullptr;
    uint32_t length = 0;
    QKStreamStatus status = QKStreamReadCStringOfWidth(bytes, length, stream, width, true, true);
    if (status != kQKStreamOk)
        return status;
    // An empty string arrives as a null buffer, which StringOverBuffer turns into the shared empty
    // string.
    return StringOverBuffer(bytes, length, r_string);
}

QKStreamStatus QKStreamWriteStringValue(QKStringRef string, QKFileHandle *stream, bool unicode, uint32_t width) {
    if (unicode)
        return WriteUnicodeStringValue(string, stream);
    // Must live until the write has finished, since its span may point into the copy that its
    // destructor frees.
    NativeBytes native;
    if (!native.assign(string))
        return kQKStreamError;
    return QKStreamWriteCStringOfWidth(native.span, stream, width, true);
}

// The name of a string read by a string reader.
static QKStreamStatus NameOfRead(QKStreamStatus status, QKStringRef string, QKNameRef &r_name) {
    if (status != kQKStreamOk)
        return status;
    if (QKNameCreateAndRelease(string, r_name))
        return kQKStreamOk;
    QKValueRelease(string);
    return kQKStreamError;
}

QKStreamStatus QKStreamReadNameValue(QKNameRef &r_name, QKFileHandle *stream, bool unicode, uint32_t width) {
    QKStringRef string = nullptr;
    QKStreamStatus status = QKStreamReadStringValue(string, stream, unicode, width);
    return NameOfRead(status, string, r_name);
}

QKStreamStatus QKStreamWriteNameValue(QKNameRef name, QKFileHandle *stream, bool unicode, uint32_t width) {
    return QKStreamWriteStringValue(QKNameGetString(name), stream, unicode, width);
}

QKStreamStatus QKStreamReadNativeOrUTF16String(QKStringRef &r_string, QKFileHandle *stream, bool utf16,
                                               uint32_t width) {
    char *bytes = nullptr;
    uint32_t length = 0;
    // Translation is off for UTF-16, because mapping single bytes through the Mac Roman table
    // would damage the 16-bit units.
    QKStreamStatus status = QKStreamReadCStringOfWidth(bytes, length, stream, width, true, !utf16);
    if (status != kQKStreamOk)
        return status;
    // A null buffer means an empty text in both forms, and is handled before the decoder would be
    // given it.
    if (!utf16 || bytes == nullptr)
        return StringOverBuffer(bytes, length, r_string);
    return StringFromEncodedBytes(bytes, length, kQKStringEncodingUTF16BE, r_string);
}

QKStreamStatus QKStreamWriteNativeOrUTF16String(QKStringRef string, QKFileHandle *stream, bool utf16,
                                                uint32_t width) {
    if (!utf16)
        return QKStreamWriteStringValue(string, stream, false, width);
    // Holds the UTF-16 bytes that the span below points into, so it is released only after the
    // write. The terminator is one byte: "AB" is 4 bytes of text and the stored length is 5.
    QKDataRef encoded = nullptr;
    if (!QKStringEncode(string, kQKStringEncodingUTF16BE, false, encoded))
        return kQKStreamError;
    QKCharSpan span;
    span.chars = reinterpret_cast<const char *>(QKDataGetBytePtr(encoded));
    span.length = QKDataGetByteCount(encoded);
    QKStreamStatus status = QKStreamWriteCStringOfWidth(span, stream, width, true);
    QKValueRelease(encoded);
    return status;
}

QKStreamStatus QKStreamReadNativeOrUTF16Name(QKNameRef &r_name, QKFileHandle *stream, bool utf16, uint32_t width) {
    QKStringRef string = nullptr;
    QKStreamStatus status = QKStreamReadNativeOrUTF16String(string, stream, utf16, width);
    return NameOfRead(status, string, r_name);
}

QKStreamStatus QKStreamWriteNativeOrUTF16Name(QKNameRef name, QKFileHandle *stream, bool utf16, uint32_t width) {
    return QKStreamWriteNativeOrUTF16String(QKNameGetString(name), stream, utf16, width);
}

QKStreamStatus QKStreamReadUTF8CString(QKStringRef &r_string, QKFileHandle *stream, uint32_t width) {
    char *bytes = nullptr;
    uint32_t length = 0;
    QKStreamStatus status = QKStreamReadCStringOfWidth(bytes, length, stream, width, true, false);
    if (status != kQKStreamOk)
        return status;
    if (bytes == nullptr)
        return StringOverBuffer(nullptr, 0, r_string);
    // For a stored length of 6 with the bytes a b 0 c d 0, the text is 5 bytes, the search stops
    // at index 2 and the string is "ab". All 6 bytes have been read, so the stream still stands at
    // the next field.
    const char *zero = static_cast<const char *>(memchr(bytes, 0, length));
    if (zero != nullptr)
        length = uint32_t(zero - bytes);
    if (IsAscii(bytes, length))
        return StringOverBuffer(bytes, length, r_string);
    return StringFromEncodedBytes(bytes, length, kQKStringEncodingUTF8, r_string);
}

QKStreamStatus QKStreamWriteUTF8CString(QKStringRef string, QKFileHandle *stream, uint32_t width) {
    char *utf8 = nullptr;
    uint32_t count = 0;
    if (!QKStringConvertToUTF8(string, utf8, count))
        return kQKStreamError;
    QKCharSpan span;
    span.chars = utf8;
    span.length = count;
    // The UTF-8 copy serves as the span's memory during this call and is freed afterwards on
    // success and failure alike.
    QKStreamStatus status = QKStreamWriteCStringOfWidth(span, stream, width, true);
    QKMemoryDeallocate(utf8);
    return status;
}

// ---------------------------------------------------------------------------------------
// Other helpers.

void QKCharsMacRomanToNative(char *bytes, uint32_t count) {
    // The cast to unsigned keeps the table index from going negative where char is signed: 0x8E
    // must index entry 142, not -114.
    for (uint32_t i = 0; i < count; i++)
        bytes[i] = char(QKMacRomanToNativeTable[static_cast<uint8_t>(bytes[i])]);
}

// Where the line of count bytes ends: before the first line feed after the leading ones.
static uint32_t LineLength(const char *bytes, uint32_t count) {
    uint32_t i = 0;
    // Leading line feeds are skipped first, so they count as part of the line: for "\n\nab\ncd"
    // the result is 4, the index of the line feed after "ab".
    while (i < count && bytes[i] == '\n')
        i++;
    while (i < count && bytes[i] != '\n')
        i++;
    return i;
}

QKStreamStatus QKSystemReadLine(char *buffer, uint32_t size, QKFileHandle *stream) {
    if (buffer == nullptr || size == 0 || stream == nullptr)
        return kQKStreamError;
    // Noted before reading, because the seek below is worked out from it.
    uint64_t start = QKSystemTell(stream);
    uint32_t count = 0;
    // Reads a whole buffer's worth and looks for the line afterwards; size - 1 leaves room for the
    // 0 byte. Reaching the end of the file is not an error here, and count tells how much arrived.
    QKStreamStatus status = QKSystemRead(buffer, size - 1, stream, count);
    if (status == kQKStreamError)
        return status;
    uint32_t length = LineLength(buffer, count);
    buffer[length] = 0;
    // The line feed that ends the line is consumed; anything read after it is given back.
    uint32_t kept = length < count ? length + 1 : length;
    // The seek is needed only when bytes were read beyond the line. With "ab\ncd" read from
    // position 10, length is 2, kept is 3 and the handle goes back to 13. A buffer filled without
    // a line feed keeps all its bytes and needs no seek.
    if (kept != count && QKSystemSeekSet(stream, int64_t(start + kept)) != kQKStreamOk)
        return kQKStreamError;
    return kQKStreamOk;
}

QKStreamStatus QKStreamReadRemainingData(QKFileHandle *stream, QKDataRef &r_data) {
    if (stream == nullptr)
        return kQKStreamError;
    uint64_t size = QKSystemGetFileSize(stream);
    uint64_t position = QKSystemTell(stream);
    uint64_t left = position < size ? size - position : 0;
    // The read below takes a 32-bit count, so a larger remainder is refused rather than cut.
    if (left > UINT32_MAX)
        return kQKStreamError;
    char *bytes = nullptr;
    if (!QKMemoryAllocate(size_t(left), bytes))
        return kQKStreamError;
    uint32_t count = 0;
    // Only a hard error fails. If the stream ends early, the data value is made from the count
    // that arrived, not from the size expected.
    if (left != 0 && QKSystemRead(bytes, uint32_t(left), stream, count) == kQKStreamError) {
        QKMemoryDeallocate(bytes);
        return kQKStreamError;
    }
    // On success the data value owns the buffer; on failure it is still ours to free.
    if (!QKDataCreateWithBytesAndRelease(bytes, count, r_data)) {
        QKMemoryDeallocate(bytes);
        return kQKStreamError;
    }
    return kQKStreamOk;
}
