// Object streams: tag headers in both forms, numbers and strings byte for byte, blocks that
// end, skips and marks across refills, and counts from the block that it cannot hold.
#include "objects/object_stream.h"

#include "runtime/display.h"
#include "stacks/failing_file_handle.h"
#include "formats/stream_primitives.h"
#include "stacks/stream_test_support.h"

#include <cstring>

namespace {

// Runs the writes on an output stream over a memory file; answers the bytes.
template <typename F> std::string Written(F writes) {
    Writer file;
    {
        QKObjectOutputStream out(file.get());
        writes(out);
        EXPECT_EQ(0u, out.flush());
    }
    return file.bytes();
}

TEST(ObjectStream, TagHeaders) {
    struct Case {
        uint32_t tag, length;
        const char *bytes;
    } cases[] = {
        {0, 0, "00 00 00 00"},
        {1, 2, "00 00 02 01"},
        {255, (1u << 23) - 1, "7F FF FF FF"},
        {1, 1u << 23, "80 00 00 01 01 00 00 00"},
        {0x123, 5, "80 00 05 23 00 00 00 01"},
        {256, 0, "80 00 00 00 00 00 00 01"},
        {0xFFFFFFFF, 0x7FFFFFFF, "FF FF FF FF FF FF FF FF"},
        {0x12345678, 0x40000001, "80 00 01 78 80 12 34 56"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string bytes = Written([&](QKObjectOutputStream &out) { EXPECT_EQ(0u, out.writeTag(c.tag, c.length)); });
        EXPECT_EQ(c.bytes, Hex(bytes));
        // Read back with the content it announces (the larger ones only as far as a block
        // holding them is worth making).
        if (c.length > (1u << 23))
            continue;
        std::string block = bytes + std::string(c.length, '\0');
        Reader file(block);
        QKObjectInputStream in(file.get(), uint32_t(block.size()), false);
        uint32_t tag = 0, length = 0, header = 0;
        ASSERT_EQ(0u, in.readTag(tag, length, header));
        EXPECT_EQ(c.tag, tag);
        EXPECT_EQ(c.length, length);
        EXPECT_EQ(bytes.size(), header);
    }
}

TEST(ObjectStream, LengthsWithoutAHeaderFormFail) {
    Writer file;
    QKObjectOutputStream out(file.get());
    EXPECT_EQ(2u, out.writeTag(1, 0x80000000));
    EXPECT_EQ(2u, out.writeTag(0x100, 0xFFFFFFFF));
}

// A header announcing more than the block holds is refused before any content is read.
TEST(ObjectStream, TagLongerThanItsBlockFails) {
    Reader file(Bytes("00 00 05 01 AA BB CC DD"));
    QKObjectInputStream in(file.get(), 8, false);
    uint32_t tag, length, header;
    EXPECT_EQ(2u, in.readTag(tag, length, header));

    Reader fits(Bytes("00 00 04 01 AA BB CC DD"));
    QKObjectInputStream ok(fits.get(), 8, false);
    EXPECT_EQ(0u, ok.readTag(tag, length, header));
    EXPECT_EQ(4u, length);
}

TEST(ObjectStream, NumbersAndColours) {
    QKColor color = {0x12345678, 0x0102, 0xA0B0, 0xFFFF, 7};
    std::string bytes = Written([&](QKObjectOutputStream &out) {
        EXPECT_EQ(0u, out.writeUInt8(0xFE));
        EXPECT_EQ(0u, out.writeUInt16(0xBEEF));
        EXPECT_EQ(0u, out.writeUInt32(0x01020304));
        EXPECT_EQ(0u, out.writeInt32(-2));
        EXPECT_EQ(0u, out.writeUInt64(0x0102030405060708ull));
        EXPECT_EQ(0u, out.writeFloat64(1.5));
        EXPECT_EQ(0u, out.writeColor(color));
    });
    EXPECT_EQ("FE BE EF 01 02 03 04 FF FF FF FE 01 02 03 04 05 06 07 08 3F F8 00 00 00 00 00 00 01 02 A0 B0 FF FF",
              Hex(bytes));

    Reader file(bytes);
    QKObjectInputStream in(file.get(), uint32_t(bytes.size()), true);
    EXPECT_TRUE(in.getCreatorFlag());
    int8_t i8 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    double f64 = 0;
    QKColor read = {99, 0, 0, 0, 3};
    ASSERT_EQ(0u, in.readInt8(i8));
    ASSERT_EQ(0u, in.readInt16(i16));
    ASSERT_EQ(0u, in.readUInt32(u32));
    ASSERT_EQ(0u, in.readInt32(i32));
    ASSERT_EQ(0u, in.readUInt64(u64));
    ASSERT_EQ(0u, in.readFloat64(f64));
    ASSERT_EQ(0u, in.readColor(read));
    EXPECT_EQ(-2, i8);
    EXPECT_EQ(int16_t(0xBEEF), i16);
    EXPECT_EQ(0x01020304u, u32);
    EXPECT_EQ(-2, i32);
    EXPECT_EQ(0x0102030405060708ull, u64);
    EXPECT_EQ(1.5, f64);
    EXPECT_EQ(0x0102, read.red);
    EXPECT_EQ(0xA0B0, read.green);
    EXPECT_EQ(0xFFFF, read.blue);
    EXPECT_EQ(99u, read.pixel); // only the channels are stored
    EXPECT_EQ(3, read.flags);
    uint8_t extra = 0;
    EXPECT_EQ(3u, in.readUInt8(extra));
}

// The block ends where its length says, however many bytes the file has after it.
TEST(ObjectStream, ReadingPastTheBlockEnds) {
    Reader file(Bytes("01 02 03 04 05 06"));
    QKObjectInputStream in(file.get(), 3, false);
    uint16_t word = 0;
    ASSERT_EQ(0u, in.readUInt16(word));
    uint16_t more = 0;
    EXPECT_EQ(3u, in.readUInt16(more));
    EXPECT_EQ(3u, file.position());
}

TEST(ObjectStream, SourceErrorsAreErrors) {
    // The block says 100 bytes; the file fails after 10.
    FailingReadHandle *file = new FailingReadHandle(std::string(100, 'x'), 10);
    QKObjectInputStream in(file, 100, false);
    uint8_t byte = 0;
    EXPECT_EQ(2u, in.readUInt8(byte));
    file->close();
}

TEST(ObjectStream, StringForms) {
    struct Case {
        std::u16string text;
        bool unicode;
        const char *bytes;
    } cases[] = {
        {u"", false, "00"},
        {u"", true, "00 00 00 00"},
        {u"ab", false, "61 62 00"},
        {u"ab", true, "00 00 00 02 61 62"},
        {u"\u00e9", false, "E9 00"},
        {u"\u00e9", true, "00 00 00 02 C3 A9"},
        {u"\u4e2d", false, "3F 00"},
        {u"\U0001F600", true, "00 00 00 04 F0 9F 98 80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        Held<QKString> text(MakeString(c.text));
        std::string bytes = Written([&](QKObjectOutputStream &out) { EXPECT_EQ(0u, out.writeString(text.get(), c.unicode)); });
        EXPECT_EQ(c.bytes, Hex(bytes));
        EXPECT_EQ(bytes.size(), QKObjectOutputStream::measureString(text.get(), c.unicode));

        Reader file(bytes);
        QKObjectInputStream in(file.get(), uint32_t(bytes.size()), false);
        Held<QKString> back;
        ASSERT_EQ(0u, in.readString(back.out(), c.unicode));
        if (c.unicode || c.text != u"\u4e2d") {
            EXPECT_EQ(c.text, Units(back.get()));
        }
        EXPECT_EQ(0u, in.available());
    }
}

// measureString agrees with writeString wherever the encoded form differs from the length.
TEST(ObjectStream, MeasureMatchesWhatIsWritten) {
    const std::u16string texts[] = {u"", u"x", u"a\u0000b", u"\U0001F600\U0001F600", u"\u00e9\u4e2d\u00fc",
                                    std::u16string(20000, u'\u00e9')};
    for (bool unicode : {false, true}) {
        for (const std::u16string &t : texts) {
            Held<QKString> text(MakeString(t));
            std::string bytes = Written([&](QKObjectOutputStream &out) { EXPECT_EQ(0u, out.writeString(text.get(), unicode)); });
            EXPECT_EQ(bytes.size(), QKObjectOutputStream::measureString(text.get(), unicode)) << unicode;
        }
    }
    // A name is written as its string; none as the empty string.
    Held<QKName> name(MakeName("Home"));
    EXPECT_EQ("48 6F 6D 65 00", Hex(Written([&](QKObjectOutputStream &out) { out.writeNameString(name.get(), false); })));
    EXPECT_EQ("00 00 00 00", Hex(Written([&](QKObjectOutputStream &out) { out.writeNameString(nullptr, true); })));
}

TEST(ObjectStream, LongStringsReadAcrossRefills) {
    std::string legacy(40000, 'q');
    legacy[16383] = 'X';
    legacy += '\0';
    std::string unicode = Bytes("00 00 9C 40") + std::string(40000, 'u');
    std::string bytes = "ab" + legacy + unicode;
    Reader file(bytes);
    QKObjectInputStream in(file.get(), uint32_t(bytes.size()), false);
    uint16_t lead = 0;
    ASSERT_EQ(0u, in.readUInt16(lead));
    Held<QKString> first, second;
    ASSERT_EQ(0u, in.readString(first.out(), false));
    EXPECT_EQ(legacy.substr(0, 40000), Native(first.get()));
    ASSERT_EQ(0u, in.readString(second.out(), true));
    EXPECT_EQ(40000u, QKStringGetLength(second.get()));
    EXPECT_EQ(0u, in.available());
}

// A count from the block that the block cannot hold fails before anything is allocated.
TEST(ObjectStream, StringCountBeyondTheBlockFails) {
    std::string bytes = Bytes("7F FF FF FF 61 62");
    Reader file(bytes);
    QKObjectInputStream in(file.get(), uint32_t(bytes.size()), false);
    Held<QKString> text;
    EXPECT_EQ(2u, in.readString(text.out(), true));

    // A legacy string without its NUL runs into the end of the block.
    Reader open_ended(Bytes("61 62 63"));
    QKObjectInputStream legacy(open_ended.get(), 3, false);
    EXPECT_EQ(3u, legacy.readString(text.out(), false));
}

TEST(ObjectStream, NamesAndTranslatedLegacyStrings) {
    std::string bytes = Bytes("48 8E 00 48 8E 00 00 00 00 00 03 4B C3 A9");
    Reader file(bytes);
    QKObjectInputStream in(file.get(), uint32_t(bytes.size()), false);
    bool saved = QKStreamTranslateChars;
    QKStreamTranslateChars = true;
    Held<QKString> plain, translated;
    Held<QKName> empty, name;
    EXPECT_EQ(0u, in.readString(plain.out(), false));
    EXPECT_EQ(0u, in.readLegacyString(translated.out()));
    EXPECT_EQ(0u, in.readName(empty.out(), false));
    EXPECT_EQ(0u, in.readName(name.out(), true));
    QKStreamTranslateChars = saved;
    EXPECT_EQ("H\x8E", Native(plain.get()));
    EXPECT_EQ("H\xE9", Native(translated.get())); // Mac Roman 0x8E is e acute
    EXPECT_TRUE(QKNameIsEmpty(empty.get()));
    EXPECT_EQ(u"K\u00e9", Units(QKNameGetString(name.get())));
}

TEST(ObjectStream, MarkAndSkipTo) {
    std::string bytes(40000, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = char(i * 7);
    Reader file(bytes);
    QKObjectInputStream in(file.get(), uint32_t(bytes.size()), false);
    uint8_t byte = 0;

    ASSERT_EQ(0u, in.read(nullptr, 16380));
    EXPECT_EQ(0u, in.mark());
    EXPECT_EQ(0u, in.skipTo(0)); // right after the mark: nothing
    ASSERT_EQ(0u, in.readUInt8(byte));
    EXPECT_EQ(uint8_t(16380 * 7), byte);
    // The next reads cross a refill, which moves the mark with the buffer.
    ASSERT_EQ(0u, in.read(nullptr, 20));
    EXPECT_EQ(2u, in.skipTo(20)); // 21 bytes were read since the mark
    EXPECT_EQ(0u, in.skipTo(21));
    EXPECT_EQ(0u, in.skipTo(20000));
    ASSERT_EQ(0u, in.readUInt8(byte));
    EXPECT_EQ(uint8_t((16380 + 20000) * 7), byte);
    // A skip past the block ends it.
    EXPECT_EQ(0u, in.mark());
    EXPECT_EQ(3u, in.skipTo(40000));
}

// finish leaves the file just after the block, whatever of it was read or buffered.
TEST(ObjectStream, FinishStandsAtTheEndOfTheBlock) {
    for (uint32_t consumed : {0u, 1u, 100u, 16384u, 30000u}) {
        std::string bytes(50000, 'z');
        Reader file(bytes);
        ASSERT_EQ(0u, QKSystemSeekSet(file.get(), 7));
        QKObjectInputStream in(file.get(), 30000, false);
        ASSERT_EQ(0u, in.read(nullptr, consumed));
        EXPECT_EQ(0u, in.finish());
        EXPECT_EQ(30007u, file.position()) << consumed;
        EXPECT_EQ(0u, in.available());
    }
}

TEST(ObjectStream, OutputFlushesFullBuffersInOrder) {
    std::string payload(50000, '\0');
    for (size_t i = 0; i < payload.size(); i++)
        payload[i] = char(i % 251);
    std::string bytes = Written([&](QKObjectOutputStream &out) {
        EXPECT_EQ(0u, out.write(payload.data(), 10));
        EXPECT_EQ(0u, out.write(payload.data() + 10, uint32_t(payload.size() - 10)));
    });
    EXPECT_EQ(payload, bytes);
}

// The target's failure is the stream's; destruction does not write what is waiting.
TEST(ObjectStream, OutputErrorsAndDestructionWithoutFlush) {
    FailingWriteHandle *target = new FailingWriteHandle(1);
    {
        QKObjectOutputStream out(target);
        std::string big(kQKObjectStreamBufferSize + 1, 'b');
        EXPECT_EQ(2u, out.write(big.data(), uint32_t(big.size())));
    }
    target->close();

    Writer file;
    {
        QKObjectOutputStream out(file.get());
        EXPECT_EQ(0u, out.writeUInt32(7));
    }
    EXPECT_EQ("", file.bytes());
}

} // namespace
