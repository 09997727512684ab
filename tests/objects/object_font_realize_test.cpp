// Realised object fonts: opening realises (own attributes make a font, others share their
// owner's), closing releases, re-derivation answers whether the font changed, and text bounds
// come from the font.
#include "object_test_support.h"

#include "support/fake_platform_fonts.h"
#include "support/gfx_text_test_provider.h"

#include "stacks/card.h"
#include "stacks/group.h"
#include "text/fonts/font.h"
#include "text/text_style.h"

#include <cmath>

namespace {

// Gives objects real fonts over a fake platform that knows two faces, and checks when a font is
// taken, shared, swapped and let go. SetUp starts the font cache and installs the text provider
// and faces; the tests then build the stack, card and button chain, change attributes, and compare
// font pointers, reference counts and bounds. Comparing pointers works because the cache answers
// equal attributes with the same font. TearDown takes the world down and then demands an empty
// cache, so a font held too long fails the test that held it.
class ObjectFontRealize : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        ASSERT_TRUE(QKFontCacheInit());
        text = std::make_unique<QKGfxTestTextProvider>();
        fonts = std::make_unique<FakePlatformFonts>();
        fonts->add("Helvetica", QKGfxTestFace::proportional(14));
        // Ascent and descent are set after the scaling, so this face's height is known exactly: 16
        // + 5 = 21, against 13 for Helvetica.
        QKGfxTestFace big = QKGfxTestFace::proportional(14).scaled(1.5f);
        big.ascent = 16;
        big.descent = 5;
        fonts->add("Big", big);
    }
    void TearDown() override {
        fonts.reset();
        text.reset();
        ObjectWorld::TearDown();
        // Checked after the base TearDown, because tests end with objects of the chain still open
        // and holding fonts.
        EXPECT_EQ(QKFontCacheFirst(), nullptr) << "every object let go of its font";
    }
    static std::string Describe(const QKFont *font) {
        if (font == nullptr)
            return "none";
        return Text(font->getName()) + " " + std::to_string(font->getSize()) + " " + std::to_string(font->getStyle());
    }
    // Sets name, size and style together. An open object keeps its realised font until
    // recomputeFonts runs.
    void SetOwnFont(QKObject *object, const char *name, uint16_t size, uint16_t style) {
        QKStringRef n = Str(name);
        ASSERT_TRUE(object->setFontAttributes(n, size, style));
        QKValueRelease(n);
    }

    std::unique_ptr<QKGfxTestTextProvider> text;
    std::unique_ptr<FakePlatformFonts> fonts;
};

TEST_F(ObjectFontRealize, OwnersLendTheirFontAndOwnAttributesMakeOne) {
    MakeChain();
    ASSERT_NE(stack->getFont(), nullptr);
    EXPECT_EQ(Describe(stack->getFont()), "Helvetica 14 0") << "the dispatcher's defaults";
    EXPECT_EQ(card->getFont(), stack->getFont());
    EXPECT_EQ(button->getFont(), stack->getFont());
    EXPECT_EQ(QKdispatcher->getFont(), nullptr) << "the dispatcher's font was for this only";
    // One reference each for stack, card and button; the dispatcher holds none.
    EXPECT_EQ(stack->getFont()->getReferenceCount(), 3u);

    // Own attributes: a font of its own on re-derivation, once.
    SetOwnFont(button, "Big", 20, 0x157);
    EXPECT_TRUE(button->recomputeFonts(card->getFont()));
    EXPECT_EQ(Describe(button->getFont()), "Big 20 " + std::to_string(kQKFontStyleBold | kQKFontStyleItalic));
    EXPECT_FALSE(button->recomputeFonts(card->getFont())) << "the same cached font";
    EXPECT_EQ(stack->getFont()->getReferenceCount(), 2u);
    // Without them it adopts its owner's font, once.
    ASSERT_TRUE(button->changeFontAttributes(0, nullptr, 0, 0));
    EXPECT_TRUE(button->recomputeFonts(card->getFont()));
    EXPECT_EQ(button->getFont(), card->getFont());
    EXPECT_FALSE(button->recomputeFonts(card->getFont()));

    button->close();
    EXPECT_EQ(button->getFont(), nullptr) << "closing releases it";
    EXPECT_EQ(card->getFont()->getReferenceCount(), 2u);
}

TEST_F(ObjectFontRealize, TextBoundsComeFromTheFont) {
    MakeChain();
    QKStringRef ab = Str("mail");
    QKFont *font = button->getFont();
    ASSERT_NE(font, nullptr);
    int32_t width = font->measureTextWidth(ab, stack->getDeviceTransform());
    ASSERT_GT(width, 0);
    QKRectangle r = button->getTextBounds(ab);
    EXPECT_EQ(r.x, 0);
    // The top lies above the baseline by the face's ascent of 10; the descent of 3 makes up the
    // height of 13.
    EXPECT_EQ(r.y, -10);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, 13);
    r = button->getTextBounds(kQKEmptyString);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 13) << "the empty string still has the font's height";

    // A closed object has its font for the measurement only.
    TestObject closed(kQKObjectTypeButton, "button", "Closed");
    closed.setParent(card);
    SetOwnFont(&closed, "Big", 20, 0x55);
    // Never opened, so it holds no font before the call and must hold none after it. The height of
    // 16 + 5 = 21 shows that its own face was measured, not the card's.
    r = closed.getTextBounds(ab);
    EXPECT_EQ(r.y, -16);
    EXPECT_EQ(r.height, 21);
    EXPECT_GT(r.width, width);
    EXPECT_EQ(closed.getFont(), nullptr);
    QKValueRelease(ab);
}

TEST_F(ObjectFontRealize, PrinterMetricsPassFromAStackThatFormatsForPrinting) {
    MakeChain();
    // Closed from the button outwards and reopened from the stack inwards, since an object derives
    // its font from its owner's when it opens.
    button->close();
    card->close();
    stack->close();
    stack->setFlag(true, kQKStackFlagFormatForPrinting);
    // 0x55 is plain and carries no printer bit, so the bit found on the button's font below has to
    // come down from the stack.
    SetOwnFont(button, "Big", 20, 0x55);
    stack->open();
    card->open();
    button->open();
    EXPECT_EQ(stack->getFont()->getStyle(), kQKFontStylePrinter);
    EXPECT_TRUE(stack->getFont()->isPrinterFont());
    EXPECT_EQ(card->getFont(), stack->getFont());
    EXPECT_EQ(button->getFont()->getStyle(), kQKFontStylePrinter) << "inherited from the owner's font";
    EXPECT_EQ(Text(button->getFont()->getName()), "Big");
}

TEST_F(ObjectFontRealize, AShownGroupNameTakesTheFontsHeight) {
    MakeChain();
    QKGroup *group = new QKGroup;
    group->setRect(QKRectangle{10, 20, 100, 80});
    group->setParent(card);
    group->open();
    // Taken before the name is shown, so the difference of 10 is due to the name alone.
    QKRectangle plain = group->getViewRect();
    group->setFlag(true, kQKGroupFlagShowName);
    QKRectangle v = group->getViewRect();
    EXPECT_EQ(v.y, plain.y + 10) << "down by the ascent";
    group->close();
    delete group;
}

} // namespace
