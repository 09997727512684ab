// The character-range and line-range accessors where scripts cannot reach them: the clamping
// paragraph writers, the tab-list conversion and its refusals, the styled-text paragraph keys,
// UTF-16 beyond the BMP, htmlText during an import, the paragraph-building setters and the
// flagged stretches of one paragraph.
#include "../model/block_world.h"
#include "field_on_card.h"

#include "foundation/array.h"
#include "script/execution_context.h"
#include "script/interface_named_color.h"
#include "script/variable.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/model/card_data.h"
#include "text/model/line.h"
#include "text/model/paragraph_styles.h"

#include <functional>

namespace {

// The base class supplies the field and the string and paragraph helpers. The context lives as
// long as one test and keeps its status between calls, so tests set the status back to normal
// before a call whose status they check.
class FieldRanges : public TextModelWorld {
protected:
    void Set(const std::u16string &text) {
        QKStringRef s = Str16(text);
        field->setText(0, s, false);
        QKValueRelease(s);
    }
    std::string Plain() {
        QKStringRef s = nullptr;
        EXPECT_TRUE(field->exportPlainText(0, 0, kQKFieldTextEnd, s));
        std::string out = Text(s);
        QKValueRelease(s);
        return out;
    }
    // The blocks form a ring, so the walk ends on meeting the first block again. The body runs
    // before the test because a single block is its own neighbour: checking first would count 0
    // instead of 1. The paragraph must already have blocks.
    int Runs(QKParagraph *p) {
        int n = 0;
        QKBlock *b = p->getBlocks();
        do {
            n++;
            b = b->nextBlock();
        } while (b != p->getBlocks());
        return n;
    }
    QKExecutionContext ctx;
};

// Each writer holds the value to the width of what the paragraph stores; none clears it.
TEST_F(FieldRanges, ClampingWritersHoldValuesToTheirStoredWidths) {
    using Writer = bool (*)(QKExecutionContext &, QKParagraph &, const int32_t *);
    using Reader = std::function<int32_t(const QKParagraph &)>;
    struct Case {
        const char *name;
        Writer write;
        Reader read;
        int32_t input, stored;
    };
    // The limits differ by property. A border width of 300 is held to 255 and -4 to 0; space above
    // stops at 0, but a left indent may go down to -32768. A list index starts at 1, so 0 is
    // raised to 1, and 70000 falls to 65535.
    const Case cases[] = {
        {"borderWidth", QKParagraphWriteBorderWidth, [](const QKParagraph &p) { return p.getBorderWidth(); }, 300, 255},
        {"borderWidth", QKParagraphWriteBorderWidth, [](const QKParagraph &p) { return p.getBorderWidth(); }, -4, 0},
        {"padding", QKParagraphWritePadding, [](const QKParagraph &p) { return p.getPadding(); }, 999, 255},
        {"spaceAbove", QKParagraphWriteSpaceAbove, [](const QKParagraph &p) { return p.getSpaceAbove(); }, -5, 0},
        {"spaceBelow", QKParagraphWriteSpaceBelow, [](const QKParagraph &p) { return p.getSpaceBelow(); }, 40000, 32767},
        {"leftIndent", QKParagraphWriteLeftIndent, [](const QKParagraph &p) { return p.getLeftIndent(); }, -40000, -32768},
        {"rightIndent", QKParagraphWriteRightIndent, [](const QKParagraph &p) { return p.getRightIndent(); }, 40000, 32767},
        {"listIndex", QKParagraphWriteListIndex, [](const QKParagraph &p) { return p.getListIndex(); }, 0, 1},
        {"listIndex", QKParagraphWriteListIndex, [](const QKParagraph &p) { return p.getListIndex(); }, 70000, 65535},
    };
    for (const Case &c : cases) {
        // A new paragraph for each case means the value written is its sole attribute, which the
        // check for a vanished record further down depends on.
        QKParagraph *p = Paragraph(u"text", false);
        ASSERT_TRUE(c.write(ctx, *p, &c.input)) << c.name;
        EXPECT_EQ(c.read(*p), c.stored) << c.name << " " << c.input;
        // The record has to exist even where the value was clamped to 0, as with -4: a stored 0 is
        // not the same as no value.
        ASSERT_NE(p->getAttributes(), nullptr) << c.name;
        ASSERT_TRUE(c.write(ctx, *p, nullptr)) << c.name;
        EXPECT_EQ(p->getAttributes(), nullptr) << c.name << ": none clears, and the empty record goes";
    }
}

TEST_F(FieldRanges, ListDepthMakesAListAndRefusesDepthsOutsideOneToSixteen) {
    QKParagraph *p = Paragraph(u"item", false);
    // 0 and 17 lie just outside the accepted range of 1 to 16, so they catch a bound that is off
    // by one.
    for (int32_t bad : {0, 17, -1}) {
        // Without this reset the error left by the previous pass would satisfy the status check of
        // the next one.
        ctx.status = kQKExecutionStatusNormal;
        EXPECT_FALSE(QKParagraphWriteListDepth(ctx, *p, &bad)) << bad;
        EXPECT_EQ(ctx.status, kQKExecutionStatusError) << bad;
        EXPECT_EQ(p->getAttributes(), nullptr) << bad << ": nothing made";
    }
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_TRUE(QKParagraphWriteListDepth(ctx, *p, nullptr));
    EXPECT_EQ(p->getAttributes(), nullptr) << "none changes nothing";
    // The paragraph is not a list yet, so writing a depth also has to give it a style: disc. Depth
    // 2 is stored as 1.
    int32_t two = 2;
    ASSERT_TRUE(QKParagraphWriteListDepth(ctx, *p, &two));
    EXPECT_EQ(p->getListStyle(), kQKListStyleDisc);
    EXPECT_EQ(p->getListDepth(), 1) << "stored as depth - 1";
    // The style is changed before the second depth write, so that a writer which put disc back
    // each time would be noticed.
    int32_t decimal = kQKListStyleDecimal, sixteen = 16;
    ASSERT_TRUE(QKParagraphWriteListStyle(ctx, *p, decimal));
    ASSERT_TRUE(QKParagraphWriteListDepth(ctx, *p, &sixteen));
    EXPECT_EQ(p->getListStyle(), kQKListStyleDecimal) << "a list keeps its style";
    EXPECT_EQ(p->getListDepth(), 15);
}

// The two indents share one slot: a list indent removes the first indent and makes a list; a
// first indent leaves the list indent's presence alone.
TEST_F(FieldRanges, ListIndentAndFirstIndentShareTheirSlotAsThePropertiesSay) {
    QKParagraph *p = Paragraph(u"item", false);
    // The three numbers differ so that the shared slot shows who wrote last: 20, then 30 from the
    // list indent, then -12 from the first indent.
    int32_t first = 20, list = 30, again = -12;
    ASSERT_TRUE(QKParagraphWriteFirstIndent(ctx, *p, &first));
    ASSERT_TRUE(QKParagraphWriteListIndent(ctx, *p, &list));
    const QKParagraphAttributes *a = p->getAttributes();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags & kQKParagraphAttrFirstIndent, 0u);
    EXPECT_NE(a->flags & kQKParagraphAttrListIndent, 0u);
    EXPECT_EQ(p->getListIndent(), 30);
    EXPECT_EQ(p->getListStyle(), kQKListStyleDisc);
    EXPECT_EQ(p->getListDepth(), 0);
    ASSERT_TRUE(QKParagraphWriteFirstIndent(ctx, *p, &again));
    // The record is fetched again after each write, because a write can remove a record that has
    // become empty.
    a = p->getAttributes();
    EXPECT_NE(a->flags & kQKParagraphAttrFirstIndent, 0u);
    EXPECT_NE(a->flags & kQKParagraphAttrListIndent, 0u) << "the first indent leaves the list indent's bit";
    // Clearing the list indent drops its bit but must not touch the number, which now belongs to
    // the first indent. The record survives because that indent is still set.
    ASSERT_TRUE(QKParagraphWriteListIndent(ctx, *p, nullptr));
    a = p->getAttributes();
    EXPECT_EQ(a->flags & kQKParagraphAttrListIndent, 0u);
    EXPECT_EQ(a->first_indent, -12) << "the first indent still owns the slot";
}

TEST_F(FieldRanges, TabListsConvertAndARefusedListKeepsTheOldStops) {
    struct Case {
        bool widths;
        std::vector<int32_t> numbers;
        std::vector<uint16_t> stops; // empty with ok false: refused
        bool ok;
    };
    // With widths true, each number is added to the stop before it. With widths false, a number is
    // a position unless it is not above the last stop, and then it is added too: 10, 20, 15 gives
    // 10, 20, 35. The limit applies to the sum, so 60000, 10000 is refused at 70000 although both
    // numbers fit, while 65535 itself is accepted.
    const Case cases[] = {
        {false, {100, 50}, {100, 150}, true},
        {true, {100, 50}, {100, 150}, true},
        {false, {10, 20, 15}, {10, 20, 35}, true},
        {false, {65535}, {65535}, true},
        {false, {100, 70000}, {}, false},
        {true, {60000, 60000}, {}, false},
        {false, {60000, 10000}, {}, false},
        {false, {-1}, {}, false},
    };
    for (const Case &c : cases) {
        QKParagraph *p = Paragraph(u"a\tb", false);
        // 7 and 9 appear in none of the expected results, so stops left over from before cannot
        // pass for converted ones.
        const uint16_t old_stops[] = {7, 9};
        ASSERT_TRUE(QKParagraphSetTabStops(*p, true, old_stops, 2));
        ctx.status = kQKExecutionStatusNormal;
        bool ok = QKParagraphWriteTabStops(ctx, *p, c.widths, c.numbers.data(), uint32_t(c.numbers.size()));
        // This check is fatal because the branch below picks its expectations by c.ok and would
        // compare the wrong things after a mismatch.
        ASSERT_EQ(ok, c.ok) << c.numbers[0];
        const QKParagraphAttributes *a = p->getAttributes();
        ASSERT_NE(a, nullptr);
        std::vector<uint16_t> got(a->tabs, a->tabs + a->tab_count);
        if (c.ok)
            EXPECT_EQ(got, c.stops);
        else {
            EXPECT_EQ(ctx.status, kQKExecutionStatusError);
            EXPECT_EQ(got, std::vector<uint16_t>({7, 9})) << "refused: the old stops stay";
        }
    }
    QKParagraph *p = Paragraph(u"x", false);
    const uint16_t stops[] = {5};
    ASSERT_TRUE(QKParagraphSetTabStops(*p, true, stops, 1));
    ctx.status = kQKExecutionStatusNormal;
    // Zero numbers is a valid request and not a refusal: it removes the stops. They were the
    // paragraph's only attribute, so the record goes as well.
    ASSERT_TRUE(QKParagraphWriteTabStops(ctx, *p, false, nullptr, 0));
    EXPECT_EQ(p->getAttributes(), nullptr) << "no numbers: no stops, and no record left";
}

// The styled-text paragraph keys, caseless, each through its writer: clamped values, skipped
// values that do not convert, attributes without a key left alone.
TEST_F(FieldRanges, StyleArraysApplyTheirKeysThroughTheWriters) {
    QKParagraph *p = Paragraph(u"styled", false);
    // The left indent is set beforehand and has no key in the array below, which lets the test see
    // that a missing key leaves its attribute alone.
    int32_t left = 9;
    ASSERT_TRUE(QKParagraphWriteLeftIndent(ctx, *p, &left));
    QKArrayRef array = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(array));
    // The lambda captures array by reference, so after array is created anew below, put fills the
    // new one. A failed assertion in here leaves just the lambda, not the test. Values are stored
    // as text, so numbers and booleans go through conversion.
    auto put = [&](const char *key, const char *value) {
        QKNameRef k = Name(key);
        QKStringRef v = Str(value);
        ASSERT_TRUE(QKArrayStoreValue(array, false, k, v));
        QKValueRelease(v);
        QKValueRelease(k);
    };
    put("TEXTALIGN", "Center");
    put("listStyle", "lower roman");
    put("listDepth", "3");
    put("borderWidth", "300");
    put("spaceAbove", "-5");
    put("padding", "abc");
    // 5 is not above 10, so it counts as a distance and the second stop lands at 15.
    put("tabStops", "10,5");
    put("backgroundColor", "red");
    put("borderColor", "0,0,255");
    put("hGrid", "true");
    put("dontWrap", "maybe");
    ctx.status = kQKExecutionStatusNormal;
    // "abc" for padding and "maybe" for dontWrap do not convert, yet the call succeeds: such keys
    // are passed over without an error.
    EXPECT_TRUE(p->applyStyleArray(ctx, array));
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(p->getTextAlign(), kQKTextAlignCenter);
    EXPECT_EQ(p->getListStyle(), kQKListStyleLowerRoman);
    EXPECT_EQ(p->getListDepth(), 2);
    EXPECT_EQ(p->getBorderWidth(), 255) << "clamped";
    const QKParagraphAttributes *a = p->getAttributes();
    // The flag is checked as well as the value, since a space above of 0 would also be read if the
    // key had been skipped.
    EXPECT_NE(a->flags & kQKParagraphAttrSpaceAbove, 0u);
    EXPECT_EQ(p->getSpaceAbove(), 0) << "-5 clamped";
    EXPECT_EQ(a->flags & kQKParagraphAttrPadding, 0u);
    EXPECT_EQ(a->flags & kQKParagraphAttrDontWrap, 0u);
    EXPECT_EQ(p->getLeftIndent(), 9) << "no key, no change";
    ASSERT_EQ(a->tab_count, 2);
    EXPECT_EQ(a->tabs[1], 15);
    uint32_t pixel = 0;
    ASSERT_TRUE(QKParagraphGetBackgroundPixel(*p, pixel));
    EXPECT_EQ(pixel, 0xff0000u);
    ASSERT_TRUE(QKParagraphGetBorderPixel(*p, pixel));
    EXPECT_EQ(pixel, 0x0000ffu);
    EXPECT_TRUE(p->isHGrid());

    // A listDepth the writer refuses fails the whole call; a bad tab item raises 204.
    QKValueRelease(array);
    // The failing keys get an array of their own, so that no other key can affect the result.
    ASSERT_TRUE(QKArrayCreateMutable(array));
    put("listDepth", "17");
    EXPECT_FALSE(p->applyStyleArray(ctx, array));
    EXPECT_EQ(p->getListDepth(), 2);
    QKValueRelease(array);
    ASSERT_TRUE(QKArrayCreateMutable(array));
    put("tabStops", "10,x");
    // The refused depth came just before, so the status is reset to let the tab-stop error start
    // from a normal context.
    ctx.status = kQKExecutionStatusNormal;
    EXPECT_FALSE(p->applyStyleArray(ctx, array));
    EXPECT_NE(executionErrors().find("204"), std::string::npos) << executionErrors();
    EXPECT_EQ(p->getAttributes()->tab_count, 2) << "the key is skipped";
    QKValueRelease(array);
}

// unicodeText is host-order UTF-16: a character beyond the BMP goes out as its surrogate pair
// and comes back whole.
TEST_F(FieldRanges, UnicodeTextRoundTripsTextBeyondTheBasicPlane) {
    // Offsets count UTF-16 units: a is 0, the pair is 1 and 2, b is 3, the break is 4 and "rest"
    // is 5 to 9.
    Set(u"a\U0001F600b\nrest");
    QKDataRef data = nullptr;
    ASSERT_TRUE(field->getUnicodeTextOfCharRange(ctx, 0, 0, 4, data));
    // Four units of two bytes each make 8 bytes, so there is no byte-order mark and no terminator
    // in the data.
    ASSERT_EQ(QKDataGetByteCount(data), 8u);
    const char16_t *units = reinterpret_cast<const char16_t *>(QKDataGetBytePtr(data));
    EXPECT_EQ(units[1], char16_t(0xD83D));
    EXPECT_EQ(units[2], char16_t(0xDE00));
    // The data replaces "rest", units 5 to 9, which leaves the same four units on both lines.
    ASSERT_TRUE(field->setUnicodeTextOfCharRange(ctx, 0, 5, 9, data));
    QKValueRelease(data);
    QKStringRef all = nullptr;
    ASSERT_TRUE(field->getTextOfCharRange(ctx, 0, 0, kQKFieldTextEnd, all));
    QKStringRef expected = Str16(u"a\U0001F600b\na\U0001F600b");
    EXPECT_EQ(Text(all), Text(expected));
    QKValueRelease(expected);
    QKValueRelease(all);
    uint32_t index = 0;
    // Two characters, a and the pair, come before unit 3, so the 1-based index is 3. Counting
    // units would give 4.
    ASSERT_TRUE(field->getCharIndexOfCharRange(ctx, 0, 3, 3, index));
    EXPECT_EQ(index, 3u) << "the pair is one character";
}

// charindex counts characters (a surrogate pair or a letter with its combining mark is one)
// before the range; lineindex is the paragraph holding its start, a break its own paragraph's.
TEST_F(FieldRanges, CharAndLineIndexCountCharactersAndParagraphs) {
    Set(u"e\u0301x\U0001F600y\nsecond\nthird");
    struct Case {
        int32_t start;
        uint32_t char_index, line_index;
    };
    const Case cases[] = {
        {0, 1, 1}, {2, 2, 1}, {3, 3, 1}, {5, 4, 1}, {6, 5, 1}, {7, 6, 2}, {13, 12, 2}, {14, 13, 3}, {400, 18, 3},
    };
    for (const Case &c : cases) {
        uint32_t char_index = 0, line_index = 0;
        ASSERT_TRUE(field->getCharIndexOfCharRange(ctx, 0, c.start, c.start, char_index));
        ASSERT_TRUE(field->getLineIndexOfCharRange(ctx, 0, c.start, c.start, line_index));
        EXPECT_EQ(char_index, c.char_index) << c.start;
        EXPECT_EQ(line_index, c.line_index) << c.start;
    }
}

// An image stands for one character: over a surrogate pair it covers both units.
TEST_F(FieldRanges, AnImageCoversTheWholeFirstCharacterOfItsRange) {
    Set(u"a\U0001F600bc");
    QKStringRef source = Str("pic");
    ASSERT_TRUE(field->setImageSourceOfCharRange(ctx, 0, 1, 1, source));
    // A block that is its own neighbour is the sole one in the ring, so the text has not been
    // split.
    EXPECT_EQ(field->getParagraphs(0)->getBlocks()->nextBlock(), field->getParagraphs(0)->getBlocks())
        << "an empty range changes nothing";
    // The range covers the pair, b and c, but the image takes the first character alone: it starts
    // at unit 1 with a length of 2, and b at unit 3 stays text.
    ASSERT_TRUE(field->setImageSourceOfCharRange(ctx, 0, 1, 5, source));
    QKValueRelease(source);
    QKParagraph *p = field->getParagraphs(0);
    QKBlock *image = p->blockAt(1);
    ASSERT_TRUE(image->isImage());
    EXPECT_EQ(image->getIndex(), 1);
    EXPECT_EQ(image->getLength(), 2);
    EXPECT_FALSE(p->blockAt(3)->isImage());
}

// Own tab stops read empty where a paragraph has none, "mixed" next to one that has them;
// effective stops fall back to the field's.
TEST_F(FieldRanges, EffectiveTabStopsFallBackToTheFieldsStops) {
    Set(u"one\ntwo\nthree");
    const uint16_t field_stops[] = {30, 60};
    ASSERT_TRUE(field->setTabStops(field_stops, 2));
    // The accessor allocates the items and the caller frees them, so they are copied to a vector
    // first. With no stops the count is 0 and the vector is empty.
    auto read = [&](bool effective, int32_t start, int32_t end, bool &r_mixed) {
        uint32_t count = 0;
        int32_t *items = nullptr;
        r_mixed = false;
        bool ok = effective ? field->getEffectiveTabStopsOfLineRange(ctx, 0, start, end, r_mixed, count, items)
                            : field->getTabStopsOfLineRange(ctx, 0, start, end, r_mixed, count, items);
        EXPECT_TRUE(ok);
        std::vector<int32_t> out(items, items + count);
        QKMemoryDeleteArray(items);
        return out;
    };
    bool mixed = false;
    EXPECT_EQ(read(false, 0, 7, mixed), std::vector<int32_t>{});
    EXPECT_FALSE(mixed);
    EXPECT_EQ(read(true, 0, 7, mixed), std::vector<int32_t>({30, 60}));
    EXPECT_FALSE(mixed);
    int32_t numbers[] = {10, 20};
    ASSERT_TRUE(field->setTabStopsOfLineRange(ctx, 0, 8, 9, 2, numbers));
    read(false, 0, kQKFieldTextEnd, mixed);
    EXPECT_TRUE(mixed) << "only line 3 differs";
    read(true, 4, 9, mixed);
    EXPECT_TRUE(mixed);
    EXPECT_EQ(read(false, 8, 9, mixed), std::vector<int32_t>({10, 20}));
    EXPECT_FALSE(mixed);
}

// While an import runs, htmlText refuses with its result text and changes nothing; otherwise
// the unbuilt import fails with the status error, and the text stays.
TEST_F(FieldRanges, HtmlTextOfARangeIsRefusedWhileAnImportRuns) {
    Set(u"keep this");
    // The mark is set by hand, so the refusal can be tested without an image actually loading.
    field->setState(true, kQKFieldStateImporting);
    QKStringRef html = Str("<p>new</p>");
    ctx.status = kQKExecutionStatusNormal;
    // The refusal is not an error: the call returns true and the status stays normal, and just the
    // result text tells the script.
    EXPECT_TRUE(field->setHtmlTextOfCharRange(ctx, 0, 0, 4, html));
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(Text(QKresult->getValueRef()), "can't set HTMLtext while images are loading");
    EXPECT_EQ(Plain(), "keep this");
    EXPECT_TRUE(field->getStateBits(kQKFieldStateImporting)) << "the running import's mark stays";
    field->setState(false, kQKFieldStateImporting);
    // With the mark off, the same call goes through: "keep", units 0 to 4, is replaced by the
    // paragraph's text "new". Afterwards the importing mark must be clear again.
    EXPECT_TRUE(field->setHtmlTextOfCharRange(ctx, 0, 0, 4, html));
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(Plain(), "new this");
    EXPECT_FALSE(field->getStateBits(kQKFieldStateImporting));
    QKValueRelease(html);
}

// The paragraph-building setters work on one paragraph outside any field update.
TEST_F(FieldRanges, ParagraphBuildingSettersSetOneAttributeOverUnits) {
    QKParagraph *p = Paragraph(u"abcdefgh", false);
    // Ranges are half-open: style covers units 2 to 5, font 0 to 2 and size 5 to 8. They meet
    // without overlapping, so three runs are expected. The value 0x155 needs more than eight bits
    // and must come back whole.
    ASSERT_TRUE(QKField::setTextStyleOfRange(p, 2, 5, 0x55 | 0x100));
    QKStringRef courier = Str("Courier");
    ASSERT_TRUE(QKField::setTextFontOfRange(p, 0, 2, courier));
    QKValueRelease(courier);
    ASSERT_TRUE(QKField::setTextSizeOfRange(p, 5, 8, 18));
    EXPECT_EQ(Runs(p), 3);
    uint16_t style = 0, size = 0;
    QKNameRef font = nullptr;
    EXPECT_TRUE(p->blockAt(3)->getTextStyle(style));
    EXPECT_EQ(style, 0x155);
    EXPECT_TRUE(p->blockAt(0)->getTextFont(font));
    EXPECT_EQ(Text(QKNameGetString(font)), "Courier");
    // The getter returns false for a block with no style of its own, which shows that the style
    // did not spread to the font's run.
    EXPECT_FALSE(p->blockAt(0)->getTextStyle(style));
    EXPECT_TRUE(p->blockAt(6)->getTextSize(size));
    EXPECT_EQ(size, 18);
    EXPECT_TRUE(p->needsLayout());
}

// A flagged stretch is reported only for the characters it shares with the range: one that
// ends where the range starts gives nothing (no empty pair).
TEST_F(FieldRanges, FlaggedStretchesAreCutToTheRangeAndNeverEmpty) {
    Set(u"abcdefgh");
    QKParagraph *ring = field->getParagraphs(0);
    // The blocks have to exist before getBlocks can hand out one to split.
    ring->ensureBlocks();
    QKBlock *first = ring->getBlocks();
    QKBlock *second = first->split(2);
    ASSERT_NE(second, nullptr);
    // The argument is a position in the paragraph, not within the block: the second block starts
    // at 2, and splitting it at 4 gives 2 to 4 and 4 to 8.
    QKBlock *third = second->split(4);
    ASSERT_NE(third, nullptr);
    first->setFlagged(true);
    third->setFlagged(true);
    struct Case {
        int32_t start, end;
        std::vector<std::pair<int32_t, int32_t>> pairs;
    };
    // Input ranges are 0-based with an open end; the pairs are 1-based and include their end. The
    // flagged units 0 to 2 and 4 to 8 thus read 1, 2 and 5, 8. For 1 to 6 they are cut to 2, 2 and
    // 5, 6, and an end of 100 is held to the text's length.
    const Case cases[] = {
        {0, 8, {{1, 2}, {5, 8}}},
        {2, 8, {{5, 8}}},
        {1, 6, {{2, 2}, {5, 6}}},
        {2, 4, {}},
        {3, 3, {}},
        {0, 100, {{1, 2}, {5, 8}}},
    };
    for (const Case &c : cases) {
        QKIntPairArray ranges = {nullptr, 0};
        ASSERT_TRUE(ring->getFlaggedRanges(ring, 0, c.start, c.end, ranges));
        std::vector<std::pair<int32_t, int32_t>> got;
        for (uint32_t i = 0; i < ranges.count; i++)
            got.emplace_back(ranges.pairs[i].first, ranges.pairs[i].second);
        EXPECT_EQ(got, c.pairs) << c.start << ".." << c.end;
        QKIntPairArrayFree(ranges);
    }
}

} // namespace

namespace {

// The geometry of laid-out ranges, in a field shown on its card.
class FieldRangeGeometry : public FieldRanges {
protected:
    // The base set-up runs first because it supplies the field that is then put on a card.
    // Tear-down goes the other way round, taking the field off before the base part ends.
    void SetUp() override {
        FieldRanges::SetUp();
        PutFieldOnNewCard(field, stack, card);
        field->setRect({10, 20, 300, 400});
    }
    void TearDown() override {
        TakeFieldOffCard(field, stack, card);
        FieldRanges::TearDown();
    }
    // kind 0 top, 1 left, 2 width, 3 height.
    int32_t Get(int kind, int32_t start, int32_t end) {
        // An unlikely start value makes a getter that reports success without writing anything
        // show up as a mismatch.
        int32_t value = -12345;
        bool ok = kind == 0   ? field->getFormattedTopOfCharRange(ctx, 0, start, end, value)
                  : kind == 1 ? field->getFormattedLeftOfCharRange(ctx, 0, start, end, value)
                  : kind == 2 ? field->getFormattedWidthOfCharRange(ctx, 0, start, end, value)
                              : field->getFormattedHeightOfCharRange(ctx, 0, start, end, value);
        EXPECT_TRUE(ok);
        return value;
    }
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
};

TEST_F(FieldRangeGeometry, FormattedGeometryFollowsTheLaidOutLines) {
    Set(u"abcdefghij\nsecond line");
    // A closed field is no failure: the getters return true and give 0.
    EXPECT_EQ(Get(2, 0, 3), 0) << "closed: 0";
    EXPECT_EQ(Get(0, 11, 12), 0);
    field->open();
    QKParagraph *first = field->getParagraphs(0), *second = first->nextParagraph();
    QKLine *line = first->getLines();
    ASSERT_NE(line, nullptr);
    // The left edge is rounded down and the right edge up, so the width covers partly filled
    // pixels: edges at 0.4 and 20.2 give 0 and 21, a width of 21.
    int32_t x0 = first->getLineX(line) + int32_t(std::floor(line->xOfIndex(0, false)));
    int32_t x3 = first->getLineX(line) + int32_t(std::ceil(line->xOfIndex(3, true)));
    EXPECT_GT(x3, x0);
    EXPECT_EQ(Get(2, 0, 3), x3 - x0);
    EXPECT_EQ(Get(1, 0, 3), field->getTextOriginX() + x0);
    EXPECT_EQ(Get(2, 0, 0), 0) << "an empty range at a line's start";
    uint16_t fixed = field->getFixedLineHeight();
    int32_t top1 = Get(0, 0, 3);
    // The top adds three parts: the paragraph's place in the field, the line's place in the
    // paragraph and the text origin.
    EXPECT_EQ(top1, field->getParagraphY(first) + first->yOfLine(line, fixed) + field->getTextOriginY());
    EXPECT_EQ(Get(0, 11, 12), top1 + first->getHeight(fixed))
        << "line 2 starts below the whole of paragraph 1";
    // Units 0 to 10 are the first paragraph without its break. Running to the end of the text adds
    // the second paragraph's full height.
    EXPECT_EQ(Get(3, 0, 10), first->getHeight(fixed));
    EXPECT_EQ(Get(3, 0, kQKFieldTextEnd),
              first->getHeight(fixed) + second->getHeight(fixed));
    QKRectangle rect = {};
    ASSERT_TRUE(field->getFormattedRectOfCharRange(ctx, 0, 0, 3, rect));
    EXPECT_EQ(rect.x, field->getTextOriginX() + x0);
    EXPECT_EQ(rect.y, top1);
    EXPECT_EQ(rect.width, x3 - x0);
    // Three characters are asked for, but the height is that of the whole paragraph, as it was for
    // units 0 to 10.
    EXPECT_EQ(rect.height, first->getHeight(fixed));
}

} // namespace
