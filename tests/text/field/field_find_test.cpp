// The field's search: every mode over texts with spaces and punctuation, the string options,
// mode 5 checked against the string library's own search, marked searches that continue
// after the last match, and the found range.
#include "../model/block_world.h"

#include "script/execution_context.h"
#include "text/field/text_state.h"
#include "text/model/card_data.h"

#include <string>
#include <vector>

namespace {

// Checks the results of the field's findText by building a card's paragraphs by hand, running a
// search and comparing the found start and length. Offsets count UTF-16 units from the start of
// the whole text, with one unit for each paragraph break. A marked search leaves its match in the
// field and in the global QKtextstate, and the next marked search starts from there, so tests that
// loop over cases forget the field and clear its match before each one. The search options live in
// ctx and stay set until changed.
class FieldFind : public TextModelWorld {
protected:
    void TearDown() override {
        // QKtextstate is global and outlives the test, so the field is taken out of it before the
        // base class tears its world down.
        QKFieldTextStateForget(field);
        TextModelWorld::TearDown();
    }
    // The card's text as paragraphs (split at line feeds), kept by the field's card data.
    void setCardText(uint32_t card_id, const std::u16string &text) {
        // The last argument asks for the record to be made when the card has none yet, so a test
        // can set text for a new card id.
        QKCardData *record = field->getCardDataRecord(field->cardDataRing(), card_id, true);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(record, nullptr);
        QKParagraph *old = record->takeParagraphs();
        // The old paragraphs are detached from the record first, then unlinked one at a time, with
        // remove moving the head on until none is left.
        while (old != nullptr)
            delete static_cast<QKParagraph *>(old->remove(old));
        QKParagraph *head = nullptr;
        size_t from = 0;
        for (;;) {
            size_t at = text.find(u'\n', from);
            // Empty text still gives one empty paragraph, and a line feed at the end gives an
            // empty last one: "a\n" becomes "a" and "".
            std::u16string piece = text.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from);
            QKParagraph *p = new QKParagraph(field);
            QKStringRef s = Str16(piece);
            p->setText(s);
            QKValueRelease(s);
            p->appendTo(head);
            if (at == std::u16string::npos)
                break;
            from = at + 1;
        }
        record->setParagraphs(head);
    }
    // The found range after a marked search, or {-1, -1} when nothing was found.
    std::pair<int32_t, int32_t> find(uint32_t mode, const std::u16string &needle, bool mark = true,
                                     uint32_t card = 7) {
        QKStringRef s = Str16(needle);
        // The range read below belongs to the last marked search. With mark false it would show an
        // older match, so the unmarked check further down calls findText directly.
        bool found = field->findText(ctx, card, mode, s, mark);
        QKValueRelease(s);
        if (!found)
            return {-1, -1};
        return {field->getFoundStart(), field->getFoundLength()};
    }
    void options(bool case_sensitive, bool form_sensitive) {
        ctx.caseSensitive = case_sensitive;
        ctx.formSensitive = form_sensitive;
    }
    QKExecutionContext ctx;
};

TEST_F(FieldFind, EveryModeOverTextsWithSpacesAndPunctuation) {
    struct Case {
        const char16_t *text, *needle;
        uint32_t mode;
        bool case_sensitive;
        int32_t start, length; // -1: not found
    } cases[] = {
        // Mode 1: a word start, widened to the end of the word.
        {u"the cat, catalog.", u"cat", 1, false, 4, 3},
        {u"concat catalog", u"cat", 1, false, 7, 7},
        {u"concat", u"cat", 1, false, -1, -1},
        {u"(catalog) x", u"cat", 1, false, 1, 7},
        {u"foo bar baz", u"foo b", 1, false, 0, 3},
        {u"Catalog", u"cat", 1, false, 0, 7},
        {u"Catalog", u"cat", 1, true, -1, -1},
        // Modes 2 and 3: a separator or the edge on both sides.
        {u"catalog cat.", u"cat", 3, false, 8, 3},
        {u"catalog", u"cat", 3, false, -1, -1},
        {u"a cat-dog b", u"cat-dog", 2, false, 2, 7},
        {u"xcat dog", u"cat dog", 2, false, -1, -1},
        {u"cat\tdog", u"dog", 3, false, 4, 3},
        // Modes 4 and 5: anywhere.
        {u"concatenate", u"cat", 5, false, 3, 3},
        {u"concatenate", u"CAT", 4, false, 3, 3},
        {u"concatenate", u"CAT", 4, true, -1, -1},
        {u"a, b; c", u", b;", 5, false, 1, 4},
    };
    for (const Case &c : cases) {
        // Narrowing each unit to a char can garble text outside ASCII, but this string is only a
        // label for failures.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + " / mode " +
                     std::to_string(c.mode));
        // Without this reset a marked search would go on after the previous row's match and could
        // miss one near the start.
        QKFieldTextStateForget(field);
        field->clearFound();
        setCardText(7, c.text);
        options(c.case_sensitive, false);
        EXPECT_EQ(find(c.mode, c.needle), std::make_pair(c.start, c.length));
    }
}

TEST_F(FieldFind, StringModeAgreesWithTheStringSearchUnderEveryOption) {
    const char16_t *texts[] = {u"Hello, World! hello world.", u"   spaced   out  ", u"r\u00e9sum\u00e9 RE\u0301SUME\u0301",
                               u"a.b.c", u"no match here"};
    const char16_t *needles[] = {u"hello", u"World", u"o", u"  out", u"r\u00e9sum\u00e9", u"re\u0301sume\u0301", u".c",
                                 u"zzz"};
    const bool flags[][2] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const char16_t *text : texts)
        for (const char16_t *needle : needles)
            for (const auto &f : flags) {
                SCOPED_TRACE(std::to_string(f[0]) + std::to_string(f[1]));
                QKFieldTextStateForget(field);
                field->clearFound();
                setCardText(7, text);
                options(f[0], f[1]);
                QKStringRef haystack = Str16(text), pattern = Str16(needle);
                uint32_t index = 0;
                // Both searches take their options from the same ctx, so options() has to run
                // before this call.
                bool expected = QKStringFirstIndexOf(haystack, pattern, 0, ctx.getStringOptions(), index);
                std::pair<int32_t, int32_t> got = find(5, needle);
                EXPECT_EQ(got.first >= 0, expected);
                // The index means something only when the string search succeeded; a disagreement
                // about success is already reported above. Lengths are not compared, since the two
                // spellings of the accented word differ in size: 6 units composed, 8 with
                // combining marks.
                if (expected && got.first >= 0) {
                    EXPECT_EQ(uint32_t(got.first), index);
                }
                QKValueRelease(haystack);
                QKValueRelease(pattern);
            }
}

TEST_F(FieldFind, CaseSensitiveSearchesOfNativeTextOverSeveralParagraphs) {
    // Case-sensitive searches of native text skip through each paragraph's bytes; matches
    // near the ends, overlapping prefixes and rejected matches must come out as before.
    struct Case {
        // Starts are counted over the whole text: in "cats\nbig cat" the second paragraph begins
        // at 5 and its "cat" is 4 further on, which gives 9.
        const char16_t *text, *needle;
        uint32_t mode;
        int32_t start, length; // -1: not found
    } cases[] = {
        {u"xyz\nabcab", u"cab", 5, 6, 3},
        {u"aaab", u"aab", 5, 1, 3},
        {u"ab\ncd", u"bc", 5, -1, -1}, // no match across a paragraph break
        {u"short\nexactly", u"exactly", 5, 6, 7},
        {u"ab", u"abc", 5, -1, -1},
        {u"q\nwq", u"q", 5, 0, 1},
        {u"w\nwq", u"q", 5, 3, 1},
        {u"Zebra zebra", u"zebra", 5, 6, 5},
        {u"caf\u00e9 menu", u"\u00e9 m", 5, 3, 3},
        {u"abcabd", u"abd", 5, 3, 3},
        // Paragraphs long enough to be scanned in blocks: a match past the first blocks,
        // places where only the first and last units agree, and a first unit everywhere.
        {u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxzebrayyyyyyyyyyyyyyyyyyyy", u"zebra", 5, 40, 5},
        {u"zeXra zeXra zeXra zeXra zeXra zeXra zeXra zeXra zebra", u"zebra", 5, 48, 5},
        {u"qqqqqqqqqqqqqqqqqq\nqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqz", u"qz", 5, 49, 2},
        {u"zeXra zeXra zeXra zeXra zeXra zeXra zeXra zeXra zebr", u"zebra", 5, -1, -1},
        {u"concat cat", u"cat", 1, 7, 3},  // the match inside a word is passed over
        {u"cats\nbig cat", u"cat", 3, 9, 3}, // a word only in the second paragraph
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + " / mode " +
                     std::to_string(c.mode));
        // The expected range is the same with either form setting, so each row runs twice from a
        // fresh state.
        for (bool form_sensitive : {false, true}) {
            QKFieldTextStateForget(field);
            field->clearFound();
            setCardText(7, c.text);
            options(true, form_sensitive);
            EXPECT_EQ(find(c.mode, c.needle), std::make_pair(c.start, c.length));
        }
    }
}

TEST_F(FieldFind, AMarkedSearchContinuesAfterTheLastMatchAndNeverWraps) {
    setCardText(7, u"ab x ab\nab");
    options(false, false);
    EXPECT_EQ(find(4, u"ab"), std::make_pair(0, 2));
    EXPECT_EQ(QKtextstate.found, field);
    EXPECT_EQ(find(4, u"ab"), std::make_pair(5, 2));
    EXPECT_EQ(find(4, u"ab"), std::make_pair(8, 2)) << "the second paragraph starts after the break";
    // The failed search does not wrap back to 0, and it keeps the last match, so the start is
    // still 8 below.
    EXPECT_EQ(find(4, u"ab"), std::make_pair(-1, -1));
    // An unmarked search answers from the start and leaves the found text alone.
    EXPECT_EQ(field->getFoundStart(), 8);
    // The only "x" is at 3, before the kept match at 8, so a search that continued from there
    // would not find it.
    QKStringRef s = Str("x");
    EXPECT_TRUE(field->findText(ctx, 7, 5, s, false));
    QKValueRelease(s);
    EXPECT_EQ(field->getFoundStart(), 8);
    field->clearFound();
    EXPECT_EQ(field->getFoundLength(), 0);
    EXPECT_EQ(QKtextstate.found, nullptr);
}

TEST_F(FieldFind, AnotherFieldsFoundTextIsClearedByANewMatch) {
    // setCardText fills only the fixture's field, so this one gets its paragraph by hand. appendTo
    // turns the null head into the start of the new ring.
    QKField other;
    QKCardData *record = other.getCardDataRecord(other.cardDataRing(), 7, true);
    QKParagraph *p = new QKParagraph(&other);
    QKStringRef t = Str("needle");
    p->setText(t);
    QKValueRelease(t);
    QKParagraph *head = nullptr;
    p->appendTo(head);
    record->setParagraphs(head);
    QKStringRef s = Str("needle");
    ASSERT_TRUE(other.findText(ctx, 7, 5, s, true));
    EXPECT_EQ(QKtextstate.found, &other);
    setCardText(7, u"a needle");
    // The global state holds one found field at a time: this match takes the place over, and the
    // former holder's range drops to length 0.
    ASSERT_TRUE(field->findText(ctx, 7, 5, s, true));
    QKValueRelease(s);
    EXPECT_EQ(QKtextstate.found, field);
    EXPECT_EQ(other.getFoundLength(), 0);
    // TearDown forgets only the fixture's field, so this local one is removed here.
    QKFieldTextStateForget(&other);
}

TEST_F(FieldFind, ADeletedFieldLeavesEveryRoleOfTheTextState) {
    // Allocated on the heap so that the test can delete it and then look at the globals.
    QKField *other = new QKField;
    QKCardData *record = other->getCardDataRecord(other->cardDataRing(), 7, true);
    QKParagraph *p = new QKParagraph(other);
    QKStringRef t = Str("needle");
    p->setText(t);
    QKValueRelease(t);
    QKParagraph *head = nullptr;
    p->appendTo(head);
    record->setParagraphs(head);
    QKStringRef s = Str("needle");
    ASSERT_TRUE(other->findText(ctx, 7, 5, s, true));
    QKValueRelease(s);
    ASSERT_EQ(QKtextstate.found, other) << "a closed field holds found text of its card data";
    // The search sets only the found role; the other two are set by hand so that the deletion has
    // all three to clear.
    QKtextstate.clicked = other;
    QKactivefield = other;
    delete other;
    EXPECT_EQ(QKtextstate.found, nullptr);
    EXPECT_EQ(QKtextstate.clicked, nullptr);
    EXPECT_EQ(QKactivefield, nullptr);
}

TEST_F(FieldFind, DontSearchMissingCardsAndEmptyTextFindNothing) {
    setCardText(7, u"text");
    EXPECT_EQ(find(5, u"text", true, 8).first, -1) << "no record for card 8";
    EXPECT_EQ(find(5, u""), std::make_pair(-1, -1));
    field->setFlag(true, kQKFieldFlagDontSearch);
    EXPECT_EQ(find(5, u"text"), std::make_pair(-1, -1));
    // The flag has to go before the shared text is tried, or that search would be refused too.
    field->setFlag(false, kQKFieldFlagDontSearch);
    field->setFlag(true, kQKFieldFlagSharedText);
    // Shared text is kept under card id 0. The searches above all failed, so there is no earlier
    // match to continue from, and "text" is found after the 7 units of "shared ".
    setCardText(0, u"shared text");
    EXPECT_EQ(find(5, u"text", true, 99), std::make_pair(7, 4)) << "shared text answers for any card";
}

TEST_F(FieldFind, TheFoundRangeAsALine) {
    setCardText(7, u"one\ntwo three\nfour");
    options(false, false);
    // The range needs the current paragraphs: the field is shown on card 7.
    QKCardData *record = field->getCardDataRecord(field->cardDataRing(), 7, false);
    // The paragraphs move from the record to the field, so only one of them holds the ring while
    // the field counts as open.
    field->setCurrentParagraphs(record->takeParagraphs());
    field->adjustOpenCount(1);
    int32_t start = 0, end = 0;
    // Nothing has been found yet, so there is no range to give.
    EXPECT_FALSE(field->getFoundRange(false, false, start, end));
    ASSERT_EQ(find(5, u"thr"), std::make_pair(8, 3));
    ASSERT_TRUE(field->getFoundRange(false, false, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(8, 11));
    // The first flag widens the range to the whole line and the second adds its break. Ends are
    // exclusive: "two three" covers 4 to 13, and 14 with the break at 13.
    ASSERT_TRUE(field->getFoundRange(true, false, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 13));
    ASSERT_TRUE(field->getFoundRange(true, true, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 14));
    // This search continues after the match at 8, and "fo" at 14 lies beyond it.
    ASSERT_EQ(find(5, u"fo"), std::make_pair(14, 2));
    ASSERT_TRUE(field->getFoundRange(true, true, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(14, 18)) << "the last line has no break";
    field->adjustOpenCount(-1);
    // The ring goes back to the record before the field lets go of it, so it is neither lost nor
    // left with two holders.
    record->setParagraphs(field->getCurrentParagraphs());
    field->setCurrentParagraphs(nullptr);
}

} // namespace
