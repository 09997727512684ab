// Text attributes: the text style words, "Interface.TextStyle", the font record and the
// effective attributes through the owners, and the text attribute accessors.
#include "object_test_support.h"

#include "objects/object_colors.h"
#include "script/error_list.h"
#include "text/text_style.h"

namespace {

// Checks the 16-bit text style word and the font attributes that objects inherit. In the word the
// lowest hex digit is the weight and the next one the width, 5 being normal in both; the upper
// bits switch italic, oblique, box, underline and the like, so plain is 0x55. The tests take the
// word through names, attribute codes, font cache bits and comma-separated text, then look
// attributes up along button, card, stack and dispatcher. Parse failures land in the global
// execution error list.
class ObjectFonts : public ObjectWorld {
protected:
    QKExecutionContext ctx;

    std::string Format(uint16_t style) {
        QKStringRef text = nullptr;
        EXPECT_TRUE(QKObjectFormatTextStyle(style, text));
        std::string out = Text(text);
        QKValueReleaseAny(text);
        return out;
    }
    // Passes the parser's result and output straight through, so a caller can preset r_style and
    // see whether a failed parse touched it.
    bool Parse(const char *text, uint16_t &r_style) {
        QKStringRef t = Str(text);
        bool ok = QKObjectParseTextStyle(ctx, t, r_style);
        QKValueRelease(t);
        return ok;
    }
    std::string Font(QKObject *o) { return Text(QKNameGetString(o->lookupEffectiveTextFont())); }
};

TEST_F(ObjectFonts, TextStyleWordsNameTheirBits) {
    EXPECT_STREQ(QKTextStyleWeightName(0x57), "bold");
    EXPECT_STREQ(QKTextStyleWeightName(0x5C), "undefined") << "above 9";
    EXPECT_STREQ(QKTextStyleWidthName(0x35), "condensed");
    EXPECT_STREQ(QKTextStyleSlantName(0x355), "italic") << "italic before oblique";
    EXPECT_STREQ(QKTextStyleSlantName(0x255), "oblique");
    EXPECT_STREQ(QKTextStyleSlantName(0x55), "");
    uint16_t style = 0x55;
    QKStringRef heavy = Str("UltraBold"), nope = Str("heavy");
    EXPECT_TRUE(QKTextStyleSetWeightByName(style, heavy));
    EXPECT_EQ(style, 0x59);
    EXPECT_FALSE(QKTextStyleSetWidthByName(style, nope));
    EXPECT_EQ(style, 0x59);
    QKValueRelease(heavy);
    QKValueRelease(nope);

    // Each case starts from 0x55: bold rewrites the weight digit to give 0x57, condensed the width
    // digit to give 0x35, and italic adds 0x100. Switching the attribute off must lead back to
    // 0x55.
    struct Case {
        uint32_t code;
        uint16_t on_from_plain;
    } cases[] = {{kQKTextStyleAttributeBold, 0x57},       {kQKTextStyleAttributeCondensed, 0x35},
                 {kQKTextStyleAttributeExpanded, 0x75},   {kQKTextStyleAttributeItalic, 0x155},
                 {kQKTextStyleAttributeOblique, 0x255},   {kQKTextStyleAttributeBox, 0x455},
                 {kQKTextStyleAttributeThreeDBox, 0x855}, {kQKTextStyleAttributeUnderline, 0x1055},
                 {kQKTextStyleAttributeStrikeout, 0x2055}, {kQKTextStyleAttributeLink, 0x4055}};
    for (const Case &c : cases) {
        uint16_t s = kQKTextStylePlain;
        EXPECT_FALSE(QKTextStyleHasAttribute(s, c.code)) << c.code;
        QKTextStyleChangeAttribute(s, c.code, true);
        EXPECT_EQ(s, c.on_from_plain) << c.code;
        EXPECT_TRUE(QKTextStyleHasAttribute(s, c.code)) << c.code;
        QKTextStyleChangeAttribute(s, c.code, false);
        EXPECT_EQ(s, kQKTextStylePlain) << c.code;
    }
    EXPECT_FALSE(QKTextStyleHasAttribute(0x58, kQKTextStyleAttributeBold)) << "bold is weight 7 exactly";
    uint16_t s = 0x55;
    QKTextStyleChangeAttribute(s, 11, true);
    EXPECT_EQ(s, 0x55) << "unknown codes change nothing";
}

TEST_F(ObjectFonts, FontCacheBitsAndBack) {
    EXPECT_EQ(QKTextStyleToFontStyle(0x55), 0u);
    EXPECT_EQ(QKTextStyleToFontStyle(0x357), kQKFontStyleBold | kQKFontStyleItalic | kQKFontStyleOblique);
    EXPECT_EQ(QKTextStyleToFontStyle(0x65), kQKFontStyleExpanded);
    EXPECT_EQ(QKTextStyleToFontStyle(0x05), kQKFontStyleCondensed) << "width 0 counts as condensed";
    // The conversion is looser than QKTextStyleHasAttribute, which wants weight 7 for bold: here
    // weight 6 already gives bold, and widths 4 and 6 give condensed and expanded.
    EXPECT_EQ(QKTextStyleToFontStyle(0x46), kQKFontStyleBold | kQKFontStyleCondensed);
    EXPECT_EQ(QKFontStyleToTextStyle(kQKFontStyleItalic | kQKFontStyleBold), 0x157);
    EXPECT_EQ(QKFontStyleToTextStyle(kQKFontStyleExpanded | kQKFontStyleCondensed), 0x35) << "condensed last";
    EXPECT_EQ(QKFontStyleToTextStyle(kQKFontStyleOblique), 0x255);
}

TEST_F(ObjectFonts, StyleKeywordsParseOrReport346) {
    uint32_t code = 0;
    QKStringRef group = Str("GROUP"), bad = Str("bolder");
    EXPECT_TRUE(QKFontStyleParseName(ctx, group, code));
    EXPECT_EQ(code, kQKTextStyleAttributeLink);
    EXPECT_FALSE(QKFontStyleParseName(ctx, bad, code));
    EXPECT_EQ(executionErrors(), "346,0,0,bolder");
    QKValueRelease(group);
    QKValueRelease(bad);
}

TEST_F(ObjectFonts, TheTextStyleTypeReadsAndWritesItems) {
    // Non-empty text starts from plain and applies its items left to right, so "italic,plain,link"
    // ends as 0x55 plus 0x4000, while empty text gives 0. The output has a fixed order, whatever
    // the input's: 0x6235 reads oblique, strikeout, link and then condensed.
    struct Case {
        const char *text;
        const char *reads;
        uint16_t word;
    } cases[] = {
        {"bold,italic", "bold,italic", 0x157},
        {"plain", "plain", 0x55},
        {"", "", 0},
        {"box,threedbox", "threedbox", 0x855},
        {"threedbox,box", "box", 0x455},
        {"bold, underline", "bold,underline", 0x1057},
        {"italic,plain,link", "link", 0x4055},
        {"mixed", "plain", 0x55},
        {"condensed,oblique,strikeout,group", "oblique,strikeout,link,condensed", 0x6235},
        {"EXPANDED,Light", "light,expanded", 0x73},
        {"undefined", "undefined", 0x50},
    };
    for (const Case &c : cases) {
        // No case expects 0xFFFF, so a parse that succeeds without writing its result is caught.
        uint16_t style = 0xFFFF;
        ASSERT_TRUE(Parse(c.text, style)) << c.text;
        EXPECT_EQ(style, c.word) << c.text;
        EXPECT_EQ(Format(style), c.reads) << c.text;
        uint16_t again = 0xFFFF;
        ASSERT_TRUE(Parse(Format(style).c_str(), again)) << c.text;
        EXPECT_EQ(again, style) << "the text reads back as the same word: " << c.text;
    }
    // An empty item, also the one after a trailing comma, is an error with no word to quote. A
    // blank is skipped after a comma but counts as part of the word at its end.
    struct Bad {
        const char *text, *error;
    } bad[] = {{"bold ", "346,0,0,bold "}, {"italic,,bold", "346,0,0"}, {"bold,", "346,0,0"},
               {"heavy", "346,0,0,heavy"}};
    for (const Bad &b : bad) {
        // Errors add up in the global list, so it is emptied for the comparison with a single
        // report.
        QKexecutionerrors->clear();
        // "bold," begins with a valid item, so an unchanged 0x1234 shows that nothing is written
        // until the whole text has parsed.
        uint16_t style = 0x1234;
        EXPECT_FALSE(Parse(b.text, style)) << b.text;
        EXPECT_EQ(style, 0x1234) << b.text;
        EXPECT_EQ(executionErrors(), b.error) << b.text;
    }
    EXPECT_EQ(std::string(kQKObjectTextStyleTypeInfo.name), "Interface.TextStyle");
    EXPECT_EQ(kQKObjectTextStyleTypeInfo.size, 2u);
}

TEST_F(ObjectFonts, EffectiveAttributesComeFromTheNearestOwnerThatSetsThem) {
    MakeChain();
    EXPECT_EQ(Font(button), "Helvetica");
    EXPECT_EQ(button->lookupEffectiveTextSize(), 14);
    EXPECT_EQ(button->lookupEffectiveTextStyle(), 0x55);
    // 14 * 4 / 3 in whole numbers: 56 / 3 gives 18.
    EXPECT_EQ(button->lookupEffectiveTextHeight(), 18);
    QKStringRef arial = Str("Arial");
    ASSERT_TRUE(stack->changeFontAttributes(kQKFontFlagFont | kQKFontFlagSize, arial, 12, 0));
    ASSERT_TRUE(card->changeFontAttributes(kQKFontFlagSize, nullptr, 12, 0));
    // The flags choose which arguments count. The null name and size 0 are passed over, and the
    // lookups go on to the card for size 12 and to the stack for Arial.
    ASSERT_TRUE(button->changeFontAttributes(kQKFontFlagStyle, nullptr, 0, 0x57));
    EXPECT_EQ(Font(button), "Arial");
    EXPECT_EQ(button->lookupEffectiveTextStyle(), 0x57) << "its own bold on a card that sets only the size";
    EXPECT_EQ(button->lookupEffectiveTextHeight(), 16) << "12 * 4 / 3";
    EXPECT_TRUE(button->hasOwnFontAttributes());
    EXPECT_TRUE(button->needsFontFlagsBlock()) << "only the style is its own";
    // With name, size and style all set there is nothing partial left to describe, so the flags
    // block is not needed.
    ASSERT_TRUE(button->setFontAttributes(arial, 10, 0x55));
    EXPECT_FALSE(button->needsFontFlagsBlock());
    // Plain is a style like any other, so 0x55 stays the button's own while the name and size go
    // back to being inherited.
    ASSERT_TRUE(button->setFontAttributes(kQKEmptyString, 0, 0x55));
    EXPECT_EQ(button->getFontFlags() & kQKFontFlagsOwn, kQKFontFlagStyle) << "empty name and size 0 clear";
    button->freeFontRecord();
    EXPECT_FALSE(button->hasOwnFontAttributes());
    EXPECT_EQ(button->getFontAttributes(), nullptr);
    EXPECT_FALSE(button->hasFontAttributes());
    // The name lookup now runs past the stack to the dispatcher's default; the card's own size
    // does not stop it.
    ASSERT_TRUE(stack->changeFontAttributes(0, nullptr, 0, 0));
    EXPECT_EQ(Font(button), "Helvetica");
    QKValueRelease(arial);
}

} // namespace
