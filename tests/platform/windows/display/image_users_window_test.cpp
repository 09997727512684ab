// Images drawn for other objects in a real stack window: a button's icon and an image block
// of a field's text, painted through the window procedure and read back from the window's
// device context. The icon's pixels stand where the button centres it, the block's where it
// says it drew (its x, the image's bottom on the baseline); transparent pixels show the
// card behind. The hidden image draws nothing of its own.
#include "drawing_test_support.h"

#include "controls/button.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "images/image_builtin_icon_data.h"
#include "platform/windows/display/stack_window_win32.h"
#include "platform/windows/display/window_shape.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/field/field.h"
#include "text/model/block.h"
#include "text/model/paragraph.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t W = 200, H = 120;
constexpr uint32_t kCardBack = 0xFFD0E0F0;

class ImageUsersWindow : public testing::Test {
protected:
    void SetUp() override {
        display = OpenGdiTextWorld();
        ASSERT_NE(display, nullptr);
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        stack = OpenDrawingStack("Image users", uint16_t(W), uint16_t(H), card);
        card->setColorSlot(kQKColorSlotBack, DrawingColor(kCardBack), nullptr);
        stack->setColorSlot(kQKColorSlotBack, DrawingColor(kCardBack), nullptr);

        image = new QKImage;
        PlaceDrawingControl(stack, card, image, "pic");
        image->setFlag(false, kQKObjectFlagVisible);
        image->QKObject::setRect({150, 90, 16, 16});
        ASSERT_TRUE(image->setResidentData(kQKBuiltinIconDataRadioOn, sizeof kQKBuiltinIconDataRadioOn));
        image->open();

        button = new QKButton;
        PlaceDrawingControl(stack, card, button, "b");
        button->setFlag(false, kQKObjectFlagOpaque | kQKObjectFlagShowBorder | kQKObjectFlagThreeD |
                                   kQKButtonFlagShowName | kQKButtonFlagAutoHilite);
        button->setRect({20, 20, 60, 40});
        button->setMargins(true, 4, 4, 4, 4);
        button->open();
        button->setIconId(kQKButtonIconIcon, image->getId());

        field = new QKField;
        PlaceDrawingControl(stack, card, field, "f");
        field->setFlag(false, kQKObjectFlagOpaque | kQKObjectFlagShowBorder);
        QKStringRef face = DrawingText("Tahoma");
        ASSERT_TRUE(field->setFontAttributes(face, 14, 0));
        QKValueRelease(face);
        field->setRect({100, 20, 90, 50});
        field->open();
        QKStringRef text = DrawingText("aXb");
        ASSERT_TRUE(field->setText(0, text, false));
        QKValueRelease(text);
        QKStringRef source = DrawingText("pic");
        QKExecutionContext ctx;
        ASSERT_TRUE(field->setImageSourceOfCharRange(ctx, 0, 1, 2, source));
        QKValueRelease(source);
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        // Closed and deleted here, before the world goes: deleting the stack with the open
        // field and button in it does not come back under Wine (left to its own issue).
        for (QKControl *control : {static_cast<QKControl *>(field), static_cast<QKControl *>(button),
                                   static_cast<QKControl *>(image)}) {
            while (control->getOpenCount() != 0)
                control->close();
            card->removeControl(control);
            stack->removeControl(control);
            delete control;
        }
        CloseGdiTextWorld(display);
    }
    // The window painted and read back as 0xRRGGBB pixels.
    std::vector<uint32_t> paintAndRead() {
        std::vector<uint32_t> out;
        EXPECT_TRUE(stack->realizeWindow());
        HWND h = stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr;
        if (h == nullptr)
            return out;
        ShowWindow(h, SW_SHOWNA);
        stack->dirtyAll();
        InvalidateRect(h, nullptr, FALSE);
        UpdateWindow(h);
        HDC dc = GetDC(h);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        EXPECT_TRUE(BitBlt(memory, 0, 0, W, H, dc, 0, 0, SRCCOPY));
        GdiFlush();
        const uint32_t *read = static_cast<const uint32_t *>(bits);
        for (int32_t i = 0; i < W * H; i++)
            out.push_back(read[i] & 0xFFFFFF);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
        ReleaseDC(h, dc);
        return out;
    }
    // How many of the image's pixels placed at (x, y) the window does not show: opaque ones
    // as they are, clear ones as the card.
    uint32_t misplaced(const std::vector<uint32_t> &window, int32_t x, int32_t y, std::string &r_first) {
        QKImageBitmap *bitmap = nullptr;
        if (!image->lockBitmap(bitmap, false))
            return ~0u;
        uint32_t differ = 0;
        for (int32_t r = 0; r < 16; r++)
            for (int32_t c = 0; c < 16; c++) {
                uint32_t p = bitmap->pixels[r * int32_t(bitmap->stride / 4) + c];
                uint32_t a = p >> 24;
                if (a != 0 && a != 255)
                    continue;
                uint32_t want = a == 0 ? (kCardBack & 0xFFFFFF) : (p & 0xFFFFFF);
                if (window[size_t((y + r) * W + x + c)] != want && differ++ == 0)
                    r_first = std::to_string(x + c) + "," + std::to_string(y + r);
            }
        image->unlockBitmap(bitmap);
        return differ;
    }
    QKBlock *imageBlock() {
        QKParagraph *p = field->getParagraphs(0);
        if (p == nullptr || p->getBlocks() == nullptr)
            return nullptr;
        QKBlock *b = p->getBlocks();
        do {
            if (b->isImage())
                return b;
            b = b->nextBlock();
        } while (b != p->getBlocks());
        return nullptr;
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
    QKImage *image = nullptr;
    QKButton *button = nullptr;
    QKField *field = nullptr;
    uint16_t saved_look = 5;
};

TEST_F(ImageUsersWindow, TheButtonIconAndTheFieldImageAreInTheWindow) {
    ASSERT_NE(button->getIcons(), nullptr);
    ASSERT_EQ(button->getIcons()->shown, image);
    QKBlock *block = imageBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->getAttributes()->image, static_cast<QKObject *>(image));
    std::vector<uint32_t> window = paintAndRead();
    ASSERT_EQ(window.size(), size_t(W * H));

    // The icon centred on the content centre (20 + 4 + 26, 20 + 4 + 16) = (50, 40).
    std::string first;
    EXPECT_EQ(misplaced(window, 42, 32, first), 0u) << "icon, first at " << first;
    // The block drew at its x, the image's bottom on the baseline.
    const QKBlockAttributes *a = block->getAttributes();
    int32_t bx = a->image_x, by = a->image_y - 16;
    ASSERT_GE(bx, 100);
    ASSERT_LT(bx + 16, 190);
    ASSERT_GE(by, 20);
    EXPECT_EQ(misplaced(window, bx, by, first), 0u) << "block at " << bx << "," << by << ", first at " << first;
    // The hidden image itself is not drawn: its own place shows the card.
    uint32_t covered = 0;
    for (int32_t r = 90; r < 106; r++)
        for (int32_t c = 150; c < 166; c++)
            covered += window[size_t(r * W + c)] != (kCardBack & 0xFFFFFF);
    EXPECT_EQ(covered, 0u);
}

// The image's frame as a window shape: the GIF's clear pixels only (no partial alpha), so a
// region of the visible ones; the region holds the radio glyph's centre, not its corner.
TEST_F(ImageUsersWindow, AnImageFrameGivesARegionShape) {
    QKWindowsWindowShape *shape = QKWindowsWindowShapeFromImage(image, 0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->width, 16u);
    EXPECT_EQ(shape->height, 16u);
    EXPECT_EQ(shape->flags & kQKWindowShapeIsRegion, kQKWindowShapeIsRegion);
    ASSERT_NE(shape->region, nullptr);
    EXPECT_TRUE(PtInRegion(shape->region, 8, 8));
    EXPECT_FALSE(PtInRegion(shape->region, 0, 0));
    QKWindowsWindowShapeDestroy(shape);
    // The frame's lock was given back.
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(image->lockBitmap(bitmap, false));
    image->unlockBitmap(bitmap);
    EXPECT_EQ(QKWindowsWindowShapeFromImage(nullptr, 0), nullptr);
}

} // namespace
