/*
 * Checks the lowest layer of the stream format: integers, reals, colours, compact lengths, the
 * string and name forms, line reading and the Mac Roman translation. Most tests write into an
 * in-memory Writer and compare its bytes as hex, or give a Reader fixed bytes and check the value,
 * the status and where the stream stopped. Failure tests preset the outputs, so that a reader
 * which touches them before it has succeeded is caught. Byte order and translation depend on two
 * globals, QKStreamSwapBytes and QKStreamTranslateChars, which a test must put back after changing
 * them because later tests share them.
 */
#include "formats/stream_primitives.h"

#include <cstring>
#include <functional>
#include <vector>

#include "runtime/display.h"
#include "stacks/stream_test_support.h"
#include "test_support.h"
#include "util/filters.h"

namespace {

// ---------------------------------------------------------------------------------------
// Integers and reals

struct WriteCase {
    const char *what;
    // Wraps one call with its value, so that writers taking different types can run through the
    // same loop.
    std::function<QKStreamStatus(QKFileHandle *)> write;
    const char *hex;
};

TEST(StreamPrimitives, IntegersAreBigEndianRealsHostOrder) {
    // Negative integers are stored in two's complement, -2 as FE or FF FE. The reals expect a
    // little-endian host: 0.5 is 3FE0000000000000 and comes out with E0 3F at its end, untouched
    // by the swap that integers go through.
    const WriteCase cases[] = {
        {"uint8", [](QKFileHandle *h) { return QKStreamWriteUInt8(0xAB, h); }, "AB"},
        {"int8", [](QKFileHandle *h) { return QKStreamWriteInt8(-2, h); }, "FE"},
        {"uint16", [](QKFileHandle *h) { return QKStreamWriteUInt16(0x1234, h); }, "12 34"},
        {"int16", [](QKFileHandle *h) { return QKStreamWriteInt16(-2, h); }, "FF FE"},
        {"uint32", [](QKFileHandle *h) { return QKStreamWriteUInt32(0x01020304, h); }, "01 02 03 04"},
        {"int32", [](QKFileHandle *h) { return QKStreamWriteInt32(-1, h); }, "FF FF FF FF"},
        {"float64", [](QKFileHandle *h) { return QKStreamWriteFloat64(0.5, h); }, "00 00 00 00 00 00 E0 3F"},
        {"float32", [](QKFileHandle *h) { return QKStreamWriteFloat32(1.0f, h); }, "00 00 80 3F"},
    };
    for (const WriteCase &c : cases) {
        Writer w;
        ASSERT_EQ(kQKStreamOk, c.write(w.get())) << c.what;
        EXPECT_EQ(c.hex, Hex(w.bytes())) << c.what;
    }
}

TEST(StreamPrimitives, ReadsUndoTheWrites) {
    // These are the 26 bytes of the eight writes above, joined in order. Nothing in the stream
    // marks a type, so the reads must follow the same order and widths.
    Reader r(Bytes("AB FE 12 34 FF FE 01 02 03 04 FF FF FF FF 00 00 00 00 00 00 E0 3F 00 00 80 3F"));
    uint8_t u8 = 0;
    int8_t i8 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    double f64 = 0;
    float f32 = 0;
    ASSERT_EQ(kQKStreamOk, QKStreamReadUInt8(u8, r.get()));
    ASSERT_EQ(kQKStreamOk, QKStreamReadInt8(i8, r.get()));
    ASSERT_EQ(kQKStreamOk, QKStreamReadUInt16(u16, r.get()));
    ASSERT_EQ(kQKStreamOk, QKStreamReadInt16(i16, r.get()));
    ASSERT_EQ(kQKStreamOk, QKStreamReadUInt32(u32, r.get()));
    ASSERT_EQ(kQKStreamOk, QKStreamReadInt32(i32, r.get()));
    ASSERT_EQ(kQKStreamOk, QKStreamReadFloat64(f64, r.get()));
    ASSERT_EQ(kQKStreamOk, QKStreamReadFloat32(f32, r.get()));
    EXPECT_EQ(0xAB, u8);
    EXPECT_EQ(-2, i8);
    EXPECT_EQ(0x1234, u16);
    EXPECT_EQ(-2, i16);
    EXPECT_EQ(0x01020304u, u32);
    EXPECT_EQ(-1, i32);
    EXPECT_EQ(0.5, f64);
    EXPECT_EQ(1.0f, f32);
    // Each reader took exactly its own width; one byte too many or too few anywhere would leave
    // the end somewhere else.
    EXPECT_TRUE(r.atEnd());
}

TEST(StreamPrimitives, WithoutTheSwapIntegersKeepHostOrder) {
    QKStreamSwapBytes = false;
    Writer w;
    EXPECT_EQ(kQKStreamOk, QKStreamWriteUInt32(0x01020304, w.get()));
    EXPECT_EQ(kQKStreamOk, QKStreamWriteUInt16(0x0506, w.get()));
    // Put back before the check, since the other tests expect big-endian integers.
    QKStreamSwapBytes = true;
    // On a little-endian host the lowest byte comes first: 0x01020304 gives 04 03 02 01.
    EXPECT_EQ("04 03 02 01 06 05", Hex(w.bytes()));
}

TEST(StreamPrimitives, ShortReadsFailAndLeaveTheOutputAlone) {
    Reader r(Bytes("01 02 03"));
    // Any value the three bytes could not produce by accident will do; it must survive the failed
    // read.
    uint32_t u32 = 77;
    EXPECT_EQ(kQKStreamError, QKStreamReadUInt32(u32, r.get()));
    EXPECT_EQ(77u, u32);
    Reader e("");
    uint8_t u8 = 5;
    double f = 2.5;
    EXPECT_EQ(kQKStreamError, QKStreamReadUInt8(u8, e.get()));
    EXPECT_EQ(kQKStreamError, QKStreamReadFloat64(f, e.get()));
    EXPECT_EQ(5, u8);
    EXPECT_EQ(2.5, f);
    // A null handle is reported as an error, and the output is not needed for that.
    EXPECT_EQ(kQKStreamError, QKStreamReadUInt8(u8, nullptr));
}

TEST(StreamPrimitives, ColourChannels) {
    QKColor color = {0x00FF8000, 0xFFFF, 0x8080, 0x0001, 7};
    Writer w;
    ASSERT_EQ(kQKStreamOk, QKStreamWriteColor(color, w.get()));
    // Just the three 16-bit channels are stored, six bytes in all; the first and last members of
    // the colour do not reach the stream.
    EXPECT_EQ("FF FF 80 80 00 01", Hex(w.bytes()));
    Reader r(Bytes("12 34 56 78 9A BC"));
    QKColor back = {0xDEADBEEF, 0, 0, 0, 3};
    ASSERT_EQ(kQKStreamOk, QKStreamReadColor(back, r.get()));
    EXPECT_EQ(0x1234, back.red);
    EXPECT_EQ(0x5678, back.green);
    EXPECT_EQ(0x9ABC, back.blue);
    // Reading fills the channels and leaves the pixel as the caller had it, so a caller must not
    // take it to match the new colour.
    EXPECT_EQ(0xDEADBEEFu, back.pixel);
    Reader cut(Bytes("12 34 56 78 9A"));
    QKColor untouched = {0, 1, 2, 3, 0};
    EXPECT_EQ(kQKStreamError, QKStreamReadColor(untouched, cut.get()));
    // Red and green are whole in the five bytes and blue is one byte short. Red still keeps its
    // old 1, so the channels are set together, after all three have been read.
    EXPECT_EQ(1, untouched.red);
}

TEST(StreamPrimitives, CompactLength) {
    // Up to 16383 the length is one 16-bit word. Above that the first word is 0x8000 plus the low
    // 15 bits, and the second holds the rest: 32768 has low bits 0 and 32768 >> 15 = 1, giving 80
    // 00 00 01. 16384 would fit in 15 bits but already takes the long form.
    const struct {
        uint32_t value;
        const char *hex;
    } cases[] = {
        {0, "00 00"},          {1, "00 01"},          {16383, "3F FF"},       {16384, "C0 00 00 00"},
        {32767, "FF FF 00 00"}, {32768, "80 00 00 01"}, {0x7FFFFFFF, "FF FF FF FF"},
    };
    for (const auto &c : cases) {
        Writer w;
        ASSERT_EQ(kQKStreamOk, QKStreamWriteCompactLength(c.value, w.get())) << c.value;
        EXPECT_EQ(c.hex, Hex(w.bytes())) << c.value;
        Reader r(w.bytes());
        uint32_t back = 0;
        ASSERT_EQ(kQKStreamOk, QKStreamReadCompactLength(back, r.get()));
        EXPECT_EQ(c.value, back);
        EXPECT_TRUE(r.atEnd());
    }
    Writer w;
    // The long form holds 15 + 16 = 31 bits, so 0x80000000 is refused, and before any byte is
    // written.
    EXPECT_EQ(kQKStreamError, QKStreamWriteCompactLength(0x80000000u, w.get()));
    EXPECT_EQ("", w.bytes());
    // The top bit of 80 00 promises a second word, of which one byte is there.
    Reader cut(Bytes("80 00 00"));
    uint32_t v = 9;
    EXPECT_EQ(kQKStreamError, QKStreamReadCompactLength(v, cut.get()));
    EXPECT_EQ(9u, v);
}

// ---------------------------------------------------------------------------------------
// Length-prefixed strings

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

TEST(StreamPrimitives, CStringWriterLengthsAndCuts) {
    // The length counts the zero byte when there is one, so "abc" gives 4 with it and 3 without.
    // Empty text is a bare length of 0 with no zero byte even when one is asked for. Text too long
    // for the width is cut so that the zero still fits: 300 characters at width 1 become 254 and a
    // zero, 255 in all. Widths 3 and 0 write nothing and still return kQKStreamOk.
    const struct {
        std::string text;
        uint32_t width;
        bool terminated;
        std::string expected;
    } cases[] = {
        {"", 1, true, Bytes("00")},
        {"", 2, true, Bytes("00 00")},
        {"", 4, false, Bytes("00 00 00 00")},
        {"abc", 1, true, Bytes("04 61 62 63 00")},
        {"abc", 2, false, Bytes("00 03 61 62 63")},
        {"abc", 4, true, Bytes("00 00 00 04 61 62 63 00")},
        {Repeat('x', 300), 1, true, Bytes("FF") + Repeat('x', 254) + Bytes("00")},
        {Repeat('x', 300), 1, false, Bytes("FF") + Repeat('x', 255)},
        {Repeat('y', 70000), 2, true, Bytes("FF FF") + Repeat('y', 65534) + Bytes("00")},
        {Repeat('y', 70000), 4, false, Bytes("00 01 11 70") + Repeat('y', 70000)},
        {"abc", 3, true, ""},
        {"abc", 0, false, ""},
    };
    for (const auto &c : cases) {
        Writer w;
        QKCharSpan span;
        span.chars = c.text.data();
        span.length = uint32_t(c.text.size());
        ASSERT_EQ(kQKStreamOk, QKStreamWriteCStringOfWidth(span, w.get(), c.width, c.terminated))
            << c.text.size() << " " << c.width;
        EXPECT_EQ(c.expected, w.bytes()) << c.text.size() << " " << c.width << " " << c.terminated;
    }
}

TEST(StreamPrimitives, CStringReaderGivesTextWithoutTerminator) {
    const struct {
        std::string bytes;
        uint32_t width;
        bool terminated;
        std::string text;
        // Tells whether a buffer is handed back. A length of 0 gives null, while a length of 1
        // holding just the zero byte gives an empty string in a buffer.
        bool buffer;
    } cases[] = {
        {Bytes("04 61 62 63 00"), 1, true, "abc", true},
        {Bytes("00 03 61 62 63"), 2, false, "abc", true},
        {Bytes("00 00 00 02 61 00"), 4, true, "a", true},
        {Bytes("01 00"), 1, true, "", true},
        {Bytes("00"), 1, true, "", false},
        {Bytes("00 00 00 00"), 4, false, "", false},
        {Bytes("61 62"), 3, true, "", false},
    };
    for (const auto &c : cases) {
        Reader r(c.bytes);
        // Starts as a pointer that is neither null nor valid, so a null result has to come from
        // the reader itself.
        char *bytes = reinterpret_cast<char *>(1);
        uint32_t length = 99;
        ASSERT_EQ(kQKStreamOk, QKStreamReadCStringOfWidth(bytes, length, r.get(), c.width, c.terminated, false))
            << Hex(c.bytes);
        EXPECT_EQ(c.buffer, bytes != nullptr) << Hex(c.bytes);
        EXPECT_EQ(c.text, std::string(bytes != nullptr ? bytes : "", length)) << Hex(c.bytes);
        if (bytes != nullptr) {
            // The buffer ends in a zero even when the stored form has none, as with 00 03 61 62
            // 63; the returned length does not count it.
            EXPECT_EQ(0, bytes[length]);
        }
        // The caller owns the buffer and frees it.
        QKMemoryDeallocate(bytes);
        // An unsupported width takes nothing from the stream; the other cases use up their length
        // and body entirely.
        EXPECT_EQ(c.width == 3 ? 0u : c.bytes.size(), r.position()) << Hex(c.bytes);
    }
}

TEST(StreamPrimitives, CStringReaderTerminatesWhateverTheFileHolds) {
    // The length of 3 includes the terminator, but the last byte is 7A instead of zero. The reader
    // overwrites it, so the text is "ab" and not "abz".
    Reader r(Bytes("03 61 62 7A"));
    char *bytes = nullptr;
    ASSERT_EQ(kQKStreamOk, QKStreamReadRawCString(bytes, r.get(), 1));
    EXPECT_STREQ("ab", bytes);
    QKMemoryDeallocate(bytes);
}

// A length beyond the bytes left fails before the body is touched: nothing is allocated
// and the stream stays just after the length.
TEST(StreamPrimitives, LengthsBeyondTheStreamFailBeforeReadingTheBody) {
    const struct {
        std::string bytes;
        uint32_t width;
        // Equal to the width in each case, because the length is all that was consumed.
        uint64_t position;
    } cases[] = {
        {Bytes("FF FF FF F0 61 62 63"), 4, 4},
        {Bytes("00 00 00 05 61 62 63 64"), 4, 4},
        {Bytes("FF FF 61"), 2, 2},
        {Bytes("05 61"), 1, 1},
    };
    for (const auto &c : cases) {
        Reader r(c.bytes);
        char *bytes = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(kQKStreamError, QKStreamReadCStringOfWidth(bytes, length, r.get(), c.width, true, false))
            << Hex(c.bytes);
        EXPECT_EQ(nullptr, bytes);
        EXPECT_EQ(c.position, r.position()) << Hex(c.bytes);
    }
    // The same rule for a compact length: FF FF FF FF stands for 0x7FFFFFFF bytes, one is left,
    // and the stream stays after the four bytes of the length.
    Reader huge(Bytes("FF FF FF FF 61"));
    QKStringRef s = nullptr;
    EXPECT_EQ(kQKStreamError, QKStreamReadStringValue(s, huge.get(), true, 0));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(4u, huge.position());
}

// A stream over callbacks cannot tell its size: a long body is read in pieces, and a
// damaged length fails at the end of what the stream holds.
struct CallbackSource {
    // Holds the length prefix and the body together, so position counts both.
    std::string bytes;
    size_t position = 0;
};

// Copies what is left, up to the length asked for. A short read still delivers its bytes and their
// count but returns non-zero; a full one returns 0. The reader thus learns of the end from the
// read itself.
uint32_t SourceRead(void *context, void *buffer, uint32_t length, uint32_t &r_count) {
    CallbackSource *s = static_cast<CallbackSource *>(context);
    size_t n = std::min<size_t>(length, s->bytes.size() - s->position);
    memcpy(buffer, s->bytes.data() + s->position, n);
    s->position += n;
    r_count = uint32_t(n);
    return n < length ? 3 : 0;
}

uint64_t SourceTell(void *context) {
    return static_cast<CallbackSource *>(context)->position;
}

// Read and tell are supplied and the other two slots stay null.
const QKFileHandleCallbacks kSourceCallbacks = {SourceRead, SourceTell, nullptr, nullptr};

TEST(StreamPrimitives, StreamsOfUnknownSizeReadLongBodiesInPieces) {
    // The running alphabet lets a lost, repeated or misplaced piece show up in the comparison,
    // which a single repeated letter would hide.
    std::string body;
    for (int i = 0; i < 200000; i++)
        body.push_back(char('a' + i % 26));
    // 00 03 0D 40 is 200000, the length of the body that follows.
    CallbackSource source{Bytes("00 03 0D 40") + body};
    QKFileHandle *h = QKSystemOpenCallbackFile(&kSourceCallbacks, &source);
    char *bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(kQKStreamOk, QKStreamReadCStringOfWidth(bytes, length, h, 4, false, false));
    EXPECT_EQ(200000u, length);
    EXPECT_EQ(body, std::string(bytes, length));
    QKMemoryDeallocate(bytes);
    QKSystemCloseFile(h);

    // Claims 0x7FFFFFFF bytes where 200000 follow. With no size to compare against, the reader
    // cannot refuse the length at once.
    CallbackSource damaged{Bytes("7F FF FF FF") + body};
    h = QKSystemOpenCallbackFile(&kSourceCallbacks, &damaged);
    EXPECT_EQ(kQKStreamError, QKStreamReadCStringOfWidth(bytes, length, h, 4, false, false));
    // All 200004 bytes, length included, were consumed before the failure showed.
    EXPECT_EQ(damaged.bytes.size(), damaged.position);
    QKSystemCloseFile(h);
}

TEST(StreamPrimitives, CStringWrapperForms) {
    Writer w;
    ASSERT_EQ(kQKStreamOk, QKStreamWriteCString("hi", w.get(), 2));
    ASSERT_EQ(kQKStreamOk, QKStreamWriteCString("", w.get(), 2));
    // "hi" is stored with length 3 for its zero byte, and the empty string as the length 0 alone.
    EXPECT_EQ("00 03 68 69 00 00 00", Hex(w.bytes()));
    Reader r(w.bytes());
    char *a = nullptr, *b = reinterpret_cast<char *>(1);
    ASSERT_EQ(kQKStreamOk, QKStreamReadCString(a, r.get(), 2));
    ASSERT_EQ(kQKStreamOk, QKStreamReadCString(b, r.get(), 2));
    EXPECT_STREQ("hi", a);
    // An empty string comes back as null, so callers must test the pointer before using it as
    // text.
    EXPECT_EQ(nullptr, b);
    QKMemoryDeallocate(a);
}

// ---------------------------------------------------------------------------------------
// Translation

// The Mac Roman table as the stack-file format defines it; rows 2x-7x map to themselves.
const uint8_t kMacRomanRows[10][16] = {
    {0x00, 0x8A, 0x9A, 0xA6, 0xAD, 0xB2, 0xB3, 0xB9, 0x08, 0x09, 0x0A, 0xBC, 0xBD, 0x0D, 0xBE, 0xD0},
    {0xD7, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F},
    {0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8},
    {0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC},
    {0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x0E, 0xC6, 0xD8},
    {0x0F, 0xB1, 0x10, 0x11, 0xA5, 0xB5, 0x12, 0x13, 0x14, 0x15, 0x16, 0xAA, 0xBA, 0x17, 0xE6, 0xF8},
    {0xBF, 0xA1, 0xAC, 0x18, 0x83, 0x19, 0x1B, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C},
    {0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x1C, 0xFF, 0x9F, 0x1D, 0xA4, 0x8B, 0x9B, 0x1E, 0x1F},
    {0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4},
    {0x80, 0xD2, 0xDA, 0xDB, 0xD9, 0x81, 0x88, 0x98, 0xAF, 0x8D, 0x8E, 0x8F, 0xB8, 0x90, 0x9D, 0x9E},
};

TEST(StreamPrimitives, MacRomanTranslationIsTheFormatsTable) {
    char all[256];
    // Holds each byte value once, at its own index, so one call translates the whole range in
    // place and all[b] is the result for b.
    for (int b = 0; b < 256; b++)
        all[b] = char(b);
    QKCharsMacRomanToNative(all, 256);
    for (int b = 0; b < 256; b++) {
        int row = b >> 4;
        // The local table leaves out the six rows that map to themselves, so rows 8 to F sit six
        // places lower. For 0x8E the row is 8 and the column 14, which looks up row 2, column 14:
        // 0xE9.
        uint8_t expected = row < 2 ? kMacRomanRows[row][b & 15] : row < 8 ? uint8_t(b) : kMacRomanRows[row - 6][b & 15];
        // The exported table and the function are checked separately against the same expected
        // value, so neither can drift from the other.
        EXPECT_EQ(expected, QKMacRomanToNativeTable[b]) << b;
        EXPECT_EQ(expected, uint8_t(all[b])) << b;
    }
}

TEST(StreamPrimitives, TranslationAppliesToLegacyReadersOnly) {
    // Stays on for all the blocks below, which read the same 41 8E through different readers to
    // show which of them heed it.
    QKStreamTranslateChars = true;
    {
        Reader r(Bytes("03 41 8E 00"));
        char *bytes = nullptr;
        ASSERT_EQ(kQKStreamOk, QKStreamReadCString(bytes, r.get(), 1));
        EXPECT_EQ("41 E9", Hex(bytes));
        QKMemoryDeallocate(bytes);
    }
    {
        Reader r(Bytes("03 41 8E 00"));
        char *bytes = nullptr;
        // The raw reader ignores the flag, which suits bytes that are not text.
        ASSERT_EQ(kQKStreamOk, QKStreamReadRawCString(bytes, r.get(), 1));
        EXPECT_EQ("41 8E", Hex(bytes));
        QKMemoryDeallocate(bytes);
    }
    {
        Reader r(Bytes("03 41 8E 00"));
        Held<QKString> s;
        // With false the string reader takes the native form and translates before it makes the
        // string, so 8E becomes E9 and then U+00E9.
        ASSERT_EQ(kQKStreamOk, QKStreamReadStringValue(s.out(), r.get(), false, 1));
        EXPECT_EQ(u"A\u00E9", Units(s.get()));
    }
    {
        Reader r(Bytes("03 41 8E 00"));
        Held<QKString> s;
        ASSERT_EQ(kQKStreamOk, QKStreamReadNativeOrUTF16String(s.out(), r.get(), false, 1));
        EXPECT_EQ(u"A\u00E9", Units(s.get()));
    }
    {
        // The UTF-8 readers never translate: C3 8E is U+00CE.
        Reader r(Bytes("03 C3 8E 00"));
        Held<QKString> s;
        ASSERT_EQ(kQKStreamOk, QKStreamReadUTF8CString(s.out(), r.get(), 1));
        EXPECT_EQ(u"\u00CE", Units(s.get()));
        Reader u(Bytes("00 02 C3 8E"));
        // The reader that translated above does not do so here: true selects the UTF-8 form with a
        // compact length, where a changed byte would break the sequence.
        ASSERT_EQ(kQKStreamOk, QKStreamReadStringValue(s.out(), u.get(), true, 0));
        EXPECT_EQ(u"\u00CE", Units(s.get()));
    }
    QKStreamTranslateChars = false;
    // The same bytes with the flag off come out as stored, so the change seen above was due to the
    // flag.
    Reader r(Bytes("03 41 8E 00"));
    char *bytes = nullptr;
    ASSERT_EQ(kQKStreamOk, QKStreamReadCString(bytes, r.get(), 1));
    EXPECT_EQ("41 8E", Hex(bytes));
    QKMemoryDeallocate(bytes);
}

// ---------------------------------------------------------------------------------------
// String, name, native-or-UTF-16 and UTF-8 forms

TEST(StreamPrimitives, StringForms) {
    // The lambdas below capture these holders by reference, so the holders must outlive the loop
    // that calls them.
    Held<QKString> ascii(NativeString("ab"));
    Held<QKString> accented(NativeString("\xE9"));          // é, native
    Held<QKString> wide(MakeString(u"A\u0100"));         // Ā has no native byte
    Held<QKString> empty(NativeString(""));
    // The unicode form is a compact length and UTF-8 with no zero, and ignores the width: 1 and 4
    // both give a two-byte length. The legacy form uses the width and counts a zero, and a
    // character with no native byte becomes 3F, a question mark. The UTF-16 form is big-endian
    // with a single zero byte after it, so two units give length 5.
    const struct {
        const char *what;
        std::function<QKStreamStatus(QKFileHandle *)> write;
        const char *hex;
    } cases[] = {
        {"unicode ascii", [&](QKFileHandle *h) { return QKStreamWriteStringValue(ascii.get(), h, true, 1); }, "00 02 61 62"},
        {"unicode native", [&](QKFileHandle *h) { return QKStreamWriteStringValue(accented.get(), h, true, 1); }, "00 02 C3 A9"},
        {"unicode wide", [&](QKFileHandle *h) { return QKStreamWriteStringValue(wide.get(), h, true, 1); }, "00 03 41 C4 80"},
        {"unicode empty", [&](QKFileHandle *h) { return QKStreamWriteStringValue(empty.get(), h, true, 4); }, "00 00"},
        {"legacy", [&](QKFileHandle *h) { return QKStreamWriteStringValue(accented.get(), h, false, 2); }, "00 02 E9 00"},
        {"legacy wide", [&](QKFileHandle *h) { return QKStreamWriteStringValue(wide.get(), h, false, 1); }, "03 41 3F 00"},
        {"legacy empty", [&](QKFileHandle *h) { return QKStreamWriteStringValue(empty.get(), h, false, 4); }, "00 00 00 00"},
        {"utf16", [&](QKFileHandle *h) { return QKStreamWriteNativeOrUTF16String(wide.get(), h, true, 1); }, "05 00 41 01 00 00"},
        {"native", [&](QKFileHandle *h) { return QKStreamWriteNativeOrUTF16String(ascii.get(), h, false, 2); }, "00 03 61 62 00"},
        {"utf8 c string", [&](QKFileHandle *h) { return QKStreamWriteUTF8CString(wide.get(), h, 2); }, "00 04 41 C4 80 00"},
    };
    for (const auto &c : cases) {
        Writer w;
        ASSERT_EQ(kQKStreamOk, c.write(w.get())) << c.what;
        EXPECT_EQ(c.hex, Hex(w.bytes())) << c.what;
    }
}

TEST(StreamPrimitives, StringFormsReadBack) {
    // The last text mixes one-, two- and four-byte UTF-8 sequences, and its U+1F600 takes two
    // units in UTF-16, so a form that handles just single units would fail here.
    const std::u16string texts[] = {u"", u"plain", u"caf\u00E9", u"A\u0100\U0001F600z"};
    for (const std::u16string &text : texts) {
        Held<QKString> s(MakeString(text));
        Writer w;
        // The three forms follow each other in one stream, so a reader that stops at the wrong
        // byte also spoils the next one.
        ASSERT_EQ(kQKStreamOk, QKStreamWriteStringValue(s.get(), w.get(), true, 0));
        ASSERT_EQ(kQKStreamOk, QKStreamWriteNativeOrUTF16String(s.get(), w.get(), true, 4));
        ASSERT_EQ(kQKStreamOk, QKStreamWriteUTF8CString(s.get(), w.get(), 4));
        Reader r(w.bytes());
        Held<QKString> a, b, c;
        ASSERT_EQ(kQKStreamOk, QKStreamReadStringValue(a.out(), r.get(), true, 0));
        ASSERT_EQ(kQKStreamOk, QKStreamReadNativeOrUTF16String(b.out(), r.get(), true, 4));
        ASSERT_EQ(kQKStreamOk, QKStreamReadUTF8CString(c.out(), r.get(), 4));
        EXPECT_EQ(text, Units(a.get()));
        EXPECT_EQ(text, Units(b.get()));
        EXPECT_EQ(text, Units(c.get()));
        EXPECT_TRUE(r.atEnd());
    }
}

TEST(StreamPrimitives, UTF8CStringStopsAtAZeroInsideTheText) {
    Reader r(Bytes("05 61 00 62 63 00"));
    Held<QKString> s;
    ASSERT_EQ(kQKStreamOk, QKStreamReadUTF8CString(s.out(), r.get(), 1));
    // The text ends at the inner zero, but the five bytes the length announces are consumed all
    // the same. Stopping the stream at that zero would make the next read begin at "bc".
    EXPECT_EQ(u"a", Units(s.get()));
    EXPECT_TRUE(r.atEnd());
}

TEST(StreamPrimitives, NamesAreUniqued) {
    Held<QKName> name(MakeName("Button"));
    Writer w;
    ASSERT_EQ(kQKStreamOk, QKStreamWriteNameValue(name.get(), w.get(), true, 0));
    ASSERT_EQ(kQKStreamOk, QKStreamWriteNameValue(name.get(), w.get(), false, 1));
    ASSERT_EQ(kQKStreamOk, QKStreamWriteNativeOrUTF16Name(name.get(), w.get(), true, 2));
    // Three forms of one name: compact length 6 without a zero, one-byte length 7 with a zero, and
    // two-byte length 0D, which is 13 for twelve UTF-16 bytes and one zero.
    EXPECT_EQ("00 06 42 75 74 74 6F 6E 07 42 75 74 74 6F 6E 00 00 0D 00 42 00 75 00 74 00 74 00 6F 00 6E 00",
              Hex(w.bytes()));
    Reader r(w.bytes());
    Held<QKName> a, b, c;
    ASSERT_EQ(kQKStreamOk, QKStreamReadNameValue(a.out(), r.get(), true, 0));
    ASSERT_EQ(kQKStreamOk, QKStreamReadNameValue(b.out(), r.get(), false, 1));
    ASSERT_EQ(kQKStreamOk, QKStreamReadNativeOrUTF16Name(c.out(), r.get(), true, 2));
    // Compares pointers, not text: equal names are one object whichever form they were read from,
    // so code may compare names by address.
    EXPECT_EQ(name.get(), a.get());
    EXPECT_EQ(name.get(), b.get());
    EXPECT_EQ(name.get(), c.get());
    Reader e(Bytes("00"));
    ASSERT_EQ(kQKStreamOk, QKStreamReadNameValue(a.out(), e.get(), false, 1));
    // A length of 0 yields the shared empty name and not null.
    EXPECT_EQ(kQKEmptyName, a.get());
}

TEST(StreamPrimitives, TruncatedStringsFailWithoutOutput) {
    // Cut at three places: in the body, with two of five bytes present; inside the first word of
    // the length; and inside the second word, which the top bit of C0 00 calls for.
    const std::string encodings[] = {Bytes("00 05 61 62"), Bytes("00"), Bytes("C0 00 00")};
    for (const std::string &bytes : encodings) {
        Reader r(bytes);
        QKStringRef s = nullptr;
        EXPECT_EQ(kQKStreamError, QKStreamReadStringValue(s, r.get(), true, 0)) << Hex(bytes);
        EXPECT_EQ(nullptr, s);
    }
}

// ---------------------------------------------------------------------------------------
// Lines, remaining data, encodings

TEST(StreamPrimitives, ReadLineKeepsEveryByte) {
    const struct {
        std::string input;
        // Counts the closing zero, so a size of 4 holds three characters and a size of 1 holds
        // none and consumes nothing.
        uint32_t size;
        std::string line;
        // Shows whether the line feed was consumed: "abc\ndef" ends at 4, past it, while a buffer
        // filled by "abc" ends at 3 and leaves it for the next read.
        uint64_t position;
    } cases[] = {
        {"abc\ndef", 100, "abc", 4},
        {"abc", 100, "abc", 3},            // a last line without a line feed keeps its end
        {"abcdef\n", 4, "abc", 3},          // a long line: the next read starts at "d"
        {"\n\nab\ncd", 100, "\n\nab", 5},   // leading line feeds stay in the line
        {"\n", 100, "\n", 1},
        {"", 100, "", 0},
        {"abc\n", 4, "abc", 3},             // the buffer is full before the line feed
        {"ab\n", 1, "", 0},
    };
    for (const auto &c : cases) {
        Reader r(c.input);
        // Filled with a letter, so that a missing closing zero would spoil the comparison.
        std::vector<char> buffer(c.size, 'z');
        ASSERT_EQ(kQKStreamOk, QKSystemReadLine(buffer.data(), c.size, r.get())) << c.input;
        EXPECT_EQ(c.line, std::string(buffer.data())) << c.input;
        EXPECT_EQ(c.position, r.position()) << c.input;
    }
}

// Reading a file line after line, with any buffer size, gives back all of its bytes.
TEST(StreamPrimitives, ReadLineLoopLosesNothing) {
    const std::string input = "first line\nsecond\n\nthird without end";
    // Starts at 2 because a buffer of 1 has room for the zero alone, and the loop would never
    // advance.
    for (uint32_t size = 2; size < 16; size++) {
        Reader r(input);
        std::string rebuilt;
        std::vector<char> buffer(size);
        // The input is shorter than 100 bytes and each read must take at least one, so the guard
        // ends the loop only when reading has stalled.
        for (int guard = 0; guard < 100 && !r.atEnd(); guard++) {
            uint64_t before = r.position();
            ASSERT_EQ(kQKStreamOk, QKSystemReadLine(buffer.data(), size, r.get()));
            std::string line(buffer.data());
            rebuilt += line;
            // The position moving further than the text is long means that a line feed was taken
            // but not returned. "first line" with a large buffer is 10 characters and moves 11. A
            // caller can tell a complete line from a cut one in the same way.
            if (r.position() - before > line.size())
                rebuilt += '\n';
            ASSERT_GT(r.position(), before) << size;
        }
        EXPECT_EQ(input, rebuilt) << size;
    }
}

TEST(StreamPrimitives, ReadLineRefusesAMissingBuffer) {
    Reader r("abc");
    char buffer[4];
    // A null buffer, a size of 0 and a null handle are each an error, unlike an empty stream,
    // which succeeds with an empty line.
    EXPECT_EQ(kQKStreamError, QKSystemReadLine(nullptr, 4, r.get()));
    EXPECT_EQ(kQKStreamError, QKSystemReadLine(buffer, 0, r.get()));
    EXPECT_EQ(kQKStreamError, QKSystemReadLine(buffer, 4, nullptr));
}

TEST(StreamPrimitives, ReadRemainingData) {
    Reader r("abcdef");
    // Starts in the middle, so the result shows that reading goes on from the current position and
    // does not return to the start.
    ASSERT_EQ(kQKStreamOk, QKSystemSeekSet(r.get(), 2));
    Held<QKData> data;
    ASSERT_EQ(kQKStreamOk, QKStreamReadRemainingData(r.get(), data.out()));
    EXPECT_EQ("cdef", std::string(reinterpret_cast<char *>(QKDataGetBytePtr(data.get())), QKDataGetByteCount(data.get())));
    EXPECT_TRUE(r.atEnd());
    // At the end of the stream the call still succeeds and gives a data value of no bytes, so
    // callers need no special case for it.
    ASSERT_EQ(kQKStreamOk, QKStreamReadRemainingData(r.get(), data.out()));
    EXPECT_EQ(0u, QKDataGetByteCount(data.get()));
}

TEST(StreamPrimitives, TextEncodingOfFileEncoding) {
    // Indexed by the file's encoding code, with the expected result as the element; code 3, for
    // instance, gives 9.
    const uint32_t expected[] = {1, 1, 4, 9, 5, 6, 10, 7, 8, 1, 1};
    for (uint32_t code = 0; code < 11; code++)
        EXPECT_EQ(expected[code], QKSystemTextEncodingFromFileEncoding(code)) << code;
    // A code far outside the table gives 1, as codes 0, 1, 9 and 10 do, so an unknown code from a
    // file still yields a usable result.
    EXPECT_EQ(1u, QKSystemTextEncodingFromFileEncoding(0xFFFFFFFF));
}

} // namespace
