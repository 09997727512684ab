// Text blocks: the record at every version threshold and its reader's bounds, attributes and
// their flat form, the break rule, fitting, measuring, x and index, and drawing through the
// call-log context.
#include "block_world.h"

#include "foundation/unicode/unicode.h"

#include "support/call_log_context.h"

#include "objects/object_visitor.h"
#include "text/text_style.h"

namespace {

// Fixture for the block tests, built on a paragraph's first block. Save and Load wrap the world's
// Write and Read so that a test handles plain byte vectors. Paragraphs belong to the world, which
// deletes them in TearDown, so a test never deletes a paragraph or a block it got from one.
class Blocks : public TextModelWorld {
protected:
    QKBlock *First(QKParagraph *p) { return p->getBlocks(); }
    // The bytes returned start with the record's tag. The version reaches save through the global
    // QKstackfileversion, which Write sets first; the status is the one save is expected to
    // return, checked inside Write.
    Bytes Save(QKBlock *b, uint32_t version, bool native, bool linked = false, uint32_t status = 0) {
        return Write(version, [&](QKFileHandle *s) { return b->save(s, native, linked); }, status);
    }
    // Reads a record (without its tag) into a new block of the paragraph.
    uint32_t Load(QKBlock &b, const Bytes &bytes, uint32_t version, bool extended, size_t *left = nullptr) {
        // Read leaves the global version alone, so the version goes to load as an argument. With
        // the tag gone, the caller must also say through extended which of the two record forms
        // the bytes hold.
        return Read(bytes, [&](QKFileHandle *s) { return b.load(s, version, extended); }, left);
    }
    // Enters the block's effective font into the logical font table; its index.
    uint16_t Enter(QKBlock *b) {
        // The attributes asked for are the effective ones, so a block that sets no font of its own
        // still enters one. Records that refer to a font by number depend on this entry.
        QKNameRef name;
        uint16_t size, style;
        b->getFontAttributes(name, size, style);
        return uint16_t(QKLogicalFontTableFind(name, style, size, true, true));
    }
    static QKColor Rgb(uint8_t r, uint8_t g, uint8_t b) {
        // Multiplying by 257 repeats the byte in both halves of the channel, so 0x12 becomes
        // 0x1212 and 0xFF becomes 0xFFFF. The pixel value stays 0.
        return QKColor{0, uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257), 0};
    }
};

// Pins the exact bytes of a record for a block with nothing set. At 7000 they are the tag, the
// flag word 0x27000008, a two-byte font index, then start 0 and length 0x0A: five units counted as
// ten bytes. A native record at 6000 or below has no font index here and counts the same text as
// 5. The linked argument only adds 0x00080000 to the flags at 6000; at 7000 it changes nothing.
TEST_F(Blocks, AnAttributeFreeBlockAtEachVersion) {
    QKParagraph *p = Paragraph(u"hello");
    QKBlock *b = First(p);
    struct Case {
        uint32_t version;
        bool native, linked;
        const char *bytes;
    } cases[] = {
        {7000, false, false, "0D 27 00 00 08 00 00 00 00 00 0A"},
        {7000, true, true, "0D 27 00 00 08 00 00 00 00 00 0A"},
        {6000, false, false, "0D 27 00 00 08 00 00 00 00 00 0A"},
        {6000, true, false, "0D 00 00 00 00 00 00 00 05"},
        {6000, true, true, "0D 00 08 00 00 00 00 00 05"},
        {5500, true, false, "0D 00 00 00 00 00 00 00 05"},
        {2000, true, false, "0D 00 00 00 00 00 00 00 05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(Hex(Save(b, c.version, c.native, c.linked)), c.bytes);
    }
}

TEST_F(Blocks, FontComponentsAreStoredInvertedBesideTheFontIndex) {
    QKParagraph *p = Paragraph(u"abc");
    QKBlock *b = First(p);
    ASSERT_TRUE(b->setTextSize(18));
    uint16_t index = Enter(b);
    // TearDown clears the font table after every test, so the first font entered gets index 0, and
    // the expected bytes below can hold it literally.
    ASSERT_EQ(index, 0);
    EXPECT_EQ(Hex(Save(b, 7000, false)), "0D 25 00 00 08 00 00 00 00 00 06")
        << "size set: 0x2000000 clear, name and style bits set";
    // Up to version 1300 the font itself is written: name, size and style.
    EXPECT_EQ(Hex(Save(b, 1300, true)), "0D 05 00 00 08 00 05 50 72 6F 70 00 00 12 00 55 00 00 00 03");
    QKBlock read(p);
    // The old record holds a counted name (00 05, then "Prop" with its closing zero), size 00 12,
    // which is 18, style 00 55, and the range 0 and 3. The tag is taken off because load starts
    // after it.
    Bytes old = Save(b, 1300, true);
    old.erase(old.begin());
    ASSERT_EQ(Load(read, old, 1300, false), 0u);
    QKNameRef name;
    uint16_t size = 0, style = 0;
    EXPECT_TRUE(read.getTextFont(name));
    EXPECT_EQ(Text(name), "Prop");
    EXPECT_TRUE(read.getTextSize(size));
    EXPECT_EQ(size, 18);
    EXPECT_TRUE(read.getTextStyle(style)) << "an old record keeps all three components";
    // The block set only its size. The name and the style 0x55 are effective values that the old
    // save wrote out in full, so after reading they count as the block's own.
    EXPECT_EQ(style, 0x55);
}

TEST_F(Blocks, AttributesRoundTripAtEachVersion) {
    QKParagraph *p = Paragraph(u"linked text here");
    QKBlock *b = First(p);
    QKColor fore = Rgb(0x12, 0x34, 0x56), back = Rgb(0xfe, 0xdc, 0xba);
    ASSERT_TRUE(b->setForeColor(&fore));
    ASSERT_TRUE(b->setBackColor(&back));
    ASSERT_TRUE(b->setShift(-3));
    // The accented letter lies outside ASCII, so its stored form can differ between native and
    // UTF-16 records, while both must read back to the same link text.
    QKStringRef link = Str16(u"go \u00e9"), meta = Str("note");
    QKNameRef font = Name("Mono");
    ASSERT_TRUE(b->setLinkText(link));
    ASSERT_TRUE(b->setMetadata(meta));
    ASSERT_TRUE(b->setTextFont(font));
    ASSERT_TRUE(b->setTextStyle(0x1055));
    // A start other than 0 lets the test see whether the start is scaled along with the length: 2
    // and 9 are stored as 4 and 18 where offsets count bytes of UTF-16.
    b->setRange(2, 9);
    // Newer records name the font by its index in the logical font table, so it is entered before
    // the first save; reading turns the index back into the name.
    Enter(b);
    for (uint32_t version : {1300u, 2000u, 5500u, 6000u, 7000u}) {
        for (bool native : {true, false}) {
            SCOPED_TRACE(std::to_string(version) + (native ? " native" : " utf-16"));
            Bytes bytes = Save(b, version, native);
            ASSERT_FALSE(bytes.empty());
            bool extended = bytes[0] == kQKBlockTagExtended;
            EXPECT_EQ(extended, version >= 5500) << "metadata asks for the extended record";
            if (extended) {
                uint32_t length = uint32_t(bytes[1] << 8 | bytes[2]);
                // Three bytes come before the counted part, the tag and the two-byte length
                // itself, and four come after it, the start and length of the range.
                EXPECT_EQ(length, bytes.size() - 3 - 4) << "the length counts flags through the last attribute";
            }
            bytes.erase(bytes.begin());
            QKBlock read(p);
            // Starting at 1 makes the later check for 0 meaningful: it passes only if Read stored
            // a count and the reader consumed the whole record.
            size_t left = 1;
            ASSERT_EQ(Load(read, bytes, version, extended, &left), 0u);
            EXPECT_EQ(left, 0u);
            uint32_t scale = version >= 7000 || !native ? 2 : 1;
            EXPECT_EQ(read.getIndex(), int32_t(2 * scale)) << "stored as written; the paragraph halves byte offsets";
            EXPECT_EQ(read.getLength(), int32_t(9 * scale));
            read.setRange(2, 9);
            // Below 5500 the metadata is not stored, so the block read back cannot equal the one
            // saved.
            if (version >= 5500 && !native) {
                EXPECT_TRUE(read.sameAttributes(*b, true));
            }
            EXPECT_EQ(read.getFlag(kQKBlockFlagUnicode), version >= 7000 || !native);
            EXPECT_EQ(read.getMetadata() == b->getMetadata(), version >= 5500);
            EXPECT_EQ(read.getLinkText(), b->getLinkText()) << "link texts are interned";
            QKColor got;
            ASSERT_TRUE(read.getBackColor(got));
            EXPECT_EQ(got.blue, back.blue);
            int16_t shift = 0;
            EXPECT_TRUE(read.getShift(shift));
            EXPECT_EQ(shift, -3);
            QKNameRef name;
            ASSERT_TRUE(read.getTextFont(name));
            EXPECT_EQ(name, font);
            uint16_t size;
            // The block sets a font and a style but no size. Records up to 1300 write all three
            // components, so the size comes back as if it had been set; later ones keep it unset.
            EXPECT_EQ(read.getTextSize(size), version <= 1300) << "only an old record sets the size itself";
        }
    }
    // The test gives up its own references only after the loop, because font is still compared on
    // every pass.
    QKValueRelease(link);
    QKValueRelease(meta);
    QKValueRelease(font);
}

TEST_F(Blocks, TheExtendedReaderSkipsWhatItDoesNotKnow) {
    QKParagraph *p = Paragraph(u"abcdef");
    // Length 9: flags (metadata), the metadata "m", then two bytes of a later version.
    Bytes bytes = {0x00, 0x09, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01, 0x6D, 0xEE, 0xEE, 0x00, 0x02, 0x00, 0x04};
    // The nine counted bytes are four of flags, three of metadata (count 1 and "m") and the two
    // unknown ones. The reader must jump to the end given by the length: reading straight on would
    // take EE EE as the start and leave two bytes unread.
    QKBlock b(p);
    size_t left = 1;
    ASSERT_EQ(Load(b, bytes, 7000, true, &left), 0u);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(Text(b.getMetadata()), "m");
    EXPECT_EQ(b.getIndex(), 2);
    EXPECT_EQ(b.getLength(), 4);
    // The plain record takes no metadata, even when its flags claim some, and no run-time
    // marks (flagged, visited), which a save never writes.
    Bytes plain = {0x10, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01};
    // These eight bytes are just the flag word 0x10808000 and a range of 0 and 1. A reader that
    // believed the metadata flag would take the range for a metadata count, so the flag has to be
    // dropped before any attribute is read.
    QKBlock c(p);
    ASSERT_EQ(Load(c, plain, 7000, false), 0u);
    EXPECT_FALSE(c.getFlag(kQKBlockFlagMetadata));
    EXPECT_FALSE(c.getFlag(kQKBlockFlagFlagged)) << "the run-time mark is never read";
    EXPECT_FALSE(c.getFlag(kQKBlockFlagVisited)) << "the run-time mark is never read";
    EXPECT_EQ(c.getAttributes(), nullptr);
}

// Each record claims more than it holds. The length 0x3FFF has only four bytes behind it; a length
// of 2 cannot cover four bytes of flags; a link count of 0x7FFF exceeds a record of 6, and one of
// 0x1000 has a single byte left in the file. The last two stop inside the range and inside a
// colour. All must end in the same status.
TEST_F(Blocks, DamagedRecordsFailWithStatusTwo) {
    QKParagraph *p = Paragraph(u"abcdef");
    struct Case {
        const char *name;
        bool extended;
        Bytes bytes;
    } cases[] = {
        {"length beyond the file", true, {0x3F, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"flags beyond the length", true, {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"link text beyond the record", true, {0x00, 0x06, 0x00, 0x20, 0x00, 0x00, 0x7F, 0xFF, 0x61, 0x00, 0x00, 0x00, 0x00}},
        {"link text beyond the file", false, {0x00, 0x20, 0x00, 0x00, 0x10, 0x00, 0x61}},
        {"cut before the range", false, {0x00, 0x00, 0x00, 0x00, 0x00}},
        {"colour cut", false, {0x00, 0x00, 0x40, 0x00, 0x00, 0x01}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new block for each case keeps whatever a failed read left behind from reaching the
        // next one.
        QKBlock b(p);
        EXPECT_EQ(Load(b, c.bytes, 7000, c.extended), 2u);
    }
}

// The limit applies to start and length separately, after scaling. At 7000 a start of 32767
// becomes 65534 and fits, even though the block then ends at byte 65536; 32768 becomes 65536 and
// does not. Native offsets at 6000 are not doubled, so 40000 fits there but fails as UTF-16.
TEST_F(Blocks, AWriterLeavesOutABlockWhoseOffsetsDoNotFitSixteenBits) {
    QKParagraph *p = Paragraph(u"x");
    QKBlock *b = First(p);
    struct Case {
        int32_t index, length;
        uint32_t version;
        bool native, fits;
    } cases[] = {
        {32767, 1, 7000, false, true},   {32768, 1, 7000, false, false}, {0, 32768, 7000, false, false},
        {40000, 1, 6000, true, true},    {65535, 0, 6000, true, true},   {65536, 0, 6000, true, false},
        {40000, 1, 6000, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "+" + std::to_string(c.length) + " at " + std::to_string(c.version));
        // The ranges run far past the one-character text, so until the real range is put back
        // below, the block is only asked whether it fits and saved. Leaving a block out is not an
        // error: Save still expects status 0.
        b->setRange(c.index, c.length);
        EXPECT_EQ(b->fitsRecord(c.version, c.native), c.fits);
        EXPECT_EQ(Save(b, c.version, c.native).empty(), !c.fits) << "nothing written for a block that does not fit";
    }
    b->setRange(0, 1);
}

// The character that follows comes first in the arguments. White space allows a break before it
// but not after it, so in "a b" the only opportunity lies ahead of the space; fitting then carries
// the break index past the spaces.
TEST_F(Blocks, ABreakIsAllowedBeforeSpacesAndBetweenIdeographs) {
    struct Case {
        uint32_t next, previous;
        bool allowed;
    } cases[] = {
        {' ', 'a', true},       {'b', ' ', false},      {' ', ' ', false},      {'b', 'a', false},
        {0xA0, 'a', false},     {'a', 0xA0, false},     {0x4E01, 0x4E00, true}, {'a', 0x4E00, true},
        {0x4E00, 'a', true},    {0x3042, 0x3041, true}, {'\t', 'a', true},      {'.', 'a', false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKTextCanBreakBetween(c.next, c.previous), c.allowed)
            << std::hex << "U+" << c.previous << " then U+" << c.next;
    // Between two ASCII characters nothing breaks anywhere: a break is allowed exactly from a
    // character that is not white space to one that is (the property's white space: 9-13 and
    // the space).
    int allowed = 0;
    // The expected value uses the same white-space function the rule may rely on, so agreement
    // alone would not reveal a wrong classification. The final count does: 6 possible next
    // characters times 122 previous ones gives 732 pairs.
    for (uint32_t previous = 0; previous < 0x80; previous++)
        for (uint32_t next = 0; next < 0x80; next++) {
            bool want = QKUnicodeIsWhitespace(next) && !QKUnicodeIsWhitespace(previous);
            allowed += want;
            ASSERT_EQ(QKTextCanBreakBetween(next, previous), want) << "U+" << previous << " then U+" << next;
        }
    EXPECT_EQ(allowed, 6 * (128 - 6)) << "six ASCII white-space characters";
}

const char16_t kLongRun[] = u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa b b";

// Room is needed for the words but not for the spaces at the break. In 40 units "aaa bbb" takes 18
// + 4 + 18 and fits exactly; the next space hangs beyond the edge and the break index becomes 8.
// At 39.5 the second word no longer fits, so the break falls back to 4. With two spaces, 24 units
// hold "aaa" and both spaces hang, giving 5.
TEST_F(Blocks, FittingBreaksAtTheLastOpportunityAndHangsSpaces) {
    struct Case {
        const char16_t *text;
        float width;
        int32_t break_index;
        bool any, whole;
    } cases[] = {
        // "aaa" 18, " " 4, "bbb" 18, " " 4, "ccc" 18.
        {u"aaa bbb ccc", 30, 4, true, false},
        {u"aaa bbb ccc", 39.5f, 4, true, false},
        {u"aaa bbb ccc", 40, 8, true, false},
        {u"aaa bbb ccc", 62, 11, true, true},
        {u"aaa  bbb", 24, 5, true, false},
        // One word wider than the room: its end is the break, nothing fitted.
        {u"aaaaaaaaaa", 30, 10, false, false},
        {u"aaaaaaaaaa", 60, 10, true, true},
        // Past a run of 70 units without a space (420), "b" 6, " " 4.
        {kLongRun, 423.5f, 71, true, false},
        {kLongRun, 430, 73, true, false},
        {kLongRun, 439.5f, 73, true, false},
        {kLongRun, 440, 74, true, true},
        // Many short words ("ij" and "kl" 9, the others 12), then the end: every word's
        // width counts once.
        {u"ab cd ef gh ij kl", 85.5f, 15, true, false},
        {u"ab cd ef gh ij kl", 86, 17, true, true},
    };
    for (const Case &c : cases) {
        std::u16string units(c.text);
        // Narrowing every unit to a char is enough for the trace, since this table is pure ASCII.
        SCOPED_TRACE(std::string(units.begin(), units.end()) + " in " + std::to_string(c.width));
        QKParagraph *p = Paragraph(c.text);
        QKBlockFit fit = First(p)->fitWidth(c.width);
        EXPECT_EQ(fit.break_index, c.break_index);
        EXPECT_EQ(fit.anything_fitted, c.any);
        EXPECT_EQ(fit.whole_fitted, c.whole);
        // The widths fitting hands on are the ones measuring gives.
        int32_t length = int32_t(units.size());
        if (c.whole) {
            EXPECT_EQ(fit.whole_width, First(p)->measureRange(0, length));
        }
        // A break width is handed on only for a break strictly inside the block. When the break is
        // at the end, as with a single word too wide for the room, there is no first part to
        // measure and -1 says so. The comparison is exact, so fitting and measuring must add up
        // widths identically.
        if (fit.break_index > 0 && fit.break_index < length) {
            EXPECT_EQ(fit.break_width, First(p)->measureRange(0, fit.break_index));
        } else {
            EXPECT_EQ(fit.break_width, -1);
        }
    }
    // An empty block fits whole; it counts as fitted only as the paragraph's last block.
    QKParagraph *empty = Paragraph(u"");
    QKBlockFit fit = First(empty)->fitWidth(10);
    EXPECT_TRUE(fit.whole_fitted);
    EXPECT_TRUE(fit.anything_fitted);
    EXPECT_EQ(fit.break_index, 0);
}

// ASCII pairs are stepped over apart from other units: every change between the two kinds
// (a no-break space, ideographs that break anywhere, a surrogate pair, a tab) still breaks
// where the rule allows. The room is the width of a prefix measured whole, so that the case
// does not depend on the face's widths of those characters.
TEST_F(Blocks, FittingMixedTextBreaksWhereTheRuleAllows) {
    // Indexes count UTF-16 units, so the surrogate pair takes two. In the first case seven units
    // reach into "cc"; the last opportunity is the ordinary space at 5, and the break lands after
    // it at 6.
    struct Case {
        const char16_t *text;
        int32_t room_of; // the room is the width of this many units, plus half a pixel
        int32_t break_index;
        bool any;
    } cases[] = {
        {u"aa\u00A0bb cc", 7, 6, true},            // no break at the no-break space
        {u"ab\u4E00\u4E01\u4E02cd", 3, 3, true},    // between ideographs and after "b"
        {u"ab\u4E00\u4E01\u4E02cd", 4, 4, true},
        {u"ab\u4E00\u4E01\u4E02cd", 2, 2, true},
        {u"a\U0001F600b cd ef", 5, 5, true},        // a pair kept whole, then ASCII again
        {u"abc\u3000def ghi", 9, 8, true},          // an ideographic space breaks as a space
        {u"ab cd\u00E9f gh", 8, 8, true},           // a Latin letter above 0x7F inside a word
        {u"ab cd\u00E9f gh", 4, 3, true},
    };
    for (const Case &c : cases) {
        std::u16string units(c.text);
        QKParagraph *p = Paragraph(c.text);
        // The extra half pixel keeps the outcome from hanging on whether a sum of widths exactly
        // equals the room.
        float room = First(p)->measureRange(0, c.room_of) + 0.5f;
        SCOPED_TRACE(std::to_string(units.size()) + " units, room " + std::to_string(room));
        QKBlockFit fit = First(p)->fitWidth(room);
        EXPECT_EQ(fit.break_index, c.break_index);
        EXPECT_EQ(fit.anything_fitted, c.any);
        EXPECT_FALSE(fit.whole_fitted);
        if (fit.break_index > 0 && fit.break_index < int32_t(units.size())) {
            EXPECT_EQ(fit.break_width, First(p)->measureRange(0, fit.break_index));
        }
    }
}

// A tab counts only when something follows it: "a\tb" is 6 + 6 + 6 = 18, while "ab\t" stays at the
// 12 of its letters. A block holding nothing but a line break has width 0.
TEST_F(Blocks, TrailingLineBreaksAndTabsAddNoWidth) {
    struct Case {
        const char16_t *text;
        float width;
    } cases[] = {
        {u"ab", 12}, {u"ab\t", 12}, {u"ab\v", 12}, {u"ab\t\v", 12}, {u"ab\u2028", 12}, {u"a\tb", 18}, {u"\v", 0},
    };
    for (const Case &c : cases) {
        QKParagraph *p = Paragraph(c.text);
        EXPECT_EQ(First(p)->getWidth(), c.width) << std::u16string(c.text).size() << " units";
    }
    QKParagraph *p = Paragraph(u"a\vb\vc");
    // The answer is the index just after the first line break, which sits at 1, and so the place
    // where the next line would start; -1 means there is none.
    EXPECT_EQ(First(p)->findHardBreak(), 2);
    EXPECT_EQ(First(Paragraph(u"abc"))->findHardBreak(), -1);
}

TEST_F(Blocks, IndexAndXAgreeInBothDirections) {
    QKParagraph *p = Paragraph(u"abc");
    QKBlock *b = First(p);
    b->setX(10);
    for (int32_t i = 0; i <= 3; i++)
        EXPECT_EQ(b->xOfIndex(i), 10 + 6 * i);
    // Without leading, x goes to the nearest edge: the first letter spans 10 to 16, so 12.9 gives
    // 0 and its middle, 13, already gives 1. With leading, the letter containing x wins: 21.9 is
    // still letter 1, 22 is letter 2. Positions outside the block are held to 0 and 3.
    struct Case {
        float x;
        bool leading;
        int32_t index;
    } ltr[] = {{10, false, 0}, {12.9f, false, 0}, {13, false, 1}, {17, false, 1}, {22, true, 2},
               {21.9f, true, 1}, {40, false, 3}, {5, false, 0}};
    for (const Case &c : ltr)
        EXPECT_EQ(b->indexAtX(c.x, c.leading, false, false), c.index) << "x " << c.x << (c.leading ? " leading" : "");
    b->setBidiLevel(1);
    for (int32_t i = 0; i <= 3; i++)
        EXPECT_EQ(b->xOfIndex(i), 10 + 18 - 6 * i) << "right to left: from the right edge";
    for (int32_t i = 0; i <= 3; i++) {
        float x = b->xOfIndex(i);
        // In a right-to-left block index 0 is at the right edge, x 28, so the nudge goes left
        // there to stay inside. For the other indexes a small step right remains nearest to the
        // same edge.
        EXPECT_EQ(b->indexAtX(x + (i == 0 ? -0.5f : 0.5f), false, false, false), i) << "x to index to x at " << i;
    }
    b->setBidiLevel(0);
    // Beyond a wrapped line's end the click lands before its last character.
    QKParagraph *q = Paragraph(u"abcdef");
    QKBlock *head = First(q);
    // The split leaves "abc" and "def". Index 3 belongs to the second block, so a click past the
    // end of a wrapped first line must give 2 to stay on that line. The second block ends the
    // text, so its end index 6 is allowed.
    ASSERT_NE(head->split(3), nullptr);
    EXPECT_EQ(head->indexAtX(100, false, true, false), 2);
    EXPECT_EQ(head->indexAtX(100, false, false, false), 3);
    EXPECT_EQ(head->nextBlock()->indexAtX(100, false, true, false), 6) << "the text ends here";
}

TEST_F(Blocks, SplittingKeepsAttributesAndOpensTheNewPart) {
    QKParagraph *p = Paragraph(u"abcdef");
    QKBlock *b = First(p);
    QKColor fore = Rgb(1, 2, 3);
    b->setForeColor(&fore);
    // The block is open, so the new part must arrive open too, with a font and a measured width:
    // four letters of 6 make 24.
    QKBlock *part = b->split(2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(b->nextBlock(), part);
    EXPECT_EQ(b->getEnd(), 2);
    EXPECT_EQ(part->getIndex(), 2);
    EXPECT_EQ(part->getEnd(), 6);
    EXPECT_EQ(part->getOpenCount(), 1);
    EXPECT_NE(part->getFont(), nullptr);
    EXPECT_EQ(part->getWidth(), 24);
    EXPECT_TRUE(part->sameAttributes(*b, false));
    // Split takes an offset in the paragraph, not in the block. This part covers 2 to 6, so 6 is
    // its end even though it is only four units long.
    QKBlock *empty = part->split(6);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getLength(), 0) << "a split at the end leaves an empty block";
}

// The second argument of sameAttributes says whether the run-time marks are left out: a visited
// block equals an unvisited one with true and differs with false. The bidi level is no such mark
// and separates blocks even with true.
TEST_F(Blocks, MarksCountOnlyWhenCompared) {
    QKParagraph *p = Paragraph(u"abcd");
    QKBlock *a = First(p);
    QKBlock *b = a->split(2);
    EXPECT_TRUE(a->sameAttributes(*b, false));
    b->setVisited(true);
    EXPECT_TRUE(a->sameAttributes(*b, true));
    EXPECT_FALSE(a->sameAttributes(*b, false));
    b->setVisited(false);
    b->setBidiLevel(1);
    EXPECT_FALSE(a->sameAttributes(*b, true));
    b->setBidiLevel(0);
    QKColor red = Rgb(255, 0, 0), other = Rgb(255, 0, 0);
    // The pixel values now differ, 0 against 0x123, while the channels are the same, so only a
    // comparison by channels finds the colours equal.
    other.pixel = 0x123;
    a->setForeColor(&red);
    b->setForeColor(&other);
    EXPECT_TRUE(a->sameAttributes(*b, false)) << "colours compare by their channels";
    QKStringRef source = Str("7");
    b->setImageSource(source);
    a->setImageSource(source);
    QKValueRelease(source);
    EXPECT_FALSE(a->sameAttributes(*b, true)) << "image blocks never merge";
}

TEST_F(Blocks, AnImageBlockThatLosesItsTextLosesEveryAttribute) {
    QKParagraph *p = Paragraph(u"ab");
    QKBlock *b = First(p);
    QKStringRef source = Str("logo");
    QKColor fore = Rgb(1, 2, 3);
    b->setImageSource(source);
    b->setForeColor(&fore);
    QKValueRelease(source);
    // Each call shortens the block by one unit and keeps its start. At length 1 the attributes
    // must survive; the second call reaches 0 and drops them all, the colour included.
    b->moveRange(0, -1);
    EXPECT_NE(b->getAttributes(), nullptr);
    b->moveRange(0, -1);
    EXPECT_EQ(b->getAttributes(), nullptr);
    EXPECT_EQ(b->getFlags() & kQKBlockAttributeMask, 0u);
    // No image control exists yet: an image block measures as its text.
    QKParagraph *q = Paragraph(u"ab");
    QKStringRef name = Str("logo");
    First(q)->setImageSource(name);
    QKValueRelease(name);
    EXPECT_EQ(First(q)->getWidth(), 12);
}

TEST_F(Blocks, TheFlatStyleCarriesEveryAttribute) {
    QKParagraph *p = Paragraph(u"ab");
    QKRunStyleRecord style = {};
    style.presence = kQKRunStyleForeColor | kQKRunStyleBackColor | kQKRunStyleLinkText | kQKRunStyleMetadata |
                     kQKRunStyleTextFont | kQKRunStyleTextStyle | kQKRunStyleTextSize | kQKRunStyleTextShift;
    // The flat style packs a colour into eight bits a channel, while the block keeps sixteen.
    // Import widens green 0x20 to 0x2020, and export must narrow it again to give back the same
    // 0x102030.
    style.fore_pixel = 0x102030;
    style.back_pixel = 0xa0b0c0;
    QKStringRef link = Str("l"), meta = Str("m");
    QKNameRef font = Name("Mono");
    style.link_text = link;
    style.metadata = meta;
    style.text_font = font;
    style.text_style = 0x57;
    style.text_size = 20;
    style.text_shift = 4;
    ASSERT_TRUE(First(p)->importStyle(style));
    QKColor fore;
    ASSERT_TRUE(First(p)->getForeColor(fore));
    EXPECT_EQ(fore.green, 0x2020);
    QKRunStyleRecord back;
    First(p)->exportStyle(back);
    EXPECT_EQ(back.presence, style.presence);
    EXPECT_EQ(back.fore_pixel, 0x102030u);
    EXPECT_EQ(back.back_pixel, 0xa0b0c0u);
    EXPECT_EQ(back.text_font, font);
    EXPECT_EQ(back.text_size, 20);
    EXPECT_EQ(back.text_shift, 4);
    EXPECT_EQ(Text(back.link_text), "l");
    First(p)->clearAttributes();
    EXPECT_EQ(First(p)->getAttributes(), nullptr);
    QKValueRelease(link);
    QKValueRelease(meta);
    QKValueRelease(font);
}

TEST_F(Blocks, MetricsAndRefonting) {
    QKParagraph *p = Paragraph(u"ab");
    QKBlock *b = First(p);
    EXPECT_EQ(b->getFont(), field->getFont()) << "no font of its own: the field's";
    // Integer division makes this 13 - 3 = 10, so ascent and descent add up to a height of 13. A
    // shift of 2 moves the text down: ascent 8, descent 5, the same sum. With -20 the descent
    // would be negative and is held at 0.
    EXPECT_EQ(b->getAscent(), 4 * 10 / 3 - 3);
    EXPECT_EQ(b->getDescent(), 3);
    b->setShift(2);
    EXPECT_EQ(b->getAscent(), 4 * 10 / 3 - 3 - 2);
    EXPECT_EQ(b->getDescent(), 5);
    b->setShift(-20);
    EXPECT_EQ(b->getDescent(), 0);
    QKNameRef mono = Name("Mono");
    b->setTextFont(mono);
    QKValueRelease(mono);
    // refont answers whether the block's font changed. The first call picks up Mono and the width
    // must follow, 2 units of 7; the second finds nothing to do.
    EXPECT_TRUE(b->refont(field->getFont()));
    EXPECT_EQ(b->getWidth(), 14) << "Mono: 7 a unit";
    EXPECT_FALSE(b->refont(field->getFont()));
}

TEST_F(Blocks, DrawingARunWithStylesSelectionAndLink) {
    QKParagraph *p = Paragraph(u"abcd");
    QKBlock *b = First(p);
    b->setTextStyle(kQKTextStyleUnderline | kQKTextStyleStrikeout | kQKTextStyleBox | 0x55);
    b->refont(field->getFont());
    QKCallLogContext log;
    b->draw(log, 10, 50, 38, 13, 0, 0, 0x55);
    // The text is 24 wide from x 10 with its baseline at 50. The underline runs one below the
    // baseline and the strikeout five above, both from 10 to 34. The box starts one pixel to the
    // left, is three wider than the text, and begins at 50 minus the ascent of 10.
    std::vector<std::string> want = {"textRun 10 50 0 4 font", "line #000000 w0 10,51 34,51",
                                     "line #000000 w0 10,45 34,45", "rect 9 40 27 13 #000000 w0 solid outside"};
    std::vector<std::string> got;
    for (const std::string &call : log.calls)
        if (call.rfind("textRun", 0) == 0 || call.rfind("line", 0) == 0 || call.rfind("rect", 0) == 0)
            got.push_back(call);
    EXPECT_EQ(got, want);

    // Far along a line the style lines stop at the 16-bit edge instead of wrapping round.
    QKCallLogContext far;
    // The underline should end at 32760 + 24 = 32784, beyond the largest signed 16-bit value.
    // Wrapped, that would be -32752 and the line would run back across the drawing; it has to stop
    // at 32767.
    b->draw(far, 32760, 50, 38, 13, 0, 0, 0x55);
    bool clamped = false;
    for (const std::string &call : far.calls)
        clamped = clamped || call == "line #000000 w0 32760,51 32767,51";
    EXPECT_TRUE(clamped);

    // A selection inside the block: before, after, then the selected part, each clipped.
    QKParagraph *q = Paragraph(u"abcd");
    QKCallLogContext passes;
    // The selection covers units 1 and 2, giving strips 6, 6 and 12 wide that together cover the
    // 24 of the run. Every pass draws all four units from the same origin and leaves the clip to
    // choose what shows, so the letters keep their places whatever is selected.
    First(q)->draw(passes, 10, 50, 38, 13, 1, 3, 0x55);
    std::vector<std::string> clips;
    for (const std::string &call : passes.calls)
        if (call.rfind("clip", 0) == 0 || call.rfind("textRun", 0) == 0)
            clips.push_back(call);
    EXPECT_EQ(clips, (std::vector<std::string>{"clip 10 38 6 13", "textRun 10 50 0 4 font", "clip 28 38 6 13",
                                               "textRun 10 50 0 4 font", "clip 16 38 12 13",
                                               "textRun 10 50 0 4 font"}));

    // A link reports its rectangle and text; its colour is the link colour.
    QKParagraph *r = Paragraph(u"ab");
    QKStringRef target = Str("there");
    First(r)->setLinkText(target);
    First(r)->setTextStyle(0x55 | kQKTextStyleLink);
    QKValueRelease(target);
    First(r)->refont(field->getFont());
    QKCallLogContext link;
    First(r)->draw(link, 0, 20, 8, 13, 0, 0, 0x55);
    bool linked = false, colored = false;
    for (const std::string &call : link.calls) {
        // The link's rectangle is laid out like the box above: one pixel left of the text at 0, 12
        // + 3 wide, and from 20 minus the ascent of 10, with height 13.
        linked = linked || call == "link -1 10 15 13";
        colored = colored || call == "fore " + QKCallLogContext::Hex(QKlinkcolor);
    }
    EXPECT_TRUE(linked);
    EXPECT_TRUE(colored);
}

TEST_F(Blocks, SteppingAndVisitingBlocks) {
    QKParagraph *p = Paragraph(u"abcdef");
    QKBlock *a = First(p);
    QKBlock *b = a->split(3);
    int32_t index = 3;
    // Both steps change the index in place and return the block it now belongs to. Going back from
    // 3, the start of the second block, gives 2 in the first; going forward from 2 returns to 3,
    // which counts as the second block's start and not the first one's end.
    EXPECT_EQ(b->stepBack(index), a);
    EXPECT_EQ(index, 2);
    index = 2;
    EXPECT_EQ(a->stepForward(index), b);
    EXPECT_EQ(index, 3);
    // The visitor answers false at the first block, so the count stays at 1 although a second
    // block follows, and visit passes that false on to its caller.
    struct Counter : QKObjectVisitor {
        int blocks = 0;
        bool onBlock(QKBlock *) override {
            blocks++;
            return false;
        }
    } counter;
    EXPECT_FALSE(a->visit(counter)) << "the visitor's answer ends the walk";
    EXPECT_EQ(counter.blocks, 1);
}

} // namespace
