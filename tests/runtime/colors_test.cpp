// The display's colour operations: the colour texts (three numbers, one number of the
// number table, "#" texts of one to four digits a channel, names in any case and spacing);
// the palette and pixel words; the name table's order, on which the lookup's halving
// depends; the colour of a screen pixel through a snapshot double.
#include "runtime/colors.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/image_bitmap.h"

#include "display_test_support.h"
#include "util/util_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

QKStringRef Text(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithNativeChars(text, uint32_t(strlen(text)), s));
    return s;
}

// "r,g,b" of the 16-bit channels, flags and whether a name was kept; "fails".
std::string Parse(const char *text) {
    QKStringRef s = Text(text);
    QKColor color = {0, 1, 2, 3, 0};
    QKStringRef name = nullptr;
    bool ok = QKDisplay::parseColor(s, color, &name);
    char out[64];
    snprintf(out, sizeof out, "%04X,%04X,%04X f%d%s", color.red, color.green, color.blue, color.flags,
             name != nullptr ? " named" : "");
    if (name != nullptr) {
        EXPECT_EQ(name, s);
    }
    QKValueRelease(name);
    QKValueRelease(s);
    return ok ? out : "fails";
}

TEST(Colors, Texts) {
    struct Case {
        const char *text, *color;
    } cases[] = {
        {"255,0,0", "FFFF,0000,0000 f0"},
        {"  1, 2,3", "0101,0202,0303 f0"},
        {"0x10,0,0", "1010,0000,0000 f0"},
        {"1,2", "fails"},
        {"1,2,3,4", "fails"},
        {"1,2,3,", "fails"},
        {"1", "FFFF,FFFF,FFFF f0"},    // number table entry 1
        {"216", "EEEE,0000,0000 f0"},  // the red ramp
        {"215", "0000,0000,3333 f0"},  // the cube's last
        {"246", "EEEE,EEEE,EEEE f0"},  // the grey ramp
        {"256", "0000,0000,0000 f0"},
        {"1000", "0000,0000,0000 f0"}, // clamped to 256
        {"0", "FFFF,FFFF,FFFF f0"},    // clamped to 1
        {"-5", "FFFF,FFFF,FFFF f0"},
        {"#F00", "FFFF,0000,0000 f7 named"},
        {"#ff0000", "FFFF,0000,0000 f7 named"},
        {"#123456789", "1231,4564,7897 f7 named"},
        {"#1234abcdEF01", "1234,ABCD,EF01 f7 named"},
        {"#ff00000", "fails"},
        {"#g00", "fails"},
        {"Light Gray", "D3D3,D3D3,D3D3 f7 named"},
        {"LIGHTGRAY", "D3D3,D3D3,D3D3 f7 named"},
        {"orange", "F8F8,7A7A,1717 f7 named"},
        {"AliceBlue", "EFEF,F7F7,FFFF f7 named"},
        {"YellowGreen", "9A9A,CDCD,3232 f7 named"},
        {"no such colour", "fails"},
        {"red,0,0", "fails"},
        {"", "fails"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Parse(c.text), c.color) << c.text;
}

TEST(Colors, NameTableIsSortedForHalving) {
    for (uint32_t i = 1; i < kQKColorNameCount; i++)
        EXPECT_LT(strcasecmp(kQKColorNames[i - 1].name, kQKColorNames[i].name), 0) << kQKColorNames[i].name;
    // Every name finds itself.
    for (uint32_t i = 0; i < kQKColorNameCount; i++) {
        QKStringRef s = Text(kQKColorNames[i].name);
        QKColor color = {};
        EXPECT_TRUE(QKDisplay::parseColorName(s, color)) << kQKColorNames[i].name;
        EXPECT_EQ(color.red, kQKColorNames[i].red * 257);
        QKValueRelease(s);
    }
    QKStringRef list = nullptr;
    ASSERT_TRUE(QKDisplay::listColorNames(list));
    std::string names = QKTestNative(list);
    QKValueRelease(list);
    EXPECT_EQ(names.substr(0, 23), "AliceBlue\nAntiqueWhite\n");
    EXPECT_EQ(names.substr(names.size() - 12), "\nYellowGreen");
}

TEST(Colors, PaletteAndPixels) {
    struct Case {
        uint32_t index, pixel;
    } cases[] = {{0, 0x000000}, {9, 0xA6CAF0}, {10, 0x000000}, {11, 0x000033}, {225, 0xFFFFFF},
                 {226, 0x101010}, {245, 0xF4F4F4}, {249, 0xFF0000}, {255, 0xFFFFFF}, {300, 0}};
    for (const Case &c : cases) {
        QKColor color = {};
        QKDisplay::colorFromPaletteIndex(c.index, color);
        EXPECT_EQ(color.pixel, c.pixel) << c.index;
        EXPECT_EQ(color.red, (c.pixel >> 16) * 257) << c.index;
    }
    QKColor color = {0, 0x1234, 0xABCD, 0x00FF, 0};
    QKDisplay::pixelFromColor(color);
    EXPECT_EQ(color.pixel, 0xFF12AB00u);
    color.pixel = 0x00FE0180;
    QKDisplay::colorFromPixel(color);
    EXPECT_EQ(color.red, 0xFEFE);
    EXPECT_EQ(color.green, 0x0101);
    EXPECT_EQ(color.blue, 0x8080);
}

#include "color_tables_model.inc"

// The whole number table (through one-number texts) and the whole palette against the
// model of their ramps and cubes.
TEST(Colors, TablesMatchTheirModel) {
    for (uint32_t n = 1; n <= 256; n++) {
        QKStringRef s = nullptr;
        ASSERT_TRUE(QKStringCreateWithCString(std::to_string(n).c_str(), s));
        QKColor color = {};
        EXPECT_TRUE(QKDisplay::lookupColor(s, color));
        QKValueRelease(s);
        EXPECT_EQ(color.red, kModelNumbers[n - 1][0] * 257) << n;
        EXPECT_EQ(color.green, kModelNumbers[n - 1][1] * 257) << n;
        EXPECT_EQ(color.blue, kModelNumbers[n - 1][2] * 257) << n;
    }
    for (uint32_t i = 0; i < 256; i++) {
        QKColor color = {};
        QKDisplay::colorFromPaletteIndex(i, color);
        EXPECT_EQ(color.pixel, kModelPalette[i]) << i;
        EXPECT_EQ(color.green, (kModelPalette[i] >> 8 & 0xFF) * 257) << i;
        EXPECT_EQ(color.blue, (kModelPalette[i] & 0xFF) * 257) << i;
    }
}

TEST(Colors, NamesListedInTableOrder) {
    QKStringRef list = nullptr;
    ASSERT_TRUE(QKDisplay::listColorNames(list));
    std::string names = QKTestNative(list);
    QKValueRelease(list);
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t end = names.find('\n', start);
        lines.push_back(names.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 552u);
    for (uint32_t i = 0; i < kQKColorNameCount; i++)
        EXPECT_EQ(lines[i], kQKColorNames[i].name) << i;
    EXPECT_EQ(lines[61], "CornSilk"); // after "CornflowerBlue": the order is caseless
    EXPECT_EQ(lines[527], "Transparent");
}

// A screen of one colour: every snapshot is a fresh 1 x 1 bitmap of the pixel, and the
// areas asked for are kept.
class SnapshotDisplay : public QKDisplay {
public:
    QKImageBitmap *snapshot(const QKRectangle *area, QKWindowRef, const QKPoint *) override {
        areas.push_back(*area);
        QKImageBitmap *bitmap = nullptr;
        if (!QKImageBitmapCreate(1, 1, bitmap))
            return nullptr;
        bitmap->pixels[0] = pixel;
        return bitmap;
    }
    // A record of its own for every window id.
    QKWindowRef windowFromId(uint32_t id) override { return reinterpret_cast<QKWindowRef>(uintptr_t(id) << 4); }
    uint32_t pixel = 0xFF123456;
    std::vector<QKRectangle> areas;
};

// The stack of window 7 stands at (100, 200); no other window has a stack.
bool StackAt100x200(QKWindowRef window, QKPoint &r_origin) {
    if (window != reinterpret_cast<QKWindowRef>(uintptr_t(7) << 4))
        return false;
    r_origin = QKPoint{100, 200};
    return true;
}
int s_released_brush = 0, s_released_pen = 0;
void CountRelease(bool brush) {
    (brush ? s_released_brush : s_released_pen)++;
}

class ColorPick : public testing::Test {
protected:
    void SetUp() override {
        QKDisplaySetPlatform(&FakeDisplayPlatform::table());
        saved_host = &QKDisplayGetObjectHost();
        host = *saved_host;
        host.stackWindowOrigin = StackAt100x200;
        host.releaseToolPattern = CountRelease;
        QKDisplaySetObjectHost(&host);
        saved_pen = QKpencolor, saved_brush = QKbrushcolor, saved_modifiers = QKmodifierstate;
        s_released_brush = s_released_pen = 0;
    }
    void TearDown() override {
        QKDisplaySetObjectHost(saved_host);
        QKDisplaySetPlatform(nullptr);
        QKpencolor = saved_pen, QKbrushcolor = saved_brush, QKmodifierstate = saved_modifiers;
        QKdisplay = nullptr;
    }
    QKDisplayObjectHost host;
    const QKDisplayObjectHost *saved_host = nullptr;
    QKColor saved_pen, saved_brush;
    uint16_t saved_modifiers = 0;
};

TEST_F(ColorPick, ReadsTheSnapshotsPixelAtTheWindowsOrigin) {
    SnapshotDisplay d;
    QKdisplay = &d;
    QKColor color = {};
    d.pickColorAt(0, 3, 4, &color);
    EXPECT_EQ(color.pixel, 0xFF123456u);
    EXPECT_EQ(color.red, 0x1212);
    EXPECT_EQ(color.green, 0x3434);
    EXPECT_EQ(color.blue, 0x5656);
    d.pickColorAt(7, 3, 4, &color);  // the stack's window: moved by its origin
    d.pickColorAt(9, 3, 4, &color);  // no stack has this one
    ASSERT_EQ(d.areas.size(), 3u);
    EXPECT_EQ(d.areas[0].x, 3);
    EXPECT_EQ(d.areas[0].y, 4);
    EXPECT_EQ(d.areas[0].width, 1);
    EXPECT_EQ(d.areas[0].height, 1);
    EXPECT_EQ(d.areas[1].x, 103);
    EXPECT_EQ(d.areas[1].y, 204);
    EXPECT_EQ(d.areas[2].x, 3);
    EXPECT_EQ(s_released_pen + s_released_brush, 0); // an out record touches no tool
}

TEST_F(ColorPick, TheEyedropperSetsThePenOrWithControlTheBrush) {
    SnapshotDisplay d;
    QKdisplay = &d;
    d.pixel = 0x00ABCDEF; // the top byte of a screen pixel is not kept
    QKmodifierstate = 0;
    uint32_t brush = QKbrushcolor.pixel;
    d.pickColorAt(0, 0, 0, nullptr);
    EXPECT_EQ(QKpencolor.pixel, 0xFFABCDEFu);
    EXPECT_EQ(QKpencolor.red, 0xABAB);
    EXPECT_EQ(QKbrushcolor.pixel, brush);
    EXPECT_EQ(s_released_pen, 1);

    d.pixel = 0xFF010203;
    QKmodifierstate = 0x2;
    d.pickColorAt(0, 0, 0, nullptr);
    EXPECT_EQ(QKbrushcolor.pixel, 0xFF010203u);
    EXPECT_EQ(QKbrushcolor.blue, 0x0303);
    EXPECT_EQ(QKpencolor.pixel, 0xFFABCDEFu);
    EXPECT_EQ(s_released_brush, 1);
}

TEST_F(ColorPick, WithoutASnapshotBlackAndTheToolsKept) {
    QKDisplay d; // the base takes no snapshot
    QKdisplay = &d;
    QKColor color = {0x123, 1, 2, 3, 0};
    d.pickColorAt(0, 5, 5, &color);
    EXPECT_EQ(color.pixel, d.getBlack().pixel);
    EXPECT_EQ(color.red, 0);
    EXPECT_EQ(color.blue, 0);
    QKpencolor.pixel = 0xFF112233;
    d.pickColorAt(0, 5, 5, nullptr);
    EXPECT_EQ(QKpencolor.pixel, 0xFF112233u);
    EXPECT_EQ(s_released_pen, 0);
}

} // namespace
