// Lines and tab segments: tab-stop placement, wrapping and its breaks, redraw widths, right-to-
// left mirroring, display order against ICU's bidi as a peer, and x/index round trips.
#include "paragraph_world.h"

#include "foundation/bidi.h"

#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(TabStops, PositionsOfSegmentsWithAndWithoutGridColumns) {
    struct Case {
        std::vector<uint16_t> stops;
        bool grid;
        uint32_t segment;
        int32_t x, expected;
    } cases[] = {
        {{50, 80}, false, 0, 30, 0},
        {{50, 80}, false, 1, 10, 50},
        {{50, 80}, false, 2, 60, 80},
        {{50, 80}, false, 3, 90, 110}, // beyond the last stop: the last interval repeats
        {{50, 80}, false, 4, 120, 140},
        {{50, 80}, false, 3, 200, 200 + 1}, // exactly on a repeated stop: one pixel further
        {{100}, false, 1, 30, 100},
        {{100}, false, 1, 100, 101},
        {{100}, false, 1, 150, 200},
        {{40, 40}, false, 1, 60, 61}, // a zero interval gives x plus one
        {{40, 100}, true, 1, 0, 40},
        {{40, 100}, true, 2, 0, 100},
        {{40, 100}, true, 3, 0, 160},
        {{40, 100}, true, 4, 0, 220},
        {{30}, true, 3, 0, 90},
        {{40, 100}, true, 2, 100, 101},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKTabStopPositionIn(c.stops.data(), uint16_t(c.stops.size()), c.grid, c.segment, c.x), c.expected)
            << "segment " << c.segment << " at " << c.x << (c.grid ? " grid" : "");
}

class Lines : public ParagraphWorld {
protected:
    std::vector<int32_t> segmentLefts(QKParagraph *paragraph) {
        paragraph->layoutIfNeeded();
        std::vector<int32_t> out;
        QKTabSegment *first = paragraph->getFirstSegment();
        QKTabSegment *segment = first;
        do {
            out.push_back(segment->getLeft());
            segment = segment->nextSegment();
        } while (segment != first);
        return out;
    }
};

TEST_F(Lines, SegmentsStartAtTheTabStops) {
    struct Case {
        std::u16string text;
        std::vector<uint16_t> stops;
        bool grid;
        std::vector<int32_t> lefts;
    } cases[] = {
        {u"a\tb\tc\td\te", {50, 80}, false, {0, 50, 80, 110, 140}},
        {u"abc\tz", {100}, false, {0, 100}},
        {u"abcdefghij\tz", {100}, false, {0, 101}}, // the first cell ends exactly at the stop
        {u"a\tb\tc\td\te", {40, 100}, true, {0, 40, 100, 160, 220}},
        {u"a\t", {50}, false, {0}}, // a final tab makes no empty segment
    };
    for (const Case &c : cases) {
        QKParagraph *paragraph = make(c.text);
        ASSERT_TRUE(QKParagraphSetTabStops(*paragraph, true, c.stops.data(), uint16_t(c.stops.size())));
        if (c.grid) {
            ASSERT_TRUE(QKParagraphSetVGrid(*paragraph, true, true));
        }
        EXPECT_EQ(segmentLefts(paragraph), c.lefts) << std::string(c.text.begin(), c.text.end());
        expectTiles(paragraph);
    }
}

TEST_F(Lines, WrappingBreaksAfterSpacesAndAtHardBreaks) {
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        std::u16string text;
        int16_t width;
        Ranges lines;
    } cases[] = {
        {u"aaa bbb ccc", 55, {{0, 4}, {4, 4}, {8, 3}}},
        {u"aaa bbb ccc", 75, {{0, 8}, {8, 3}}},
        {u"aaa bbb ccc", 1000, {{0, 11}}},
        // A word wider than the line stays whole on its line.
        {u"aaaaaaaaaa bb", 55, {{0, 11}, {11, 2}}},
        // Spaces hang at the end of the line they follow: no line starts with one.
        {u"aaa     bbb", 50, {{0, 8}, {8, 3}}},
        // A vertical tab breaks even when the rest would fit.
        {u"ab\vcd", 1000, {{0, 3}, {3, 2}}},
        // A cell after a tab that does not fit goes whole onto the next line, and the cells
        // after it follow it there.
        {u"a\tbbbbbbbbbb\tcc", 100, {{0, 2}, {2, 11}, {13, 2}}},
        {u"a\tbbbbbbbbbb\tcc\tdddddddddd", 100, {{0, 2}, {2, 11}, {13, 3}, {16, 10}}},
        {u"", 100, {{0, 0}}},
    };
    for (const Case &c : cases) {
        setTextWidth(c.width);
        QKParagraph *paragraph = make(c.text);
        EXPECT_EQ(lineRanges(paragraph), c.lines) << std::string(c.text.begin(), c.text.end()) << " at " << c.width;
        expectTiles(paragraph);
    }
}

// Layout keeps the widths fitting measured instead of measuring the blocks again: after
// wrapping, and after wrapping again at other widths over the blocks a layout split, every
// block's width is still what measuring its own range gives.
TEST_F(Lines, EveryBlockKeepsTheWidthOfItsOwnRangeThroughRelayouts) {
    fonts->add("Prop", QKGfxTestFace::proportional(12));
    const std::u16string long_run = std::u16string(80, u'm') + u" b c";
    const std::u16string texts[] = {
        u"aaa bbb ccc ddd eee fff ggg", u"one  two\tthree four\vfive six", u"iiii mmmm wwww llll ii mm",
        long_run,                      u"ab \u05d0\u05d1 cd ef",           u"w w w w w w w w w w w w w",
    };
    for (const std::u16string &text : texts) {
        QKParagraph *paragraph = make(text);
        cutBlocks(paragraph, {3, 9});
        // The middle run in the proportional face.
        QKBlock *middle = paragraph->getBlocks()->nextBlock();
        QKNameRef prop = Name("Prop");
        ASSERT_TRUE(middle->setTextFont(prop));
        QKValueRelease(prop);
        paragraph->close();
        paragraph->open(font);
        for (int16_t width : {23, 61, 37, 100, 55, 1000, 40}) {
            setTextWidth(width);
            paragraph->layoutIfNeeded(true);
            expectTiles(paragraph);
            QKBlock *block = paragraph->getBlocks();
            do {
                EXPECT_EQ(block->getWidth(), block->measureRange(block->getIndex(), block->getLength()))
                    << std::string(text.begin(), text.end()) << " at " << width << ": block at "
                    << block->getIndex();
                block = block->nextBlock();
            } while (block != paragraph->getBlocks());
        }
    }
}

// Centred and right-aligned lines are offset by the room left on them; negative indents can
// make that room wider than 16 bits hold, and the offset stops at the largest it can be.
TEST_F(Lines, AlignmentOffsetsOfLinesWiderThanSixteenBitsStopAtTheLimit) {
    setTextWidth(200);
    struct Case {
        int16_t indent;
        uint32_t align;
        int16_t offset;
    } cases[] = {
        {0, 1, (200 - 20) / 2},       {0, 2, 200 - 20},
        {-30000, 1, (60200 - 20) / 2}, {-30000, 2, INT16_MAX},
    };
    for (const Case &c : cases) {
        QKParagraph *paragraph = make(u"ab");
        ASSERT_TRUE(QKParagraphSetLeftIndent(*paragraph, true, c.indent));
        ASSERT_TRUE(QKParagraphSetRightIndent(*paragraph, true, c.indent));
        ASSERT_TRUE(QKParagraphSetTextAlign(*paragraph, true, c.align));
        int32_t first = 0, other = 0;
        paragraph->getWrapWidths(first, other);
        ASSERT_EQ(first, 200 - 2 * c.indent);
        paragraph->layoutIfNeeded(true);
        EXPECT_EQ(paragraph->getLines()->getAlignmentOffset(), c.offset) << c.indent << " align " << c.align;
    }
}

TEST_F(Lines, AHardBreakEndingAStyledRunLeavesTheBlocksAsTheyWere) {
    // The break falls between two blocks: the next line opens at the second, and no empty
    // block is left for a save to write. At the text's end the new line needs its empty block.
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        std::u16string text;
        Ranges lines, blocks;
    } cases[] = {
        {u"ab\vcd", {{0, 3}, {3, 2}}, {{0, 3}, {3, 2}}},
        // A break inside a block splits it there.
        {u"ab\vc\vd", {{0, 3}, {3, 2}, {5, 1}}, {{0, 3}, {3, 2}, {5, 1}}},
        {u"abc\v", {{0, 4}, {4, 0}}, {{0, 3}, {3, 1}, {4, 0}}},
    };
    for (const Case &c : cases) {
        QKParagraph *paragraph = make(c.text);
        cutBlocks(paragraph, {3});
        QKColor red = {0, 0xffff, 0, 0, 0};
        paragraph->getBlocks()->nextBlock()->setForeColor(&red);
        std::string name(c.text.begin(), c.text.end());
        EXPECT_EQ(lineRanges(paragraph), c.lines) << name;
        EXPECT_EQ(blockRanges(paragraph), c.blocks) << name;
        expectTiles(paragraph);
    }
}

TEST_F(Lines, AnEmptyParagraphHasOneLineOfOneSegmentOverItsEmptyBlock) {
    QKParagraph *paragraph = make(u"");
    paragraph->layoutIfNeeded();
    QKLine *line = paragraph->getLines();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isAlone());
    QKTabSegment *segment = line->getFirstSegment();
    EXPECT_EQ(segment, line->getLastSegment());
    EXPECT_EQ(segment->getFirstBlock(), paragraph->getBlocks());
    EXPECT_EQ(line->getHeight(), 13);
}

TEST_F(Lines, NewLinesInheritRedrawWidthsSoOnlyChangedLinesRepaint) {
    setTextWidth(55);
    QKParagraph *paragraph = make(u"aaa bbb ccc");
    paragraph->layoutIfNeeded();
    std::vector<uint16_t> first;
    for (QKLine *line = paragraph->getLines();; line = line->nextLine()) {
        first.push_back(line->getDirtyWidth());
        line->clearDirty();
        if (line->nextLine() == paragraph->getLines())
            break;
    }
    EXPECT_EQ(first, (std::vector<uint16_t>{40, 40, 30})) << "a first layout paints every line";
    paragraph->setCaret(11);
    QKStringRef x = Str("x");
    paragraph->insertText(x);
    QKValueRelease(x);
    paragraph->layoutIfNeeded();
    std::vector<uint16_t> dirty;
    for (QKLine *line = paragraph->getLines();; line = line->nextLine()) {
        dirty.push_back(line->getDirtyWidth());
        if (line->nextLine() == paragraph->getLines())
            break;
    }
    EXPECT_EQ(dirty, (std::vector<uint16_t>{0, 0, 40}));
}

TEST_F(Lines, ARightToLeftParagraphWithoutTabAlignmentsRightAlignsAndMirrorsEverySegment) {
    field->setTextDirection(1);
    QKParagraph *paragraph = make(u"ab\tcd");
    paragraph->layoutIfNeeded();
    QKLine *line = paragraph->getLines();
    QKTabSegment *first = line->getFirstSegment();
    QKTabSegment *second = first->nextSegment();
    ASSERT_EQ(second, line->getLastSegment());
    EXPECT_EQ(first->getAlignment(), kQKTabAlignRight);
    EXPECT_EQ(second->getAlignment(), kQKTabAlignRight);
    // Left to right the cells would be [0, 64] (the default stop) and [64, 84].
    EXPECT_EQ(line->getWidth(), 84);
    EXPECT_EQ(first->getLeft(), 20);
    EXPECT_EQ(first->getRight(), 84);
    EXPECT_EQ(second->getLeft(), 0);
    EXPECT_EQ(second->getRight(), 20);
}

TEST_F(Lines, JustifiedCellsAreLaidOutAsLeftAligned) {
    QKParagraph *paragraph = make(u"ab\tcd");
    int32_t justify[] = {3, 3};
    ASSERT_TRUE(QKParagraphSetTabAlignments(*paragraph, true, justify, 2));
    paragraph->layoutIfNeeded();
    QKTabSegment *second = paragraph->getLines()->getLastSegment();
    EXPECT_EQ(second->getAlignment(), kQKTabAlignLeft);
    EXPECT_EQ(second->getTextLeft(), 64);
    EXPECT_EQ(second->getTextRight(), 84);
}

// The levels of a single-style paragraph and the display order of its blocks against ICU's
// own bidi run order.
TEST_F(Lines, LevelsAndDisplayOrderAgreeWithICU) {
    const std::u16string texts[] = {
        u"abc \u05e9\u05dc\u05d5\u05dd def",
        u"\u05d0\u05d1 12 cd \u05d2\u05d3",
        u"x \u0639\u0631\u0628\u064a 345 \u05e9\u05dc y",
        u"\u0627\u0644\u0633\u0644\u0627\u0645 (abc) \u0639",
    };
    for (const std::u16string &text : texts) {
        QKParagraph *paragraph = make(text);
        paragraph->layoutIfNeeded();
        QKStringRef string = paragraph->getText();
        int32_t base = int32_t(QKStringResolveDirection(string, 0));
        UErrorCode status = U_ZERO_ERROR;
        UBiDi *bidi = ubidi_open();
        ubidi_setPara(bidi, reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()), UBiDiLevel(base),
                      nullptr, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        const UBiDiLevel *levels = ubidi_getLevels(bidi, &status);
        for (QKBlock *block = paragraph->getBlocks();; block = block->nextBlock()) {
            for (int32_t i = block->getIndex(); i < block->getEnd(); i++)
                EXPECT_EQ(block->getBidiLevel(), levels[i]) << "unit " << i;
            if (block->nextBlock() == paragraph->getBlocks())
                break;
        }
        // ICU's runs in visual order, by their logical starts.
        std::vector<int32_t> peer;
        int32_t runs = ubidi_countRuns(bidi, &status);
        for (int32_t r = 0; r < runs; r++) {
            int32_t start = 0, length = 0;
            ubidi_getVisualRun(bidi, r, &start, &length);
            peer.push_back(start);
        }
        ubidi_close(bidi);
        std::vector<std::pair<uint16_t, int32_t>> order;
        for (QKBlock *block = paragraph->getBlocks();; block = block->nextBlock()) {
            if (block->getLength() != 0)
                order.push_back({block->getVisualOrder(), block->getIndex()});
            if (block->nextBlock() == paragraph->getBlocks())
                break;
        }
        std::sort(order.begin(), order.end());
        std::vector<int32_t> ours;
        for (auto &entry : order)
            ours.push_back(entry.second);
        EXPECT_EQ(ours, peer);
    }
}

TEST_F(Lines, EveryClusterBoundaryRoundTripsThroughItsX) {
    const std::u16string texts[] = {
        u"abc \u05e9\u05dc\u05d5\u05dd def",
        u"\u0639\u0631\u0628\u064a xy \u05d0\u05d1",
        u"e\u0301a\u0300 \u05e9\u05b8\u05dc z",
    };
    for (bool rtl : {false, true}) {
        field->setTextDirection(rtl ? 1 : 0);
        for (const std::u16string &text : texts) {
            QKParagraph *paragraph = make(text);
            paragraph->layoutIfNeeded();
            QKLine *line = paragraph->getLines();
            for (int32_t i = 0;; i = paragraph->nextCluster(i)) {
                float x = line->xOfIndex(i, false);
                int32_t back = line->indexAtX(x, false, false);
                // At a direction boundary one x stands for two indexes: the one answered shows
                // there with one of the two affinities.
                float later = line->xOfIndex(back, false), earlier = line->xOfIndex(back, true);
                EXPECT_TRUE(std::fabs(later - x) < 0.5f || std::fabs(earlier - x) < 0.5f)
                    << "index " << i << " at " << x << " gives " << back << (rtl ? " rtl" : "");
                if (i >= int32_t(text.size()))
                    break;
            }
        }
    }
}

} // namespace
