// A stack with accelerated rendering on a real screen (Wine's X11 driver on Xvfb, run by the
// "xvfb" test): its window shows the card through the tile cache, and the window's pixels,
// read back through its device context, equal the card drawn offscreen without the cache.
#include <windows.h>

#include "display_test_support.h"

#include "graphics/gfx/path.h"
#include "graphics/tile_cache.h"
#include "platform/windows/display/stack_window_win32.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "stacks/stack_window_provider.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 200, kHeight = 120;

class XvfbTileCache : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QK_XVFB") == nullptr)
            GTEST_SKIP() << "needs the X11 driver on Xvfb";
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        stack = new QKStack;
        stack->assignNameFromCString("Accelerated");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{120, 90, kWidth, kHeight});
        card = new QKCard;
        card->setSize(kWidth, kHeight);
        stack->addCard(card);
        stack->open();
    }
    void TearDown() override {
        if (display == nullptr)
            return;
        delete stack;
        CloseTestDisplay(display);
    }
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }
    // The card drawn offscreen the direct way (no cache), 0xRRGGBB a pixel.
    std::vector<uint32_t> offscreen() { return StackPixelsOffscreen(stack, kWidth, kHeight); }
    // The window's client pixels through its own device context, 0xRRGGBB.
    std::vector<uint32_t> window() { return WindowClientPixels(handle(), kWidth, kHeight); }
    template <typename Condition> bool waitFor(Condition condition) {
        for (int turn = 0; turn < 200; turn++) {
            if (condition())
                return true;
            display->wait(0.02, true, true);
        }
        return condition();
    }
    // A failing comparison leaves both pictures beside the test (binary PPM).
    void writePictures(const std::vector<uint32_t> &shown, const std::vector<uint32_t> &drawn) {
        const char *folder = std::getenv("QK_TEST_TMP");
        for (int k = 0; k < 2 && folder != nullptr; k++) {
            std::string path = std::string(folder) + (k == 0 ? "/tile_cache_window.ppm" : "/tile_cache_card.ppm");
            FILE *f = std::fopen(path.c_str(), "wb");
            if (f == nullptr)
                continue;
            std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight);
            for (uint32_t p : k == 0 ? shown : drawn) {
                unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    QKCard *card = nullptr;
};

TEST_F(XvfbTileCache, AStackWithAcceleratedRenderingShowsItsCard) {
    QKColor teal = {0xFF20A0B0u, 0x2020, 0xA0A0, 0xB0B0, 0};
    card->setColorSlot(1, teal, nullptr);
    ASSERT_TRUE(stack->realizeWindow());
    std::vector<uint32_t> drawn = offscreen();
    ASSERT_EQ(drawn[0], 0x20A0B0u) << "the card's own colour, not the view's black";
    stack->setAcceleratedRendering(true);
    ASSERT_TRUE(stack->hasTileCache());
    display->openWindow(stack->getWindow(), true);
    display->raiseWindow(stack->getWindow());
    stack->updateWindow(); // the pending update: a cache frame, then the window's region
    ASSERT_TRUE(stack->getTileCache()->isValid());
    uint32_t commands = 0;
    stack->getTileCache()->getCommands(commands);
    EXPECT_GE(commands, uint32_t((kWidth + 31) / 32 * ((kHeight + 31) / 32))) << "a tile a cell at least";
    InvalidateRect(handle(), nullptr, FALSE);
    UpdateWindow(handle());
    std::vector<uint32_t> shown;
    bool same = waitFor([&] {
        shown = window();
        return shown == drawn;
    });
    if (!same)
        writePictures(shown, drawn);
    EXPECT_TRUE(same) << "first pixel shown " << std::hex << shown[0] << ", drawn " << drawn[0];
    stack->setAcceleratedRendering(false);
}

// The window's bitmap keeps its pixels from paint to paint: a paint of the unchanged card
// writes no cell of it and the window still shows the card; a card of another colour is
// written again.
TEST_F(XvfbTileCache, APaintOfTheUnchangedCardWritesNoCellAndStillShowsIt) {
    QKColor teal = {0xFF20A0B0u, 0x2020, 0xA0A0, 0xB0B0, 0};
    card->setColorSlot(1, teal, nullptr);
    ASSERT_TRUE(stack->realizeWindow());
    stack->setAcceleratedRendering(true);
    ASSERT_TRUE(stack->hasTileCache());
    display->openWindow(stack->getWindow(), true);
    display->raiseWindow(stack->getWindow());
    stack->updateWindow();
    ASSERT_TRUE(stack->getTileCache()->isValid());
    std::vector<uint32_t> drawn = offscreen();
    InvalidateRect(handle(), nullptr, FALSE);
    UpdateWindow(handle());
    EXPECT_TRUE(waitFor([&] { return window() == drawn; }));
    InvalidateRect(handle(), nullptr, FALSE);
    UpdateWindow(handle());
    EXPECT_EQ(stack->getTileCache()->getCellsComposited(), 0u);
    std::vector<uint32_t> shown;
    bool same = waitFor([&] {
        shown = window();
        return shown == drawn;
    });
    if (!same)
        writePictures(shown, drawn);
    EXPECT_TRUE(same);
    stack->setAcceleratedRendering(false);
}

} // namespace
