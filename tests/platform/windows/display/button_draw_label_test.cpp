// A button's label through GDI (Tahoma, which Wine ships), in the Windows 95 look without a
// theme: its pixels are what GDI's own ExtTextOutW draws of the same text with the same font
// into a DIB, at the place the drawing rules give: centred, x = centre - width / 2 and the
// baseline at centre y + ascent / 2 + descent - 2 (one line); a check box's left-aligned
// label 13 + left margin past the text start, 1 left and 1 lower.
#include "drawing_test_support.h"

#include "controls/button.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/fonts/font.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 160, H = 40;
constexpr uint32_t kBack = 0xFFE8E0D0, kText = 0xFF101080;

class ButtonDrawLabel : public testing::Test {
protected:
    void SetUp() override {
        display = OpenGdiTextWorld();
        ASSERT_NE(display, nullptr);
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        stack = OpenDrawingStack("Buttons", uint16_t(W), uint16_t(H), card);
        button = new QKButton;
        PlaceDrawingControl(stack, card, button, "b");
        button->open();
        button->setColorSlot(kQKColorSlotBack, DrawingColor(kBack), nullptr);
        button->setColorSlot(kQKColorSlotFore, DrawingColor(kText), nullptr);
        button->setRect({0, 0, int16_t(W), int16_t(H)});
        button->setMargins(true, 4, 4, 4, 4);
        button->setBorderWidth(2);
        QKStringRef face = DrawingText("Tahoma");
        ASSERT_TRUE(button->setFontAttributes(face, 14, 0));
        QKValueRelease(face);
        button->recomputeFonts(card->getFont());
        QKExecutionContext ctx;
        QKStringRef label = DrawingText("Save");
        button->setLabelProperty(ctx, label);
        QKValueRelease(label);
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        CloseGdiTextWorld(display);
    }
    std::vector<uint32_t> draw() { return DrawControlPixels(button, W, H, 0xFFFFFFFFu); }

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
        button->setColorSlot(kQKColorSlotFore, DrawingColor(kBack), nullptr);
        std::vector<uint32_t> bare = draw();
        button->setColorSlot(kQKColorSlotFore, DrawingColor(kText), nullptr);

        std::vector<uint32_t> oracle = GdiTextOver(bare, W, H, handle, kText, c.x, c.baseline, L"Save");
        ASSERT_EQ(oracle.size(), pixels.size());
        DrawingComparison got = CompareDrawing(pixels, oracle, bare, W);
        EXPECT_EQ(got.differ, 0u) << "first at " << got.first << ", the text from " << c.x << "," << c.baseline;
        EXPECT_GT(got.inked, 30u) << "the label was drawn";
    }
}

} // namespace
