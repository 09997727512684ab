// The whole-field properties where a script cannot look: the embedded scrollbars' flags, the
// re-layout after the inherited setters (with the test faces' real widths), and the page walk
// of pageheights and pageranges over known line heights.
#include "../model/block_world.h"

#include "controls/scrollbar.h"
#include "script/execution_context.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/field/text_state.h"
#include "text/model/card_data.h"
#include "text/model/line.h"
#include "text/model/paragraph.h"

#include <string>
#include <vector>

namespace {

class FieldProperties : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        stack = new QKStack;
        card = new QKCard;
        card->setId(1001);
        stack->addCard(card);
        stack->setCurrentCard(card);
        field->setParent(stack);
        field->setRect(QKRectangle{0, 0, 200, 100});
    }
    void TearDown() override {
        while (field->getOpenCount() != 0)
            field->close();
        field->setParent(nullptr);
        delete stack;
        TextModelWorld::TearDown();
    }
    void SetText(const std::string &text) {
        QKStringRef s = Str(text.c_str());
        ASSERT_TRUE(field->setTextProperty(ctx, 0, s));
        QKValueRelease(s);
    }
    int32_t FormattedHeight() {
        int32_t height = -1;
        EXPECT_TRUE(field->getFormattedHeightProperty(ctx, 0, height));
        return height;
    }
    std::vector<int32_t> PageHeights() {
        uint32_t count = 0;
        int32_t *values = nullptr;
        EXPECT_TRUE(field->getPageHeightsProperty(ctx, 0, count, values));
        std::vector<int32_t> out(values, values + count);
        QKMemoryDeleteArray(values);
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> PageRanges() {
        QKIntPairArray ranges = {nullptr, 0};
        EXPECT_TRUE(field->getPageRangesProperty(ctx, 0, &ranges));
        std::vector<std::pair<int32_t, int32_t>> out;
        for (uint32_t i = 0; i < ranges.count; i++)
            out.emplace_back(ranges.pairs[i].first, ranges.pairs[i].second);
        QKIntPairArrayFree(ranges);
        return out;
    }
    // The height of a line of the shown text: fixedLineHeight is on in a new field.
    int32_t LineHeight() { return field->getFixedLineHeight(); }
    QKExecutionContext ctx;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
};

TEST_F(FieldProperties, EmbeddedBarsTakeThreeDOpaqueAndDisabledAndNeverTheFocus) {
    field->open();
    ASSERT_TRUE(field->setStyleProperty(ctx, 0, 0)); // scrolling
    QKScrollbar *bar = field->getVScrollbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(field->setHScrollbarProperty(ctx, 0, true));
    QKScrollbar *hbar = field->getHScrollbar();
    ASSERT_NE(hbar, nullptr);

    ASSERT_TRUE(field->setThreeDProperty(ctx, false));
    EXPECT_FALSE(bar->getFlag(kQKObjectFlagThreeD));
    EXPECT_FALSE(hbar->getFlag(kQKObjectFlagThreeD));
    ASSERT_TRUE(field->setThreeDProperty(ctx, true));
    EXPECT_TRUE(bar->getFlag(kQKObjectFlagThreeD));

    ASSERT_TRUE(field->setDisabledProperty(ctx, 0, true));
    EXPECT_TRUE(bar->getFlag(kQKObjectFlagDisabled));
    EXPECT_TRUE(hbar->getFlag(kQKObjectFlagDisabled));
    ASSERT_TRUE(field->setEnabledProperty(ctx, 0, true));
    EXPECT_FALSE(field->getFlag(kQKObjectFlagDisabled));
    EXPECT_FALSE(bar->getFlag(kQKObjectFlagDisabled)) << "enabled reaches the bars too";

    bar->setFlag(true, kQKObjectFlagTraversalOn);
    ASSERT_TRUE(field->setLockTextProperty(ctx, 0, true));
    EXPECT_TRUE(field->getFlag(kQKFieldFlagLockText));
    EXPECT_FALSE(bar->getFlag(kQKObjectFlagTraversalOn));

    ASSERT_TRUE(field->setStyleProperty(ctx, 0, 1)); // rectangle
    EXPECT_EQ(field->getVScrollbar(), nullptr);
    EXPECT_EQ(field->getHScrollbar(), nullptr) << "any style but scrolling drops both bars";
    EXPECT_FALSE(field->getFlag(kQKFieldFlagHScrollbar | kQKFieldFlagVScrollbar));
}

// Each inherited setter that changes the text area re-wraps an open field's text.
TEST_F(FieldProperties, InheritedSettersReWrapAnOpenField) {
    std::string text;
    for (int i = 0; i < 12; i++)
        text += "several words that wrap ";
    SetText(text);
    field->open();
    int32_t wide = FormattedHeight();
    ASSERT_GT(wide, 0);

    ASSERT_TRUE(field->setWidthProperty(ctx, 80));
    int32_t narrow = FormattedHeight();
    EXPECT_GT(narrow, wide) << "a narrower field wraps into more lines";
    ASSERT_TRUE(field->setWidthProperty(ctx, 200));
    EXPECT_EQ(FormattedHeight(), wide);

    field->setLeftMargin(100);
    EXPECT_GT(FormattedHeight(), wide + 92) << "a wider margin leaves less room (and adds nothing itself)";
    field->setLeftMargin(8);
    EXPECT_EQ(FormattedHeight(), wide);

    uint32_t size = 24;
    ASSERT_TRUE(field->setTextSizeProperty(ctx, &size));
    EXPECT_GT(FormattedHeight(), wide);
    size = 12;
    ASSERT_TRUE(field->setTextSizeProperty(ctx, &size));
    EXPECT_EQ(FormattedHeight(), wide);

    ASSERT_TRUE(field->setDontWrapProperty(ctx, 0, true));
    EXPECT_LT(FormattedHeight(), wide) << "one line";
    int32_t formatted_width = 0;
    ASSERT_TRUE(field->getFormattedWidthProperty(ctx, 0, formatted_width));
    EXPECT_GT(formatted_width, 200);
}

TEST_F(FieldProperties, AClosedFieldOnlyStoresTheValue) {
    SetText("one two three four five six seven eight nine ten");
    ASSERT_TRUE(field->setWidthProperty(ctx, 40));
    EXPECT_EQ(FormattedHeight(), 0);
    ASSERT_TRUE(field->setHScrollProperty(ctx, 0, 30));
    int32_t offset = -1;
    ASSERT_TRUE(field->getHScrollProperty(ctx, 0, offset));
    EXPECT_EQ(offset, 0);
    EXPECT_TRUE(PageHeights().empty());
    EXPECT_TRUE(PageRanges().empty());
}

// Ten one-line paragraphs of "ab", U+1F600 (two units) and "d" in a field whose content fits
// three lines: pages of three lines, the last one with the tenth alone; the ranges count
// characters, 1 to 49 (five each with its break, none after the last).
TEST_F(FieldProperties, PagesFillTheContentHeightLineByLine) {
    std::u16string text;
    for (int i = 0; i < 10; i++)
        text += i == 0 ? u"ab\U0001F600d" : u"\nab\U0001F600d";
    QKStringRef s = Str16(text);
    ASSERT_TRUE(field->setTextProperty(ctx, 0, s));
    QKValueRelease(s);
    field->open();
    int32_t line = LineHeight();
    ASSERT_GT(line, 0);
    int32_t content = 3 * line + line / 2;
    field->setRect(QKRectangle{0, 0, 200, uint16_t(content + 2 * field->getBorderWidth())});
    ASSERT_EQ(field->getContentHeight(), content);
    EXPECT_EQ(PageHeights(), (std::vector<int32_t>{3 * line, 3 * line, 3 * line, line}));
    EXPECT_EQ(PageRanges(), (std::vector<std::pair<int32_t, int32_t>>{{1, 15}, {16, 30}, {31, 45}, {46, 49}}));
}

// A line taller than the page cannot be placed: its paragraph makes one page of its own
// height with an empty range, and the count goes on after it.
TEST_F(FieldProperties, ALineTallerThanThePageMakesAPageOfItsParagraph) {
    SetText("ab\ncd\nef");
    field->open();
    int32_t line = LineHeight();
    ASSERT_GT(line, 2);
    field->setRect(QKRectangle{0, 0, 120, uint16_t(line / 2 + 2 * field->getBorderWidth())});
    EXPECT_EQ(PageHeights(), (std::vector<int32_t>{line, line, line}));
    EXPECT_EQ(PageRanges(), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {4, 3}, {7, 6}}));
}

// The formats answer through their exports and imports: a failure is error status without a
// number and leaves the text; an htmlText set while another import runs only says so in the
// result, with no error.
TEST_F(FieldProperties, FormatsFailWithoutChangingTheTextAndRefuseDuringAnImport) {
    SetText("keep\nme");
    field->open();
    QKValueRef html = nullptr;
    EXPECT_TRUE(field->getHTMLTextProperty(ctx, 0, html));
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(QKValueGetTypeCode(html), kQKValueTypeCodeData);
    QKValueRelease(html);
    QKStringRef value = Str("<p>x</p>");
    // An import that fails (here for want of memory: the readers take any text) changes
    // nothing.
    QKMemoryArmFailure(1, true);
    EXPECT_FALSE(field->setRTFTextProperty(ctx, 0, value));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_FALSE(field->getStateBits(kQKFieldStateImporting)) << "the import bracket is closed after a failure";

    bool made_result = QKresult == nullptr;
    if (made_result) {
        ASSERT_TRUE(QKVariable::createWithCString("QKresult", QKresult));
    }
    field->setState(true, kQKFieldStateImporting);
    EXPECT_TRUE(field->setHTMLTextProperty(ctx, 0, value));
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(Text(QKresult->getValueRef()), "can't set HTMLtext while images are loading");
    field->setState(false, kQKFieldStateImporting);
    QKValueRelease(value);

    QKStringRef text = nullptr;
    ASSERT_TRUE(field->getTextProperty(ctx, 0, text));
    EXPECT_EQ(Text(text), "keep\nme") << "neither the failed nor the refused set changed the text";
    QKValueRelease(text);
    if (made_result) {
        QKVariable::destroy(QKresult);
        QKresult = nullptr;
    }
}

// The lockText routine, which also serves traversal: a focused field whose traversal is off
// loses its selection and stops being the active field; with traversal on, locking keeps it.
TEST_F(FieldProperties, LockingKeepsTheSelectionUnlessTraversalIsOff) {
    SetText("alpha beta gamma");
    field->open();
    field->setState(true, kQKObjectStateFocused);
    QKactivefield = field;
    field->setSelectedRange(2, 5, false, false);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    ASSERT_EQ(std::make_pair(start, end), std::make_pair(2, 5));

    ASSERT_TRUE(field->setLockTextProperty(ctx, 0, true));
    EXPECT_TRUE(field->getFlag(kQKFieldFlagLockText));
    EXPECT_EQ(QKactivefield, field);
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 5)) << "traversal is on: nothing drops";

    ASSERT_TRUE(field->setLockTextOrTraversal(ctx, kQKObjectFlagTraversalOn, false));
    EXPECT_FALSE(field->getFlag(kQKObjectFlagTraversalOn));
    EXPECT_EQ(QKactivefield, nullptr) << "the selection went with the focus";
    ASSERT_TRUE(field->getSelectedRange(false, start, end, true, false));
    EXPECT_EQ(start, end);
    field->setState(false, kQKObjectStateFocused);
    QKactivefield = nullptr;
}

// formattedWidth: both margins, the widest line and the frame (the field's width less its
// content width); a vertical bar's width comes off only while the text wraps.
TEST_F(FieldProperties, FormattedWidthIsTheWidestLineInItsFrame) {
    QKStringRef mono = Str("Mono");
    field->setFontAttributes(mono, 12, 0);
    QKValueRelease(mono);
    field->mapFont();
    SetText("mmmmmmmmmm\nmm"); // 70 and 14 pixels
    field->open();
    ASSERT_TRUE(field->setDontWrapProperty(ctx, 0, true));
    int32_t frame = 200 - int32_t(field->getContentWidth());
    int32_t width = 0;
    ASSERT_TRUE(field->getFormattedWidthProperty(ctx, 0, width));
    EXPECT_EQ(width, 8 + 8 + 70 + frame);

    ASSERT_TRUE(field->setVScrollbarProperty(ctx, 0, true));
    ASSERT_NE(field->getVScrollbar(), nullptr);
    int32_t bar = field->getVScrollbar()->getRect().width;
    ASSERT_GT(bar, 0);
    frame = 200 - int32_t(field->getContentWidth());
    ASSERT_TRUE(field->getFormattedWidthProperty(ctx, 0, width));
    EXPECT_EQ(width, 8 + 8 + 70 + frame) << "not wrapping: the bar stays in";
    ASSERT_TRUE(field->setDontWrapProperty(ctx, 0, false));
    ASSERT_TRUE(field->getFormattedWidthProperty(ctx, 0, width));
    EXPECT_EQ(width, 8 + 8 + 70 + frame - bar);
}

// formattedHeight: both margins and the text's height in the field's frame, less 6.
TEST_F(FieldProperties, FormattedHeightIsTheTextInItsFrame) {
    SetText("one\ntwo\nthree");
    field->open();
    int32_t line = LineHeight();
    ASSERT_GT(line, 0);
    int32_t frame = 100 - int32_t(field->getContentHeight());
    EXPECT_EQ(FormattedHeight(), 8 + 8 + 3 * line + frame - 6);
    field->setTopMargin(20);
    EXPECT_EQ(FormattedHeight(), 20 + 8 + 3 * line + frame - 6);
    ASSERT_TRUE(field->setHScrollbarProperty(ctx, 0, true));
    frame = 100 - int32_t(field->getContentHeight());
    EXPECT_GT(frame, 2 * field->getBorderWidth()) << "the bar's height is part of the frame";
    EXPECT_EQ(FormattedHeight(), 20 + 8 + 3 * line + frame - 6);
}

} // namespace
