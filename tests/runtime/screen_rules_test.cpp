// The placement of windows inside an area, the cursor table and its capabilities, the beep
// settings, the replacement search over owner chains and the 16-bit clamps.
#include "runtime/screen_rules.h"

#include <cmath>
#include <limits>
#include <map>

#include "test_support.h"

namespace {

struct PlacementCase {
    QKRectangle rect, area;
    bool title;
    int16_t x, y;
};

TEST(ScreenRules, WindowsArePlacedInsideTheArea) {
    const QKRectangle screen = {0, 0, 800, 600};
    const PlacementCase cases[] = {
        // Past the right edge and above the top with a title: back by the overflow, below
        // the title's 16 pixels.
        {{700, -10, 200, 100}, screen, true, 600, 16},
        {{700, -10, 200, 100}, screen, false, 600, 0},
        // Inside: unchanged.
        {{100, 100, 200, 100}, screen, true, 100, 100},
        // Left of the area and past the bottom.
        {{-50, 550, 200, 100}, screen, false, 0, 500},
        {{-50, 550, 200, 100}, screen, true, 0, 500},
        // Wider and taller than the area: the left and top edges win.
        {{300, 300, 900, 700}, screen, true, 0, 16},
        // An area away from the origin; edges whose sums pass 16 bits.
        {{32000, 32000, 1000, 1000}, {100, 50, 800, 600}, false, 100, 50},
        {{10, 10, 300, 300}, {100, 50, 800, 600}, true, 100, 66},
    };
    for (const PlacementCase &c : cases) {
        QKRectangle r = c.rect;
        QKConstrainRectToArea(r, c.area, c.title);
        EXPECT_EQ(r.x, c.x) << c.rect.x << "," << c.rect.y;
        EXPECT_EQ(r.y, c.y) << c.rect.x << "," << c.rect.y;
        EXPECT_EQ(r.width, c.rect.width);
        EXPECT_EQ(r.height, c.rect.height);
    }
}

TEST(ScreenRules, TheCursorTableHasItsSystemCursors) {
    std::map<uint32_t, int32_t> expected = {{0, 0},  {6, kQKSystemCursorWait}, {7, kQKSystemCursorCross},
                                            {9, kQKSystemCursorIBeam}, {13, kQKSystemCursorCross},
                                            {26, kQKSystemCursorSize}, {27, kQKSystemCursorSize}, {28, -1}};
    for (uint32_t i = 14; i <= 22; i++)
        expected[i] = kQKSystemCursorWait;
    for (uint32_t i = 0; i < kQKCursorTableSize; i++) {
        int32_t want = expected.count(i) ? expected[i] : kQKSystemCursorArrow;
        EXPECT_EQ(QKCursorSystemIdentifier(i), want) << "entry " << i;
    }
    // "arrow" (29) is outside the table.
    EXPECT_EQ(QKCursorSystemIdentifier(29), 0);
}

TEST(ScreenRules, CursorCapabilitiesFollowTheVersionAndDepth) {
    struct Case {
        uint32_t version, depth;
        uint32_t size;
        bool alpha, color;
    } cases[] = {
        {0x601, 32, 128, true, true},  {0x501, 24, 128, true, true}, {0x501, 16, 128, false, true},
        {0x500, 32, 32, false, true},  {0x400, 32, 32, false, false},
    };
    for (const Case &c : cases) {
        QKCursorCapabilities got = QKCursorCapabilitiesFor(c.version, c.depth, 32);
        EXPECT_EQ(got.max_size, c.size) << std::hex << c.version;
        EXPECT_EQ(got.alpha, c.alpha) << std::hex << c.version << " depth " << c.depth;
        EXPECT_EQ(got.color, c.color) << std::hex << c.version;
        EXPECT_EQ(got.monochrome, !c.color) << std::hex << c.version;
    }
}

TEST(ScreenRules, BeepPropertiesRestoreTheirOwnDefaults) {
    QKBeepSettings beep;
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepPitch), 440);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepDuration), 100);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepLoudness), 100);
    QKBeepSetProperty(beep, kQKBeepPitch, 880);
    QKBeepSetProperty(beep, kQKBeepDuration, 250);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepPitch), 880);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepDuration), 250);
    // -1 is not the value at construction.
    QKBeepSetProperty(beep, kQKBeepPitch, -1);
    QKBeepSetProperty(beep, kQKBeepDuration, -1);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepPitch), 1440);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepDuration), 1000);
    // Loudness stays 100; values outside 16 bits are clamped.
    QKBeepSetProperty(beep, kQKBeepLoudness, 5);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepLoudness), 100);
    QKBeepSetProperty(beep, kQKBeepPitch, 100000);
    QKBeepSetProperty(beep, kQKBeepDuration, -5);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepPitch), 65535);
    EXPECT_EQ(QKBeepGetProperty(beep, kQKBeepDuration), 0);
}

TEST(ScreenRules, TheToneIsForTheInternalSoundOrARemoteSession) {
    EXPECT_TRUE(QKBeepUsesTone("internal", false));
    EXPECT_TRUE(QKBeepUsesTone("InTeRnAl", false));
    EXPECT_FALSE(QKBeepUsesTone("internals", false));
    EXPECT_FALSE(QKBeepUsesTone("intern", false));
    EXPECT_FALSE(QKBeepUsesTone("system", false));
    EXPECT_FALSE(QKBeepUsesTone(nullptr, false));
    EXPECT_TRUE(QKBeepUsesTone("system", true));
}

TEST(ScreenRules, FloatsClampTo16Bits) {
    EXPECT_EQ(QKClampToUInt16(1024.9), 1024);
    EXPECT_EQ(QKClampToUInt16(1e9), 65535);
    EXPECT_EQ(QKClampToUInt16(-3.0), 0);
    EXPECT_EQ(QKClampToUInt16(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(QKClampToInt16(-7.9), -7);
    EXPECT_EQ(QKClampToInt16(40000.0), 32767);
    EXPECT_EQ(QKClampToInt16(-1e12), -32768);
    EXPECT_EQ(QKClampToInt16(std::numeric_limits<double>::infinity()), 32767);
}

// Stacks as numbers: owner, visibility, window, mode and the top stack from tables.
struct Chain {
    std::map<int, int> owner;
    std::map<int, bool> visible, window;
    std::map<int, uint32_t> mode;
    int top = 0;
    static int n(void *s) { return int(reinterpret_cast<intptr_t>(s)); }
    static void *p(int n) { return reinterpret_cast<void *>(intptr_t(n)); }
    QKStackChainAccess access() {
        return QKStackChainAccess{
            this,
            [](void *c, void *s) { auto &t = *static_cast<Chain *>(c); return t.owner.count(n(s)) ? p(t.owner[n(s)]) : nullptr; },
            [](void *c, void *s) { return static_cast<Chain *>(c)->visible[n(s)]; },
            [](void *c, void *s) { return static_cast<Chain *>(c)->window[n(s)]; },
            [](void *c, void *s) { return static_cast<Chain *>(c)->mode[n(s)]; },
            [](void *c, void *s) { return static_cast<Chain *>(c)->top == n(s); },
        };
    }
};

TEST(ScreenRules, TheReplacementIsTheFirstShownStackOfTheOwnerChain) {
    Chain chain;
    // 1 is owned by 2, owned by 3: only 3 is visible with a window, in mode 5.
    chain.owner = {{1, 2}, {2, 3}};
    chain.visible = {{1, false}, {2, true}, {3, true}};
    chain.window = {{1, true}, {2, false}, {3, true}};
    chain.mode = {{1, 5}, {2, 5}, {3, 5}};
    QKStackChainAccess access = chain.access();
    EXPECT_EQ(QKStackChainReplacement(access, Chain::p(1)), Chain::p(3));
    // A visible stack with a window that is neither modal nor the top stack does not count.
    chain.mode[3] = 1;
    EXPECT_EQ(QKStackChainReplacement(access, Chain::p(1)), nullptr);
    chain.top = 3;
    EXPECT_EQ(QKStackChainReplacement(access, Chain::p(1)), Chain::p(3));
    // Owner links that loop end the walk.
    chain.top = 0;
    chain.owner[3] = 1;
    EXPECT_EQ(QKStackChainReplacement(access, Chain::p(1)), nullptr);
}

} // namespace
