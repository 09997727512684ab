// The field as a control: card changes with the scroll memory, the per-card records (take,
// put, purge, reset), the visit, copies, the layout totals, the tab-list text forms, the
// focus border and the two set-ups for buttons.
#include "../model/block_world.h"

#include "controls/scrollbar.h"
#include "exec/sorting.h"
#include "exec/text_module.h"
#include "objects/object_visitor.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/model/card_data.h"

namespace {

// Puts a field into a two-card stack built anew for each test and checks how its text moves
// between the open field and the per-card records. The fixture hangs the base world's field under
// the stack with card 1001 current; the helpers write text under a card id and read it back by id,
// or with id 0 for the current card. Many tests set text, open the field, change cards with GoTo
// and then compare the shown text with the record rings. Opens are counted, so TearDown closes as
// often as needed before it unlinks the field and deletes the stack.
class FieldControl : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        stack = new QKStack;
        a = Card(1001);
        b = Card(1002);
        stack->setCurrentCard(a);
        field->setParent(stack);
    }
    void TearDown() override {
        // A test may end with the field open once, twice or not at all, so the count decides how
        // many closes are due. The field is unlinked before the stack is deleted, else it would
        // keep a parent pointer to freed memory while the base tears down.
        while (field->getOpenCount() != 0)
            field->close();
        field->setParent(nullptr);
        delete stack;
        TextModelWorld::TearDown();
    }
    // The id is set before the card joins the stack, so the stack never holds it without one. The
    // fixture deletes the stack but no card: a and b are plain pointers for use during the test.
    QKCard *Card(uint32_t id) {
        QKCard *card = new QKCard;
        card->setId(id);
        stack->addCard(card);
        return card;
    }
    // The string from Str belongs to the caller, so it is released here once the field has been
    // given the text.
    void SetText(uint32_t card, const char *text) {
        QKStringRef s = Str(text);
        field->setText(card, s, false);
        QKValueRelease(s);
    }
    // Card id 0 stands for the current card, and the range from 0 to kQKFieldTextEnd takes in the
    // whole text. The exported string is the caller's to release, after its characters are copied
    // out.
    std::string Current() {
        QKStringRef s = nullptr;
        EXPECT_TRUE(field->exportPlainText(0, 0, kQKFieldTextEnd, s));
        std::string out = Text(s);
        QKValueRelease(s);
        return out;
    }
    // Reads by id whether or not that card is current. For the card an open field shows, the text
    // is in the field and not in the record, so this also checks that the export finds it there.
    std::string OfCard(uint32_t card) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(field->exportPlainText(card, 0, kQKFieldTextEnd, s));
        std::string out = Text(s);
        QKValueRelease(s);
        return out;
    }
    // The background field's move to the next card: opened there, closed on the old one.
    void GoTo(QKCard *card) {
        // The order matters: the new card must be current before open, so that open takes that
        // card's text, and open comes before close so that the count goes 1, 2, 1 and never
        // touches 0. Called on a closed field it would go 0, 1, 0 and leave the field closed.
        stack->setCurrentCard(card);
        field->open();
        field->close();
    }
    QKStack *stack = nullptr;
    QKCard *a = nullptr, *b = nullptr;
};

// Follows one record through a card change: emptied while its card is shown, filled again once the
// field has moved on. The same record pointer is used before and after, which shows that the
// record itself gets its text back and is not replaced.
TEST_F(FieldControl, ACardChangeHandsTheOldTextBackAndTakesTheNewCards) {
    SetText(1001, "alpha");
    SetText(1002, "beta\nsecond");
    field->open();
    EXPECT_EQ(Current(), "alpha");
    // The last argument false asks for a lookup without creating a record, so a missing record
    // would show as null.
    QKCardData *record_a = field->getCardDataRecord(field->cardDataRing(), 1001, false);
    EXPECT_EQ(record_a->peekParagraphs(), nullptr) << "the open field holds the current text";
    GoTo(b);
    EXPECT_EQ(field->getOpenCount(), 1u);
    EXPECT_EQ(Current(), "beta\nsecond");
    EXPECT_NE(record_a->peekParagraphs(), nullptr) << "card one's record has its text back";
    EXPECT_EQ(OfCard(1001), "alpha");
    GoTo(a);
    EXPECT_EQ(Current(), "alpha");
    // This close takes the count from 1 to 0: the field lets go of its paragraphs, and from here
    // both cards' texts are read from their records.
    field->close();
    EXPECT_EQ(field->getCurrentParagraphs(), nullptr);
    EXPECT_EQ(OfCard(1002), "beta\nsecond");
}

// A field opened a second time on the card it shows (a background field while the card
// changes to one that also holds it) has one hold of its text: an edit that replaces or
// reorders the ring meanwhile is what both closes see, and the first close leaves the text
// open (a second pointer to the old ring was closed, and read after it was freed).
TEST_F(FieldControl, AFieldOpenTwiceKeepsTheTextEditedMeanwhile) {
    // One way of changing the text while the field is open twice. The lambdas capture nothing, so
    // they convert to plain function pointers; after is the whole text expected from then on.
    struct Edit {
        const char *name;
        void (*apply)(QKField *field);
        const char *after;
    };
    const Edit edits[] = {
        {"the whole text", [](QKField *f) {
             QKStringRef s = Str("new\ntext");
             EXPECT_TRUE(f->setText(0, s, false));
             QKValueRelease(s);
         }, "new\ntext"},
        {"a range over the first line", [](QKField *f) {
             QKStringRef s = Str("X");
             // Offsets 0 to 5 cover "alpha" without its line feed, so the paragraph break stays
             // and "X" becomes a first line of its own.
             EXPECT_TRUE(f->replaceTextRange(0, 0, 5, s, false));
             QKValueRelease(s);
         }, "X\nbravo\ncharlie"},
        {"the lines sorted", [](QKField *f) {
             QKExecutionContext ctx;
             // Sorting runs through a global hook. The old value is kept and put back after the
             // sort, so that later tests find the hook as it was.
             decltype(QKFieldSortItemsHook) saved = QKFieldSortItemsHook;
             QKFieldSortItemsHook = QKTextSortFieldItems;
             EXPECT_TRUE(f->sortText(ctx, 0, kQKFieldSortLine, kQKSortDescending, kQKSortText, nullptr));
             QKFieldSortItemsHook = saved;
         }, "charlie\nbravo\nalpha"},
    };
    // Each pass ends with the field closed, so the next one starts from count 0 and sets card
    // 1001's text afresh.
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        SetText(1001, "alpha\nbravo\ncharlie");
        field->open();
        field->open();
        ASSERT_EQ(field->getOpenCount(), 2u);
        edit.apply(field);
        EXPECT_EQ(Current(), edit.after);
        field->close();
        ASSERT_EQ(field->getOpenCount(), 1u);
        // Fetched after the edit and the first close, because an edit may have put new paragraphs
        // in place of the old; a pointer taken earlier could be stale.
        QKParagraph *ring = field->getCurrentParagraphs();
        ASSERT_NE(ring, nullptr);
        QKParagraph *p = ring;
        // The paragraphs form a ring with no null at its end, so the walk stops when it is back at
        // its start. Testing after the step lets a ring of one paragraph be checked too.
        do {
            EXPECT_TRUE(p->isOpen()) << "the shown text stays open";
            p = p->nextParagraph();
        } while (p != ring);
        EXPECT_EQ(Current(), edit.after);
        field->close();
        EXPECT_EQ(field->getCurrentParagraphs(), nullptr);
        EXPECT_EQ(OfCard(1001), edit.after);
    }
}

// The offset is remembered per card in a ring of its own, apart from the text records. Card two's
// offset is planted there before the field is opened, then the field moves to card two and back.
TEST_F(FieldControl, AFieldWithAVerticalScrollbarComesBackAtEachCardsOffset) {
    field->setFlag(true, kQKFieldFlagVScrollbar);
    SetText(1001, "a");
    SetText(1002, "b");
    // Card two was left scrolled by 30.
    field->getCardDataRecord(field->scrollMemory(), 1002, true)->setValue(30);
    field->open();
    EXPECT_EQ(field->getVScroll(), 0);
    // Absence stands for offset 0: looking up without creating finds nothing for a card that was
    // never scrolled.
    EXPECT_EQ(field->getCardDataRecord(field->scrollMemory(), 1001, false), nullptr) << "no record for 0";
    GoTo(b);
    EXPECT_EQ(field->getVScroll(), 30);
    // The text's top anchor has to move together with the offset; restoring the number alone would
    // draw the text unscrolled.
    EXPECT_EQ(field->getTopY(), field->topMargin - 30);
    GoTo(a);
    EXPECT_EQ(field->getVScroll(), 0) << "card one was never scrolled";
    // Leaving card two has to keep its record, still as a number, so the offset is there for the
    // next visit.
    QKCardData *memory = field->getCardDataRecord(field->scrollMemory(), 1002, false);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->getKind(), QKCardData::kValue) << "a number record, never paragraphs";
    EXPECT_EQ(memory->getValue(), 30);
}

// With shared text the card id no longer chooses a record. The flag is set before the text, so the
// text written under 1001 lands in the one record with id 0.
TEST_F(FieldControl, SharedTextIsOneRecordKeptAcrossCards) {
    field->setFlag(true, kQKFieldFlagSharedText);
    SetText(1001, "shared");
    field->open();
    // The pointer is compared later, not just the text: a card change must leave the very same
    // paragraphs in place and not hand them back and fetch them again.
    QKParagraph *held = field->getCurrentParagraphs();
    GoTo(b);
    EXPECT_EQ(field->getCurrentParagraphs(), held);
    EXPECT_EQ(Current(), "shared");
    QKCardData *ring = field->cardDataRing();
    // A record that is its own successor is a ring of one.
    EXPECT_EQ(ring->next(), ring) << "one record";
    EXPECT_EQ(ring->getId(), 0u);
}

// The second argument of getCardData chooses between a copy (false), which leaves the field as it
// was, and the record itself (true), which is taken out of the ring. Either way the caller owns
// the result until it is deleted or given to setCardData.
TEST_F(FieldControl, TakeCopiesOrDetachesAndPutMakesTheRecordTheCards) {
    SetText(1001, "one");
    SetText(1002, "two");
    field->open();
    QKCardData *copy = field->getCardData(1001, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy->getParagraphs()->getText()), "one") << "a copy of the open card's text";
    EXPECT_EQ(Current(), "one");
    QKCardData *taken = field->getCardData(1002, true);
    EXPECT_EQ(Text(taken->getParagraphs()->getText()), "two");
    // The detached record must be gone from the ring, else the ring and the test would both own
    // it.
    EXPECT_EQ(field->getCardDataRecord(field->cardDataRing(), 1002, false), nullptr);
    // An id without a record still gives a record and not null, so a caller need not test for null
    // but does have to delete it.
    QKCardData *none = field->getCardData(1003, true);
    EXPECT_EQ(none->getId(), 1003u) << "no record: a new empty one";
    delete none;
    delete copy;
    // Put on the current card: the record's text becomes the field's.
    field->setCardData(taken, 1001);
    // The record was taken from card 1002 and is put under 1001, so it is renumbered and takes the
    // place of the old one. It is not deleted here, since the field's ring holds it now.
    EXPECT_EQ(Current(), "two");
    EXPECT_EQ(field->cardDataRing()->getId(), 1001u);
    EXPECT_EQ(field->cardDataRing()->next(), field->cardDataRing()) << "the old record of card one went";
}

TEST_F(FieldControl, PurgeDropsTheTextOfCardsThatNoLongerHoldTheFieldAndResetKeepsOne) {
    // Card a alone lists the field as a control. So 1002 fails the purge although its card exists,
    // and 4711 fails because the stack has no such card.
    a->addControl(field);
    SetText(1001, "kept");
    SetText(1002, "gone: card two does not hold the field");
    SetText(4711, "gone: no such card");
    // Built by hand because setting text under id 0 would mean the current card. Once appended,
    // the record belongs to the ring. The purge turns 1001, 1002, 4711, 0 into 1001, 0: id 0 names
    // no card and is kept.
    QKCardData *zero = new QKCardData(0);
    zero->appendTo(field->cardDataRing());
    field->purgeCardData(stack);
    std::vector<uint32_t> ids;
    QKCardData *r = field->cardDataRing();
    do {
        ids.push_back(r->getId());
        r = static_cast<QKCardData *>(r->next());
    } while (r != field->cardDataRing());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1001, 0}));
    // Card 1002 has no record by now. Reset keeps the front one, which held card 1001's "kept",
    // and drops the rest, so that text is then found under 1002.
    field->resetCardData(1002);
    EXPECT_EQ(field->cardDataRing()->next(), field->cardDataRing());
    EXPECT_EQ(OfCard(1002), "kept") << "the front record, under the card given";
    // Taken off the card again before TearDown deletes the stack, so that no card still lists the
    // field at that time.
    a->removeControl(field);
}

// A visitor that logs what it sees and refuses after a number of paragraphs.
class LogVisitor : public QKObjectVisitor {
public:
    bool onField(QKObject *) override {
        log += "F";
        return true;
    }
    // The budget is lowered before the test, so a budget of n refuses the nth paragraph: with 1
    // the first is logged and refused at once. The default of 100 is far above what these tests
    // visit.
    bool onParagraph(QKParagraph *) override {
        log += "p";
        return --budget > 0;
    }
    // Accepts blocks without logging them, so the log shows fields and paragraphs alone.
    bool onBlock(QKBlock *) override { return true; }
    std::string log;
    int budget = 100;
};

// The first argument chooses the order, 1 for the field before its paragraphs and 0 for after
// them; the second is a card id, with 0 for the records of all cards.
TEST_F(FieldControl, AVisitSeesTheFieldAndEveryRecordsParagraphsInTheOrderAsked) {
    SetText(1001, "a\nb");
    SetText(1002, "c");
    field->open();
    LogVisitor pre, post, one, refused;
    EXPECT_TRUE(field->visit(1, 0, pre));
    EXPECT_EQ(pre.log, "Fppp") << "the open card's paragraphs too";
    EXPECT_TRUE(field->visit(0, 0, post));
    EXPECT_EQ(post.log, "pppF");
    EXPECT_TRUE(field->visit(1, 1002, one));
    EXPECT_EQ(one.log, "Fp");
    refused.budget = 1;
    // The refusal at the first paragraph ends the whole visit: no second "p", no "F" for the field
    // that would have come last, and false as the result.
    EXPECT_FALSE(field->visit(0, 0, refused));
    EXPECT_EQ(refused.log, "p");
}

TEST_F(FieldControl, AReplacedRangeRedrawsOnlyItsParagraphUnlessTheTextMoves) {
    // An open stack whose window takes the dirty areas; the field is 200 wide at (10, 20).
    stack->QKObject::setRect({0, 0, 640, 480});
    stack->configureView(false);
    stack->open();
    field->setRect({10, 20, 200, 150});
    SetText(1001, "one\ntwo\nthree\nfour");
    field->open();
    // Laid out before anything is measured, so that the first replacement is not charged with the
    // redraw of a first layout.
    field->relayout(false);
    auto replace = [&](int32_t start, int32_t end, const char *text) {
        // The window is updated first to empty the dirty area; what is returned then comes from
        // this one replacement.
        stack->updateWindow();
        QKStringRef s = Str(text);
        EXPECT_TRUE(field->replaceTextRange(0, start, end, s, false));
        QKValueRelease(s);
        return stack->getDirtyRect();
    };
    QKRectangle text_rect = field->getTextRect();
    // "two" becomes "tWo": the second paragraph's band across the text rectangle only.
    QKParagraph *second = field->getCurrentParagraphs()->nextParagraph();
    int32_t top = field->getTextOriginY() + field->getParagraphY(second);
    // "one" and its line feed take offsets 0 to 3 and "two" starts at 4, so 5 to 6 is the "w". The
    // paragraph keeps its place, and second is still used after the edit to give the height of the
    // band.
    QKRectangle band = replace(5, 6, "W");
    EXPECT_EQ(Current(), "one\ntWo\nthree\nfour");
    EXPECT_EQ(band.x, text_rect.x);
    EXPECT_EQ(band.width, text_rect.width);
    EXPECT_EQ(band.y, top);
    EXPECT_EQ(band.height, second->getHeight(field->getFixedLineHeight()));
    EXPECT_LT(band.height, text_rect.height);
    // A new line moves what follows: the whole field.
    QKRectangle whole = replace(0, 0, "zero\n");
    EXPECT_EQ(Current(), "zero\none\ntWo\nthree\nfour");
    // Inequalities, because the dirty area may reach past the field's rectangle.
    EXPECT_LE(whole.y, field->getRect().y);
    EXPECT_GE(whole.height, field->getRect().height);
    // Found text elsewhere is taken away with the change: the whole field again.
    QKExecutionContext ctx;
    QKStringRef four = Str("four");
    ASSERT_TRUE(field->findText(ctx, 0, 5, four, true));
    QKValueRelease(four);
    // "zero" becomes "Zero", which moves no line and would by itself dirty one band. The whole
    // field is dirty because the box around the found "four" goes as well.
    QKRectangle found = replace(0, 1, "Z");
    EXPECT_GE(found.height, field->getRect().height);
    field->close();
    stack->close();
}

// The font table's collect walks a field's paragraphs: a block's own font is an entry.
TEST_F(FieldControl, TheFontTableCollectsTheFontsOfTheBlocks) {
    SetText(1001, "styled");
    QKParagraph *p = field->getParagraphs(1001);
    // Called before getBlocks() is used below, since the result is dereferenced without a null
    // test.
    p->ensureBlocks();
    QKNameRef mono = Name("Mono");
    // Looks for an entry that matches face, size and Unicode together. Names are compared as
    // pointers, so the name must be the one from Name("Mono"), which is released at the end of the
    // test.
    auto has_mono = [&]() {
        for (uint32_t i = 0; i < QKLogicalFontTableCount(); i++) {
            QKNameRef name = nullptr;
            uint16_t style = 0, size = 0;
            bool unicode = false;
            QKLogicalFontTableGet(i, name, style, size, unicode);
            if (name == mono && size == 9 && unicode)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(QKLogicalFontTableCollect(field, 0));
    // The check before the change shows that the entry found later comes from the block and was
    // not there already.
    EXPECT_FALSE(has_mono());
    ASSERT_TRUE(p->getBlocks()->setTextFont(mono));
    ASSERT_TRUE(p->getBlocks()->setTextSize(9));
    // The table has to be collected again: has_mono reads the table, not the blocks.
    ASSERT_TRUE(QKLogicalFontTableCollect(field, 0));
    EXPECT_TRUE(has_mono()) << "the block's own font, Unicode";
    QKValueRelease(mono);
}

// A field's scrollbar is saved inside the field's record: its own font is an entry too, else
// its record would name the table's last entry.
TEST_F(FieldControl, TheFontTableCollectsTheFontOfTheFieldsScrollbar) {
    QKStringRef items = Str("one\ntwo");
    // The menu list set-up is used here as a short way to a field that has a vertical scrollbar.
    field->setupAsMenuList(items, true, 18);
    QKValueRelease(items);
    QKScrollbar *bar = field->getVScrollbar();
    ASSERT_NE(bar, nullptr);
    QKNameRef own = Name("Mono");
    ASSERT_TRUE(bar->setFontAttribute(kQKFontFlagFont, own, 0));
    QKNameRef name = nullptr;
    uint16_t size = 0, style = 0;
    bool unicode = false;
    // Asks the bar for the font under which it would be saved, so the lookup below uses the same
    // key as saving. Mind the order: this call gives size before style, the table functions take
    // style before size.
    ASSERT_TRUE(bar->getFontToSave(name, size, style, unicode));
    ASSERT_TRUE(QKLogicalFontTableCollect(field, 0));
    int32_t index = QKLogicalFontTableLookup(name, style, size, unicode);
    // A negative index means no entry, so this has to hold before the cast to unsigned.
    ASSERT_GE(index, 0);
    QKNameRef found = nullptr;
    uint16_t found_style = 0, found_size = 0;
    // Starts as true so that the check for false below shows the call has written it.
    bool found_unicode = true;
    QKLogicalFontTableGet(uint32_t(index), found, found_style, found_size, found_unicode);
    EXPECT_EQ(found, own) << "the scrollbar's own face, not the table's last entry";
    EXPECT_EQ(found_size, size);
    EXPECT_EQ(found_style, style);
    EXPECT_FALSE(found_unicode);
    QKValueRelease(own);
}

TEST_F(FieldControl, ACopyIsClosedAndKeepsTextListsAndScrollbars) {
    SetText(1001, "mine");
    // One stop against three alignments: the two lists have counts of their own, and a copy must
    // not cut the longer to the length of the shorter.
    const uint16_t stops[] = {10};
    const int32_t alignments[] = {1, 2, 3};
    field->setTabStops(stops, 1);
    field->setTabAlignments(alignments, 3);
    field->setTextDirection(0);
    uint16_t extent = 0;
    field->open();
    // Copied while the source is open, when the text is held by the field and its record is empty;
    // a copy of the records alone would lose "mine".
    QKField copy(*field);
    EXPECT_EQ(copy.getOpenCount(), 0u);
    EXPECT_EQ(copy.getCurrentParagraphs(), nullptr);
    EXPECT_EQ(copy.getTabStopCount(), 1);
    EXPECT_EQ(copy.getTabAlignmentCount(), 3) << "longer than the stops, all kept";
    EXPECT_EQ(copy.getTextDirection(), 0);
    QKCardData *record = copy.getCardDataRecord(copy.cardDataRing(), 1001, false);
    ASSERT_NE(record, nullptr);
    QKParagraph *p = record->getParagraphs();
    EXPECT_EQ(Text(p->getText()), "mine") << "the open source's text";
    // The copied paragraphs must name the copy as their owner. If they still pointed to the
    // source, they would be left dangling once the source is deleted.
    EXPECT_EQ(p->getOwner(), &copy);
    (void)extent;
}

TEST_F(FieldControl, LayoutTotalsSaturateAtSixteenBits) {
    QKStringRef mono = Str("Mono");
    field->setFontAttributes(mono, 12, 0);
    QKValueRelease(mono);
    field->mapFont();
    // Without wrapping, the text stays one line of 10,000 characters at 7 pixels, 70,000 in all.
    // The 16-bit width stops at 65,535; wrapping round would give 4,464, a believable but wrong
    // width.
    field->setFlag(true, kQKFieldFlagDontWrap);
    SetText(1001, std::string(10000, 'm').c_str()); // 70,000 pixels of 7
    field->open();
    EXPECT_EQ(field->getFormattedWidth(), 65535);
    EXPECT_GT(field->getTextHeight(), 0);
    EXPECT_EQ(field->getFixedLineHeight(), field->lookupEffectiveTextHeight()) << "fixedLineHeight is on";
}

TEST_F(FieldControl, TabListsReadAsPositionsOrWidthsAndFailWith204) {
    // Each case is parsed to positions and written back. In "20,10" the second number is below the
    // first, so as a list of stops it counts on from there: 20 + 10 = 30. As widths it gives the
    // same positions, but is written as the distances 20 and 10.
    struct Case {
        uint32_t property;
        const char *text;
        std::vector<uint16_t> stops;
        const char *formatted;
    } cases[] = {
        {kQKFieldTabListStops, "20,10", {20, 30}, "20,30"},
        {kQKFieldTabListWidths, "20,10", {20, 30}, "20,10"},
        {kQKFieldTabListStops, "5,40,60", {5, 40, 60}, "5,40,60"},
        {kQKFieldTabListStops, "", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKExecutionContext ctx;
        QKStringRef text = Str(c.text), out = nullptr;
        uint16_t *stops = nullptr;
        uint16_t count = 0;
        ASSERT_TRUE(QKFieldParseTabList(ctx, c.property, text, stops, count));
        EXPECT_EQ(std::vector<uint16_t>(stops, stops + count), c.stops);
        ASSERT_TRUE(QKFieldFormatTabList(c.property, stops, count, out));
        EXPECT_EQ(Text(out), c.formatted);
        // The parsed array belongs to the caller and goes back through the library's own array
        // delete.
        QKMemoryDeleteArray(stops);
        QKValueRelease(out);
        QKValueRelease(text);
    }
    QKExecutionContext ctx;
    QKStringRef bad = Str("20,x");
    uint16_t *stops = nullptr;
    uint16_t count = 0;
    // A failed parse leaves the pointer null, so nothing has to be freed. The error text begins
    // with its number, hence the comparison of three characters.
    EXPECT_FALSE(QKFieldParseTabList(ctx, kQKFieldTabListStops, bad, stops, count));
    EXPECT_EQ(stops, nullptr);
    EXPECT_EQ(executionErrors().substr(0, 3), "204");
    QKValueRelease(bad);
}

TEST_F(FieldControl, TheFocusBorderIsTwoUnlessWindows95OrNoBorder) {
    // The look is a global shared by all tests, so it is put back at the end.
    uint16_t saved = QKlookandfeel;
    field->setBorderWidth(2);
    EXPECT_EQ(field->getFocusBorderWidth(), 0) << "not focused";
    field->setState(true, kQKObjectStateFocused);
    QKlookandfeel = 1;
    EXPECT_EQ(field->getFocusBorderWidth(), 2);
    QKlookandfeel = 5;
    EXPECT_EQ(field->getFocusBorderWidth(), 0) << "Windows 95";
    // Back to the look that gave 2 above, so that the 0 that follows can come from the missing
    // border alone.
    QKlookandfeel = 1;
    field->setBorderWidth(0);
    EXPECT_EQ(field->getFocusBorderWidth(), 0);
    field->setState(false, kQKObjectStateFocused);
    QKlookandfeel = saved;
}

TEST_F(FieldControl, TheMenuListSetUpHasExactlyItsFlags) {
    // Sets two flags that the set-up must clear. Since the whole flag word is compared below, a
    // flag left over fails the test just as a missing one does.
    field->setFlag(true, kQKFieldFlagVGrid | kQKObjectFlagDisabled);
    QKStringRef items = Str("one\ntwo");
    field->setupAsMenuList(items, true, 18);
    QKValueRelease(items);
    uint32_t want = kQKFieldFlagAutoArm | kQKFieldFlagListBehavior | kQKFieldFlagSharedText | kQKFieldFlagLockText |
                    kQKFieldFlagFixedLineHeight | kQKFieldFlagDontWrap | kQKObjectFlagTraversalOn |
                    kQKObjectFlagVisible | kQKObjectFlagThreeD | kQKObjectFlagOpaque | kQKObjectFlagShowBorder;
    // The scrollbar flag is masked out and the bar itself is checked on the next line.
    EXPECT_EQ(field->getFlags() & ~kQKFieldFlagVScrollbar, want);
    EXPECT_NE(field->getVScrollbar(), nullptr);
    // The cast reaches the object's text height setting; the field's own getTextHeight gives the
    // height of the laid-out text.
    EXPECT_EQ(static_cast<QKObject *>(field)->getTextHeight(), 18);
    EXPECT_EQ(field->topMargin, 6);
    EXPECT_EQ(field->bottomMargin, 6);
    EXPECT_EQ(field->getBorderWidth(), 0);
    EXPECT_TRUE(field->getStateBits(kQKFieldStateMenuList));
    // The list has shared text, so it is read under id 0.
    EXPECT_EQ(OfCard(0), "one\ntwo");
}

} // namespace
