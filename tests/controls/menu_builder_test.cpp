// The menu builder's pure parts: the three level layouts against rows worked out by hand
// from the layout rules, the accelerator texts, the lines of a menu text and the item paths
// that the menu history sends.
#include "test_support.h"

#include "controls/menu_builder.h"
#include "util/cstring.h"

#include <string>
#include <vector>

namespace {

std::string Utf8(QKStringRef text) {
    char *chars = nullptr;
    if (text == nullptr || !QKStringConvertToUTF8String(text, chars))
        return "<null>";
    std::string out = chars;
    QKMemoryDeallocate(chars);
    return out;
}

QKStringRef Make(const std::string &text) {
    QKStringRef made = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), made));
    return made;
}

QKMenuLayoutItem Row(bool separator, bool check_or_radio = false, bool cascade = false) {
    QKMenuLayoutItem row = {};
    row.separator = separator;
    row.check_or_radio = check_or_radio;
    row.cascade = cascade;
    row.height = separator ? 2 : 20;
    row.left_margin = row.right_margin = row.top_margin = row.bottom_margin = 4;
    return row;
}

QKMenuLayoutParams Params(uint8_t layout) {
    QKMenuLayoutParams params = {};
    params.layout = layout;
    params.button_left_margin = 4;
    params.button_right_margin = 4;
    params.button_width = 120;
    params.button_height = 22;
    params.widest_label = 50;
    params.widest_accelerator = 30;
    return params;
}

struct Placed {
    int x, y, width, height;
};

void ExpectRows(const std::vector<QKMenuLayoutItem> &rows, const std::vector<Placed> &expected) {
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].rect.x, expected[i].x);
        EXPECT_EQ(rows[i].rect.y, expected[i].y);
        EXPECT_EQ(rows[i].rect.width, expected[i].width);
        EXPECT_EQ(rows[i].rect.height, expected[i].height);
    }
}

// An item, a separator and a check-box item: W = 50 + 30 + 12 = 92 before the pads.
class MenuLayout : public testing::Test {
protected:
    std::vector<QKMenuLayoutItem> rows = {Row(false), Row(true), Row(false, true)};
    uint16_t width = 0, height = 0;
    void layOut(const QKMenuLayoutParams &params) {
        QKMenuLayoutLevel(params, rows.data(), uint32_t(rows.size()), width, height);
    }
};

} // namespace

TEST_F(MenuLayout, WithoutThemeSeparatorsAreSpacedAndMarksWidenTheColumn) {
    // W = 92 + 4 + 4 + (4 + 13) for the check box = 117; edge 2; separator 2 high with 2
    // above and below.
    layOut(Params(kQKMenuLayoutNoTheme));
    ExpectRows(rows, {{2, 2, 117, 20}, {2, 24, 117, 2}, {2, 28, 117, 20}});
    EXPECT_EQ(width, 2 + 2 + 117);
    EXPECT_EQ(height, 48 + 2);
    EXPECT_EQ(rows[0].left_margin, 4); // margins are left alone without a theme
}

TEST_F(MenuLayout, MacintoshEdgeIsOneAndOptionMenusReachTheButtonWidth) {
    QKMenuLayoutParams params = Params(kQKMenuLayoutNoTheme);
    params.macintosh = true;
    rows = {Row(false)};
    layOut(params);
    ExpectRows(rows, {{1, 1, 100, 20}});
    EXPECT_EQ(width, 102);
    EXPECT_EQ(height, 22);

    // An option menu is at least button width - button height - 12 wide: 240 - 22 - 12.
    params.option_menu = true;
    params.button_width = 240;
    layOut(params);
    EXPECT_EQ(rows[0].rect.width, 206);
    // A button narrower than its height plus 12 asks for nothing (no wrap below 0).
    params.button_width = 10;
    layOut(params);
    EXPECT_EQ(rows[0].rect.width, 100);
}

TEST_F(MenuLayout, ClassicThemePadsSeventeenAndSetsLeftMargins) {
    // W = 92 + 17 + 17 = 126; edge 3; separator 1 high with 4 above and below.
    layOut(Params(kQKMenuLayoutClassicTheme));
    ExpectRows(rows, {{3, 3, 126, 20}, {3, 27, 126, 1}, {3, 32, 126, 20}});
    EXPECT_EQ(width, 132);
    EXPECT_EQ(height, 55);
    EXPECT_EQ(rows[0].left_margin, 17);
    // A check box: max(17 - 4 - 11, 0).
    EXPECT_EQ(rows[2].left_margin, 2);

    // A wide button margin stops the check box's margin at 0; a cascade keeps 17.
    QKMenuLayoutParams params = Params(kQKMenuLayoutClassicTheme);
    params.button_left_margin = 20;
    rows = {Row(false, true), Row(false, true, true)};
    layOut(params);
    EXPECT_EQ(rows[0].left_margin, 0);
    EXPECT_EQ(rows[1].left_margin, 17);
}

TEST_F(MenuLayout, ModernThemeWidensRowsAndIndentsSeparators) {
    // W = 92 + 49 = 141; rows from y 3; items 2 taller with margins 32 and 17.
    layOut(Params(kQKMenuLayoutModernTheme));
    ExpectRows(rows, {{3, 3, 141, 22}, {31, 26, 113, 6}, {3, 35, 141, 22}});
    EXPECT_EQ(width, 147);
    EXPECT_EQ(height, 60);
    EXPECT_EQ(rows[0].left_margin, 32);
    EXPECT_EQ(rows[0].right_margin, 17);
    EXPECT_EQ(rows[0].top_margin, 6);
    EXPECT_EQ(rows[0].bottom_margin, 6);
    EXPECT_EQ(rows[1].left_margin, 4); // separators keep theirs
}

TEST_F(MenuLayout, HugeLabelsStopAtTheLargestSize) {
    QKMenuLayoutParams params = Params(kQKMenuLayoutNoTheme);
    params.widest_label = 100000;
    rows = {Row(false)};
    layOut(params);
    EXPECT_EQ(rows[0].rect.width, 65535);
    EXPECT_EQ(width, 65535);
}

TEST(MenuAcceleratorText, ModifiersThenKey) {
    struct Case {
        uint32_t key;
        const char *name;
        uint8_t modifiers;
        const char *expected;
    } cases[] = {
        {'S', "", kQKMenuModifierControl, "Ctrl+S"},
        {'q', "", kQKMenuModifierControl | kQKMenuModifierShift, "Ctrl+Shift+q"},
        {'x', "", kQKMenuModifierShift | kQKMenuModifierAlt | kQKMenuModifierControl, "Ctrl+Alt+Shift+x"},
        {0xffbe, "f1", 0, "f1"},
        {0xffbe, "F1", kQKMenuModifierAlt, "Alt+F1"},
        // Above 126 only the 0x1000000 range gives a character (its low 21 bits).
        {200, "", kQKMenuModifierControl, "Ctrl+"},
        {0x10000e9, "", kQKMenuModifierControl, "Ctrl+\xc3\xa9"},
        {0x101f600, "", 0, "\xf0\x9f\x98\x80"},
        {0x2000041, "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        QKStringRef name = Make(c.name);
        QKStringRef text = nullptr;
        ASSERT_TRUE(QKMenuFormatAcceleratorText(c.key, name, c.modifiers, text));
        EXPECT_EQ(Utf8(text), c.expected);
        QKValueRelease(text);
        QKValueRelease(name);
    }
}

TEST(MenuTextLines, LineNumbersGiveOffsetAndLength) {
    struct Case {
        const char *text;
        uint32_t n;
        uint32_t start, length;
    } cases[] = {
        {"a\nb", 2, 2, 1},      {"a\nb", 1, 0, 1},     {"one\n\nthree", 2, 4, 0}, {"one\n\nthree", 3, 5, 5},
        {"a\nb\n", 3, 0, 0},    {"a\nb", 5, 0, 0},     {"", 1, 0, 0},             {"a", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " line " + std::to_string(c.n));
        QKStringRef text = Make(c.text);
        uint32_t start = 99, length = 99;
        QKMenuTextFindLine(text, c.n, start, length);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(length, c.length);
        QKValueRelease(text);
    }
    QKStringRef text = Make("a\nb\n");
    EXPECT_EQ(QKMenuTextCountLines(text), 2u);
    QKValueRelease(text);
    text = Make("a\n\nb");
    EXPECT_EQ(QKMenuTextCountLines(text), 3u);
    QKValueRelease(text);
}

TEST(MenuItemPath, NamesFromTheTopDownToTheItem) {
    struct Case {
        const char *text;
        uint32_t n;
        const char *path;
        uint32_t walked;
    } cases[] = {
        {"File\n\tOpen\n\tSave\nEdit", 3, "File|Save", 3},
        {"File\n\tOpen\n\tSave\nEdit", 4, "Edit", 4},
        // Beyond the last item: the last item, and the number actually walked.
        {"a\nb\nc", 5, "c", 3},
        // Tags name the items; the label stands in for a missing tag.
        {"Open/O|open\n\tRecent/R|recent", 2, "open|recent", 2},
        // A "|" without a "/" before it belongs to the label.
        {"a|b\n\tc", 2, "a|b|c", 2},
        // Two tabs deeper than the item before open only one level.
        {"a\n\t\t\tb\n\tc", 3, "a|c", 3},
        // A first item cannot open a level: nothing is above it.
        {"\t\tx", 1, "x", 1},
        {"", 1, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKStringRef text = Make(c.text);
        QKStringRef path = nullptr;
        uint32_t walked = 0;
        ASSERT_TRUE(QKMenuTextFindItemPath(text, kQKMenuModePulldown, c.n, path, walked));
        EXPECT_EQ(Utf8(path), c.path);
        EXPECT_EQ(walked, c.walked);
        QKValueRelease(path);
        QKValueRelease(text);
    }
}

TEST(MenuItemPath, DepthStopsAtThirty) {
    // Items 0..39, each one tab deeper than the one before: from item 31 on they stay at
    // depth 30, so the path of the last has 31 names ending in its own.
    std::string text;
    for (int i = 0; i < 40; i++)
        text += std::string(size_t(i), '\t') + "i" + std::to_string(i) + "\n";
    QKStringRef menu = Make(text);
    QKStringRef path = nullptr;
    uint32_t walked = 0;
    ASSERT_TRUE(QKMenuTextFindItemPath(menu, kQKMenuModePulldown, 40, path, walked));
    std::string expected;
    for (int i = 0; i < 30; i++)
        expected += "i" + std::to_string(i) + "|";
    expected += "i39";
    EXPECT_EQ(Utf8(path), expected);
    EXPECT_EQ(walked, 40u);
    QKValueRelease(path);
    QKValueRelease(menu);
}
