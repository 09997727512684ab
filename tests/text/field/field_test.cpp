// The field's side that paragraphs read: construction defaults, tab stops, the text origin,
// content sizes, the text rectangle and the per-card records.
#include "../model/block_world.h"

#include "support/call_log_context.h"
#include "text/model/card_data.h"

namespace {

// Adds nothing to the world; it gives these tests a suite of their own that works on the world's
// field.
class Fields : public TextModelWorld {};

TEST_F(Fields, ANewFieldHasItsDefaults) {
    // A field straight from its constructor is used, so nothing the fixture sets on its own field
    // can hide a default.
    QKField fresh;
    EXPECT_EQ(fresh.getType(), kQKObjectTypeField);
    EXPECT_STREQ(fresh.getTypeString(), "field");
    EXPECT_TRUE(fresh.getFlag(kQKObjectFlagTraversalOn));
    EXPECT_TRUE(fresh.getFlag(kQKFieldFlagFixedLineHeight));
    EXPECT_FALSE(fresh.getFlag(kQKFieldFlagSharedText | kQKFieldFlagVGrid | kQKFieldFlagDontWrap));
    EXPECT_EQ(fresh.leftMargin, 8);
    EXPECT_EQ(fresh.bottomMargin, 8);
    EXPECT_EQ(fresh.getTopY(), 8);
    EXPECT_EQ(fresh.getFocusY(), 8);
    EXPECT_EQ(fresh.getScrollbarWidth(), 20);
    EXPECT_EQ(fresh.getTextDirection(), -1);
    EXPECT_EQ(fresh.getCursorMovement(), 0);
    EXPECT_FALSE(fresh.usesVisualMovement());
    EXPECT_TRUE(QKStringIsEmpty(fresh.getLabel()));
    EXPECT_EQ(fresh.getCurrentParagraphs(), nullptr);
    EXPECT_EQ(fresh.getVScroll(), 0);
    EXPECT_FALSE(fresh.isRelayoutPending());
    fresh.setCursorMovement(1);
    EXPECT_TRUE(fresh.usesVisualMovement());
}

TEST_F(Fields, TabStopsFallBackOnEightSpacesOrSixtyFour) {
    const uint16_t *stops;
    uint16_t count;
    bool grid;
    field->getTabStops(stops, count, grid);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(stops[0], 64) << "closed: no font to measure";
    // Opening the field gives it a font to measure, and the default stop changes from the fixed 64
    // to 8 * 4 = 32.
    field->adjustOpenCount(1);
    field->getTabStops(stops, count, grid);
    EXPECT_EQ(stops[0], 32) << "8 spaces of 4 pixels";
    uint16_t first, second;
    // With a single stop the second lies the same distance further on, 32 + 32 = 64. With two
    // stops set, as below, both come back as they are.
    field->getFirstTabs(first, second);
    EXPECT_EQ(first, 32);
    EXPECT_EQ(second, 64);
    // This balances the open above, so the field is closed again for the rest of the test.
    field->adjustOpenCount(-1);
    const uint16_t two[] = {50, 80};
    ASSERT_TRUE(field->setTabStops(two, 2));
    field->setFlag(true, kQKFieldFlagVGrid);
    field->getTabStops(stops, count, grid);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(grid);
    field->getFirstTabs(first, second);
    EXPECT_EQ(first, 50);
    EXPECT_EQ(second, 80);
    const int32_t alignments[] = {1, 2, 3};
    ASSERT_TRUE(field->setTabAlignments(alignments, 3));
    const int32_t *codes;
    field->getTabAlignments(codes, count);
    EXPECT_EQ(count, 3) << "more alignments than stops are kept";
    EXPECT_EQ(codes[2], 3);
}

TEST_F(Fields, OriginContentSizeAndTextRectangle) {
    field->setRect(QKRectangle{100, 50, 200, 120});
    field->setBorderWidth(2);
    field->setFlag(true, kQKObjectFlagShowBorder);
    field->setFlag(false, kQKObjectFlagShadow);
    // Left edge 100, border 2 and left margin 8, less 2, make 108. The vertical origin is 50 + 2 -
    // 6 = 46, which lies above the field's top edge.
    EXPECT_EQ(field->getTextOriginX(), 100 + 2 + 8 - 2);
    EXPECT_EQ(field->getTextOriginY(), 50 + 2 - 6);
    // The content width ignores the border and stays 200, while the height loses it twice: 120 - 4
    // = 116. A bar takes 20 off its side, giving 180 or 96. The text rectangle loses the border
    // both ways, and a bar costs it one pixel less than its width: 196 - 20 + 1 = 177 and 116 - 20
    // + 1 = 97. Hiding the border changes none of these, since its width still counts.
    struct Case {
        const char *name;
        uint32_t flags;
        uint16_t width, height;
        QKRectangle text;
    } cases[] = {
        {"border", kQKObjectFlagShowBorder, 200, 116, {102, 52, 196, 116}},
        {"no border", 0, 200, 116, {102, 52, 196, 116}},
        {"vertical bar", kQKObjectFlagShowBorder | kQKFieldFlagVScrollbar, 180, 116, {102, 52, 177, 116}},
        {"horizontal bar", kQKObjectFlagShowBorder | kQKFieldFlagHScrollbar, 200, 96, {102, 52, 196, 97}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The field is reused from row to row, so the flags of the row before are cleared first.
        field->setFlag(false, kQKObjectFlagShowBorder | kQKFieldFlagVScrollbar | kQKFieldFlagHScrollbar);
        field->setFlag(true, c.flags);
        EXPECT_EQ(field->getContentWidth(), c.width);
        EXPECT_EQ(field->getContentHeight(), c.height);
        QKRectangle text = field->getTextRect();
        EXPECT_EQ(text.x, c.text.x);
        EXPECT_EQ(text.y, c.text.y);
        EXPECT_EQ(text.width, c.text.width);
        EXPECT_EQ(text.height, c.text.height);
        // The margins of 8 on either side come off the content width: 200 gives 184, and 180 gives
        // 164.
        EXPECT_EQ(field->getLayoutWidth(), c.width - 16);
    }
    // Here 10 - 16 would be -6, so the lower limit takes over.
    field->setRect(QKRectangle{0, 0, 10, 10});
    EXPECT_EQ(field->getLayoutWidth(), 1) << "never below 1";
    field->setFlag(false, kQKObjectFlagShowBorder);
    // The horizontal bar's flag is still set from the last row, so the height would come to 0 - 4
    // - 20 = -24; it stops at 0 instead.
    field->setRect(QKRectangle{0, 0, 0, 0});
    EXPECT_EQ(field->getContentWidth(), 0);
    EXPECT_EQ(field->getContentHeight(), 0);
}

TEST_F(Fields, ShowingLinesAndTheThreeDHilite) {
    EXPECT_FALSE(field->isShowingLines());
    field->setState(true, 0x100);
    EXPECT_TRUE(field->isShowingLines()) << "while a resize runs";
    // The state is cleared before the flag is set, so the next true result is due to the flag
    // alone.
    field->setState(false, 0x100);
    field->setFlag(true, kQKFieldFlagShowLines);
    EXPECT_TRUE(field->isShowingLines());
    QKCallLogContext plain;
    field->drawThreeDHilite(plain, QKRectangle{0, 0, 50, 10});
    // Without its flag the hilite makes no calls at all, not even to set a colour.
    EXPECT_TRUE(plain.calls.empty());
    field->setFlag(true, kQKFieldFlagThreeDHilite);
    field->setBorderWidth(1);
    QKCallLogContext raised;
    field->drawThreeDHilite(raised, QKRectangle{0, 0, 50, 10});
    EXPECT_FALSE(raised.drawing().empty());
    ASSERT_FALSE(raised.calls.empty());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Drawing done after the hilite relies on the colour being put back.
    EXPECT_EQ(raised.calls.back().rfind("fill 0 ", 0), 0u) << "the foreground is set again last";
}

TEST_F(Fields, OneRecordPerCardAndOneForSharedText) {
    // The last argument decides what happens when a card has no record: true makes one, while
    // false only looks, which is why 1003 gives null below.
    QKCardData *a = field->getCardDataRecord(field->cardDataRing(), 1001, true);
    QKCardData *b = field->getCardDataRecord(field->cardDataRing(), 1002, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(field->getCardDataRecord(field->cardDataRing(), 1001, false), a);
    EXPECT_EQ(field->getCardDataRecord(field->cardDataRing(), 1003, false), nullptr);
    // With the flag on, the card asked for no longer matters: 1001 and 1002 both lead to the one
    // record with id 0.
    field->setFlag(true, kQKFieldFlagSharedText);
    QKCardData *shared = field->getCardDataRecord(field->cardDataRing(), 1001, true);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getId(), 0u) << "shared text lives under card 0";
    EXPECT_EQ(field->getCardDataRecord(field->cardDataRing(), 1002, false), shared);
    // The scroll memory is a ring of its own, searched in the same way. The second lookup may not
    // create a record, so finding 120 proves that the first one was kept in the ring.
    QKCardData *memory = field->getCardDataRecord(field->scrollMemory(), 1001, true);
    ASSERT_NE(memory, nullptr);
    memory->setValue(120);
    EXPECT_EQ(field->getCardDataRecord(field->scrollMemory(), 1001, false)->getValue(), 120);
}

} // namespace
