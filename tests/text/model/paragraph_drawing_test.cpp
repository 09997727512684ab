// The paragraph's geometry, caret, hit testing, mouse selection and drawing, read back
// through the call-log context.
#include "paragraph_world.h"

#include "support/call_log_context.h"
#include "text/text_style.h"

#include <algorithm>

namespace {

class ParagraphDrawing : public ParagraphWorld {
protected:
    // The calls of the log that start with one of the prefixes.
    static std::vector<std::string> only(const QKCallLogContext &log, std::initializer_list<const char *> prefixes) {
        // Calls keep the order they were drawn in. One that starts with two of the prefixes would
        // be listed twice, so the prefixes passed together must not overlap.
        std::vector<std::string> out;
        for (const std::string &call : log.calls)
            for (const char *prefix : prefixes)
                if (call.rfind(prefix, 0) == 0)
                    out.push_back(call);
        return out;
    }
    // Matches the beginning of a call, so an expectation can leave out what follows, such as the
    // colour.
    static bool has(const std::vector<std::string> &calls, const std::string &prefix) {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
    }
    // Draws at the origin over the field's layout width and the paragraph's own height. The found,
    // composition and clause ranges default to 0 to 0, which is empty, so a test names just the
    // range it is about.
    void draw(QKParagraph *paragraph, QKCallLogContext &log, int32_t found_start = 0, int32_t found_end = 0,
              int32_t composition_start = 0, int32_t composition_end = 0, int32_t clause_start = 0,
              int32_t clause_end = 0) {
        paragraph->draw(&log, 0, 0, 0, found_start, found_end, composition_start, composition_end, clause_start,
                        clause_end, field->getLayoutWidth(), paragraph->getHeight(0), 0);
    }
};

TEST_F(ParagraphDrawing, HeightsLinesAndPositions) {
    // At 55 pixels "aaa bbb" (70) does not fit, so the lines are 0 to 4, 4 to 8 and 8 to 11, each
    // space staying with the word before it.
    setTextWidth(55);
    QKParagraph *paragraph = make(u"aaa bbb ccc");
    EXPECT_EQ(paragraph->getHeight(0), 39);
    // A nonzero argument is used as the height of each line in place of the measured 13: 3 lines
    // of 20 make 60.
    EXPECT_EQ(paragraph->getHeight(20), 60);
    int32_t y = 30;
    // y goes in relative to the paragraph and comes out relative to the line found: 30 lies in the
    // third line, which starts at 26, leaving 4. The lines form a ring, so the one before the
    // first is the last.
    QKLine *line = paragraph->getLineAtY(0, y);
    EXPECT_EQ(line, paragraph->getLines()->prevLine());
    EXPECT_EQ(y, 4);
    y = 45;
    // Three lines end at 39, so 45 is below the text and no line answers.
    EXPECT_EQ(paragraph->getLineAtY(0, y), nullptr);
    int32_t start = 0, end = 0;
    // Index 5 is in the second line; the end, 8, is the index after its last character.
    paragraph->getLineRangeAt(5, start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 8));
    EXPECT_EQ(paragraph->getLineBottomAt(5, 0), 26);
    int32_t x = 0;
    // Index 9 is one character into the third line, so x is 10, and y is the top of that line, 2 *
    // 13.
    paragraph->getIndexPosition(9, 0, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 26);
    // The widest line counts with its trailing space: "aaa " is four characters, 40 pixels.
    EXPECT_EQ(paragraph->getWidth(), 40);
    ASSERT_TRUE(QKParagraphSetHidden(*paragraph, true));
    EXPECT_EQ(paragraph->getHeight(0), 0);
    // Set again because the calls above write to y.
    y = 5;
    EXPECT_EQ(paragraph->getLineAtY(0, y), nullptr) << "a hidden paragraph has no line at any y";
}

TEST_F(ParagraphDrawing, TheCaretOfAnEmptyParagraph) {
    QKParagraph *paragraph = make(u"");
    QKRectangle caret = paragraph->getCaretRect(-1, 0, false);
    EXPECT_EQ(caret.x, 0);
    EXPECT_EQ(caret.y, 1) << "one pixel below the top space";
    EXPECT_EQ(caret.width, QKcaretwidth);
    // The caret stops one pixel short of the line at the top and at the bottom.
    EXPECT_EQ(caret.height, 13 - 2);
    ASSERT_TRUE(QKParagraphSetSpaceAbove(*paragraph, true, 5));
    caret = paragraph->getCaretRect(-1, 0, false);
    // The space above moves the caret down by its 5 pixels, from 1 to 6.
    EXPECT_EQ(caret.y, 6);
    // With true the caret also covers the space above: it starts at 1 again and is 11 + 5 = 16
    // high.
    caret = paragraph->getCaretRect(-1, 0, true);
    EXPECT_EQ(caret.y, 1);
    EXPECT_EQ(caret.height, 16);
}

TEST_F(ParagraphDrawing, ACaretAtADirectionBoundaryIsSplitInTwoHalves) {
    // The Hebrew letters take x 20 to 40 and run leftward, so index 2 has two places: the right
    // end of "ab" at 20 and the start of the Hebrew at 40.
    QKParagraph *paragraph = make(u"ab\u05d0\u05d1");
    paragraph->setCaret(2);
    paragraph->setAffinity(1);
    EXPECT_TRUE(paragraph->isCaretSplit(2));
    EXPECT_FALSE(paragraph->isCaretSplit(1));
    // The last argument picks the half, 1 for the upper and 2 for the lower. Together they make up
    // the full caret: 5 from y 1 and 6 from y 6, 11 in all.
    QKRectangle leading = paragraph->getCaretRect(2, 0, false, 1);
    QKRectangle trailing = paragraph->getCaretRect(2, 0, false, 2);
    EXPECT_EQ(leading.x, 20) << "after a forward move the caret stays with the text it passed";
    EXPECT_EQ(trailing.x, 40) << "the other caret at the start of the Hebrew run, its right edge";
    EXPECT_EQ(leading.y, 1);
    EXPECT_EQ(leading.height, 5);
    EXPECT_EQ(trailing.y, 6);
    EXPECT_EQ(trailing.height, 6);
}

TEST_F(ParagraphDrawing, ChunksUnderAPoint) {
    QKParagraph *paragraph = make(u"one two  lnk");
    // Cuts the link off into a block of its own, 9 to 12, so the style and target set below reach
    // no other text.
    cutBlocks(paragraph, {9});
    QKBlock *link = paragraph->getBlocks()->nextBlock();
    ASSERT_TRUE(link->setTextStyle(kQKTextStyleLink));
    QKStringRef target = Str("there");
    ASSERT_TRUE(link->setLinkText(target));
    QKValueRelease(target);
    struct Case {
        int32_t x;
        bool words, leading;
        int32_t start, end;
        const char *why;
    } cases[] = {
        {12, false, false, 1, 2, "a character"},
        {52, true, false, 4, 7, "the word around the point"},
        {72, true, false, 7, 7, "a space gives an empty range"},
        {95, true, false, 9, 12, "a link gives the whole link"},
        {300, false, false, 12, 12, "beyond the text: to the line's end"},
        {300, false, true, 0, 0, "beyond the text with leading: nothing"},
        {-5, false, false, 0, 0, "left of the text: nothing"},
    };
    for (const Case &c : cases) {
        // Starting at -1 shows that the call writes both values even when the answer is the empty
        // range 0 to 0.
        int32_t start = -1, end = -1;
        paragraph->getChunkAt(c.x, 5, 0, c.words, c.leading, start, end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end)) << c.why;
    }
}

// Dragging from the middle of the second of three paragraphs up into the first, then down
// into the third, in the order the field calls them.
TEST_F(ParagraphDrawing, TrackingASelectionAcrossThreeParagraphs) {
    QKParagraph *first = make(u"aaaa");
    QKParagraph *second = make(u"bbbb");
    QKParagraph *third = make(u"cccc");
    const uint8_t from = kQKParagraphSelectedFromStart, to = kQKParagraphSelectedToEnd;
    // The press: x 20 is index 2, which becomes caret and anchor. The result tells the field where
    // the point lies: 0 inside this paragraph, -1 above it and 1 below it. The later calls pass
    // true to extend the selection instead of starting one.
    EXPECT_EQ(second->trackSelection(20, 5, 0, false, false, false, 0, false, false, true), 0);
    EXPECT_EQ(second->getCaret(), 2);
    EXPECT_EQ(second->getAnchor(), 2);
    // Up: the second answers -1 and selects from its start to the anchor.
    EXPECT_EQ(second->trackSelection(20, -3, 0, true, false, false, 0, false, false, true), -1);
    EXPECT_EQ(second->getSelectionStart(), 0);
    EXPECT_EQ(second->getSelectionEnd(), 2);
    EXPECT_EQ(second->getStateMarks() & (from | to), from);
    // The first, with no anchor, selects from the point to its end.
    EXPECT_EQ(first->trackSelection(10, 5, 0, true, false, false, -1, true, false, true), 0);
    EXPECT_EQ(first->getSelectionStart(), 1);
    EXPECT_EQ(first->getSelectionEnd(), 4);
    EXPECT_EQ(first->getStateMarks() & (from | to), to);
    // Back down past the first's bottom: it lets its selection go and answers +1.
    EXPECT_EQ(first->trackSelection(10, 20, 0, true, false, false, -1, true, false, true), 1);
    EXPECT_EQ(first->getStateMarks() & (from | to), 0);
    EXPECT_FALSE(first->hasSelection());
    // The second, dragged on below its bottom, selects from its anchor to its end.
    EXPECT_EQ(second->trackSelection(20, 20, 0, true, false, false, 1, false, false, true), 1);
    EXPECT_EQ(second->getSelectionStart(), 2);
    EXPECT_EQ(second->getSelectionEnd(), 4);
    EXPECT_EQ(second->getStateMarks() & (from | to), to);
    // The third, coming down from above, selects from its start to the point.
    EXPECT_EQ(third->trackSelection(30, 5, 0, true, false, false, 1, false, true, true), 0);
    EXPECT_EQ(third->getSelectionStart(), 0);
    EXPECT_EQ(third->getSelectionEnd(), 3);
    EXPECT_EQ(third->getStateMarks() & (from | to), from);
}

TEST_F(ParagraphDrawing, WordAndLineModesSelectWholeWordsAndLines) {
    QKParagraph *paragraph = make(u"one two three");
    // x 55 falls on index 5, inside "two", so the word 4 to 7 is taken whole.
    EXPECT_EQ(paragraph->trackSelection(55, 5, 0, false, true, false, 0, true, true, true), 0);
    EXPECT_EQ(paragraph->getSelectionStart(), 4);
    EXPECT_EQ(paragraph->getSelectionEnd(), 7);
    // The same point in line mode takes the entire line, here all 13 characters.
    EXPECT_EQ(paragraph->trackSelection(55, 5, 0, false, false, true, 0, true, true, true), 0);
    EXPECT_EQ(paragraph->getSelectionStart(), 0);
    EXPECT_EQ(paragraph->getSelectionEnd(), 13);
}

TEST_F(ParagraphDrawing, APartlySelectedBlockIsDrawnInThreeClippedPasses) {
    QKParagraph *paragraph = make(u"abcdef");
    // Indexes 2 to 4 cover x 20 to 40, which is the one highlight expected below.
    paragraph->setSelection(2, 4, false, false);
    QKCallLogContext log;
    draw(paragraph, log);
    std::vector<std::string> fills = only(log, {"fillRect"});
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rfind("fillRect 20 0 20 13", 0), 0u) << fills[0];
    std::vector<std::string> runs = only(log, {"textRun", "clip"});
    // Before the selection, after it, then the selected part, each under its clip.
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](const std::string &c) { return c.rfind("textRun", 0) == 0; }),
              3);
    EXPECT_TRUE(has(runs, "clip 20 0 20 13")) << "the selected part is clipped to its own cells";
}

TEST_F(ParagraphDrawing, SelectionMarksReachThePaddingAndEdges) {
    setTextWidth(100);
    QKParagraph *first = make(u"ab");
    QKParagraph *second = new QKParagraph(field);
    // The second paragraph gives the selection somewhere to run on to. The two are joined and made
    // the field's current list before the drawing.
    QKStringRef cd = Str("cd");
    second->setText(cd);
    QKValueRelease(cd);
    second->open(font);
    first->append(second);
    field->setCurrentParagraphs(first);
    // The first paragraph's selection runs on to its end (mark 2) from index 1.
    first->setSelection(1, 2, false, true);
    QKCallLogContext log;
    first->draw(&log, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, first->getHeight(0), 0);
    std::vector<std::string> fills = only(log, {"fillRect"});
    EXPECT_TRUE(has(fills, "fillRect 10 0 10 13")) << "the selected character";
    // The text ends at x 20 and the field at 100, so the highlight has two parts: 10 pixels for
    // "b" and the 80 left on the line.
    EXPECT_TRUE(has(fills, "fillRect 20 0 80 13")) << "from the text's end to the right edge";
    // Takes the list back out of the field, so that it does not outlast this test there.
    field->setCurrentParagraphs(nullptr);
}

TEST_F(ParagraphDrawing, FoundBoxesOverOneAndSeveralLines) {
    setTextWidth(55);
    QKParagraph *paragraph = make(u"aaa bbb ccc");
    {
        QKCallLogContext log;
        // 1 to 3 lies within the first line, so one closed rectangle from x 10, 20 wide, is
        // enough.
        draw(paragraph, log, 1, 3);
        EXPECT_EQ(only(log, {"rect"}).size(), 1u);
        EXPECT_TRUE(has(log.calls, "rect 10 0 20 13")) << "one line: a whole rectangle";
    }
    QKCallLogContext log;
    // 2 to 6 crosses the break at 4. Each line gets its own top and bottom, and the sides where
    // the range runs on to the other line stay open.
    draw(paragraph, log, 2, 6);
    std::vector<std::string> lines = only(log, {"line "});
    // Line 1 from x 20 to its end: top, bottom and the left edge; line 2 to x 20: top, bottom
    // and the right edge.
    EXPECT_EQ(lines.size(), 6u);
    // Either pen width is accepted; the position is what counts. The edge ends at 12, the last
    // pixel row of a 13-pixel line.
    EXPECT_TRUE(has(lines, "line #000000 w1 20,0 20,12") || has(lines, "line #000000 w0 20,0 20,12"))
        << "the left edge where the range starts";
    bool right_edge = false;
    for (const std::string &l : lines)
        right_edge = right_edge || l.find(" 19,13 19,25") != std::string::npos;
    EXPECT_TRUE(right_edge) << "the right edge where it ends";
}

TEST_F(ParagraphDrawing, CompositionUnderlinesItsTextAndTheClauseTwice) {
    QKParagraph *paragraph = make(u"abcdef");
    QKCallLogContext log;
    // The found range is empty, the composition is 1 to 5 and the clause within it 2 to 4.
    draw(paragraph, log, 0, 0, 1, 5, 2, 4);
    std::vector<std::string> lines = only(log, {"line "});
    ASSERT_EQ(lines.size(), 2u);
    // The thin grey line spans the whole composition, x 10 to 50, on the line's last row. The
    // thicker black one comes after it and so lies over it from 20 to 40.
    EXPECT_EQ(lines[0], "line #808080 w1 10,12 50,12");
    EXPECT_EQ(lines[1], "line #000000 w2 20,12 40,12");
}

TEST_F(ParagraphDrawing, BackgroundsAndBorders) {
    setTextWidth(100);
    QKParagraph *paragraph = make(u"ab");
    ASSERT_TRUE(QKParagraphSetBackgroundColor(*paragraph, true, 0xff0000));
    // The border adds to the height and takes from the width: the box is 13 + 2 * 2 = 17 high and
    // still 100 wide, which leaves 96 by 13 inside.
    ASSERT_TRUE(QKParagraphSetBorderWidth(*paragraph, true, 2));
    ASSERT_TRUE(QKParagraphSetBorderColor(*paragraph, true, 0x0000ff));
    QKCallLogContext log;
    draw(paragraph, log);
    std::vector<std::string> fills = only(log, {"fillRect"});
    // The padding box inside the 2-pixel border, then the border's four strips.
    EXPECT_TRUE(has(fills, "fillRect 2 2 96 13 #ff0000")) << "background";
    EXPECT_TRUE(has(fills, "fillRect 0 0 100 2 #0000ff")) << "top";
    EXPECT_TRUE(has(fills, "fillRect 0 0 2 17 #0000ff")) << "left";
    EXPECT_TRUE(has(fills, "fillRect 98 0 2 17 #0000ff")) << "right";
    // The lower strip starts at 17 - 2 = 15, as the right one starts at 100 - 2 = 98.
    EXPECT_TRUE(has(fills, "fillRect 0 15 100 2 #0000ff")) << "bottom";
}

TEST_F(ParagraphDrawing, FlaggedRunsGetARedDashedUnderline) {
    QKParagraph *paragraph = make(u"abcdef");
    // The blocks are 0 to 1, 1 to 3, 3 to 4 and 4 to 6. Flagging the middle two marks indexes 1 to
    // 4.
    cutBlocks(paragraph, {1, 3, 4});
    QKBlock *b1 = paragraph->getBlocks()->nextBlock();
    b1->setFlagged(true);
    b1->nextBlock()->setFlagged(true);
    QKCallLogContext log;
    draw(paragraph, log);
    std::vector<std::string> lines = only(log, {"line "});
    ASSERT_EQ(lines.size(), 1u) << "consecutive flagged blocks make one run";
    // One line from x 10 to 40 covers both blocks, with no break at index 3 where they meet.
    EXPECT_EQ(lines[0], "line #ff0000 w2 10,10 40,10");
}

} // namespace
