// Buttons drawn through Wine's visual styles (the themed prefix): a push button's face and a
// check box's or radio button's glyph are, pixel for pixel, the test's own DrawThemeBackground
// of the part and state the widget state maps to, through the same two passes (over black
// and over white), at the body and at the glyph box (left + left margin - 2, top + (height -
// 13) / 2 + 1). A rectangle-style button (the bevel kind, which the theme doesn't draw) takes
// its own look.
#include "drawing_test_support.h"

#include "controls/button.h"
#include "objects/theme.h"
#include "platform/windows/display/windows_theme.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <string>
#include <vector>

namespace {

constexpr uint16_t kVersion = 0x601;
constexpr uint32_t W = 100, H = 30;

// The test's own rendering of the part, width x height, placed at (x, y) in a transparent
// picture of the button's size.
std::vector<uint32_t> OwnAt(QKWindowsTheme &theme, int part, int state, int32_t x, int32_t y, uint32_t width,
                            uint32_t height) {
    std::vector<uint32_t> own = OwnThemePixels(theme, kQKThemeClassButton, part, state, width, height);
    std::vector<uint32_t> pixels(W * H, 0u);
    if (own.empty())
        return pixels;
    for (uint32_t row = 0; row < height; row++)
        for (uint32_t column = 0; column < width; column++)
            pixels[size_t(y + int32_t(row)) * W + size_t(x + int32_t(column))] = own[row * width + column];
    return pixels;
}

class ButtonDrawTheme : public testing::Test {
protected:
    void SetUp() override {
        if (NoThemePrefix())
            GTEST_SKIP() << "the prefix has no visual styles";
        display = OpenGdiTextWorld();
        ASSERT_NE(display, nullptr);
        saved_look = QKlookandfeel;
        theme = new QKWindowsTheme(QKWindowsThemeSystemLibrary(), kVersion);
        ASSERT_TRUE(theme->load()) << "Wine's prefix has its visual styles on";
        QKThemeInstall(theme);
        QKCard *card = nullptr;
        stack = OpenDrawingStack("Themed", uint16_t(W), uint16_t(H), card);
        button = new QKButton;
        PlaceDrawingControl(stack, card, button, "b");
        button->open();
        button->setRect({0, 0, int16_t(W), int16_t(H)});
        button->setMargins(true, 4, 4, 4, 4);
        // The label is another test's: here only the theme's part is drawn.
        button->setFlag(false, kQKButtonFlagShowName);
    }
    void TearDown() override {
        if (display == nullptr)
            return;
        QKThemeClose();
        QKlookandfeel = saved_look;
        CloseGdiTextWorld(display);
    }
    std::vector<uint32_t> draw() { return DrawControlPixels(button, W, H, 0u); }
    static uint32_t Differ(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
        uint32_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++)
            n += a[i] != b[i];
        return n;
    }

    QKWindowsDisplay *display = nullptr;
    QKWindowsTheme *theme = nullptr;
    QKStack *stack = nullptr;
    QKButton *button = nullptr;
    uint16_t saved_look = 2;
};

TEST_F(ButtonDrawTheme, APushButtonIsTheSystemsPushButtonOverItsBody) {
    struct Case {
        uint32_t state_bits;
        bool hover;
        int system_state;
    } cases[] = {
        {0, false, 1},                         // normal
        {0, true, 2},                          // hot: the pointer over it
        {kQKButtonStateHilited, true, 3},      // hilited under the pointer: pressed
        {kQKButtonStateDefaultLook, false, 5}, // the default button
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.system_state);
        button->setState(false, kQKButtonStateHilited | kQKButtonStateDefaultLook);
        button->setState(true, c.state_bits);
        button->setHover(c.hover);
        button->setLastMouse(c.hover ? 10 : -100, c.hover ? 10 : -100);
        std::vector<uint32_t> got = draw();
        std::vector<uint32_t> own = OwnAt(*theme, 1, c.system_state, 0, 0, W, H);
        EXPECT_EQ(Differ(got, own), 0u);
    }
}

TEST_F(ButtonDrawTheme, AGlyphIsTheSystemsGlyphInTheGlyphBox) {
    QKExecutionContext ctx;
    struct Case {
        int32_t style;
        bool hilited;
        int part, system_state;
    } cases[] = {
        {3, false, 3, 1},
        {3, true, 3, 5},
        {4, true, 2, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.hilited ? " hilited" : ""));
        button->setStyleProperty(ctx, c.style);
        button->setFlag(false, kQKButtonFlagShowName);
        button->setHilite(0, c.hilited ? 1 : 0);
        std::vector<uint32_t> got = draw();
        // x = 0 + 4 - 2, y = 0 + (30 - 13) / 2 + 1.
        std::vector<uint32_t> own = OwnAt(*theme, c.part, c.system_state, 2, 9, 13, 13);
        EXPECT_EQ(Differ(got, own), 0u);
    }
}

// The bevel kind has no theme: the rectangle style fills and frames its body itself, which
// the system's push button would leave transparent at the corners.
TEST_F(ButtonDrawTheme, ARectangleButtonTakesItsOwnLook) {
    QKExecutionContext ctx;
    button->setStyleProperty(ctx, 7);
    button->setFlag(false, kQKButtonFlagShowName);
    std::vector<uint32_t> got = draw();
    std::vector<uint32_t> own = OwnAt(*theme, 1, 1, 0, 0, W, H);
    EXPECT_NE(Differ(got, own), 0u);
    EXPECT_EQ(got[0] >> 24, 255u) << "the own 3-D border covers the corner";
    EXPECT_EQ(got[size_t(H / 2) * W + W / 2] >> 24, 255u) << "the own fill";
}

} // namespace
