// Cutting runs into segments: at spaces, at slashes, at about 64 code units, never inside a
// surrogate pair or between a mark and its base; right to left from the end.
#include "text_test_support.h"

#include "text/fonts/font.h"

namespace {

// The segment lengths in the order they are cut.
std::vector<uint32_t> Cut(const std::u16string &run, bool rtl) {
    std::vector<uint32_t> out;
    const char16_t *units = run.data();
    uint32_t left = uint32_t(run.size());
    while (left > 0) {
        uint32_t size = QKFontCutSegment(rtl ? units : units + run.size() - left, left, rtl);
        EXPECT_GT(size, 0u);
        if (size == 0)
            break;
        out.push_back(size);
        left -= size;
    }
    return out;
}

std::u16string Letters(size_t n) {
    std::u16string s;
    for (size_t i = 0; i < n; i++)
        s += char16_t(u'a' + i % 26);
    return s;
}

using Sizes = std::vector<uint32_t>;

TEST(FontSegments, LongWordsAreCutAfter63Units) {
    struct Case {
        size_t letters;
        Sizes ltr, rtl;
    } cases[] = {
        {200, {63, 63, 63, 11}, {63, 63, 63, 11}},
        {64, {63, 1}, {63, 1}},
        {63, {63}, {63}},
        {1, {1}, {1}},
        {127, {63, 63, 1}, {63, 63, 1}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Cut(Letters(c.letters), false), c.ltr) << c.letters;
        EXPECT_EQ(Cut(Letters(c.letters), true), c.rtl) << c.letters << " right to left";
    }
}

TEST(FontSegments, SpacesOpenSegmentsAndSlashesHoldTheCut) {
    struct Case {
        std::u16string run;
        Sizes ltr, rtl;
    } cases[] = {
        {u"one two  three", {3, 4, 1, 6}, {5, 1, 4, 4}},
        {u" lead", {5}, {4, 1}},
        // A slash is the cut even when letters follow it in reading order: 30 letters, then
        // the slash and 40.
        {Letters(30) + u"/" + Letters(40), {30, 41}, {40, 31}},
        // The last slash read before the 64th unit wins.
        {Letters(10) + u"/" + Letters(10) + u"/" + Letters(50), {21, 51}, {61, 11}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Cut(c.run, false), c.ltr);
        EXPECT_EQ(Cut(c.run, true), c.rtl);
    }
}

TEST(FontSegments, MarksStayWithTheirBase) {
    // 63 letters, a combining acute after the 63rd, then 10 more letters.
    std::u16string run = Letters(63) + u"\u0301" + Letters(10);
    Sizes ltr = Cut(run, false);
    ASSERT_EQ(ltr, (Sizes{62, 12}));
    // A mark on a space: left to right the space opens the segment with it; right to left
    // the space does not end the segment before its mark.
    EXPECT_EQ(Cut(u"ab \u0301cd", false), (Sizes{2, 4}));
    EXPECT_EQ(Cut(u"ab \u0301cd", true), (Sizes{6}));
    EXPECT_EQ(Cut(u"ab \u0301c d", true), (Sizes{1, 6}));
    // Nor a slash before its mark: 70 units, the slash's mark at 40.
    std::u16string slash = Letters(39) + u"/\u0301" + Letters(29);
    EXPECT_EQ(Cut(slash, false), (Sizes{39, 31}));
    EXPECT_EQ(Cut(slash, true), (Sizes{63, 7}));
    // Right to left from a run of base + mark pairs: no segment starts with the mark.
    std::u16string pairs;
    for (int i = 0; i < 60; i++)
        pairs += u"e\u0308";
    for (bool rtl : {false, true}) {
        Sizes sizes = Cut(pairs, rtl);
        uint32_t total = 0;
        for (uint32_t s : sizes) {
            EXPECT_EQ(s % 2, 0u) << "a pair parted, rtl " << rtl;
            total += s;
        }
        EXPECT_EQ(total, 120u);
        EXPECT_GT(sizes.size(), 1u) << "still cut, rtl " << rtl;
    }
}

TEST(FontSegments, SurrogatePairsAreNeverSplit) {
    std::u16string run;
    for (int i = 0; i < 100; i++)
        run += u"\U0001F600";
    for (bool rtl : {false, true}) {
        Sizes sizes = Cut(run, rtl);
        EXPECT_EQ(sizes, (Sizes{62, 62, 62, 14})) << rtl;
    }
    // A lone surrogate is one unit of its own.
    std::u16string lone = Letters(62) + u"\xD800" + Letters(5);
    EXPECT_EQ(Cut(lone, false), (Sizes{63, 5}));
}

} // namespace
