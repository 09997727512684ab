// A button's label through GDI (Tahoma, which Wine ships), in the Windows 95 look without a
// theme: its pixels are what GDI's own ExtTextOutW draws of the same text with the same font
// into a DIB, at the place the drawing rules give: centred, x = centre - width / 2 and the
// baseline at centre y + ascent / 2 + descent - 2 (one line); a check box's left-aligned
// label 13 + left margin past the text start, 1 left and 1 lower.
#include "display_test_support.h"

#include "controls/button.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"
#include "text/fonts/font.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 160, H = 40;
constexpr uint32_t kBack = 0xFFE8E0D0, kText = 0xFF101080;

QKColor ColorOf(uint32_t pixel) {
    return QKColor{pixel & 0xFFFFFF, uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
                   uint16_t((pixel & 0xFF) * 257), 7};
}

QKStringRef Text(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text, uint32_t(std::strlen(text)), s));
    return s;
}

class ButtonDrawLabel : public testing::Test {
protected:
    void SetUp() override {
        display = OpenGdiTextWorld();
        ASSERT_NE(display, nullptr);
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        stack = new QKStack;
        stack->assignNameFromCString("Buttons");
        stack->QKObject::setRect(QKRectangle{100, 80, int16_t(W), int16_t(H)});
        card = new QKCard;
        card->setSize(uint16_t(W), uint16_t(H));
        stack->addCard(card);
        QKdispatcher->appendStack(stack);
        stack->open();
        button = new QKButton;
        button->assignNameFromCString("b");
        button->setId(stack->newId());
        button->setParent(stack);
        stack->appendControl(button);
        card->addControl(button);
        button->open();
        button->setColorSlot(kQKColorSlotBack, ColorOf(kBack), nullptr);
        button->setColorSlot(kQKColorSlotFore, ColorOf(kText), nullptr);
        button->setRect({0, 0, int16_t(W), int16_t(H)});
        button->setMargins(true, 4, 4, 4, 4);
        button->setBorderWidth(2);
        QKStringRef face = Text("Tahoma");
        ASSERT_TRUE(button->setFontAttributes(face, 14, 0));
        QKValueRelease(face);
        button->recomputeFonts(card->getFont());
        QKExecutionContext ctx;
        QKStringRef label = Text("Save");
        button->setLabelProperty(ctx, label);
        QKValueRelease(label);
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        CloseGdiTextWorld(display);
    }
    std::vector<uint32_t> draw() {
        std::vector<uint32_t> pixels(W * H, 0xFFFFFFFFu);
        QKGfxContextRef gfx = nullptr;
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
        {
            QKGraphicsContext dc(gfx);
            button->draw(dc, QKRectangle{0, 0, uint16_t(W), uint16_t(H)});
        }
        QKGfxContextRelease(gfx);
        return pixels;
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKButton *button = nullptr;
    uint16_t saved_look = 2;
};

TEST_F(ButtonDrawLabel, TheLabelIsGdisTextAtTheRulesPlace) {
    QKFont *font = button->getFont();
    ASSERT_NE(font, nullptr);
    HFONT handle = static_cast<HFONT>(font->describe().handle);
    ASSERT_NE(handle, nullptr) << "Tahoma was realised";
    HDC measure = CreateCompatibleDC(nullptr);
    SelectObject(measure, handle);
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32W(measure, L"Save", 4, &extent));
    DeleteDC(measure);
    // The rules place the label by the engine font's ascent and descent (its own reading of
    // the metrics), the pixels are GDI's.
    int32_t a = font->getAscent(), d = font->getDescent();
    ASSERT_GT(a, 0);

    struct Case {
        int32_t style;
        int32_t x, baseline;
    } cases[] = {
        // Centre (4 + 152 / 2, 4 + 32 / 2) = (80, 20).
        {0, 80 - extent.cx / 2, 20 + a - a / 2 + d - 2},
        // 0 + 2 + 4 - 2, then 13 + 4 further and 1 left; the baseline 1 lower.
        {3, 4 + 13 + 4 - 1, 20 + a - a / 2 + d - 2 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        QKExecutionContext ctx;
        button->setStyleProperty(ctx, c.style);
        // Opaque in the back colour, so that the label drawn in it vanishes from the bare pass.
        button->setFlag(true, kQKObjectFlagOpaque);
        // The glyph and border stay as they are; only the label's colour changes.
        std::vector<uint32_t> pixels = draw();
        button->setColorSlot(kQKColorSlotFore, ColorOf(kBack), nullptr);
        std::vector<uint32_t> bare = draw();
        button->setColorSlot(kQKColorSlotFore, ColorOf(kText), nullptr);

        std::vector<uint32_t> oracle = GdiTextOver(bare, W, H, handle, kText, c.x, c.baseline, L"Save");
        ASSERT_EQ(oracle.size(), pixels.size());
        uint32_t differ = 0, inked = 0;
        std::string first;
        for (uint32_t i = 0; i < W * H; i++) {
            bool other = (pixels[i] & 0xFFFFFF) != (oracle[i] & 0xFFFFFF);
            differ += other;
            if (other && first.empty())
                first = std::to_string(i % W) + "," + std::to_string(i / W);
            inked += pixels[i] != bare[i];
        }
        EXPECT_EQ(differ, 0u) << "first at " << first << ", the text from " << c.x << "," << c.baseline;
        EXPECT_GT(inked, 30u) << "the label was drawn";
    }
}

} // namespace
