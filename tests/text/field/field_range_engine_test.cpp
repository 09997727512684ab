// The range engine: which runs a set splits and which it merges, the mixed decision of every
// value kind (with and without a default), the walks over several paragraphs, the change
// brackets (what an open field redraws, the selection and scroll it keeps), and the ends of
// a walk stopped by an error.
#include "../model/block_world.h"
#include "field_on_card.h"

#include "objects/object_list.h"
#include "runtime/deferred_actions.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_redraw.h"
#include "text/field/text_state.h"
#include "text/model/line.h"

#include <string>
#include <vector>

namespace {

// Test accessors over the text style word of runs and the alignment, tab stops and metadata
// of paragraphs. A style of 0xdead makes the setter fail.
constexpr uint16_t kFailingStyle = 0xdead;

// The value arrives as an untyped pointer, here to a uint16_t, and the setter reports failure
// through ctx.status since it returns nothing.
void SetStyle(QKBlock &run, QKExecutionContext &ctx, const void *value, QKNameRef) {
    uint16_t style = *static_cast<const uint16_t *>(value);
    // Tested before the run is touched, so a failing set leaves the run's old style in place.
    if (style == kFailingStyle) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    run.setTextStyle(style);
}
// A run without a style gives present false and number 0. The tests expect a run set to style 0 to
// read the same way.
void GetStyle(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r_value) {
    uint16_t style = 0;
    r_value.present = run.getTextStyle(style);
    r_value.number = style;
}
void SetForeColor(QKBlock &run, QKExecutionContext &, const void *value, QKNameRef) {
    run.setForeColor(static_cast<const QKColor *>(value));
}
void GetForeColor(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r_value) {
    r_value.present = run.getForeColor(r_value.color);
}
// Here the value pointer is the string reference itself, not the address of one as in SetStyle;
// the cast only takes away the const.
void SetLink(QKBlock &run, QKExecutionContext &, const void *value, QKNameRef) {
    run.setLinkText(static_cast<QKStringRef>(const_cast<void *>(value)));
}
// Fills in the reference and leaves present alone; it is read with kQKFieldRangePlain, which the
// tests expect to compare the references themselves.
void GetLink(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r_value) {
    r_value.reference = run.getLinkText();
}
// Gives 0 or 1 in number and no present state, as a mark is either on or off; read with
// kQKFieldRangeByte.
void GetFlagged(const QKBlock &run, QKExecutionContext &, QKNameRef, QKFieldRangeValue &r_value) {
    r_value.number = run.getFlag(kQKBlockFlagFlagged) ? 1 : 0;
}
void GetFailing(const QKBlock &, QKExecutionContext &ctx, QKNameRef, QKFieldRangeValue &) {
    ctx.status = kQKExecutionStatusError;
}

// The alignment as an optional number; a value of 9 fails.
void SetAlign(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
    // Three cases share one number: 9 is the error, a negative value removes the alignment, and
    // the rest is the alignment itself.
    int32_t align = *static_cast<const int32_t *>(value);
    if (align == 9) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    // For -1 this passes false and 0, so the negative number is never converted to unsigned.
    QKParagraphSetTextAlign(p, align >= 0, uint32_t(align < 0 ? 0 : align));
}
// Presence comes from the attribute flag, and a paragraph may have no attributes at all, hence the
// null test. The number is read in either case, so it means something only together with present.
void GetAlign(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r_value) {
    const QKParagraphAttributes *a = p.getAttributes();
    r_value.present = a != nullptr && (a->flags & kQKParagraphAttrTextAlign) != 0;
    r_value.number = p.getTextAlign();
}
// Hands out the paragraph's own array without a copy, and leaves r_value untouched when no stops
// are set; the tests expect such a paragraph to read as a list of length 0.
void GetStops(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r_value) {
    const QKParagraphAttributes *a = p.getAttributes();
    if (a != nullptr && (a->flags & kQKParagraphAttrTabStops) != 0) {
        r_value.items = a->tabs;
        r_value.count = a->tab_count;
    }
}
// The same pattern for alignment codes. They have their own kind, kQKFieldRangeCodes; the tests
// write codes as int32_t and tab stops as uint16_t.
void GetCodes(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r_value) {
    const QKParagraphAttributes *a = p.getAttributes();
    if (a != nullptr && (a->flags & kQKParagraphAttrTabAlignments) != 0) {
        r_value.items = a->alignments;
        r_value.count = a->alignment_count;
    }
}
// Widens the three 8-bit channels of the pixel to 16 bits. Multiplying by 0x101 repeats the byte,
// so 0xff becomes 0xffff and 0x80 becomes 0x8080, and full intensity stays full.
void GetBackPixel(const QKParagraph &p, QKExecutionContext &, QKFieldRangeValue &r_value) {
    uint32_t pixel = 0;
    r_value.present = QKParagraphGetBackgroundPixel(p, pixel);
    r_value.color.red = uint16_t(((pixel >> 16) & 0xff) * 0x101);
    r_value.color.green = uint16_t(((pixel >> 8) & 0xff) * 0x101);
    r_value.color.blue = uint16_t((pixel & 0xff) * 0x101);
}
void SetMetadata(QKParagraph &p, QKExecutionContext &, const void *value) {
    QKParagraphSetMetadata(p, static_cast<QKStringRef>(const_cast<void *>(value)));
}

// Puts the base class's field on a new stack and card and wraps the engine's calls in helpers that
// answer with short strings. The helpers share one ctx, so an error status left by a failing
// setter stays there until a test resets it.
class FieldRangeEngine : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        ASSERT_TRUE(QKObjectListsCreate());
        PutFieldOnNewCard(field, stack, card);
        stack->assignNameFromCString("S");
        // The qualified call runs QKControl's own setRect, whatever the field's class may
        // override.
        field->QKControl::setRect({10, 20, 200, 150});
        // The screen lock and the deferred actions are global and outlive a test, so they are
        // cleared both here and in TearDown.
        QKScreenLockReset();
        QKdeferredactions = 0;
    }
    // The order matters: selection and focus are dropped first, then field and stack are closed,
    // then the field is taken off the card and the stack and loses its parent, and only then is
    // the stack deleted. The field itself is not deleted here.
    void TearDown() override {
        field->clearSelection(true, false);
        field->setState(false, kQKObjectStateFocused);
        // A global pointer; left set, it would still name this field when the next test starts.
        QKactivefield = nullptr;
        // Opens are counted, so one close may not be enough.
        while (field->getOpenCount() != 0)
            field->close();
        if (stack->getOpenCount() != 0)
            stack->close();
        card->removeControl(field);
        stack->removeControl(field);
        field->setParent(nullptr);
        delete stack;
        QKScreenLockReset();
        QKdeferredactions = 0;
        QKObjectListsDestroy();
        TextModelWorld::TearDown();
    }
    // Replaces the whole text, which also gives a test a fresh start in mid-run. The string made
    // here is released once the field has been given it.
    void Set(const char *text) {
        QKStringRef s = Str(text);
        field->setText(0, s, false);
        QKValueRelease(s);
    }
    // The stack and the field open on a view larger than the card, the redraw area empty.
    void OpenShown() {
        stack->QKObject::setRect({0, 0, 640, 480});
        stack->configureView(false);
        card->setSize(400, 300);
        stack->open();
        // Opening the stack may already have opened the field; a second open would raise its
        // count.
        if (field->getOpenCount() == 0)
            field->open();
        // The layout comes before the clearing, so that whatever it marks for redraw does not
        // count against the change under test.
        field->relayout(true);
        ClearDirty();
    }
    // Updates the window and then discards what is still pending, so that a later Dirty reports
    // just the change made in between.
    void ClearDirty() {
        stack->updateWindow();
        QKRedrawClearPending();
        QKdeferredactions = 0;
    }
    // The redraw area as "x,y,width,height"; "0,0,0,0" means that nothing was marked.
    std::string Dirty() {
        QKRectangle r = stack->getDirtyRect();
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }
    // Counts from 0 and does not check n against the number of paragraphs, so the caller must stay
    // within the text.
    QKParagraph *Nth(int n) {
        QKParagraph *p = field->getParagraphs(0);
        while (n-- > 0)
            p = p->nextParagraph();
        return p;
    }
    // The runs of a paragraph: "index+length:style" each, "-" for no style.
    static std::string Runs(QKParagraph *p) {
        // The runs form a ring, so the walk stops on coming back to the head, and the do loop lets
        // the head be printed first. Ten characters with the third to fifth bold give "0+2:-
        // 2+3:2048 5+5:-".
        std::string out;
        QKBlock *head = p->getBlocks(), *b = head;
        if (b == nullptr)
            return "none";
        do {
            uint16_t style = 0;
            bool has = b->getTextStyle(style);
            out += (out.empty() ? "" : " ") + std::to_string(b->getIndex()) + "+" + std::to_string(b->getLength()) +
                   ":" + (has ? std::to_string(style) : "-");
            b = b->nextBlock();
        } while (b != head);
        return out;
    }
    // Ranges count from 0 and leave out the end: 2 to 5 means the third, fourth and fifth
    // characters. With options 0 the change is not a whole one.
    bool Style(int32_t start, int32_t end, uint16_t style, uint32_t options = 0) {
        return field->setRunPropertyOfRange(ctx, 0, start, end, options, SetStyle, &style);
    }
    // The style read over the range: "mixed", "-" or the number.
    std::string ReadStyle(int32_t start, int32_t end, const QKFieldRangeValue *def = nullptr) {
        bool mixed = false;
        QKFieldRangeValue value = {};
        value.number = -7;
        if (!field->getRunPropertyOfRange(ctx, 0, start, end, GetStyle, kQKFieldRangeOptional, def, mixed, value))
            return "error";
        if (mixed)
            return value.number == -7 ? "mixed" : "mixed, value written";
        return value.present ? std::to_string(value.number) : "-";
    }
    // Whole by default, unlike Style.
    bool Align(int32_t start, int32_t end, int32_t align, bool whole = true) {
        return field->setParagraphPropertyOfRange(ctx, 0, start, end, whole, SetAlign, &align);
    }
    // The answer depends on the kind: lists and codes give their length, a colour gives whether it
    // is set, and the rest the number. Differences between list items therefore show up as "mixed"
    // and not in the length.
    std::string ReadParagraphs(QKFieldParagraphGetter getter, QKFieldRangeKind kind, int32_t start, int32_t end) {
        bool mixed = false;
        QKFieldRangeValue value = {};
        if (!field->getParagraphPropertyOfRange(ctx, 0, start, end, getter, kind, mixed, value))
            return "error";
        if (mixed)
            return "mixed";
        if (kind == kQKFieldRangeList || kind == kQKFieldRangeCodes)
            return std::to_string(value.count);
        if (kind == kQKFieldRangeColor)
            return value.present ? "set" : "-";
        return value.present ? std::to_string(value.number) : "-";
    }
    QKExecutionContext ctx;
    // Both are filled in by PutFieldOnNewCard during SetUp; TearDown deletes the stack.
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
};

// In the strings of Runs these appear in decimal: bold is 2048 and italic 4096.
constexpr uint16_t kBold = 0x0800;
constexpr uint16_t kItalic = 0x1000;

// ---------------------------------------------------------------------------------------
// Splits and merges.

TEST_F(FieldRangeEngine, ASetSplitsOnlyAtTheRangesEndsAndEqualRunsMergeBeforeTheNext) {
    Set("abcdefghij");
    QKParagraph *p = Nth(0);
    // One run of ten is cut at 2 and at 5, which leaves lengths 2, 3 and 5.
    ASSERT_TRUE(Style(2, 5, kBold));
    EXPECT_EQ(Runs(p), "0+2:- 2+3:2048 5+5:-") << "characters 3 to 5 of one run: three runs";
    // Cuts the last run at 8. The new piece equals its left neighbour, but the merge belongs to
    // the start of a set, so both stay for now.
    ASSERT_TRUE(Style(5, 8, kBold));
    EXPECT_EQ(Runs(p), "0+2:- 2+3:2048 5+3:2048 8+2:-") << "the equal neighbours stay apart until a change";
    EXPECT_EQ(ReadStyle(2, 8), std::to_string(kBold)) << "characters 3 to 8 read one value";
    // The next change merges the equal runs first, then splits only the merged run's end.
    ASSERT_TRUE(Style(0, 1, kItalic));
    // The set first joined 2+3 and 5+3 into 2+6, then cut the first run at 1 for the italic
    // character.
    EXPECT_EQ(Runs(p), "0+1:4096 1+1:- 2+6:2048 8+2:-");
    // Setting the same value again over the middle splits nothing new.
    ASSERT_TRUE(Style(3, 6, kBold));
    // The cuts at 3 and 6 are made without comparing values, so the bold run of six becomes 1, 3
    // and 2 characters that all read 2048 until the next set joins them.
    EXPECT_EQ(Runs(p), "0+1:4096 1+1:- 2+1:2048 3+3:2048 6+2:2048 8+2:-");
    // Style 0 reads back as no style. The range ends with the text, so one cut, at 9, is enough.
    ASSERT_TRUE(Style(9, 10, 0));
    EXPECT_EQ(Runs(p), "0+1:4096 1+1:- 2+6:2048 8+1:- 9+1:-") << "merged before, split at the range's start";
}

TEST_F(FieldRangeEngine, TheRunsInsideTheRangeAreNotCopied) {
    Set("aaaabbbbccccdddd");
    QKParagraph *p = Nth(0);
    // After both sets there are four runs of four characters: plain, bold, italic, plain.
    ASSERT_TRUE(Style(4, 8, kBold));
    ASSERT_TRUE(Style(8, 12, kItalic));
    QKBlock *inner_b = p->getBlocks()->nextBlock();
    QKBlock *inner_c = inner_b->nextBlock();
    ASSERT_EQ(inner_b->getIndex(), 4);
    ASSERT_EQ(inner_c->getIndex(), 8);
    uint16_t underline = 0x2000;
    // The range starts inside the first run and ends inside the last, so those two are cut, at 2
    // and 14, and the middle two lie wholly within it.
    ASSERT_TRUE(field->setRunPropertyOfRange(ctx, 0, 2, 14, 0, SetStyle, &underline));
    EXPECT_EQ(Runs(p), "0+2:- 2+2:8192 4+4:8192 8+4:8192 12+2:8192 14+2:-");
    // Compares addresses, not contents: the third run must be the very object found before the
    // set.
    EXPECT_EQ(p->getBlocks()->nextBlock()->nextBlock(), inner_b) << "the inner runs are set in place";
    EXPECT_EQ(inner_b->nextBlock(), inner_c);
}

TEST_F(FieldRangeEngine, AnEmptyRangeLeavesAnEmptyRunThatCarriesTheValue) {
    Set("abcdef");
    QKParagraph *p = Nth(0);
    // An empty range holds no character to style, so the engine cuts the run at 3 and puts a run
    // of length 0 between the halves.
    ASSERT_TRUE(Style(3, 3, kBold));
    EXPECT_EQ(Runs(p), "0+3:- 3+0:2048 3+3:-");
    EXPECT_EQ(ReadStyle(3, 3), std::to_string(kBold)) << "the empty range reads the run set there";
    // Characters 2 to 4 lie in the plain runs on both sides; the bold run between them has no
    // character and does not make the answer mixed.
    EXPECT_EQ(ReadStyle(2, 5), "-") << "characters read the runs holding them only";
    ASSERT_TRUE(Style(3, 3, kItalic));
    // The run of length 0 found at position 3 is used again, so repeated sets at one place do not
    // pile up empty runs.
    EXPECT_EQ(Runs(p), "0+3:- 3+0:4096 3+3:-") << "a second set changes the same empty run";
    ASSERT_TRUE(Style(3, 3, kBold));
    ASSERT_TRUE(Style(0, 0, kItalic));
    EXPECT_EQ(ReadStyle(0, 0), std::to_string(kItalic)) << "also at the paragraph's start";
    EXPECT_EQ(ReadStyle(0, 1), "-");
    // The text has six characters, so position 6 is the paragraph's end and 6 to 7 covers the
    // break alone. No character can take the value, and an empty run is added there.
    ASSERT_TRUE(Style(6, 7, kBold));
    EXPECT_EQ(Runs(p), "0+0:4096 0+3:- 3+0:2048 3+3:- 6+0:2048") << "from the end to the break: an empty run";
    EXPECT_EQ(ReadStyle(6, 7), std::to_string(kBold)) << "and the same range reads it";
    EXPECT_EQ(ReadStyle(6, 20), std::to_string(kBold)) << "also when it reaches beyond the text";
    Set("");
    // A paragraph without text already has one run of length 0, so nothing is added.
    ASSERT_TRUE(Style(0, 0, kItalic));
    EXPECT_EQ(Runs(Nth(0)), "0+0:4096") << "an empty paragraph's one run takes the value";
}

// The one-paragraph form that imports use: no bracket, the start clamped to the paragraph.
TEST_F(FieldRangeEngine, TheParagraphFormClampsAndMarksItsLayout) {
    QKParagraph *p = Paragraph(u"abcdef");
    // Laid out first, so that the later needsLayout can only come from the set.
    p->layoutIfNeeded(true);
    ASSERT_FALSE(p->needsLayout());
    uint16_t style = kBold;
    // The end is cut back from 100 to 6, which leaves the last two characters.
    ASSERT_TRUE(p->setRunPropertyOfRange(ctx, 4, 100, SetStyle, &style));
    EXPECT_EQ(Runs(p), "0+4:- 4+2:2048");
    EXPECT_TRUE(p->needsLayout());
    // The start of 50 becomes 6 and the range is then empty, so an empty run appears at the end as
    // it does in the field's form.
    ASSERT_TRUE(p->setRunPropertyOfRange(ctx, 50, 60, SetStyle, &style));
    EXPECT_EQ(Runs(p), "0+4:- 4+2:2048 6+0:2048") << "a start beyond the text is its end";
    // A colour over a whole run splits nothing and leaves the layout alone.
    p->layoutIfNeeded(true);
    QKColor red = {0, 0xffff, 0, 0, 0};
    // Characters 0 to 4 are exactly the first run, so no cut is needed. Together with the colours
    // option this keeps both the layout and the lines valid.
    ASSERT_TRUE(p->setRunPropertyOfRange(ctx, 0, 4, SetForeColor, &red, nullptr, kQKFieldRangeColors));
    EXPECT_FALSE(p->needsLayout());
    EXPECT_FALSE(p->linesOutOfDate());
    // The setter's error comes back as a false result, and the status stays in ctx.
    style = kFailingStyle;
    EXPECT_FALSE(p->setRunPropertyOfRange(ctx, 0, 2, SetStyle, &style));
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
}

// ---------------------------------------------------------------------------------------
// Reads.

TEST_F(FieldRangeEngine, RunReadsDecideMixedByKindWithAndWithoutADefault) {
    Set("aaaabbbb");
    QKFieldRangeValue bold = {};
    bold.present = true;
    bold.number = kBold;
    // Half the runs bold, half without a style.
    ASSERT_TRUE(Style(0, 4, kBold));
    // Without a default, a run with a style and one without are two different states.
    EXPECT_EQ(ReadStyle(0, 8), "mixed") << "present against absent, no default";
    // The default stands in for the missing style before the comparison: bold against bold agrees,
    // while with an italic default bold against italic does not.
    EXPECT_EQ(ReadStyle(0, 8, &bold), std::to_string(kBold)) << "the absent run carries the default";
    QKFieldRangeValue italic = bold;
    italic.number = kItalic;
    EXPECT_EQ(ReadStyle(0, 8, &italic), "mixed") << "the present value differs from the default";
    // No run in the range has a style, so the answer is the default itself, marked as present, and
    // not "-".
    EXPECT_EQ(ReadStyle(4, 8, &italic), std::to_string(kItalic)) << "absent everywhere: the default";
    EXPECT_EQ(ReadStyle(4, 8), "-") << "absent everywhere, no default: absent";
    EXPECT_EQ(ReadStyle(0, 3), std::to_string(kBold));
    // Characters 3 and 4 are the last of the bold run and the first of the plain one.
    EXPECT_EQ(ReadStyle(3, 5), "mixed") << "the range takes in the next run's first character";
    EXPECT_EQ(ReadStyle(4, 4), "-") << "an empty range reads the run that starts at it";
    // Bytes: the flagged mark, equal or not.
    auto flag = [](QKBlock &run, QKExecutionContext &, const void *, QKNameRef) { run.setFlagged(true); };
    bool mixed = false;
    QKFieldRangeValue value = {};
    // For this kind there is no absent state; two zeros are simply equal although the runs differ
    // in style.
    ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 0, 8, GetFlagged, kQKFieldRangeByte, nullptr, mixed, value));
    EXPECT_FALSE(mixed) << "no run flagged: the bold and the plain run agree";
    // Cuts the second run at 6, so the whole range then reads 0, 0, 1, while 6 to 8 alone reads 1.
    ASSERT_TRUE(field->setRunPropertyOfRange(ctx, 0, 6, 8, kQKFieldRangeColors, flag, nullptr));
    ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 0, 8, GetFlagged, kQKFieldRangeByte, nullptr, mixed, value));
    EXPECT_TRUE(mixed);
    ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 6, 8, GetFlagged, kQKFieldRangeByte, nullptr, mixed, value));
    EXPECT_FALSE(mixed);
    EXPECT_EQ(value.number, 1);
}

TEST_F(FieldRangeEngine, ColoursCompareByNameOrChannelsAndReferencesByIdentity) {
    Set("aaaabbbb");
    // A colour counts only if its flag is set; otherwise the run is left without one and the empty
    // colour in the row is not used.
    struct Case {
        const char *name;
        QKColor first, second;
        bool first_set, second_set;
        const char *want;
    } cases[] = {
        {"equal channels", {0, 0xffff, 0, 0, 0}, {0, 0xffff, 0, 0, 0}, true, true, "same"},
        {"other channels", {0, 0xffff, 0, 0, 0}, {0, 0xff00, 0, 0, 0}, true, true, "mixed"},
        {"one unset", {0, 0xffff, 0, 0, 0}, {}, true, false, "mixed"},
        {"both unset", {}, {}, false, false, "absent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New text for each case, so no colour from the case before is left on the runs.
        Set("aaaabbbb");
        if (c.first_set)
            field->setRunPropertyOfRange(ctx, 0, 0, 4, kQKFieldRangeColors, SetForeColor, &c.first);
        if (c.second_set)
            field->setRunPropertyOfRange(ctx, 0, 4, 8, kQKFieldRangeColors, SetForeColor, &c.second);
        bool mixed = false;
        QKFieldRangeValue value = {};
        ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 0, 8, GetForeColor, kQKFieldRangeColor, nullptr, mixed, value));
        // "same" needs agreement and a colour that is present; two unset runs agree as well, but
        // as "absent".
        EXPECT_EQ(mixed ? "mixed" : value.present ? "same" : "absent", std::string(c.want));
    }
    // With the first colour as the default an unset run matches it.
    Set("aaaabbbb");
    QKColor red = {0, 0xffff, 0, 0, 0};
    field->setRunPropertyOfRange(ctx, 0, 0, 4, kQKFieldRangeColors, SetForeColor, &red);
    QKFieldRangeValue def = {};
    // The default gives its colour as channels, without a name. The unset run then counts as red
    // and equals the first run, channel by channel.
    def.present = true;
    def.color = red;
    // Starts as true, so the check below proves that the read wrote false.
    bool mixed = true;
    QKFieldRangeValue value = {};
    ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 0, 8, GetForeColor, kQKFieldRangeColor, &def, mixed, value));
    EXPECT_FALSE(mixed);
    EXPECT_EQ(value.color.red, 0xffff);
    // A named default: an unset run takes it; a run given as numbers differs from it.
    QKFieldRangeValue named = {};
    // This default has a name and no channels, and the unset run passes the name on in color_name.
    named.color_name = Str("red");
    ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 4, 8, GetForeColor, kQKFieldRangeColor, &named, mixed, value));
    EXPECT_FALSE(mixed);
    EXPECT_EQ(Text(value.color_name), "red");
    // The first run has channels but no name and the second takes the name, so they differ
    // although both are called red.
    ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 0, 8, GetForeColor, kQKFieldRangeColor, &named, mixed, value));
    EXPECT_TRUE(mixed) << "red as numbers against the name red";
    // Released after the last read that is given this default.
    QKValueRelease(named.color_name);
    // Links: the same interned text in two runs is one value; another text differs.
    Set("aaaabbbb");
    QKStringRef link = Str("x");
    QKStringRef other = Str("y");
    // Both runs get the same reference, so comparing the pointers is enough to find one value.
    field->setRunPropertyOfRange(ctx, 0, 0, 4, 0, SetLink, link);
    field->setRunPropertyOfRange(ctx, 0, 4, 8, 0, SetLink, link);
    // Cleared so that nothing from the colour reads above is left in the value.
    value = {};
    ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 0, 8, GetLink, kQKFieldRangePlain, nullptr, mixed, value));
    EXPECT_FALSE(mixed) << "one interned text";
    EXPECT_EQ(Text(static_cast<QKStringRef>(const_cast<void *>(value.reference))), "x");
    // Cuts the second run at 6; the range now reads x, x, y.
    field->setRunPropertyOfRange(ctx, 0, 6, 8, 0, SetLink, other);
    ASSERT_TRUE(field->getRunPropertyOfRange(ctx, 0, 0, 8, GetLink, kQKFieldRangePlain, nullptr, mixed, value));
    EXPECT_TRUE(mixed);
    QKValueRelease(link);
    QKValueRelease(other);
}

TEST_F(FieldRangeEngine, RunReadsWalkEveryParagraphOfTheRangeAndStopAtItsEnd) {
    // The paragraphs start at 0, 4 and 8, and the breaks are at 3 and 7.
    Set("abc\ndef\nghi");
    ASSERT_TRUE(Style(4, 7, kBold)); // all of "def"
    EXPECT_EQ(ReadStyle(4, 7), std::to_string(kBold));
    // The end is left out, so 4 to 8 covers "def" and its break, and stops just before the "g" at
    // 8, which has no style.
    EXPECT_EQ(ReadStyle(4, 8), std::to_string(kBold)) << "an end on the break does not reach the next paragraph";
    EXPECT_EQ(ReadStyle(4, 9), "mixed") << "one character further does";
    EXPECT_EQ(ReadStyle(0, 7), "mixed") << "from the first paragraph's runs on";
    EXPECT_EQ(ReadStyle(2, 3), "-");
    ASSERT_TRUE(Style(0, kQKFieldTextEnd, kItalic));
    EXPECT_EQ(ReadStyle(0, kQKFieldTextEnd), std::to_string(kItalic)) << "every paragraph to the end";
    // Both ends lie past the text, so the range shrinks to an empty one at the end of "ghi" and
    // reads the run there.
    EXPECT_EQ(ReadStyle(500, 600), std::to_string(kItalic)) << "beyond the text: the last paragraph at its end";
    EXPECT_EQ(Runs(Nth(2)), "0+3:4096");
    // A failing getter writes nothing.
    bool mixed = true;
    // The marked values, true and 42, must both survive, which shows that the results are written
    // only after the walk succeeds.
    QKFieldRangeValue value = {};
    value.number = 42;
    EXPECT_FALSE(field->getRunPropertyOfRange(ctx, 0, 0, 5, GetFailing, kQKFieldRangeByte, nullptr, mixed, value));
    EXPECT_TRUE(mixed);
    EXPECT_EQ(value.number, 42);
}

TEST_F(FieldRangeEngine, ParagraphReadsCompareEveryParagraphWithTheFirstByKind) {
    Set("one\ntwo\nthree\nfour");
    // The paragraphs start at 0, 4, 8 and 14. An empty range still sets the paragraph it lies in.
    ASSERT_TRUE(Align(0, 0, 1));
    // Ends at the start of "three", which it therefore does not reach; the reads below find that
    // paragraph without an alignment.
    ASSERT_TRUE(Align(4, 8, 1));
    EXPECT_EQ(ReadParagraphs(GetAlign, kQKFieldRangeOptional, 0, 7), "1");
    EXPECT_EQ(ReadParagraphs(GetAlign, kQKFieldRangeOptional, 0, 13), "mixed") << "only line 3 differs";
    EXPECT_EQ(ReadParagraphs(GetAlign, kQKFieldRangeOptional, 8, 13), "-");
    EXPECT_EQ(ReadParagraphs(GetAlign, kQKFieldRangeOptional, 2, 3), "1") << "a word reads its paragraph";
    // Lists: equal counts and items; a first paragraph without stops compares as well.
    const uint16_t stops[] = {100, 150};
    // Set straight on the paragraphs, without the field's call, as only the reading is tested
    // here.
    QKParagraphSetTabStops(*Nth(1), true, stops, 2);
    QKParagraphSetTabStops(*Nth(2), true, stops, 2);
    EXPECT_EQ(ReadParagraphs(GetStops, kQKFieldRangeList, 4, 13), "2");
    const uint16_t other[] = {100, 151};
    // The count is still 2 and just the last stop differs, 151 against 150, so the items must be
    // compared and not merely the lengths.
    QKParagraphSetTabStops(*Nth(2), true, other, 2);
    EXPECT_EQ(ReadParagraphs(GetStops, kQKFieldRangeList, 4, 13), "mixed");
    // The first paragraph has a list of length 0, and that counts as a value that differs from two
    // stops.
    EXPECT_EQ(ReadParagraphs(GetStops, kQKFieldRangeList, 0, 7), "mixed") << "an empty first list against stops";
    EXPECT_EQ(ReadParagraphs(GetStops, kQKFieldRangeList, 14, kQKFieldTextEnd), "0");
    const int32_t codes[] = {0, 2};
    QKParagraphSetTabAlignments(*Nth(0), true, codes, 2);
    QKParagraphSetTabAlignments(*Nth(1), true, codes, 2);
    EXPECT_EQ(ReadParagraphs(GetCodes, kQKFieldRangeCodes, 0, 7), "2");
    // The third paragraph has no codes: length 0 against 2.
    EXPECT_EQ(ReadParagraphs(GetCodes, kQKFieldRangeCodes, 0, 13), "mixed");
    QKParagraphSetBackgroundColor(*Nth(0), true, 0xff0000);
    QKParagraphSetBackgroundColor(*Nth(1), true, 0xff0000);
    EXPECT_EQ(ReadParagraphs(GetBackPixel, kQKFieldRangeColor, 0, 7), "set") << "equal colours";
    EXPECT_EQ(ReadParagraphs(GetBackPixel, kQKFieldRangeColor, 0, 13), "mixed") << "a colour against none";
}

// ---------------------------------------------------------------------------------------
// Brackets.

TEST_F(FieldRangeEngine, ANonWholeChangeRedrawsFromTheFirstChangedParagraphThroughTheChangedOnes) {
    Set("one\ntwo\nthree\nfour");
    OpenShown();
    // Nothing may be marked at the start, or the exact rectangles below would include it.
    ASSERT_EQ(Dirty(), "0,0,0,0");
    QKRectangle text = field->getTextRect();
    // Height and top are asked of the field, so the test does not depend on font measurements.
    uint16_t height = Nth(1)->getHeight(field->getFixedLineHeight());
    int32_t top = field->getTextOriginY() + field->getParagraphY(Nth(1));
    QKColor red = {0, 0xffff, 0, 0, 0};
    // The range is exactly the one run of "two": no cut and no new line break, yet the paragraph
    // must be drawn again.
    ASSERT_TRUE(field->setRunPropertyOfRange(ctx, 0, 4, 7, kQKFieldRangeColors, SetForeColor, &red));
    EXPECT_EQ(Dirty(), std::to_string(text.x) + "," + std::to_string(top) + "," + std::to_string(text.width) + "," +
                           std::to_string(height))
        << "a colour over a whole paragraph still redraws it";
    ClearDirty();
    // Runs from the middle of "two" into "three". Whole paragraphs are marked, over the full text
    // width, not just the characters changed.
    ASSERT_TRUE(field->setRunPropertyOfRange(ctx, 0, 5, 11, kQKFieldRangeColors, SetForeColor, &red));
    uint16_t two = uint16_t(height + Nth(2)->getHeight(field->getFixedLineHeight()));
    EXPECT_EQ(Dirty(), std::to_string(text.x) + "," + std::to_string(top) + "," + std::to_string(text.width) + "," +
                           std::to_string(two))
        << "two paragraphs' heights from the first one's top";
    ClearDirty();
    QKStringRef meta = Str("m");
    // One character of the third paragraph is enough to mark all of it. Its top is that of the
    // second plus the second's height.
    ASSERT_TRUE(field->setParagraphPropertyOfRange(ctx, 0, 8, 9, false, SetMetadata, meta));
    QKValueRelease(meta);
    EXPECT_EQ(Dirty(), std::to_string(text.x) + "," + std::to_string(top + height) + "," + std::to_string(text.width) +
                           "," + std::to_string(Nth(2)->getHeight(field->getFixedLineHeight())));
}

TEST_F(FieldRangeEngine, AWholeChangeRedrawsTheFieldAndKeepsTheSelectionAndTheScroll) {
    std::string text;
    // Enough lines to make the text taller than the field; the check that the scroll is above 0
    // confirms it.
    for (int i = 0; i < 40; i++)
        text += "line " + std::to_string(i) + (i < 39 ? "\n" : "");
    Set(text.c_str());
    OpenShown();
    field->setState(true, kQKObjectStateFocused);
    field->setSelectedRange(12, 15, false, false);
    field->vScroll(30, false);
    // Read back instead of assuming 30, since the field decides how far it scrolls.
    int32_t scrolled = field->getVScroll();
    ASSERT_GT(scrolled, 0);
    ClearDirty();
    // The whole option makes the expected area the field's own rectangle, not the text rectangle
    // of the tests with smaller changes.
    ASSERT_TRUE(Style(0, kQKFieldTextEnd, kBold, kQKFieldRangeWhole));
    QKRectangle r = field->getRect();
    EXPECT_EQ(Dirty(), std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
                           std::to_string(r.height));
    EXPECT_EQ(field->getVScroll(), scrolled);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 15);
    // The set changed every paragraph's style, so this one needed a new layout, and it must have
    // been done before the call returned.
    EXPECT_FALSE(Nth(5)->needsLayout()) << "laid out again at the end";
    field->clearSelection(true, false);
    field->setState(false, kQKObjectStateFocused);
}

// A field without the focus keeps its scroll: its caret, which it does not show, is not
// scrolled into view.
TEST_F(FieldRangeEngine, ANonWholeChangeKeepsTheScrollOfAFieldWithoutTheFocus) {
    std::string text;
    for (int i = 0; i < 40; i++)
        text += "line " + std::to_string(i) + (i < 39 ? "\n" : "");
    Set(text.c_str());
    OpenShown();
    // Moves the view away from the caret, which would be at risk of being scrolled back into view.
    field->vScroll(60, false);
    int32_t scrolled = field->getVScroll();
    ASSERT_GT(scrolled, 0);
    QKColor red = {0, 0xffff, 0, 0, 0};
    // The first ten lines take seven characters each, so 70 to 75 is "line " at the start of the
    // eleventh.
    ASSERT_TRUE(field->setRunPropertyOfRange(ctx, 0, 70, 75, kQKFieldRangeColors, SetForeColor, &red));
    EXPECT_EQ(field->getVScroll(), scrolled);
}

// A line count that changes makes a non-whole change redraw the whole field and recompute
// the text height.
TEST_F(FieldRangeEngine, AChangedLineCountRedrawsTheWholeFieldAndTheTotals) {
    Set("a short line\nand a paragraph long enough to wrap when its letters grow much wider than now");
    OpenShown();
    int32_t before = field->getTextHeight();
    uint32_t lines_before = 0;
    // The lines form a ring as well: the loop ends when the next line is the head again, and a
    // paragraph without lines counts 0.
    for (QKLine *l = Nth(1)->getLines(), *h = l; l != nullptr; l = l->nextLine() == h ? nullptr : l->nextLine())
        lines_before++;
    // Mono is 7 pixels a unit against Prop's narrower letters: the paragraph wraps more.
    QKNameRef mono = Name("Mono");
    auto set_font = [](QKBlock &run, QKExecutionContext &, const void *value, QKNameRef) {
        run.setTextFont(static_cast<QKNameRef>(const_cast<void *>(value)));
    };
    uint16_t size = 40;
    auto set_size = [](QKBlock &run, QKExecutionContext &, const void *value, QKNameRef) {
        run.setTextSize(*static_cast<const uint16_t *>(value));
    };
    // The first line has 12 characters and its break is at 12, so the second paragraph starts at
    // 13 and the first is left as it was.
    ASSERT_TRUE(field->setRunPropertyOfRange(ctx, 0, 13, kQKFieldTextEnd, 0, set_font, mono));
    ASSERT_TRUE(field->setRunPropertyOfRange(ctx, 0, 13, kQKFieldTextEnd, 0, set_size, &size));
    QKValueRelease(mono);
    uint32_t lines_after = 0;
    for (QKLine *l = Nth(1)->getLines(), *h = l; l != nullptr; l = l->nextLine() == h ? nullptr : l->nextLine())
        lines_after++;
    // The condition of the test: with an equal line count the checks below would say nothing about
    // this case.
    ASSERT_NE(lines_after, lines_before);
    QKRectangle r = field->getRect();
    // Both sets passed options 0, so it is the new line count that widens the area to the whole
    // field.
    EXPECT_EQ(Dirty(), std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
                           std::to_string(r.height));
    EXPECT_GT(field->getTextHeight(), before);
}

// ---------------------------------------------------------------------------------------
// Errors in mid-walk.

TEST_F(FieldRangeEngine, AParagraphSetStoppedByAnErrorStillClosesItsBracket) {
    Set("one\ntwo\nthree");
    OpenShown();
    field->setState(true, kQKObjectStateFocused);
    field->setSelectedRange(1, 2, false, false);
    ClearDirty();
    // The setter fails on the second paragraph: the first keeps its new value.
    int32_t calls = 0;
    // A setter that counts its calls. The engine takes a plain function, so the counter travels
    // through the value pointer, which is why the const is cast away.
    struct Counting {
        static void set(QKParagraph &p, QKExecutionContext &ctx, const void *value) {
            int32_t &n = *static_cast<int32_t *>(const_cast<void *>(value));
            // Fails on the second call before changing anything, so the second paragraph is left
            // as it was.
            if (++n == 2) {
                ctx.status = kQKExecutionStatusError;
                return;
            }
            QKParagraphSetTextAlign(p, true, kQKTextAlignRight);
        }
    };
    EXPECT_FALSE(field->setParagraphPropertyOfRange(ctx, 0, 0, kQKFieldTextEnd, true, Counting::set, &calls));
    // Two calls for three paragraphs: the engine looks at the status after each one and does not
    // go on to the third.
    EXPECT_EQ(calls, 2) << "the walk stopped at the error";
    EXPECT_EQ(Nth(0)->getTextAlign(), kQKTextAlignRight);
    EXPECT_EQ(Nth(2)->getTextAlign(), kQKTextAlignLeft);
    int32_t start = 0, end = 0;
    // The bracket's end must run on the error path too; otherwise the selection would be lost and
    // the first paragraph would stay without a layout.
    ASSERT_TRUE(field->getSelectedRange(false, start, end, false, false));
    EXPECT_EQ(start, 1) << "the selection came back";
    EXPECT_EQ(end, 2);
    EXPECT_NE(Dirty(), "0,0,0,0") << "the display shows what changed";
    EXPECT_FALSE(Nth(0)->needsLayout());
    field->clearSelection(true, false);
    field->setState(false, kQKObjectStateFocused);
}

TEST_F(FieldRangeEngine, ARunSetStoppedByAnErrorKeepsWhatItSetAndClosesItsBracket) {
    Set("one\ntwo\nthree");
    OpenShown();
    // One below the failing style, so this set succeeds and only gives "two" a style for the
    // setter below to stumble on.
    ASSERT_TRUE(Style(4, 7, kFailingStyle - 1));
    ctx.status = kQKExecutionStatusNormal;
    ClearDirty();
    // The second paragraph already carries a style; one failing value stops the walk there.
    struct Once {
        // Uses the run's present state as its trigger: a run without a style becomes bold, one
        // that has a style stops the walk.
        static void set(QKBlock &run, QKExecutionContext &ctx, const void *, QKNameRef) {
            uint16_t style = 0;
            if (run.getTextStyle(style)) {
                ctx.status = kQKExecutionStatusError;
                return;
            }
            run.setTextStyle(kBold);
        }
    };
    EXPECT_FALSE(field->setRunPropertyOfRange(ctx, 0, 0, kQKFieldTextEnd, 0, Once::set, nullptr));
    // The first paragraph keeps its new style; an error stops the walk but does not undo what was
    // set before it.
    EXPECT_EQ(Runs(Nth(0)), "0+3:2048");
    EXPECT_EQ(Runs(Nth(2)), "0+5:-") << "the walk stopped before the third paragraph";
    // The area is marked although the call returned false, so the bold first paragraph will be
    // drawn.
    EXPECT_NE(Dirty(), "0,0,0,0");
}

} // namespace
