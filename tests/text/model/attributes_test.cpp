// Paragraph attributes: the record's bytes and its reader's bounds, the getters with the
// field's defaults, geometry, border sharing, list numbers and labels.
#include "block_world.h"

namespace {

// Exercises paragraph attributes from both sides: as a byte record written and read back through
// Save and Load, and as values that the getters combine with the field's defaults. Most tests set
// attributes on a paragraph through the QKParagraphSet functions, then check getters, computed
// boxes or saved bytes. Tests of border sharing and list numbers need neighbours, so Ring links
// paragraphs together and makes them the field's current text. That pointer lives in the field and
// must be cleared before the world deletes the paragraphs, which is why TearDown resets it first.
class Attributes : public TextModelWorld {
protected:
    Bytes Save(QKParagraph *p, uint32_t version) {
        return Write(version, [&](QKFileHandle *s) { return p->saveAttributes(s); });
    }
    // Returns the reader's status, where the tests expect 0 for success and 2 for a damaged
    // record. When given, left receives the number of bytes the reader did not consume, which
    // shows whether it stopped exactly at the record's end.
    uint32_t Load(QKParagraph *p, const Bytes &bytes, uint32_t version, size_t *left = nullptr) {
        return Read(bytes, [&](QKFileHandle *s) { return p->loadAttributes(s, version); }, left);
    }
    // A ring of paragraphs that is the field's current text.
    std::vector<QKParagraph *> Ring(size_t count) {
        std::vector<QKParagraph *> ring;
        for (size_t i = 0; i < count; i++) {
            QKParagraph *p = Paragraph(u"x", false);
            if (!ring.empty())
                ring.back()->append(p);
            ring.push_back(p);
        }
        // The front paragraph stands for the whole ring, so count must be at least 1: front() on
        // an empty vector is undefined.
        field->setCurrentParagraphs(ring.front());
        return ring;
    }
    void TearDown() override {
        field->setCurrentParagraphs(nullptr);
        // The ring's nodes are deleted one by one by the world.
        TextModelWorld::TearDown();
    }
};

TEST_F(Attributes, MetadataAloneIsLengthFlagsExtendedFlagsAndTheString) {
    QKParagraph *p = Paragraph(u"a");
    QKStringRef x = Str("x");
    ASSERT_TRUE(QKParagraphSetMetadata(*p, x));
    QKValueRelease(x);
    // Length 7 is 2 bytes of flags, 2 of extended flags, 2 of string length and 1 character. The
    // ordinary flags are written even when zero, because extended flags are found only after them.
    EXPECT_EQ(Hex(Save(p, 7000)), "00 07 00 00 00 02 00 01 78");
    EXPECT_EQ(Hex(Save(p, 6000)), "00 08 00 00 00 02 00 02 78 00") << "native string: length with the terminator";
}

TEST_F(Attributes, AnEmptyMetadataStringIsItsLengthWordAloneAndTheRecordLengthSaysSo) {
    // A file may flag metadata and give it empty; the length must count what is written, or
    // the reader takes the next record's tag as part of this one.
    for (uint32_t version : {6000u, 7000u}) {
        SCOPED_TRACE(version);
        // Length 6 covers flags, extended flags and a string length of zero. No terminator
        // follows, not even in version 6000, where a string with text has one.
        const Bytes stored = {0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
        QKParagraph *p = Paragraph(u"a");
        // Starts at a value the check below would reject, so a reader that never reports its
        // position cannot pass.
        size_t left = 1;
        ASSERT_EQ(Load(p, stored, version, &left), 0u);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(p->measureAttributes(), 6u);
        EXPECT_EQ(Hex(Save(p, version)), Hex(stored));
    }
}

TEST_F(Attributes, EveryAttributeRoundTripsAndTheLengthCountsTheBytesAfterIt) {
    QKParagraph *p = Paragraph(u"a");
    QKParagraphSetTextAlign(*p, true, kQKTextAlignRight);
    QKParagraphSetListStyle(*p, kQKListStyleUpperRoman);
    QKParagraphSetListDepth(*p, 3);
    QKParagraphSetListIndent(*p, true, 17);
    QKParagraphSetLeftIndent(*p, true, -4);
    QKParagraphSetRightIndent(*p, true, 5);
    QKParagraphSetSpaceAbove(*p, true, 6);
    QKParagraphSetSpaceBelow(*p, true, 7);
    // The last two stops are equal on purpose: a repeated final stop carries meaning for grids, so
    // the reader must not merge duplicates.
    const uint16_t stops[] = {20, 45, 45};
    QKParagraphSetTabStops(*p, true, stops, 3);
    QKParagraphSetBackgroundColor(*p, true, 0x123456);
    QKParagraphSetBorderColor(*p, true, 0xabcdef);
    QKParagraphSetBorderWidth(*p, true, 2);
    QKParagraphSetPadding(*p, true, 9);
    QKParagraphSetHGrid(*p, true, true);
    QKParagraphSetVGrid(*p, true, false);
    QKParagraphSetDontWrap(*p, true, true);
    QKParagraphSetHidden(*p, true);
    QKParagraphSetListIndex(*p, 11);
    // Four alignments against three tab stops: the two lists carry their own counts and need not
    // match.
    const int32_t alignments[] = {0, 1, 2, 3};
    QKParagraphSetTabAlignments(*p, true, alignments, 4);
    // The accented letter takes the string beyond ASCII, so the round trip also covers character
    // conversion in both versions.
    QKStringRef meta = Str16(u"m\u00e9ta");
    QKParagraphSetMetadata(*p, meta);
    for (uint32_t version : {6000u, 7000u}) {
        SCOPED_TRACE(version);
        Bytes bytes = Save(p, version);
        ASSERT_GE(bytes.size(), 2u);
        // The first two bytes are the length, high byte first, and they do not count themselves;
        // hence the size less 2.
        EXPECT_EQ(uint32_t(bytes[0] << 8 | bytes[1]), bytes.size() - 2);
        EXPECT_EQ(p->measureAttributes(), bytes.size() - 2);
        QKParagraph *q = Paragraph(u"b");
        size_t left = 1;
        ASSERT_EQ(Load(q, bytes, version, &left), 0u);
        EXPECT_EQ(left, 0u);
        // Saving the loaded copy again and comparing bytes also covers attributes without a getter
        // check below, such as padding and the background colour.
        EXPECT_EQ(Hex(Save(q, version)), Hex(bytes));
        EXPECT_EQ(q->getTextAlign(), kQKTextAlignRight);
        EXPECT_EQ(q->getListStyle(), kQKListStyleUpperRoman);
        EXPECT_EQ(q->getListDepth(), 3);
        EXPECT_EQ(q->getListIndent(), 17);
        EXPECT_EQ(q->getLeftIndent(), -4);
        EXPECT_EQ(q->getSpaceBelow(), 7);
        EXPECT_TRUE(q->isHidden());
        EXPECT_TRUE(q->isHGrid());
        EXPECT_EQ(q->getListIndex(), 11);
        const int32_t *codes;
        uint16_t count;
        q->getTabAlignments(codes, count);
        ASSERT_EQ(count, 4);
        EXPECT_EQ(codes[3], 3);
        uint32_t pixel = 0;
        EXPECT_TRUE(QKParagraphGetBorderPixel(*q, pixel));
        EXPECT_EQ(pixel, 0xabcdefu);
        EXPECT_EQ(QKParagraphGetMetadata(*q), QKParagraphGetMetadata(*p)) << "interned: one object";
    }
    QKValueRelease(meta);
}

// The record's length, not the reader's knowledge of the fields, decides where the next record
// begins. In the first case length 5 is 2 bytes of flags, 2 of space above and 1 left over, too
// few for extended flags. In the second, length 9 leaves 5 bytes after the space: 2 are taken as
// extended flags and 3 are skipped. In the third, the low four bits of 0xFFF1 are 0001, so only
// hidden is set and no metadata or alignment list is expected.
TEST_F(Attributes, TheReaderSkipsWhatItDoesNotKnowAndTakesExtendedFlagsOnlyWhenTwoBytesRemain) {
    struct Case {
        const char *name;
        Bytes bytes;
        int16_t space_above;
        bool hidden;
    } cases[] = {
        // Space above 7, then one byte of a later version: no room for extended flags.
        {"one spare byte", {0x00, 0x05, 0x00, 0x20, 0x00, 0x07, 0xFF, 0xAB}, 7, false},
        // Extended flags "hidden" and three bytes nobody reads.
        {"extended with a tail", {0x00, 0x09, 0x00, 0x20, 0x00, 0x07, 0x00, 0x01, 0x01, 0x02, 0x03, 0xAB}, 7, true},
        // Extended bits beyond the four known are ignored.
        {"unknown extended bits", {0x00, 0x04, 0x00, 0x00, 0xFF, 0xF1, 0xAB}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKParagraph *p = Paragraph(u"a");
        size_t left = 0;
        ASSERT_EQ(Load(p, c.bytes, 7000, &left), 0u);
        EXPECT_EQ(left, 1u) << "the next record's byte stays unread";
        EXPECT_EQ(p->getSpaceAbove(), c.space_above);
        EXPECT_EQ(p->isHidden(), c.hidden);
    }
}

// Counts are checked against the record's end, not just the file's. In the first case the count
// and stop are present in the file, but length 2 is used up by the flags, so reading on would eat
// the next record. In the second, 0xFFFF stops are announced with 2 bytes left. The metadata case
// spends its 6 bytes on flags, extended flags and the string length, so the two characters after
// them lie outside.
TEST_F(Attributes, DamagedRecordsFailWithStatusTwo) {
    struct Case {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"end short of the tab list", {0x00, 0x02, 0x00, 0x80, 0x00, 0x01, 0x00, 0x10}},
        {"tab count beyond the record", {0x00, 0x06, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x10}},
        {"length beyond the file", {0x3F, 0xFF, 0x00, 0x00}},
        {"long compact length beyond the file", {0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {"metadata longer than the record", {0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0x00, 0x09, 0x78, 0x78}},
        {"alignment count beyond the record", {0x00, 0x06, 0x00, 0x00, 0x00, 0x08, 0x7F, 0xFF, 0x00}},
        {"cut in the flags", {0x00, 0x02, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new paragraph for each case keeps anything a failed load left behind from affecting
        // the next one.
        QKParagraph *p = Paragraph(u"a");
        EXPECT_EQ(Load(p, c.bytes, 7000), 2u);
    }
}

TEST_F(Attributes, GettersFallBackOnTheFieldAndAListParagraphIsNeverGrid) {
    // The value 2 shifted to bit 9 is the field's text alignment; the paragraph sets none of its
    // own and reads it back as right.
    field->setFlag(true, kQKFieldFlagVGrid | kQKFieldFlagDontWrap | kQKFieldFlagHGrid | (2u << 9));
    field->setFirstIndent(12);
    const uint16_t stops[] = {30, 60};
    ASSERT_TRUE(field->setTabStops(stops, 2));
    QKParagraph *p = Paragraph(u"a");
    EXPECT_EQ(p->getTextAlign(), kQKTextAlignRight);
    EXPECT_TRUE(p->isVGrid());
    EXPECT_TRUE(p->isNoWrap());
    EXPECT_TRUE(p->isHGrid());
    EXPECT_EQ(p->getFirstIndent(), 0) << "grid paragraphs have no first indent";
    EXPECT_EQ(p->getCellPadding(), 5) << "the field's left margin less 3";
    const uint16_t *got;
    uint16_t count;
    bool grid;
    p->getTabStops(got, count, grid);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(got[1], 60);
    EXPECT_TRUE(grid);
    EXPECT_EQ(p->getListIndent(), 32) << "8 spaces of the field's font";

    // Becoming a list overrides the field's vGrid flag, and that in turn brings back the field's
    // first indent of 12, which was suppressed while the paragraph was a grid.
    QKParagraphSetListStyle(*p, kQKListStyleDisc);
    EXPECT_FALSE(p->isVGrid());
    EXPECT_TRUE(p->isNoWrap()) << "the field's dontWrap still applies";
    EXPECT_EQ(p->getFirstIndent(), 12);
    QKParagraphSetVGrid(*p, true, false);
    EXPECT_EQ(p->getCellPadding(), 0) << "a paragraph that sets vGrid either way pads nothing of the field's";
    QKParagraphSetDontWrap(*p, true, false);
    EXPECT_FALSE(p->isNoWrap());
    QKParagraphSetTextAlign(*p, true, kQKTextAlignCenter);
    EXPECT_EQ(p->getTextAlign(), kQKTextAlignCenter);
}

TEST_F(Attributes, ClearingTheLastAttributeFreesTheRecord) {
    QKParagraph *p = Paragraph(u"a");
    QKParagraphSetSpaceAbove(*p, true, 3);
    // Setting hGrid to false still counts as an attribute: the first argument says whether the
    // value is present, the second what it is. Hence the record survives below until hGrid itself
    // is cleared.
    QKParagraphSetHGrid(*p, true, false);
    ASSERT_NE(p->getAttributes(), nullptr);
    QKParagraphSetSpaceAbove(*p, false, 0);
    EXPECT_NE(p->getAttributes(), nullptr);
    QKParagraphSetHGrid(*p, false, false);
    EXPECT_EQ(p->getAttributes(), nullptr);
    QKParagraphSetListStyle(*p, kQKListStyleDecimal);
    QKParagraphSetListDepth(*p, 2);
    QKParagraphSetListStyle(*p, kQKListStyleSquare);
    EXPECT_EQ(p->getListDepth(), 2) << "a new style keeps the depth of an existing list";
    // Style 0 removes the list along with its depth, so the list started afterwards begins at
    // depth 0 rather than at the earlier 2.
    QKParagraphSetListStyle(*p, 0);
    EXPECT_EQ(p->getAttributes(), nullptr);
    QKParagraphSetListStyle(*p, kQKListStyleSquare);
    EXPECT_EQ(p->getListDepth(), 0);
}

TEST_F(Attributes, BoxesOfABorderedPaddedParagraph) {
    QKParagraph *p = Paragraph(u"a");
    QKParagraphSetBorderWidth(*p, true, 2);
    QKParagraphSetPadding(*p, true, 3);
    QKParagraphSetSpaceAbove(*p, true, 4);
    QKParagraphSetSpaceBelow(*p, true, 5);
    QKParagraphSetLeftIndent(*p, true, 6);
    QKParagraphSetRightIndent(*p, true, 7);
    EXPECT_EQ(p->getLeftInset(), 6 + 2 + 3);
    EXPECT_EQ(p->getRightInset(), 7 + 2 + 3);
    EXPECT_EQ(p->getTopSpace(), 4 + 3 + 2);
    EXPECT_EQ(p->getBottomSpace(), 5 + 3 + 2);
    QKRectangle border, content;
    // The arguments are the origin 10, 20, the field's width 200, the text's width 150 and the
    // height 60. The text is narrower than the field, so 200 is used: content width is 200 - 11 -
    // 12 = 177 and height 60 - 9 - 10 = 41. The border box takes off only indents and outer
    // spacing: 200 - 6 - 7 = 187 and 60 - 4 - 5 = 51.
    p->getBoxes(10, 20, 200, 150, 60, border, content);
    EXPECT_EQ(content.x, 21);
    EXPECT_EQ(content.width, 177);
    EXPECT_EQ(content.y, 29);
    EXPECT_EQ(content.height, 41);
    EXPECT_EQ(border.x, 16);
    EXPECT_EQ(border.width, 187);
    EXPECT_EQ(border.y, 24);
    EXPECT_EQ(border.height, 51);
    // Wider than the field's text: right alignment moves both boxes left by the excess.
    QKParagraphSetTextAlign(*p, true, kQKTextAlignRight);
    p->getBoxes(10, 20, 200, 250, 60, border, content);
    EXPECT_EQ(content.x, 21 - 50);
    EXPECT_EQ(content.width, 250 - 23);
    EXPECT_EQ(border.x, 16 - 50);
    QKParagraphSetTextAlign(*p, true, kQKTextAlignCenter);
    // Centring moves the boxes by half the excess: (250 - 200) / 2 = 25.
    p->getBoxes(10, 20, 200, 250, 60, border, content);
    EXPECT_EQ(content.x, 21 - 25);
}

TEST_F(Attributes, ListAndGridGeometry) {
    field->setRect(QKRectangle{0, 0, 216, 100});
    QKParagraph *list = Paragraph(u"a");
    QKParagraphSetListStyle(*list, kQKListStyleDecimal);
    QKParagraphSetListDepth(*list, 2);
    QKParagraphSetLeftIndent(*list, true, 5);
    int32_t width = field->getLayoutWidth();
    EXPECT_EQ(width, int32_t(field->getContentWidth()) - 16) << "less the two margins";
    EXPECT_EQ(list->getLeftInset(), 2 * 32 + 5) << "list indent by depth, plus the left indent";
    EXPECT_EQ(list->getLabelOffset(), 32);
    int32_t first, other;
    list->getWrapWidths(first, other);
    // A list line loses the label's room of 32 as well as the left inset of 69, on the first line
    // and on the following ones alike.
    EXPECT_EQ(first, width - 32 - 69);
    EXPECT_EQ(other, first);
    // With a first indent set, depth no longer enters the inset: -10 + 5 = -5 replaces 2 * 32 + 5
    // = 69.
    QKParagraphSetFirstIndent(*list, true, -10);
    EXPECT_EQ(list->getLabelOffset(), 10) << "a negative first indent is the label's room";
    EXPECT_EQ(list->getLeftInset(), -10 + 5);

    QKParagraph *indented = Paragraph(u"b");
    // Outside lists the first indent affects the first line only: 20 narrows it by 20, and -15
    // further down widens it by 15, while the other lines keep the full width.
    QKParagraphSetFirstIndent(*indented, true, 20);
    indented->getWrapWidths(first, other);
    EXPECT_EQ(first, width - 20);
    EXPECT_EQ(other, width);
    QKParagraphSetFirstIndent(*indented, true, -15);
    indented->getWrapWidths(first, other);
    EXPECT_EQ(indented->getLeftInset(), -15) << "the first line hangs out to the left";
    EXPECT_EQ(first, width + 15);
    EXPECT_EQ(other, width);

    QKParagraph *grid = Paragraph(u"c");
    QKParagraphSetVGrid(*grid, true, true);
    // The repeated 90 closes the grid, giving a width of 90 - 1 = 89, and both boxes are cut to
    // it. Without the repetition, as in the list further down, the width is 0, meaning not fixed.
    const uint16_t fixed[] = {40, 90, 90};
    QKParagraphSetTabStops(*grid, true, fixed, 3);
    EXPECT_EQ(grid->getGridWidth(), 89) << "equal last stops fix the grid's width";
    QKRectangle border = {0, 0, 300, 20}, content = {0, 0, 280, 20};
    grid->clampBoxesToGrid(border, content);
    EXPECT_EQ(border.width, 89);
    EXPECT_EQ(content.width, 89);
    const uint16_t open[] = {40, 90};
    QKParagraphSetTabStops(*grid, true, open, 2);
    EXPECT_EQ(grid->getGridWidth(), 0);
}

TEST_F(Attributes, AdjacentGridParagraphsShareOneLine) {
    std::vector<QKParagraph *> ring = Ring(3);
    for (QKParagraph *p : ring)
        QKParagraphSetHGrid(*p, true, true);
    // Line sharing is tested with fixed line height off; the last step turns it on and expects
    // ring[1] to have no top border.
    field->setFlag(false, kQKFieldFlagFixedLineHeight);
    EXPECT_FALSE(ring[0]->sharesTopBorder()) << "the first paragraph shares nothing above";
    EXPECT_TRUE(ring[1]->sharesTopBorder());
    EXPECT_TRUE(ring[0]->sharesBottomBorder());
    EXPECT_FALSE(ring[2]->sharesBottomBorder()) << "nor the last below";
    // The sum is checked rather than either side, so the test holds whichever of the two
    // neighbours draws the common line.
    EXPECT_EQ(ring[0]->getBottomBorder() + ring[1]->getTopBorder(), 1) << "one grid line between them";
    EXPECT_EQ(ring[0]->getTopBorder(), 1);
    EXPECT_EQ(ring[2]->getBottomBorder(), 1);
    QKParagraphSetSpaceAbove(*ring[1], true, 2);
    EXPECT_FALSE(ring[1]->sharesTopBorder()) << "space between them parts the borders";
    EXPECT_FALSE(ring[0]->sharesBottomBorder());
    QKParagraphSetSpaceAbove(*ring[1], false, 0);
    QKParagraphSetBorderWidth(*ring[1], true, 3);
    EXPECT_FALSE(ring[1]->sharesTopBorder()) << "unequal borders are not shared";
    field->setFlag(true, kQKFieldFlagHGrid);
    // Takes the unequal width away again, so that the field's hGrid is the only reason left for
    // the borders not to be shared.
    QKParagraphSetBorderWidth(*ring[1], false, 0);
    EXPECT_FALSE(ring[0]->sharesBottomBorder()) << "a field with hGrid draws its own line below";
    field->setFlag(true, kQKFieldFlagFixedLineHeight);
    EXPECT_EQ(ring[1]->getTopBorder(), 0);
}

// An item's number is found by walking back over its predecessors. Deeper items and skip items are
// passed over; a plain paragraph, another style or a shallower item stops the walk. In the first
// case the items number 1, 2, a nested one, then 3. An explicit index ends the count early: after
// an item set to 5 the next is 5 + 1 = 6.
TEST_F(Attributes, ListNumbersCountBackOverTheItemsBeforeThem) {
    struct Item {
        uint32_t style, depth;
        uint16_t index;
    };
    struct Case {
        const char *name;
        std::vector<Item> items;
        uint32_t last_number;
    } cases[] = {
        {"nested item passed over", {{4, 1, 0}, {4, 1, 0}, {4, 2, 0}, {4, 1, 0}}, 3},
        {"skip not counted", {{4, 1, 0}, {9, 1, 0}, {4, 1, 0}}, 2},
        {"plain paragraph restarts", {{4, 1, 0}, {4, 1, 0}, {0, 0, 0}, {4, 1, 0}}, 1},
        {"explicit index continues", {{4, 1, 0}, {4, 1, 5}, {4, 1, 0}}, 6},
        {"explicit index of the item itself", {{4, 1, 0}, {4, 1, 9}}, 9},
        {"other style ends the count", {{5, 1, 0}, {4, 1, 0}}, 1},
        {"shallower item ends the count", {{4, 0, 0}, {4, 1, 0}, {4, 1, 0}}, 2},
        {"first paragraph", {{4, 1, 0}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QKParagraph *> ring = Ring(c.items.size());
        for (size_t i = 0; i < ring.size(); i++) {
            // The style must come first, as depth belongs to a list; plain paragraphs with style 0
            // are given no depth.
            QKParagraphSetListStyle(*ring[i], c.items[i].style);
            if (c.items[i].style != 0)
                QKParagraphSetListDepth(*ring[i], c.items[i].depth);
            // Index 0 means no explicit number, which leaves the item to be counted.
            QKParagraphSetListIndex(*ring[i], c.items[i].index);
        }
        EXPECT_EQ(QKParagraphGetListNumber(*ring.back()), c.last_number);
    }
}

// Letters count in base 26 without a zero digit: for 53, 52 % 26 = 0 gives the last letter a, and
// 52 / 26 - 1 = 1 gives the b before it, so "ba.". Number 0 has no letters or numerals and yields
// only the period. Roman thousands stop at four, so 5000 gives the same label as 4000.
TEST_F(Attributes, ListLabels) {
    struct Case {
        uint32_t style, number;
        const char *label;
    } cases[] = {
        {5, 1, "a."},       {5, 26, "z."},        {5, 27, "aa."},     {5, 52, "az."},     {5, 53, "ba."},
        {5, 0, "."},        {6, 28, "AB."},       {8, 2024, "MMXXIV."}, {8, 49, "XLIX."}, {8, 4000, "MMMM."},
        {8, 5000, "MMMM."}, {7, 3, "iii."},       {7, 1994, "mcmxciv."}, {4, 12, "12."},  {8, 0, "."},
    };
    for (const Case &c : cases) {
        char buffer[32];
        uint32_t length = QKListLabelFormat(c.style, c.number, buffer, sizeof buffer);
        // The string is built from the returned length, so the test does not depend on the buffer
        // being terminated.
        EXPECT_EQ(std::string(buffer, length), c.label) << "style " << c.style << " number " << c.number;
    }
    char small[3];
    // "MMMM." needs 5 characters; in a buffer of 3 the function reports 2, one less than the size.
    EXPECT_EQ(QKListLabelFormat(8, 4000, small, sizeof small), 2u) << "cut to the buffer";
    EXPECT_EQ(QKListBulletChar(1, true), 0x2022u);
    EXPECT_EQ(QKListBulletChar(2, true), 0x25E6u);
    EXPECT_EQ(QKListBulletChar(3, true), 0x25AAu);
    // The second argument chooses Unicode: the same style 2 that gives 0x25E6 above gives 149
    // here, a code that fits in one byte.
    EXPECT_EQ(QKListBulletChar(2, false), 149u);

    std::vector<QKParagraph *> ring = Ring(3);
    for (QKParagraph *p : ring)
        QKParagraphSetListStyle(*p, kQKListStyleLowerRoman);
    QKStringRef label = nullptr;
    // The label comes back as a reference the caller owns and must release. Its number comes from
    // the ring: the third item of one style and depth is 3, hence "iii.".
    ASSERT_TRUE(QKParagraphCopyListLabel(*ring[2], label));
    EXPECT_EQ(Text(label), "iii.");
    QKValueRelease(label);
}

TEST_F(Attributes, TheFlatStyleRoundTripsAndTheListIndentWinsTheSharedSlot) {
    QKParagraph *p = Paragraph(u"a");
    QKParagraphSetTextAlign(*p, true, kQKTextAlignCenter);
    QKParagraphSetLeftIndent(*p, true, 8);
    const uint16_t stops[] = {10, 20};
    QKParagraphSetTabStops(*p, true, stops, 2);
    QKParagraphSetHidden(*p, true);
    const int32_t alignments[] = {2};
    QKParagraphSetTabAlignments(*p, true, alignments, 1);
    QKParagraphStyleRecord style;
    QKParagraphExportParagraphStyle(*p, style);
    // The comparison is exact, so it also proves that hidden and the tab alignments add no
    // presence bit; hidden travels in the switches instead.
    EXPECT_EQ(style.presence, kQKParagraphStyleTextAlign | kQKParagraphStyleLeftIndent | kQKParagraphStyleTabStops);
    EXPECT_NE(style.switches & kQKParagraphSwitchHidden, 0);
    QKParagraph *q = Paragraph(u"b");
    ASSERT_TRUE(QKParagraphImportParagraphStyle(*q, style));
    EXPECT_EQ(q->getTextAlign(), kQKTextAlignCenter);
    EXPECT_EQ(q->getLeftIndent(), 8);
    EXPECT_TRUE(q->isHidden());
    const uint16_t *got;
    uint16_t count;
    bool grid;
    q->getTabStops(got, count, grid);
    ASSERT_EQ(count, 2);
    EXPECT_NE(got, stops) << "copied";
    EXPECT_EQ(got[1], 20);

    // First indent and list indent occupy one slot in the record, so a style that flags both can
    // keep only one of them.
    QKParagraphStyleRecord both = {};
    both.presence = kQKParagraphStyleFirstIndent | kQKParagraphStyleListIndent;
    both.first_indent = -3;
    both.list_indent = 40;
    ASSERT_TRUE(QKParagraphImportParagraphStyle(*q, both));
    EXPECT_EQ(q->getListIndent(), 40);
    EXPECT_EQ(q->getFirstIndent(), field->getFirstIndent()) << "the first indent lost the slot";

    QKParagraphStyleRecord none = {};
    // Importing replaces the paragraph's attributes instead of merging into them: an empty style
    // removes the list indent just set and leaves no record at all.
    ASSERT_TRUE(QKParagraphImportParagraphStyle(*q, none));
    EXPECT_EQ(q->getAttributes(), nullptr);
}

} // namespace
