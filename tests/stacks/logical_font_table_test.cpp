// The logical font table: lookups, the default beyond the table, and its file form with the
// Unicode mark, in both string forms.
#include "stacks/logical_font_table.h"

#include "runtime/predefined_names.h"
#include "formats/stream_primitives.h"
#include "stacks/stream_test_support.h"

namespace {

class FontTable : public testing::Test {
protected:
    void SetUp() override {
        QKNamesInitialize();
        QKLogicalFontTableInit();
    }
    void TearDown() override {
        QKLogicalFontTableFinalize();
        QKNamesFinalize();
    }
};

TEST_F(FontTable, FindLookupAndGet) {
    Held<QKName> arial(MakeName("Arial")), courier(MakeName("Courier"));
    EXPECT_EQ(-1, QKLogicalFontTableLookup(arial.get(), 0x55, 12, false)) << "empty: count - 1";
    EXPECT_EQ(0, QKLogicalFontTableFind(arial.get(), 0x55, 12, false, true));
    EXPECT_EQ(1, QKLogicalFontTableFind(arial.get(), 0x55, 12, true, true)) << "the Unicode flag counts";
    EXPECT_EQ(0, QKLogicalFontTableLookup(arial.get(), 0x55, 12, false));
    EXPECT_EQ(1, QKLogicalFontTableLookup(courier.get(), 0x55, 12, false)) << "none: the last index";

    QKNameRef name = nullptr;
    uint16_t style = 0, size = 0;
    bool unicode = false;
    QKLogicalFontTableGet(1, name, style, size, unicode);
    EXPECT_EQ(arial.get(), name);
    EXPECT_TRUE(unicode);
    QKLogicalFontTableGet(2, name, style, size, unicode);
    EXPECT_EQ("Helvetica", Native(QKNameGetString(name)));
    EXPECT_EQ(85, style);
    EXPECT_EQ(14, size);
    EXPECT_FALSE(unicode);
}

TEST_F(FontTable, FileForms) {
    Held<QKName> face(MakeName("Face")), comma(MakeName("Odd,name"));
    QKLogicalFontTableFind(face.get(), 0x157, 10, true, true);
    QKLogicalFontTableFind(comma.get(), 0x55, 9, false, true);
    struct Case {
        uint32_t version;
        const char *bytes;
    } cases[] = {
        {7000, "00 02 00 0A 01 57 00 0C 46 61 63 65 2C 75 6E 69 63 6F 64 65 00 09 00 55 00 03 4F 64 64"},
        {6999, "00 02 00 0A 01 57 00 0D 46 61 63 65 2C 75 6E 69 63 6F 64 65 00 00 09 00 55 00 04 4F 64 64 00"},
    };
    for (const Case &c : cases) {
        Writer out;
        ASSERT_EQ(0u, QKLogicalFontTableWrite(out.get(), c.version));
        EXPECT_EQ(c.bytes, Hex(out.bytes())) << c.version;
    }
    // Read back: the mark gives the flag again; written again, the same bytes.
    Writer first;
    ASSERT_EQ(0u, QKLogicalFontTableWrite(first.get(), 7000));
    Reader in(first.bytes());
    ASSERT_EQ(0u, QKLogicalFontTableRead(in.get(), 7000));
    EXPECT_EQ(2u, QKLogicalFontTableCount());
    QKNameRef name = nullptr;
    uint16_t style = 0, size = 0;
    bool unicode = false;
    QKLogicalFontTableGet(0, name, style, size, unicode);
    EXPECT_EQ(face.get(), name);
    EXPECT_TRUE(unicode);
    Writer second;
    ASSERT_EQ(0u, QKLogicalFontTableWrite(second.get(), 7000));
    EXPECT_EQ(Hex(first.bytes()), Hex(second.bytes()));
}

// Whatever follows a name's first comma, the entry is a Unicode font of the part before it.
TEST_F(FontTable, ACommaMarksUnicodeWhateverFollows) {
    // Two entries: "Face,bold" and ",x" (Unicode string form, 16-bit lengths).
    Reader in(Bytes("00 02 00 0C 00 55 00 09 46 61 63 65 2C 62 6F 6C 64 00 0A 00 57 00 02 2C 78"));
    ASSERT_EQ(0u, QKLogicalFontTableRead(in.get(), 7000));
    QKNameRef name = nullptr;
    uint16_t style = 0, size = 0;
    bool unicode = false;
    QKLogicalFontTableGet(0, name, style, size, unicode);
    EXPECT_EQ("Face", Native(QKNameGetString(name)));
    EXPECT_TRUE(unicode);
    EXPECT_EQ(12, size);
    QKLogicalFontTableGet(1, name, style, size, unicode);
    EXPECT_EQ("", Native(QKNameGetString(name)));
    EXPECT_TRUE(unicode);
    EXPECT_EQ(0x57, style);
}

// Appending grows the array: every entry stays where it was put.
TEST_F(FontTable, AppendingGrowsTheTable) {
    Held<QKName> face(MakeName("Face"));
    for (uint16_t size = 1; size <= 70; size++)
        ASSERT_EQ(size - 1, QKLogicalFontTableFind(face.get(), 0x55, size, false, true));
    EXPECT_EQ(70u, QKLogicalFontTableCount());
    for (uint16_t size = 1; size <= 70; size++)
        EXPECT_EQ(size - 1, QKLogicalFontTableLookup(face.get(), 0x55, size, false));
}

// A count the stream cannot hold fails before anything is made.
TEST_F(FontTable, CountBeyondTheStream) {
    Reader in(Bytes("FF FF 00 0A 00 55 00 00"));
    EXPECT_EQ(2u, QKLogicalFontTableRead(in.get(), 7000));
    EXPECT_EQ(0u, QKLogicalFontTableCount());
}

} // namespace
