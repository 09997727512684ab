// Text attribute values as text: the style word's keywords both ways and the alignments.
#include "text_test_support.h"

#include "script/error_list.h"
#include "script/execution_context.h"
#include "text/fonts/font.h"
#include "text/fonts/text_attribute.h"
#include "text/text_style.h"

namespace {

class TextAttributes : public TextWorld {
protected:
    std::string Format(QKTextAttribute attribute, uint32_t value) {
        QKStringRef text = nullptr;
        EXPECT_TRUE(QKTextAttributeFormat(attribute, value, text));
        std::string out = Text(text);
        QKValueRelease(text);
        return out;
    }
};

// The low four bits are the weight, the next four the width, 0x300 the slant, and 0x400 to 0x4000
// one decoration each. 5 is normal in both low fields, so 85, or 0x55, is plain. 0x175 has width 7
// and slant 0x100, hence italic,expanded. Words come out as weight, slant, decorations, width;
// 0x8000 adds none.
TEST_F(TextAttributes, StyleWordsFormatInKeywordOrder) {
    struct Case {
        uint16_t style;
        const char *text;
    } cases[] = {
        {85, "plain"},
        {0x57, "bold"},
        {0x175, "italic,expanded"},
        {0x255, "oblique"},
        {0x355, "italic"},
        {0x4055, "link"},
        {0x7F12, "extralight,italic,box,threedbox,underline,strikeout,link,ultracondensed"},
        {0x5C, "undefined"},
        {0x0, ""},
        {0x8055, "plain"},
        {0x8057, "bold"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(kQKTextAttributeTextStyle, c.style), c.text) << std::hex << c.style;
}

TEST_F(TextAttributes, AlignmentsFormatAsWords) {
    // Each word's index is its alignment value; 4, one past justify, formats as empty text.
    const char *words[] = {"left", "center", "right", "justify", ""};
    for (uint32_t i = 0; i < 5; i++)
        EXPECT_EQ(Format(kQKTextAttributeTextAlign, i), words[i]) << i;
}

// Items apply from left to right onto 0x55: plain resets what came before it, and of box and
// threedbox the later one wins. Case is ignored, and group sets the same bit as link. Empty text
// gives 0, not 0x55.
TEST_F(TextAttributes, StyleTextParsesItemByItem) {
    struct Case {
        const char *text;
        uint16_t style;
    } cases[] = {
        {"bold, italic", 0x157}, {"bold,plain", 85},     {"plain,bold", 0x57}, {"box,threedbox", 0x855},
        {"threedbox,box", 0x455}, {"", 0},                {"group", 0x4055},    {"\t underline", 0x1055},
        {"Mixed,ITALIC", 0x155},  {"ultrabold,semiexpanded,oblique", 0x269},
    };
    QKExecutionContext ctx;
    for (const Case &c : cases) {
        QKStringRef text = Str(c.text);
        // No case expects this value, so a parse that leaves the style unset can't pass.
        uint16_t style = 0xFFFF;
        EXPECT_TRUE(QKTextAttributeParse(ctx, text, style)) << c.text;
        EXPECT_EQ(style, c.style) << c.text;
        QKValueRelease(text);
    }
    EXPECT_EQ(executionErrors(), "");
}

// Parsing stops at the first bad item and keeps what came before: bold,heavy,italic leaves 0x57,
// without italic's 0x100. Space after an item is not trimmed, so it fails the match and shows in
// the hint. A trailing comma leaves an empty item, reported without a hint.
TEST_F(TextAttributes, AnUnknownItemReports346WithItAsHint) {
    struct Case {
        const char *text;
        uint16_t kept; // what was parsed before the item
        const char *error;
    } cases[] = {
        {"heavy", 85, "346,0,0,heavy"},
        {"bold,heavy,italic", 0x57, "346,0,0,heavy"},
        {"italic ", 85, "346,0,0,italic "},
        {"bold,", 0x57, "346,0,0"},
    };
    for (const Case &c : cases) {
        // The list is shared by the cases, so each must start with it empty to compare only its
        // own error.
        QKexecutionerrors->clear();
        QKExecutionContext ctx;
        QKStringRef text = Str(c.text);
        uint16_t style = 0;
        EXPECT_FALSE(QKTextAttributeParse(ctx, text, style)) << c.text;
        EXPECT_EQ(style, c.kept) << c.text;
        EXPECT_EQ(executionErrors(), c.error) << c.text;
        EXPECT_EQ(ctx.status, kQKExecutionStatusError) << c.text;
        QKValueRelease(text);
    }
}

TEST_F(TextAttributes, SkipSpacesStopsAtTheFirstOtherCharacter) {
    QKStringRef text = Str16(u" \t\u00A0\u3000x y");
    // The four skipped units are a space, a tab, a no-break space and an ideographic space.
    uint32_t index = 0;
    QKStringSkipSpaces(text, index);
    EXPECT_EQ(index, 4u);
    QKStringSkipSpaces(text, index);
    EXPECT_EQ(index, 4u) << "not on white space: unchanged";
    index = 6;
    QKStringSkipSpaces(text, index);
    EXPECT_EQ(index, 6u) << "at the end";
    QKValueRelease(text);
}

TEST_F(TextAttributes, PointerArraysResizeOrStayAsTheyWere) {
    int a = 0, b = 0;
    QKPointerArray array = {nullptr, 0};
    ASSERT_TRUE(QKPointerArrayResize(array, 2));
    EXPECT_EQ(array.count, 2u);
    EXPECT_EQ(array.pointers[0], nullptr) << "new slots are empty";
    array.pointers[0] = &a;
    array.pointers[1] = &b;
    ASSERT_TRUE(QKPointerArrayResize(array, 5));
    EXPECT_EQ(array.pointers[1], &b);
    EXPECT_EQ(array.pointers[4], nullptr);
    // Armed for the one resize below, then disarmed with 0 so that later allocations succeed.
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKPointerArrayResize(array, 9)) << "the allocator fails";
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(array.count, 5u);
    EXPECT_EQ(array.pointers[0], &a) << "unchanged after a failure";
    QKMemoryDeleteArray(array.pointers);
}

} // namespace
