// Text access: setting whole texts, replacing ranges against a model string, characters and
// units, the export walker (events, numbering, list prefixes), sorting (and its fault: keys
// that replace or delete the field) and the chunk location strings.
#include "../model/block_world.h"
#include "field_on_card.h"

#include "objects/object_visitor.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/field/field_export.h"
#include "text/model/card_data.h"
#include "text/model/line.h"

#include <algorithm>

namespace {

// The sort command's codes: ascending, by text.
constexpr uint32_t kQKSortAscending = 12;
constexpr uint32_t kQKSortText = 7;

// Fixture for a field on a card of its own stack. The helpers below work on card id 0 and go
// through the field's public calls, so a test reads as text in, text out. A test may leave the
// field open or the sort hook replaced, and TearDown undoes both. A test that destroys the field
// must set the pointer to null.
class FieldText : public TextModelWorld {
protected:
    void SetUp() override {
        TextModelWorld::SetUp();
        PutFieldOnNewCard(field, stack, card);
    }
    // The order matters: the hook goes back first, then the field is closed and taken out of the
    // card and the stack, and only then is the stack deleted, so that it no longer lists the
    // field.
    void TearDown() override {
        QKFieldSortItemsHook = saved_hook;
        // Opens are counted, so one close may not be enough. A failed ASSERT can also leave a test
        // before its own close.
        while (field != nullptr && field->getOpenCount() != 0)
            field->close();
        // Null after the test whose sort keys delete the field; there is nothing left to detach
        // then.
        if (field != nullptr) {
            card->removeControl(field);
            stack->removeControl(field);
            field->setParent(nullptr);
        }
        delete stack;
        TextModelWorld::TearDown();
    }
    // Replaces the whole text of card 0. With join set, single line feeds become spaces and only
    // pairs cut paragraphs.
    void Set(const std::string &text, bool join = false) {
        QKStringRef s = Str(text.c_str());
        field->setText(0, s, join);
        QKValueRelease(s);
    }
    // Exports the units from start to end without list prefixes; the defaults cover the whole
    // text.
    std::string Plain(int32_t start = 0, int32_t end = kQKFieldTextEnd) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(field->exportPlainText(0, start, end, s));
        std::string out = Text(s);
        QKValueRelease(s);
        return out;
    }
    // Paragraphs form a ring, so the count stops on coming back to the head. The do-while is sound
    // because even an empty text has one paragraph.
    int Paragraphs() {
        QKParagraph *head = field->getParagraphs(0), *p = head;
        int n = 0;
        do {
            n++;
            p = p->nextParagraph();
        } while (p != head);
        return n;
    }
    // Start and end are 0-based units. The result counts from 1, in lines when line is true and in
    // characters otherwise.
    std::string Chunk(bool line, int32_t start, int32_t end) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(line ? field->formatLineChunk(start, end, s) : field->formatCharChunk(start, end, s, false));
        std::string out = Text(s);
        QKValueRelease(s);
        return out;
    }
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    // Read when the fixture is built, before a test body can install its own hook.
    decltype(QKFieldSortItemsHook) saved_hook = QKFieldSortItemsHook;
};

// With join, "a\n\nb" is cut once at the pair, giving "a" and "b", and the export writes a single
// feed between them. In "a\nb" there is no pair, so it stays one paragraph reading "a b". A
// trailing feed opens an empty last paragraph, which is why "end\n" counts two.
TEST_F(FieldText, SetTextCutsParagraphsAtLineFeedsOrAtPairsWhenJoining) {
    struct Case {
        const char *text;
        bool join;
        int paragraphs;
        const char *plain;
    } cases[] = {
        {"a\n\nb", false, 3, "a\n\nb"},
        {"a\n\nb", true, 2, "a\nb"},
        {"a\nb", true, 1, "a b"},
        {"", false, 1, ""},
        {"end\n", false, 2, "end\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Set(c.text, c.join);
        EXPECT_EQ(Paragraphs(), c.paragraphs);
        EXPECT_EQ(Plain(), c.plain);
    }
}

// The selection's chunk strings: characters for the chunk, units for the line; empty for a
// field that is not the focused field.
TEST_F(FieldText, TheSelectedChunkAndLineOfTheFocusedField) {
    Set("abcdef\nline two\nthree");
    QKStringRef s = nullptr;
    ASSERT_TRUE(field->getSelectedChunk(s));
    EXPECT_EQ(Text(s), "") << "not the focused field";
    QKValueRelease(s);
    field->open();
    // Equal ends make a caret. The string gives start + 1 to end, so a caret at 3 reads "char 4 to
    // 3": a second number one below the first means nothing is selected.
    field->setSelectedRange(3, 3, false, false);
    ASSERT_TRUE(field->getSelectedChunk(s));
    EXPECT_EQ(Text(s), "char 4 to 3 of field 1") << "a caret after the third character";
    QKValueRelease(s);
    // 21 is the length of the whole text: 6 + 1 + 8 + 1 + 5 units, so the selection touches all
    // three lines.
    field->setSelectedRange(0, 21, false, false);
    ASSERT_TRUE(field->getSelectedLine(s));
    EXPECT_EQ(Text(s), "line 1 to 3 of field 1");
    QKValueRelease(s);
    field->clearSelection(true, false);
}

// Every replacement is checked against the same splice of a plain string, on a closed and
// on an open field.
TEST_F(FieldText, ReplacingARangeIsTheSpliceOfThePlainText) {
    // 13 units: "one" at 0, a break at 3, "two" at 4, a break at 7, "three" at 8 to 12. The cases
    // below lean on these offsets.
    const std::string base = "one\ntwo\nthree";
    // The cases cross a break (2..5 gives "onXwo\nthree"), remove just a break (3..4 gives
    // "onetwo\nthree"), insert breaks at an edge, append at 13 and replace everything. The last
    // has its end before its start and must act as an insertion at 5: "one\nt?wo\nthree".
    struct Case {
        int32_t start, end;
        const char *text;
    } cases[] = {
        {0, kQKFieldTextEnd, ""}, {2, 5, "X"}, {3, 8, ""}, {4, 4, "a\nb"}, {0, 0, "\n"},
        {13, 13, "!"},            {3, 4, ""},  {0, 13, "new"}, {12, 13, "E\nF\nG"}, {5, 2, "?"},
    };
    for (bool open : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + (open ? " open" : ""));
            // Each case starts from the base text again, set while the field is still closed.
            Set(base);
            if (open)
                field->open();
            QKStringRef text = Str(c.text);
            EXPECT_TRUE(field->replaceTextRange(0, c.start, c.end, text, false));
            QKValueRelease(text);
            // The model clamps the start to the text, takes the end marker as the text's length
            // and lifts an end that lies before the start up to it. What remains is a plain string
            // splice.
            size_t s = size_t(std::min<int32_t>(c.start, int32_t(base.size())));
            size_t e = c.end == kQKFieldTextEnd ? base.size() : size_t(std::max(c.end, c.start));
            std::string want = base.substr(0, s) + c.text + base.substr(std::min(e, base.size()));
            EXPECT_EQ(Plain(), want);
            if (open) {
                // The count includes a break after the last paragraph as well, hence the minus
                // one. The texts are ASCII, so characters and units agree here.
                EXPECT_EQ(field->countCharacters() - 1, int32_t(want.size()));
                field->close();
            }
        }
    }
}

// Units: "e" 0, accent 1, "x" 2, break 3, thumb 4 and 5, skin tone 6 and 7, "y" 8. That is nine
// units but five characters: the accented letter, "x", the break, the thumb and "y".
TEST_F(FieldText, CharactersAreGraphemeClustersAndEachBreakIsOne) {
    // "e" + combining acute, "x", a break, a thumb with a skin-tone modifier, "y".
    QKStringRef s = Str16(u"e\u0301x\n\U0001F44D\U0001F3FDy");
    field->setText(0, s, false);
    QKValueRelease(s);
    EXPECT_EQ(field->countCharsInRange(0, 0, kQKFieldTextEnd), 5);
    QKParagraph *first = field->getParagraphs(0);
    // Units, not characters: "e", the accent and "x" make three, and the break adds the fourth
    // unless the argument leaves it out.
    EXPECT_EQ(first->lengthWithBreak(false), 4u);
    EXPECT_EQ(first->lengthWithBreak(true), 3u);
    EXPECT_FALSE(first->isTextEmpty());
    EXPECT_EQ(field->countCharsInRange(0, 0, 2), 1) << "the accent is part of its letter";
    int32_t start = 4, end = 8;
    // Three characters (the accented letter, "x", the break) lie before unit 4, and the thumb up
    // to unit 8 is the fourth.
    field->unitsToChars(0, start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 4) << "four units, one character";
    int32_t from = 0, to = 0;
    // The way back: character 1 is "x" at unit 2, and character 4 is "y" at unit 8, past all four
    // units of the thumb.
    field->charsToUnits(0, from, to, 1, 4);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 8);
}

TEST_F(FieldText, ChunkStringsNameCharactersLinesAndTheCardFieldForm) {
    Set("abcdef\nline two\nthree");
    EXPECT_EQ(Chunk(false, 3, 3), "char 4 to 3 of field 1") << "a caret after the third character";
    EXPECT_EQ(Chunk(false, 0, 6), "char 1 to 6 of field 1");
    EXPECT_EQ(Chunk(true, 0, 20), "line 1 to 3 of field 1");
    EXPECT_EQ(Chunk(true, 8, 10), "line 2 of field 1");
    // The addressing mode belongs to the stack. It changes the words before the field's number and
    // leaves the counting alone.
    stack->setHCAddressing(true);
    EXPECT_EQ(Chunk(false, 3, 3), "char 4 to 3 of card field 1");
    EXPECT_EQ(Chunk(true, 7, 9), "line 2 of card field 1");
    stack->setHCAddressing(false);
}

// The events of a walk, one letter each: [ and ] paragraphs, | line breaks, runs as text.
bool LogEvents(void *context, uint32_t event, const QKTextExportEvent &data) {
    // The context is the string to append to. A list number of 0 means the paragraph has none, so
    // just the bracket is written. A run event carries a text with a start and length into it;
    // cutting the converted string by those works because the test texts are ASCII.
    std::string &log = *static_cast<std::string *>(context);
    if (event == kQKExportParagraphBegin)
        log += data.list_number != 0 ? "[" + std::to_string(data.list_number) : "[";
    else if (event == kQKExportParagraphEnd)
        log += "]";
    else if (event == kQKExportLineBreak)
        log += "|";
    else
        log += Text(data.text).substr(size_t(data.start), size_t(data.length));
    return true;
}

// The third paragraph is no list item, so it ends the first list and "three" starts again at 1.
// The explicit 5 on "four" overrides the count, and "five" goes on from it with 6.
TEST_F(FieldText, TheWalkerNumbersListsAndRestartsThemAsTheNumberingRulesSay) {
    Set("one\ntwo\nplain\nthree\nfour\nfive");
    QKParagraph *p = field->getParagraphs(0);
    // Decimal items, a plain paragraph, then three more with an explicit 5 on the second.
    for (int i = 0; i < 6; i++, p = p->nextParagraph())
        if (i != 2)
            QKParagraphSetListStyle(*p, kQKListStyleDecimal);
    // Four steps from the head: the fifth paragraph, "four".
    QKParagraphSetListIndex(*field->getParagraphs(0)->nextParagraph()->nextParagraph()->nextParagraph()->nextParagraph(), 5);
    std::string log;
    EXPECT_TRUE(field->exportParagraphs(kQKExportParagraphs | kQKExportRuns | kQKExportNumbering,
                                        field->getParagraphs(0), 0, kQKFieldTextEnd, LogEvents, &log));
    EXPECT_EQ(log, "[1one][2two][plain][1three][5four][6five]");
    // A walk from the start of the fifth paragraph counts the ones before it.
    log.clear();
    // Units before the fifth paragraph, each with its break: "one" 4, "two" 4, "plain" 6, "three"
    // 6, together 20.
    int32_t fifth = 4 + 4 + 6 + 6;
    // Without the runs flag the log holds just brackets and numbers.
    field->exportParagraphs(kQKExportParagraphs | kQKExportNumbering, field->getParagraphs(0), fifth,
                            kQKFieldTextEnd, LogEvents, &log);
    EXPECT_EQ(log, "[5][6]");
    log.clear();
    // One unit further on the walk begins inside "four". That paragraph gets no number, and "five"
    // becomes 1 instead of 6.
    field->exportParagraphs(kQKExportParagraphs | kQKExportNumbering, field->getParagraphs(0), fifth + 1,
                            kQKFieldTextEnd, LogEvents, &log);
    EXPECT_EQ(log, "[][1]") << "entered in the middle: no number, and the count starts there";
}

// The export with prefixes and the plain one are compared on the same text. The depth counts from
// 0, so depth 1 is the second level and puts one tab before the number.
TEST_F(FieldText, ListPrefixesAndRangesOfThePlainExport) {
    Set("a\nb\nc");
    QKParagraph *third = field->getParagraphs(0)->nextParagraph()->nextParagraph();
    QKParagraph *first = field->getParagraphs(0);
    QKParagraphSetListStyle(*first, kQKListStyleDecimal);
    QKParagraphSetListStyle(*first->nextParagraph(), kQKListStyleDecimal);
    QKParagraphSetListStyle(*third, kQKListStyleDecimal);
    QKParagraphSetListDepth(*third, 1);
    QKParagraphSetListIndex(*third, 3);
    QKStringRef s = nullptr;
    ASSERT_TRUE(field->exportTextOfCard(0, 0, kQKFieldTextEnd, s));
    EXPECT_EQ(Text(s), "1.\ta\n2.\tb\n\t3.\tc") << "depth 2 item 3: one tab, \"3.\", a tab";
    QKValueRelease(s);
    EXPECT_EQ(Plain(0, 1), "a") << "a range ending inside the first paragraph: no line feed";
    // Unit 1 is the break after "a" and unit 2 is "b", so the range starts with a line feed.
    EXPECT_EQ(Plain(1, 3), "\nb");
    EXPECT_EQ(Plain(40, kQKFieldTextEnd), "") << "beyond the text: the end of the last paragraph";
    std::string log;
    // The walk starts at the second paragraph and its range counts from there. At 0..0 the
    // paragraph's begin and end are still reported, because its list style would otherwise be
    // lost.
    field->exportParagraphs(kQKExportParagraphs | kQKExportRuns, field->getParagraphs(0)->nextParagraph(), 0, 0,
                            LogEvents, &log);
    EXPECT_EQ(log, "[]") << "an empty range of a paragraph with attributes";
    Set("x");
    log.clear();
    field->exportParagraphs(kQKExportParagraphs | kQKExportRuns, field->getParagraphs(0), 0, 0, LogEvents, &log);
    EXPECT_EQ(log, "") << "without attributes: no events";
}

// A ring of paragraphs put into a range: the first joins the text before the range, the
// last the text after it; the whole-text form replaces everything.
TEST_F(FieldText, ParagraphsReplaceARangeOrTheWholeTextAndInsertAtTheCaret) {
    // Builds a ring of paragraphs for the field. The head starts null, so the first paragraph
    // appended becomes the head.
    auto ring = [&](std::initializer_list<const char *> texts) {
        QKParagraph *head = nullptr;
        for (const char *t : texts) {
            QKParagraph *p = new QKParagraph(field);
            QKStringRef s = Str(t);
            p->setText(s);
            QKValueRelease(s);
            p->appendTo(head);
        }
        return head;
    };
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        Set("abc\ndef");
        if (open)
            field->open();
        // Units 1 to 5 are "bc\nd". "a" stays in front of the first new paragraph and "ef" behind
        // the last. The ring is handed over, so the test does not delete it, and the same goes for
        // setParagraphs.
        field->setParagraphsOfRange(ring({"X", "Y"}), 0, 1, 5, false);
        EXPECT_EQ(Plain(), "aX\nYef");
        field->setParagraphs(ring({"whole", "new"}), 0, false);
        EXPECT_EQ(Plain(), "whole\nnew");
        if (open) {
            // At the caret of the focus paragraph: after "wh".
            field->getParagraphs(0)->setCaret(2);
            QKParagraph *pasted = ring({"1", "2"});
            // The caret splits "whole" into "wh" and "ole": the first pasted paragraph joins the
            // former and the last the latter. Unlike the calls above, this one leaves the ring
            // with the caller.
            field->insertParagraphs(pasted);
            EXPECT_EQ(Plain(), "wh1\n2ole\nnew");
            EXPECT_TRUE(field->getStateBits(kQKFieldStateChanged));
            // remove takes the head out and moves pasted on to the next paragraph, or to null
            // after the last, which ends the loop.
            while (pasted != nullptr) {
                QKParagraph *p = pasted;
                p->remove(pasted);
                delete p;
            }
            field->close();
        }
    }
}

// Flagged runs as 1-based inclusive characters of the field's text: a run over two blocks
// is one pair; the grapheme before it counts once.
TEST_F(FieldText, FlaggedRunsAreCharacterRangesOfTheFieldsText) {
    QKStringRef s = Str16(u"e\u0301y\nabcdef");
    field->setText(0, s, false);
    QKValueRelease(s);
    QKParagraph *ring = field->getParagraphs(0), *p = ring->nextParagraph();
    p->ensureBlocks();
    QKBlock *plain = p->getBlocks();
    // Split offsets count from the start of the paragraph, not of the block: the cuts at 2, 4 and
    // 5 leave "ab", "cd", "e" and "f".
    QKBlock *flagged = plain->split(2);
    ASSERT_NE(flagged, nullptr);
    QKBlock *more = flagged->split(4);
    ASSERT_NE(more, nullptr);
    more->split(5);
    // "cd" and "e" are flagged and touch each other, so they must come out as one pair.
    flagged->setFlagged(true);
    more->setFlagged(true);
    QKIntPairArray ranges = {nullptr, 0};
    // The 4 is the unit where this paragraph starts in the field's text. Characters 1 to 3 are the
    // accented letter, "y" and the break, 4 and 5 are "ab", so "cde" is 6 to 8.
    ASSERT_TRUE(p->getFlaggedRanges(ring, 4, 0, 6, ranges));
    ASSERT_EQ(ranges.count, 1u);
    EXPECT_EQ(ranges.pairs[0].first, 6) << "two characters and a break before the paragraph, then \"ab\"";
    EXPECT_EQ(ranges.pairs[0].second, 8);
    QKIntPairArrayFree(ranges);
}

// The formatted export puts a line feed at every soft break of the laid-out text: taken out
// again they leave the plain text, and there is one for each line after a paragraph's first.
TEST_F(FieldText, TheFormattedTextBreaksWhereTheLinesWrap) {
    field->setRect({0, 0, 70, 400});
    Set("alpha beta gamma delta epsilon zeta\neta theta iota kappa");
    field->open();
    int wraps = 0;
    QKParagraph *ring = field->getParagraphs(0), *p = ring;
    do {
        QKLine *first = p->getLines(), *line = first;
        do {
            // Adds one for each line after the first of its paragraph, which is one soft break
            // each.
            wraps += line != first;
            line = line->nextLine();
        } while (line != first);
        p = p->nextParagraph();
    } while (p != ring);
    // Without several wraps the comparisons below would hold for an export that adds no breaks at
    // all.
    ASSERT_GT(wraps, 2) << "the narrow field wraps";
    QKStringRef s = nullptr;
    ASSERT_TRUE(field->exportFormattedText(0, 0, kQKFieldTextEnd, s));
    std::string formatted = Text(s), plain = Plain();
    QKValueRelease(s);
    EXPECT_EQ(std::count(formatted.begin(), formatted.end(), '\n'), std::count(plain.begin(), plain.end(), '\n') + wraps);
    std::string joined;
    size_t at = 0;
    // Walks both texts side by side. A feed is kept where the plain text has one at the same
    // place, otherwise it is a soft break and is dropped without moving on in the plain text.
    for (char c : formatted)
        if (c != '\n' || plain[at] == '\n') {
            joined += c;
            at++;
        }
    EXPECT_EQ(joined, plain);
}

// The sorter reverses; the hooks below change the field as a key handler could.
bool Reverse(QKExecutionContext &, QKStringRef const *, uint32_t count, uint32_t, uint32_t, QKExpression *,
             uint32_t *&r_order) {
    // At least one entry is allocated, so a sort of nothing still gets an array.
    QKMemoryNewArray(count != 0 ? count : 1, sizeof(uint32_t), r_order);
    // Three items give the order 2, 1, 0. The strings, the direction and the sort type are not
    // looked at, so the result depends on the count alone.
    for (uint32_t i = 0; i < count; i++)
        r_order[i] = count - 1 - i;
    return true;
}
// The hook has no argument for the field being sorted, so the test leaves it here.
QKField *g_victim;
bool ReplacingKeys(QKExecutionContext &ctx, QKStringRef const *items, uint32_t count, uint32_t d, uint32_t t,
                   QKExpression *k, uint32_t *&r_order) {
    // Changes the text while the sort is waiting for its keys, then still returns a valid order.
    // The failure must therefore come from the sort noticing the change, not from the hook.
    QKStringRef other = Str("replaced\nwhile\nsorting");
    g_victim->setText(0, other, false);
    QKValueRelease(other);
    return Reverse(ctx, items, count, d, t, k, r_order);
}
bool DeletingKeys(QKExecutionContext &ctx, QKStringRef const *items, uint32_t count, uint32_t d, uint32_t t,
                  QKExpression *k, uint32_t *&r_order) {
    // The same detaching as in TearDown, before the delete. Reverse can still run afterwards
    // because it reads only the count.
    g_victim->getParent()->removeControl(g_victim);
    g_victim->getStack()->removeControl(g_victim);
    g_victim->setParent(nullptr);
    delete g_victim;
    return Reverse(ctx, items, count, d, t, k, r_order);
}

// "a\nb\nc\n" ends in an empty paragraph. A plain reversal would bring it to the front; it has to
// stay last, so that the text still ends in a line feed.
TEST_F(FieldText, SortingRelinksParagraphsAndKeepsAnEmptyLastLineLast) {
    QKFieldSortItemsHook = Reverse;
    Set("a\nb\nc\n");
    QKExecutionContext ctx;
    EXPECT_TRUE(field->sortText(ctx, 0, kQKFieldSortLine, kQKSortAscending, kQKSortText, nullptr));
    EXPECT_EQ(Plain(), "c\nb\na\n");
    field->open();
    // The items are "x" and "y\nz": commas cut them and a line feed does not, so sorting by item
    // can move a break about. This sort also runs on an open field.
    Set("x,y\nz,");
    EXPECT_TRUE(field->sortText(ctx, 0, kQKFieldSortItem, kQKSortAscending, kQKSortText, nullptr));
    EXPECT_EQ(Plain(), "y\nz,x,") << "by items over the plain text; a trailing delimiter stays";
}

TEST_F(FieldText, KeysThatReplaceTheTextOrDeleteTheFieldFailTheSortWith551) {
    g_victim = field;
    Set("a\nb\nc");
    QKFieldSortItemsHook = ReplacingKeys;
    {
        QKExecutionContext ctx;
        EXPECT_FALSE(field->sortText(ctx, 0, kQKFieldSortLine, kQKSortAscending, kQKSortText, nullptr));
        EXPECT_EQ(Plain(), "replaced\nwhile\nsorting") << "nothing relinked";
        EXPECT_EQ(executionErrors().substr(0, 3), "551");
    }
    field->open();
    {
        QKExecutionContext ctx;
        // The hook sets the same text again, so an order applied in spite of the failure would
        // show as "sorting\nwhile\nreplaced".
        EXPECT_FALSE(field->sortText(ctx, 0, kQKFieldSortParagraph, kQKSortAscending, kQKSortText, nullptr));
        EXPECT_EQ(Plain(), "replaced\nwhile\nsorting");
    }
    field->close();
    QKFieldSortItemsHook = DeletingKeys;
    QKExecutionContext ctx;
    // Only the return value can be checked, since the field no longer exists once the hook has
    // run.
    EXPECT_FALSE(field->sortText(ctx, 0, kQKFieldSortLine, kQKSortAscending, kQKSortText, nullptr));
    field = nullptr; // deleted by the keys
}

} // namespace
