// A scale's value through GDI (Tahoma, which Wine ships): the value's pixels are what GDI's
// own ExtTextOutW draws of the same text with the same font into a DIB, centred on the
// thumb and held inside the bar, on the baseline the font's descent leaves above the
// bottom.
#include "drawing_test_support.h"

#include "controls/scrollbar.h"
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/text.h"
#include "objects/deletion_pool.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/windows_fonts.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/platform_fonts.h"
#include "stacks/stack.h"
#include "text/fonts/font.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 200, H = 40;
constexpr uint32_t kBack = 0xFFE8E0D0, kText = 0xFF101080;

class ScrollbarValueText : public testing::Test {
protected:
    void SetUp() override {
        display = OpenGdiTextWorld();
        ASSERT_NE(display, nullptr);
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        stack = OpenDrawingStack("Values", uint16_t(W), uint16_t(H), card);
        bar = new QKScrollbar;
        PlaceDrawingControl(stack, card, bar, "scale");
        bar->open();
        bar->setFlag(false, kQKObjectFlagShowBorder);
        bar->setColorSlot(kQKColorSlotBack, DrawingColor(kBack), nullptr);
        bar->setColorSlot(kQKColorSlotFore, DrawingColor(kText), nullptr);
        QKExecutionContext ctx;
        bar->setStyleProperty(ctx, 1);
        bar->setShowValueProperty(ctx, true);
        bar->setRect({0, 0, int16_t(W), int16_t(H)});
        QKStringRef start = DrawingText("0"), end = DrawingText("100");
        bar->setStartValueProperty(ctx, start);
        bar->setEndValueProperty(ctx, end);
        QKValueRelease(start);
        QKValueRelease(end);
        QKStringRef face = DrawingText("Tahoma");
        ASSERT_TRUE(bar->setFontAttributes(face, 14, 0));
        QKValueRelease(face);
        bar->recomputeFonts(card->getFont());
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        CloseGdiTextWorld(display);
    }
    std::vector<uint32_t> draw() { return DrawControlPixels(bar, W, H, 0xFFFFFFFFu); }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKScrollbar *bar = nullptr;
    uint16_t saved_look = 2;
};

TEST_F(ScrollbarValueText, TheValueIsGdisTextCentredOnTheThumb) {
    QKFont *font = bar->getFont();
    ASSERT_NE(font, nullptr);
    HFONT handle = static_cast<HFONT>(font->describe().handle);
    ASSERT_NE(handle, nullptr) << "Tahoma was realised";
    HDC measure = CreateCompatibleDC(nullptr);
    SelectObject(measure, handle);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(measure, LF_FACESIZE, face);
    ASSERT_STREQ(face, L"Tahoma");
    TEXTMETRICW metrics = {};
    ASSERT_TRUE(GetTextMetricsW(measure, &metrics));

    struct Case {
        double value;
        const wchar_t *text;
    } cases[] = {{40, L"40"}, {0, L"0"}, {100, L"100"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        int length = int(std::wcslen(c.text));
        SIZE extent;
        ASSERT_TRUE(GetTextExtentPoint32W(measure, c.text, length, &extent));
        bar->setThumbPosition(c.value);
        QKRectangle t = bar->getThumbRect(c.value);
        // Centred on the thumb, held inside the bar; the baseline the descent leaves.
        int32_t x = t.x + int32_t(t.width) / 2 - extent.cx / 2;
        x = x > int32_t(W) - extent.cx ? int32_t(W) - extent.cx : x;
        x = x < 0 ? 0 : x;
        int32_t baseline = int32_t(H) - metrics.tmDescent;

        std::vector<uint32_t> pixels = draw();
        // The same bar with its value in the background colour, where the value lies.
        bar->setColorSlot(kQKColorSlotFore, DrawingColor(kBack), nullptr);
        std::vector<uint32_t> bare = draw();
        bar->setColorSlot(kQKColorSlotFore, DrawingColor(kText), nullptr);

        std::vector<uint32_t> oracle = GdiTextOver(bare, W, H, handle, kText, x, baseline, c.text);
        ASSERT_EQ(oracle.size(), pixels.size());
        DrawingComparison got = CompareDrawing(pixels, oracle, bare, W);
        EXPECT_EQ(got.differ, 0u) << "first at " << got.first << ", the text from " << x;
        EXPECT_GT(got.inked, uint32_t(10 * length)) << "the value was drawn";
    }
    DeleteDC(measure);
}

} // namespace
