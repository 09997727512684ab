// The colour texts: three numbers, one number of the number table, "#" texts of one to
// four digits a channel, names in any case and spacing; the palette and pixel words; the
// name table's order, on which the lookup's halving depends.
#include "runtime/colors.h"
#include "runtime/display.h"

#include "util/util_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
}

} // namespace
