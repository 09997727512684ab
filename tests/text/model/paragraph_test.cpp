// Paragraphs: finding blocks, editing across blocks, splitting and joining, caret moves,
// deletion actions, and the stack-file record with its limits.
#include "paragraph_world.h"

#include "objects/object_visitor.h"
#include "runtime/globals.h"

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

class Paragraphs : public ParagraphWorld {};

// A paragraph has no block at all until open() gives it an empty one, so getBlocks() is null
// before it. Typing then grows that block instead of adding a second: the pair of index and length
// goes from {0, 0} to {0, 2}.
TEST_F(Paragraphs, ANewParagraphOpensWithOneEmptyBlockThatTypingGrows) {
    QKParagraph *paragraph = new QKParagraph(field);
    rings.push_back(paragraph);
    EXPECT_EQ(paragraph->getBlocks(), nullptr);
    paragraph->open(font);
    EXPECT_EQ(blockRanges(paragraph), (Ranges{{0, 0}}));
    QKStringRef typed = Str("hi");
    paragraph->insertText(typed);
    QKValueRelease(typed);
    EXPECT_EQ(blockRanges(paragraph), (Ranges{{0, 2}}));
    EXPECT_EQ(paragraph->getCaret(), 2);
}

TEST_F(Paragraphs, BlockAtFollowsTheLookupAndInsertionRules) {
    // "abc" | "def" | "" | "gh"
    QKParagraph *paragraph = make(u"abcdefgh");
    cutBlocks(paragraph, {3, 6});
    QKBlock *b0 = paragraph->getBlocks(), *b1 = b0->nextBlock(), *b3 = b1->nextBlock();
    // Splitting the middle block at its own end leaves an empty block at 6, ahead of b3. The ring
    // is now [0, 3), [3, 6), [6, 6), [6, 8), so index 6 has three candidates: b1 ends there, the
    // empty block sits there and b3 starts there.
    QKBlock *empty = b1->split(6);
    ASSERT_EQ(empty->nextBlock(), b3);
    struct Case {
        int32_t index;
        bool insertion, prefer_earlier;
        uint8_t affinity;
        QKBlock *expected;
        const char *why;
    } cases[] = {
        {1, false, false, 1, b0, "inside"},
        {3, false, false, 1, b1, "a boundary goes to the later block"},
        {3, false, true, 1, b0, "unless the earlier is preferred after a forward move"},
        {3, false, true, 0, b1, "after a backward move the later block"},
        {kQKParagraphNone, false, false, 1, b0, "none means 0"},
        {99, false, false, 1, b3, "past every block the last"},
        {3, true, false, 1, b0, "typing at a boundary extends the block before"},
        {6, true, false, 1, empty, "an empty block waiting for text takes it"},
        {8, true, false, 1, b3, "the end of the text"},
    };
    for (const Case &c : cases) {
        // The cases share one paragraph, so the affinity has to be set again for each. It alone
        // separates the two rows that ask for index 3 with the earlier block preferred: 1 gives
        // b0, 0 gives b1.
        paragraph->setAffinity(c.affinity);
        EXPECT_EQ(paragraph->blockAt(c.index, c.insertion, c.prefer_earlier), c.expected) << c.why;
    }
}

TEST_F(Paragraphs, TextTypedNextToAnImageGoesIntoAPlainBlock) {
    // "ab" then an image block over "*".
    QKParagraph *paragraph = make(u"ab*");
    cutBlocks(paragraph, {2});
    QKBlock *image = paragraph->getBlocks()->nextBlock();
    QKStringRef source = Str("7");
    ASSERT_TRUE(image->setImageSource(source));
    QKValueRelease(source);
    // With the insertion flag blockAt is more than a lookup. Extending the block before, the usual
    // rule at a boundary, would put text into the image, so an empty block {3, 0} turns up after
    // it. Callers must expect the block ring to change.
    QKBlock *chosen = paragraph->blockAt(3, true);
    EXPECT_NE(chosen, image);
    EXPECT_FALSE(chosen->isImage());
    EXPECT_EQ(chosen->getIndex(), 3);
    EXPECT_EQ(chosen->getLength(), 0);
    EXPECT_EQ(chosen->previousBlock(), image);
    // At the image's start the block before it takes the text.
    EXPECT_EQ(paragraph->blockAt(2, true), paragraph->getBlocks());
    paragraph->setCaret(3);
    QKStringRef typed = Str("z");
    // The letter lands in the empty block behind the image, which is why the image still covers
    // just its one "*".
    paragraph->insertText(typed);
    QKValueRelease(typed);
    EXPECT_EQ(textOf(paragraph), u"ab*z");
    EXPECT_EQ(image->getLength(), 1);
    expectTiles(paragraph);
}

// The text would read "Ax", break, "yB"; the line feed itself is kept in neither paragraph. The
// caret travels with the typed text, so the second paragraph has it after "y" at 1 and the first
// one's goes back to 0.
TEST_F(Paragraphs, InsertingALineFeedSplitsTheParagraph) {
    QKParagraph *paragraph = make(u"AB");
    paragraph->setCaret(1);
    QKStringRef typed = Str16(u"x\ny");
    EXPECT_TRUE(paragraph->insertText(typed));
    QKValueRelease(typed);
    QKParagraph *second = paragraph->nextParagraph();
    ASSERT_NE(second, paragraph);
    EXPECT_EQ(textOf(paragraph), u"Ax");
    EXPECT_EQ(textOf(second), u"yB");
    EXPECT_EQ(second->getCaret(), 1);
    EXPECT_EQ(paragraph->getCaret(), 0);
    // Paragraphs are linked in a ring, so the new one, placed after the first, leads back to it.
    EXPECT_EQ(second->nextParagraph(), paragraph);
    expectTiles(paragraph);
    expectTiles(second);
}

// Both U+2029 and the line feed count as breaks. With blocks [0, 2) and [2, 4) and the caret at 3,
// the "a" joins "3" in the second block, giving {2, 2}, while "4" moves behind "c" into the last
// paragraph.
TEST_F(Paragraphs, SeveralBreaksMakeSeveralParagraphsAndKeepEachBlockStyle) {
    QKParagraph *paragraph = make(u"1234");
    cutBlocks(paragraph, {2});
    paragraph->setCaret(3);
    QKStringRef typed = Str16(u"a\u2029b\nc");
    EXPECT_TRUE(paragraph->insertText(typed));
    QKValueRelease(typed);
    std::vector<std::u16string> texts;
    // A do-while is needed because the ring has no null end: the walk starts at the paragraph that
    // also ends it.
    QKParagraph *each = paragraph;
    do {
        texts.push_back(textOf(each));
        expectTiles(each);
        each = each->nextParagraph();
    } while (each != paragraph);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"123a", u"b", u"c4"}));
    EXPECT_EQ(blockRanges(paragraph), (Ranges{{0, 2}, {2, 2}}));
}

TEST_F(Paragraphs, DeletingAcrossThreeBlocksRemovesTheMiddleOne) {
    QKParagraph *paragraph = make(u"aaabbbccc");
    cutBlocks(paragraph, {3, 6});
    paragraph->setCaret(9);
    // The range [1, 8) takes two letters of the first block, all of the second and two of the
    // third. The emptied middle block is removed, the last one moves down to index 1, and the
    // caret drops by the 7 removed units from 9 to 2.
    paragraph->deleteRange(1, 8);
    EXPECT_EQ(textOf(paragraph), u"ac");
    EXPECT_EQ(blockRanges(paragraph), (Ranges{{0, 1}, {1, 1}}));
    EXPECT_EQ(paragraph->getCaret(), 2);
    paragraph->deleteRange(0, 2);
    EXPECT_EQ(blockRanges(paragraph), (Ranges{{0, 0}})) << "an emptied paragraph keeps one empty block";
    EXPECT_FALSE(paragraph->deleteRange(0, 5)) << "an end beyond the text does nothing";
    expectTiles(paragraph);
}

TEST_F(Paragraphs, SplitDropsAVerticalTabAndJoinPutsTheTextBack) {
    QKParagraph *paragraph = make(u"ab\vcd");
    cutBlocks(paragraph, {1, 4});
    paragraph->setCaret(4);
    // Index 2 is the vertical tab, which goes into neither half. The caret at 4 therefore becomes
    // 4 - 2 - 1 = 1 in the second paragraph, and the middle block [1, 4) is divided into "b" on
    // one side and "c" on the other.
    QKParagraph *second = paragraph->split(2);
    EXPECT_EQ(textOf(paragraph), u"ab");
    EXPECT_EQ(textOf(second), u"cd");
    EXPECT_EQ(second->getCaret(), 1);
    expectTiles(paragraph);
    expectTiles(second);
    EXPECT_EQ(blockRanges(second), (Ranges{{0, 1}, {1, 1}}));
    // Joining brings back the letters but not the dropped tab, so the text is "abcd". The caret is
    // at 2, where the halves meet, and the paragraph is alone in its ring again.
    paragraph->joinNext(false);
    EXPECT_EQ(paragraph->nextParagraph(), paragraph);
    EXPECT_EQ(textOf(paragraph), u"abcd");
    EXPECT_EQ(paragraph->getCaret(), 2);
    expectTiles(paragraph);
}

TEST_F(Paragraphs, CopyRangeKeepsTheBlocksInsideTheRange) {
    QKParagraph *paragraph = make(u"aa\vbbcc");
    cutBlocks(paragraph, {3, 5});
    // Blocks are clipped to the range and moved down by its start: [0, 3), [3, 5), [5, 7) cut to
    // [2, 6) become {0, 1}, {1, 2}, {3, 1}. Unlike split(), the copy loses no character at its
    // start.
    QKParagraph *copy = paragraph->copyRange(2, 6);
    rings.push_back(copy);
    EXPECT_EQ(textOf(copy), u"\vbbc") << "a vertical tab at the range's start is kept";
    EXPECT_EQ(blockRanges(copy), (Ranges{{0, 1}, {1, 2}, {3, 1}}));
    expectTiles(copy);
}

// A nonzero result means the paragraph could not make the move, and the caret stays. It is mostly
// the action itself, but a word move at the edge hands back the matching character move. Zero does
// not prove movement: kQKCaretStart at 0, kQKCaretEnd at the end and the unknown action 99 return
// it with the caret unchanged.
TEST_F(Paragraphs, CaretMovesAndTheirCodesAtTheEdges) {
    struct Case {
        std::u16string text;
        int32_t caret, action, result, after;
    } cases[] = {
        {u"ab cd", 5, kQKCaretBackWord, 0, 3},
        {u"ab cd", 3, kQKCaretBackWord, 0, 0},
        {u"ab cd", 4, kQKCaretBackWord, 0, 3},
        {u"ab cd", 0, kQKCaretBackWord, kQKCaretBackChar, 0},
        {u"ab cd", 0, kQKCaretForwardWord, 0, 2},
        {u"ab cd", 2, kQKCaretForwardWord, 0, 5},
        {u"ab cd", 5, kQKCaretForwardWord, kQKCaretForwardChar, 5},
        {u"e\u0301x", 2, kQKCaretBackChar, 0, 0},
        {u"e\u0301x", 0, kQKCaretForwardChar, 0, 2},
        {u"ab", 0, kQKCaretBackChar, kQKCaretBackChar, 0},
        {u"ab", 2, kQKCaretForwardChar, kQKCaretForwardChar, 2},
        {u"ab", 1, kQKCaretLeftChar, 0, 0},
        {u"ab", 1, kQKCaretRightChar, 0, 2},
        {u"ab", 1, kQKCaretParagraphStart, 0, 0},
        {u"ab", 0, kQKCaretParagraphStart, kQKCaretParagraphStart, 0},
        {u"ab", 1, kQKCaretParagraphEnd, 0, 2},
        {u"ab", 2, kQKCaretParagraphEnd, kQKCaretParagraphEnd, 2},
        {u"ab", 0, kQKCaretStart, 0, 0},
        {u"ab", 2, kQKCaretEnd, 0, 2},
        {u"One. Two.", 9, kQKCaretBackSentence, 0, 5},
        {u"One. Two.", 5, kQKCaretBackSentence, 0, 0},
        {u"  One.", 2, kQKCaretBackSentence, kQKCaretBackSentence, 2},
        {u"One. Two.", 0, kQKCaretForwardSentence, 0, 5},
        {u"One. Two.", 9, kQKCaretForwardSentence, kQKCaretForwardSentence, 9},
        {u"ab", 1, 99, 0, 1},
    };
    for (const Case &c : cases) {
        // A fresh paragraph for each row keeps the caret of one case from leaking into the next.
        // In the rows with a combining accent, "e" and U+0301 are crossed as one character, so the
        // caret never rests at 1.
        QKParagraph *paragraph = make(c.text);
        paragraph->setCaret(c.caret);
        EXPECT_EQ(paragraph->moveCaret(c.action), c.result) << "action " << c.action << " from " << c.caret;
        EXPECT_EQ(paragraph->getCaret(), c.after) << "action " << c.action << " from " << c.caret;
    }
}

TEST_F(Paragraphs, VisualMovesFollowTheDisplayOrder) {
    field->setCursorMovement(1);
    // "ab" then Hebrew: displayed "ab" then the Hebrew reversed.
    QKParagraph *paragraph = make(u"ab\u05d0\u05d1\u05d2");
    paragraph->layoutIfNeeded();
    paragraph->setCaret(2);
    // Index 2 lies between the left-to-right and right-to-left text, where one index can stand for
    // two places on screen. Affinity 1, as after a forward move, puts the caret at the end of
    // "ab".
    paragraph->setAffinity(1);
    // Right from the end of "ab" enters the Hebrew at its visual left, its logical end.
    EXPECT_EQ(paragraph->moveCaret(kQKCaretRightChar), 0);
    EXPECT_EQ(paragraph->getCaret(), 4);
    // Right again moves back in logical order inside the right-to-left run.
    EXPECT_EQ(paragraph->moveCaret(kQKCaretRightChar), 0);
    EXPECT_EQ(paragraph->getCaret(), 3);
    // Logical only: left is backward whatever the direction.
    paragraph->setCaret(4);
    EXPECT_EQ(paragraph->moveCaret(kQKCaretLeftChar, true), 0);
    EXPECT_EQ(paragraph->getCaret(), 3);
}

// Status 0 comes with a removed paragraph, while -1 at the start of the text and 1 at its end
// leave the pointer null. The unknown action 7 also gives 0, with an empty removed paragraph.
// Deleting back by code point can take just the accent off U+00E9, so the removed text need not
// have stood in the original as such.
TEST_F(Paragraphs, DeletionActionsRemoveTheirRangeAndHandItBack) {
    struct Case {
        std::u16string text;
        int32_t caret, action, status;
        std::u16string left, removed;
    } cases[] = {
        {u"ab cd", 5, kQKDeleteBackChar, 0, u"ab c", u"d"},
        {u"ab cd", 0, kQKDeleteBackChar, -1, u"ab cd", u""},
        {u"\u00e9", 1, kQKDeleteBackCodePoint, 0, u"e", u"\u0301"},
        {u"x\u00e9y", 2, kQKDeleteBackCodePoint, 0, u"xey", u"\u0301"},
        {u"ab", 0, kQKDeleteBackCodePoint, -1, u"ab", u""},
        {u"ab cd", 5, kQKDeleteBackWord, 0, u"ab ", u"cd"},
        {u"ab cd", 3, kQKDeleteBackWord, 0, u"cd", u"ab "},
        {u"ab cd", 0, kQKDeleteBackWord, -1, u"ab cd", u""},
        {u"ab cd", 0, kQKDeleteForwardChar, 0, u"b cd", u"a"},
        {u"ab cd", 5, kQKDeleteForwardChar, 1, u"ab cd", u""},
        {u"ab cd", 0, kQKDeleteForwardWord, 0, u" cd", u"ab"},
        {u"ab cd", 2, kQKDeleteForwardWord, 0, u"ab", u" cd"},
        {u"ab cd", 5, kQKDeleteForwardWord, 1, u"ab cd", u""},
        {u"ab cd", 4, kQKDeleteToLineStart, 0, u"d", u"ab c"},
        {u"ab cd", 1, kQKDeleteToEnd, 0, u"a", u"b cd"},
        {u"ab cd", 1, 7, 0, u"ab cd", u""},
    };
    for (const Case &c : cases) {
        QKParagraph *paragraph = make(c.text);
        paragraph->setCaret(c.caret);
        QKParagraph *removed = nullptr;
        EXPECT_EQ(paragraph->deleteByAction(c.action, removed), c.status) << "action " << c.action;
        EXPECT_EQ(textOf(paragraph), c.left) << "action " << c.action;
        if (c.status == 0) {
            ASSERT_NE(removed, nullptr);
            EXPECT_EQ(textOf(removed), c.removed) << "action " << c.action;
            // The removed text comes as a paragraph of its own that belongs to the caller, so the
            // test must delete it.
            delete removed;
        } else
            EXPECT_EQ(removed, nullptr);
        expectTiles(paragraph);
    }
}

// A visitor that logs what it sees and stops at the n-th block.
struct LoggingVisitor : QKObjectVisitor {
    std::vector<std::string> seen;
    // Compared with a position in the log, not with a block's index. The default of -1 matches no
    // entry, so the walk then runs to its end.
    int stop_at_block = -1;
    bool onParagraph(QKParagraph *paragraph) override {
        seen.push_back("paragraph " + std::to_string(paragraph->getLength()));
        return true;
    }
    bool onBlock(QKBlock *block) override {
        seen.push_back("block " + std::to_string(block->getIndex()));
        // The entry just logged is at size - 1. A paragraph entry counts too: with the paragraph
        // visited last, 1 stops at the second block, but with it first, 1 would be the first
        // block.
        return int(seen.size()) - 1 != stop_at_block;
    }
};

TEST_F(Paragraphs, AVisitorSeesTheParagraphAndEachBlockInTheOrderAsked) {
    QKParagraph *paragraph = make(u"abcdef");
    cutBlocks(paragraph, {2, 4});
    LoggingVisitor first;
    EXPECT_TRUE(paragraph->visit(&first, kQKVisitParagraphFirst));
    EXPECT_EQ(first.seen, (std::vector<std::string>{"paragraph 6", "block 0", "block 2", "block 4"}));
    LoggingVisitor last;
    EXPECT_TRUE(paragraph->visit(&last, kQKVisitParagraphLast));
    EXPECT_EQ(last.seen, (std::vector<std::string>{"block 0", "block 2", "block 4", "paragraph 6"}));
    LoggingVisitor stopping;
    stopping.stop_at_block = 1;
    // Stopping also skips the paragraph that was due after the blocks, so the log ends at "block
    // 2" and visit() returns false.
    EXPECT_FALSE(paragraph->visit(&stopping, kQKVisitParagraphLast)) << "the visitor ends the walk";
    EXPECT_EQ(stopping.seen, (std::vector<std::string>{"block 0", "block 2"}));
}

// ---------------------------------------------------------------------------------------
// The record

class ParagraphRecords : public ParagraphWorld {
protected:
    // The text must stay native, one byte a character, because the length tests count bytes; the
    // same text in UTF-16 would take twice as many.
    QKParagraph *makeNative(const std::string &text) {
        QKParagraph *paragraph = new QKParagraph(field);
        QKStringRef string = Str(text.c_str());
        paragraph->setText(string);
        QKValueRelease(string);
        EXPECT_TRUE(QKStringIsNative(paragraph->getText()));
        rings.push_back(paragraph);
        return paragraph;
    }
    void TearDown() override {
        // save() sets this global and leaves it set, so it is put back here, where a test that
        // stopped at a failed assertion still passes through.
        QKstackfileversion = saved_version;
        ParagraphWorld::TearDown();
    }
    std::vector<uint8_t> save(QKParagraph *paragraph, uint32_t version, QKStreamStatus expected = kQKStreamOk) {
        QKstackfileversion = version;
        QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
        EXPECT_EQ(paragraph->save(stream, 0), expected);
        void *bytes = nullptr;
        uint32_t count = 0;
        // A file that cannot be closed with its buffer gives an empty vector, which is also what
        // the tests of refused records look for.
        if (QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count) != 0)
            return {};
        std::vector<uint8_t> out(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + count);
        // Closing hands the buffer over to this helper, so it is freed once its bytes are copied
        // into the vector.
        QKMemoryDeallocate(bytes);
        return out;
    }
    // Reads a paragraph record (its tag first) and then the byte after it.
    QKParagraph *load(const std::vector<uint8_t> &bytes, uint32_t version, QKStreamStatus expected = kQKStreamOk) {
        QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
        uint8_t tag = 0;
        // The tag is consumed here because the paragraph's own load() starts at the byte behind it
        // and learns about the tag only through its last argument.
        EXPECT_EQ(QKStreamReadUInt8(tag, stream), kQKStreamOk);
        QKParagraph *paragraph = new QKParagraph(field);
        rings.push_back(paragraph);
        EXPECT_EQ(paragraph->load(stream, version, tag == 26), expected);
        after = 0;
        // The number of blocks is not stored, so the reader has to look at the next tag to know
        // that it is done. Reading one more byte here shows whether that tag was left in the
        // stream.
        after_status = QKStreamReadUInt8(after, stream);
        QKSystemCloseFile(stream);
        return paragraph;
    }
    uint32_t saved_version = QKstackfileversion;
    uint8_t after = 0;
    QKStreamStatus after_status = 0;
};

TEST_F(ParagraphRecords, UTF16TextAtVersion6000IsBigEndianBytesWithByteOffsets) {
    QKParagraph *paragraph = make(u"a\u05d0bc");
    cutBlocks(paragraph, {1});
    paragraph->getBlocks()->nextBlock()->setShift(1);
    std::vector<uint8_t> bytes = save(paragraph, 6000);
    ASSERT_GE(bytes.size(), 12u);
    // Tag 12, a 2-byte length counting the 0 byte, the UTF-16 units big-endian.
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 12);
    // Four units make 8 bytes, and the closing 0 makes the length 9. The Hebrew letter U+05D0
    // appears as 0x05, 0xd0, high byte first.
    EXPECT_EQ(head, (std::vector<uint8_t>{12, 0, 9, 0, 'a', 0x05, 0xd0, 0, 'b', 0, 'c', 0}));
    // The last block's index and length words are byte offsets: 2 and 6.
    std::vector<uint8_t> tail(bytes.end() - 4, bytes.end());
    // The block covers units [1, 4), so both its index 1 and its length 3 are doubled.
    EXPECT_EQ(tail, (std::vector<uint8_t>{0, 2, 0, 6}));
    bytes.push_back(99);
    QKParagraph *back = load(bytes, 6000);
    EXPECT_EQ(textOf(back), u"a\u05d0bc");
    EXPECT_EQ(blockRanges(back), blockRanges(paragraph));
    EXPECT_EQ(after, 99) << "the byte after the record is left for the caller";
}

TEST_F(ParagraphRecords, RoundTripsAtEveryVersionForm) {
    for (uint32_t version : {2000u, 5500u, 6000u, 7000u}) {
        QKParagraph *paragraph = make(u"one two\tthree");
        cutBlocks(paragraph, {4, 8});
        QKColor red = {0, 0xffff, 0, 0, 0};
        paragraph->getBlocks()->nextBlock()->setForeColor(&red);
        std::vector<uint8_t> bytes = save(paragraph, version);
        // 12 is the tag of a following paragraph, as in a real sequence of records, and must end
        // the block list without being consumed.
        bytes.push_back(12);
        QKParagraph *back = load(bytes, version);
        EXPECT_EQ(textOf(back), textOf(paragraph)) << version;
        EXPECT_EQ(blockRanges(back), (Ranges{{0, 4}, {4, 4}, {8, 5}})) << version;
        QKColor color = {};
        // The colour was set on the middle block alone, so finding it there shows that styles stay
        // with their own range as well as that the ranges survive.
        EXPECT_TRUE(back->getBlocks()->nextBlock()->getForeColor(color)) << version;
        EXPECT_EQ(color.red, 0xffff);
        EXPECT_EQ(after, 12) << version;
    }
}

TEST_F(ParagraphRecords, ALegacyTextTooLongForItsLengthIsRefusedAndNothingIsWritten) {
    std::u16string text(40000, u'\u05d0'); // 80,000 bytes of UTF-16
    QKParagraph *paragraph = make(text);
    // 80,000 bytes and the closing 0 do not fit a 16-bit length. The save reports an error and
    // leaves no bytes, not even the tag, so no cut-off record is produced.
    EXPECT_TRUE(save(paragraph, 6000, kQKStreamError).empty());
    // Native text: the length word would need 65,536 with its 0 byte.
    EXPECT_TRUE(save(makeNative(std::string(65535, 'a')), 2000, kQKStreamError).empty());
    // The longest native text that fits: 65,534 characters and the closing 0 make 65,535. In front
    // are the tag and the 2-byte length, and behind them 9 bytes, the size of one plain block
    // record.
    EXPECT_EQ(save(makeNative(std::string(65534, 'a')), 2000).size(), 1u + 2 + 65535 + 9);
    // From 7000 the length is compact and the text is written whole.
    std::vector<uint8_t> bytes = save(paragraph, 7000);
    QKParagraph *back = load(bytes, 7000);
    EXPECT_EQ(back->getLength(), 40000u);
}

TEST_F(ParagraphRecords, ABlockPastThe16BitOffsetsIsLeftOutAndReadsBackUnstyled) {
    std::u16string text(40000, u'a');
    QKParagraph *paragraph = make(text);
    // Offsets are stored as bytes, two per unit. The second block starts at 20 but its length
    // would be 79,960, and the third would start at 79,980; both exceed 65,535.
    cutBlocks(paragraph, {10, 39990});
    QKColor blue = {0, 0, 0, 0xffff, 0};
    paragraph->getBlocks()->nextBlock()->nextBlock()->setForeColor(&blue);
    paragraph->getBlocks()->nextBlock()->setShift(2);
    std::vector<uint8_t> bytes = save(paragraph, 7000);
    QKParagraph *back = load(bytes, 7000);
    EXPECT_EQ(back->getLength(), 40000u);
    expectTiles(back);
    // The first block fits; the others start past code unit 32,767 or run past it.
    QKBlock *first = back->getBlocks();
    EXPECT_EQ(first->getIndex(), 0);
    EXPECT_EQ(first->getLength(), 10);
    QKColor color = {};
    for (QKBlock *block = first->nextBlock(); block != first; block = block->nextBlock())
        EXPECT_FALSE(block->getForeColor(color));
}

TEST_F(ParagraphRecords, TheReaderMakesBlocksTileTheText) {
    // 7000: text "abcdef", blocks at stored (bytes) [2, 4), [6, 100) and [40, 2): a gap at the
    // start, one running past the text and one beyond it.
    auto block = [](uint16_t index, uint16_t length) {
        // A plain block record of 9 bytes: tag 13, four flag bytes, then index and length as
        // big-endian words. 0x20 is the flag the UTF-16 blocks in these tests carry.
        return std::vector<uint8_t>{13, 0x20, 0, 0, 0, uint8_t(index >> 8), uint8_t(index), uint8_t(length >> 8),
                                    uint8_t(length)};
    };
    std::vector<uint8_t> bytes = {12, 0, 6, 'a', 'b', 'c', 'd', 'e', 'f'};
    for (auto b : {block(2, 4), block(6, 100), block(40, 2)})
        bytes.insert(bytes.end(), b.begin(), b.end());
    bytes.push_back(1);
    QKParagraph *back = load(bytes, 7000);
    EXPECT_EQ(textOf(back), u"abcdef");
    expectTiles(back);
    // Stored values are halved first. (2, 4) becomes {1, 2}, and the uncovered start gets a block
    // {0, 1}. (6, 100) becomes index 3, length 50, cut to the 3 units left. (40, 2) starts at 20,
    // past the text, and is dropped.
    EXPECT_EQ(blockRanges(back), (Ranges{{0, 1}, {1, 2}, {3, 3}}));
    EXPECT_EQ(after, 1);
}

TEST_F(ParagraphRecords, AnEmptyParagraphRoundTripsInEveryForm) {
    for (uint32_t version : {2000u, 6000u, 7000u}) {
        QKParagraph *paragraph = make(u"");
        std::vector<uint8_t> bytes = save(paragraph, version);
        bytes.push_back(12);
        QKParagraph *back = load(bytes, version);
        EXPECT_EQ(back->getLength(), 0u) << version;
        EXPECT_EQ(blockRanges(back), (Ranges{{0, 0}})) << version;
        EXPECT_EQ(after, 12) << version;
    }
    // A legacy UTF-16 block over no bytes of an empty text.
    QKParagraph *back = load({12, 0, 0, 13, 0x20, 0, 0, 0, 0, 0, 0, 0, 12}, 6000);
    EXPECT_EQ(back->getLength(), 0u);
    EXPECT_EQ(blockRanges(back), (Ranges{{0, 0}}));
    EXPECT_EQ(after, 12);
}

TEST_F(ParagraphRecords, MacTextIsConvertedFromMacRomanInNativeBlocksOnly) {
    bool translate = QKStreamTranslateChars;
    QKStreamTranslateChars = true;
    // 0x8e is e acute in Mac Roman. With a native block, without any block, and in a UTF-16
    // block (bytes 0x00 0x8e: U+008E, not converted).
    QKParagraph *native = load({12, 0, 3, 'a', 0x8e, 0, 13, 0, 0, 0, 0, 0, 0, 0, 2, 12}, 2000);
    QKParagraph *plain = load({12, 0, 3, 'a', 0x8e, 0, 12}, 2000);
    QKParagraph *wide = load({12, 0, 3, 0, 0x8e, 0, 13, 0x20, 0, 0, 0, 0, 0, 0, 2, 12}, 2000);
    // The global is restored before the checks, as it is needed only while the records are read.
    QKStreamTranslateChars = translate;
    EXPECT_EQ(textOf(native), u"a\u00e9");
    EXPECT_EQ(textOf(plain), u"a\u00e9");
    EXPECT_EQ(textOf(wide), u"\u008e");
}

TEST_F(ParagraphRecords, ALegacyBlockIndexBeyondItsBytesIsAnError) {
    // Two letters and a closing 0, then a block at index 9 with length 1. At version 2000 this
    // fails the load, whereas the version 7000 reader drops a block beyond the text and carries
    // on.
    std::vector<uint8_t> bytes = {12, 0, 3, 'a', 'b', 0, 13, 0, 0, 0, 0, 0, 9, 0, 1};
    load(bytes, 2000, kQKStreamError);
}

} // namespace
