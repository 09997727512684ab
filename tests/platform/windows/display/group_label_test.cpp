// A group's label through GDI (Tahoma, which Wine ships): the label's pixels are what GDI's
// own ExtTextOutW draws of the same text with the same font into a DIB, at the baseline
// the frame puts it on, and the frame's top edge leaves a gap of GDI's measured width of
// the text plus 4 from the left border plus 6.
#include "drawing_test_support.h"

#include "graphics/gfx/gfx.h"
#include "graphics/gfx/text.h"
#include "objects/deletion_pool.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/windows_fonts.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/platform_fonts.h"
#include "stacks/stack.h"
#include "text/fonts/font.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 160, H = 60;
constexpr uint32_t kFace = 0xFFE8E0D0, kBorder = 0xFF203040, kText = 0xFF101080;

// The pixel keeps its alpha: the frame's top edge is compared with kBorder as drawn.
QKColor ColorOf(uint32_t pixel) {
    return DrawingColor(pixel, pixel);
}

class GroupLabel : public testing::Test {
protected:
    void SetUp() override {
        display = OpenGdiTextWorld();
        ASSERT_NE(display, nullptr);
        stack = OpenDrawingStack("Labels", uint16_t(W), uint16_t(H), card);
        group = new QKGroup;
        PlaceDrawingControl(stack, card, group, "Wagon");
        group->setFlag(true, kQKControlFlagLockLocation | kQKObjectFlagShowBorder | kQKGroupFlagShowName |
                                 kQKObjectFlagOpaque);
        group->setFlag(false, kQKObjectFlagThreeD);
        group->setRect(QKRectangle{4, 6, 140, 46});
        group->setBorderWidth(2);
        group->setColorSlot(kQKColorSlotBack, ColorOf(kFace), nullptr);
        group->setColorSlot(kQKColorSlotBorder, ColorOf(kBorder), nullptr);
        group->setColorSlot(kQKColorSlotFore, ColorOf(kText), nullptr);
        QKStringRef face = nullptr;
        ASSERT_TRUE(QKStringCreateWithNativeChars("Tahoma", 6, face));
        ASSERT_TRUE(group->setFontAttributes(face, 14, 0));
        QKValueRelease(face);
        group->mapFont();
    }
    void TearDown() override { CloseGdiTextWorld(display); }
    std::vector<uint32_t> draw() { return DrawControlPixels(group, W, H, 0xFFFFFFFFu); }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKGroup *group = nullptr;
};

TEST_F(GroupLabel, TheLabelIsGdisTextInTheFramesGap) {
    QKFont *font = group->getFont();
    ASSERT_NE(font, nullptr);
    HFONT handle = static_cast<HFONT>(font->describe().handle);
    ASSERT_NE(handle, nullptr) << "Tahoma was realised";
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, handle);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    ASSERT_STREQ(face, L"Tahoma");
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32W(dc, L"Wagon", 5, &extent));
    DeleteDC(dc);
    // The frame's geometry takes the engine's ascent of the font.
    int32_t ascent = font->getAscent();
    ASSERT_GT(ascent, 0);

    std::vector<uint32_t> pixels = draw();

    // The frame: its top edge at 6 + ascent / 2, the gap from x 4 + 2 + 6 for the width + 4.
    int32_t top = 6 + ascent / 2, gap_x = 4 + 2 + 6, gap_end = gap_x + extent.cx + 4;
    for (int32_t x = 4; x < 4 + 140; x++) {
        bool in_gap = x >= gap_x && x < gap_end;
        uint32_t p = pixels[uint32_t(top) * W + uint32_t(x)];
        if (in_gap)
            EXPECT_NE(p, kBorder) << "the gap at " << x;
        else
            EXPECT_EQ(p, kBorder) << "the top edge at " << x;
    }

    // The text: GDI's ExtTextOutW of the same run at the same baseline, over the pixels the
    // group drew without its label (the text in the background colour cannot be seen).
    group->setColorSlot(kQKColorSlotFore, ColorOf(kFace), nullptr);
    std::vector<uint32_t> bare = draw();
    group->setColorSlot(kQKColorSlotFore, ColorOf(kText), nullptr);
    int32_t y0 = 6 + 2 / 2 - 2;
    std::vector<uint32_t> oracle = GdiTextOver(bare, W, H, handle, kText, gap_x + 2, y0 + ascent, L"Wagon");
    ASSERT_EQ(oracle.size(), pixels.size());
    DrawingComparison got = CompareDrawing(pixels, oracle, bare, W);
    EXPECT_EQ(got.differ, 0u) << "first at " << got.first;
    EXPECT_GT(got.inked, 20u) << "the label was drawn";
}

} // namespace
