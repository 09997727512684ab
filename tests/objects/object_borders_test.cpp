// The border helpers through the call-logging context: the exact polygons and colours of
// the 3-D border under each look and feel, the drop shadow's strips and the plain border.
#include "object_test_support.h"

#include "graphics/graphics_context.h"
#include "tests/support/call_log_context.h"
#include "objects/object_colors.h"

namespace {

class ObjectBorders : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        saved_look = QKlookandfeel;
        MakeChain();
        Set(button, kQKColorSlotTop, 0xFFFF, 0, 0);    // red
        Set(button, kQKColorSlotBack, 0, 0xFFFF, 0);   // green
        Set(button, kQKColorSlotBottom, 0, 0, 0xFFFF); // blue
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        ObjectWorld::TearDown();
    }
    static void Set(QKObject *o, uint32_t slot, uint16_t r, uint16_t g, uint16_t b) {
        ASSERT_TRUE(o->setColorSlot(slot, QKColor{0, r, g, b, 0}, nullptr));
    }
    // The colours of the polygons drawn, in order.
    static std::vector<std::string> PolygonColours(const QKCallLogContext &log) {
        std::vector<std::string> out;
        for (const std::string &c : log.drawing())
            if (c.rfind("polygon ", 0) == 0)
                out.push_back(c.substr(8, 7));
        return out;
    }
    uint16_t saved_look = 0;
    const QKRectangle rect = {10, 20, 30, 40}; // r = 40, d = 60
};

TEST_F(ObjectBorders, LookAndFeelTwoFillsTwoLsInTopAndBottom) {
    QKlookandfeel = 2;
    QKCallLogContext log;
    button->draw3DBorder(log, rect, 0, 3);
    EXPECT_EQ(log.drawing(), (std::vector<std::string>{
                                 "polygon #ff0000 10,20 40,20 40,23 13,23 13,60 10,60",
                                 "polygon #0000ff 40,60 10,60 13,57 37,57 37,23 40,20",
                             }));
    for (uint32_t type : {2u, 3u}) {
        QKCallLogContext reversed;
        button->draw3DBorder(reversed, rect, type, 3);
        EXPECT_EQ(PolygonColours(reversed), (std::vector<std::string>{"#0000ff", "#ff0000"})) << type;
    }
    QKlookandfeel = 1;
    QKCallLogContext wide;
    button->draw3DBorder(wide, rect, 1, 3);
    EXPECT_EQ(PolygonColours(wide), (std::vector<std::string>{"#ff0000", "#0000ff"}))
        << "the Windows looks draw other widths as look and feel 2";
}

TEST_F(ObjectBorders, TwoPixelBordersOfTheWindowsLooksAreFourLines) {
    QKlookandfeel = 1;
    QKCallLogContext log;
    button->draw3DBorder(log, rect, 0, 2);
    EXPECT_EQ(log.drawing(), (std::vector<std::string>{
                                 "polygon #ff0000 11,21 40,21 40,22 12,22 12,60 11,60",
                                 "polygon #00ff00 12,22 39,22 39,23 13,23 13,59 12,59",
                                 "polygon #0000ff 39,59 11,59 12,58 38,58 38,22 39,21",
                                 "polygon #000000 40,60 10,60 11,59 39,59 39,21 40,20",
                             }));
    const std::string red = "#ff0000", green = "#00ff00", blue = "#0000ff", black = "#000000",
                      grey = QKCallLogContext::Hex(QKdisplay->getGray());
    struct Case {
        uint16_t look;
        uint32_t type;
        std::vector<std::string> colours; // outer TL, inner TL, inner BR, outer BR
    } cases[] = {
        {1, 1, {grey, red, blue, black}}, {4, 1, {grey, red, blue, black}}, {5, 0, {red, green, blue, black}},
        {1, 2, {blue, black, black, red}}, {4, 2, {blue, black, black, red}}, {5, 2, {blue, black, green, red}},
        {1, 3, {black, blue, green, red}}, {5, 3, {black, blue, green, red}},
    };
    for (const Case &c : cases) {
        QKlookandfeel = c.look;
        QKCallLogContext one;
        button->draw3DBorder(one, rect, c.type, 2);
        EXPECT_EQ(PolygonColours(one), c.colours) << "look " << c.look << " type " << c.type;
    }
    QKlookandfeel = 1;
    button->setFlag(false, kQKObjectFlagOpaque);
    QKCallLogContext transparent;
    button->draw3DBorder(transparent, rect, 1, 2);
    EXPECT_EQ(PolygonColours(transparent).front(), green) << "not opaque: the back colour";
}

TEST_F(ObjectBorders, AFieldsSunkenBorderUsesItsOwnersBack) {
    QKlookandfeel = 5;
    TestObject field(kQKObjectTypeField, "field", "F");
    field.setParent(card);
    Set(card, kQKColorSlotBack, 0xFFFF, 0xFFFF, 0); // yellow
    Set(&field, kQKColorSlotBack, 0, 0xFFFF, 0xFFFF);
    QKCallLogContext log;
    field.draw3DBorder(log, rect, 3, 2);
    EXPECT_EQ(PolygonColours(log)[2], "#ffff00");
}

TEST_F(ObjectBorders, ThicknessIsAtMostHalfTheHeight) {
    QKlookandfeel = 2;
    QKCallLogContext log;
    button->draw3DBorder(log, QKRectangle{0, 0, 20, 6}, 0, 5);
    EXPECT_EQ(log.drawing().front(), "polygon #ff0000 0,0 20,0 20,3 3,3 3,6 0,6");
    struct Case {
        uint16_t look, width;
        QKRectangle rect;
    } nothing[] = {{2, 0, {0, 0, 20, 20}}, {2, 4, {0, 0, 20, 1}}, {3, 2, {0, 0, 20, 20}}};
    for (const Case &c : nothing) {
        QKlookandfeel = c.look;
        QKCallLogContext none;
        button->draw3DBorder(none, c.rect, 0, c.width);
        EXPECT_TRUE(none.calls.empty()) << c.look << " " << c.width;
    }
}

TEST_F(ObjectBorders, TheShadowIsTwoStripsOnTheSideOfTheOffset) {
    Set(button, kQKColorSlotShadow, 0x8080, 0, 0x8080);
    QKCallLogContext below;
    button->drawShadow(below, rect, 4);
    EXPECT_EQ(below.drawing(), (std::vector<std::string>{"fillRect 14 56 26 4 #800080", "fillRect 36 24 4 36 #800080"}));
    QKCallLogContext above;
    button->drawShadow(above, rect, -3);
    EXPECT_EQ(above.drawing(), (std::vector<std::string>{"fillRect 10 20 27 3 #800080", "fillRect 10 23 3 34 #800080"}));
    QKCallLogContext huge;
    button->drawShadow(huge, QKRectangle{0, 0, 4, 4}, -3);
    EXPECT_EQ(huge.drawing().back(), "fillRect 0 3 3 0 #800080") << "a strip never gets a negative extent";
}

TEST_F(ObjectBorders, ThePlainBorderStrokesInsideAndRestoresTheLine) {
    QKCallLogContext none;
    button->drawBorder(none, rect, 0);
    EXPECT_TRUE(none.calls.empty());

    Set(button, kQKColorSlotBorder, 0, 0x8080, 0);
    QKCallLogContext log;
    log.setLineAttributes(5, kQKLineOnOffDash, 1, 2);
    log.setMiterLimit(4);
    log.calls.clear();
    button->drawBorder(log, rect, 2);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"fore #008000", "fill 0 none 0 0", "lineAttributes 2 0",
                                                   "miterLimit 2", "rect 10 20 30 40 #008000 w2 solid",
                                                   "lineAttributes 5 1", "miterLimit 4"}));
    uint16_t width, style, cap, join;
    log.getLineAttributes(width, style, cap, join);
    EXPECT_EQ(cap, 1u);
    EXPECT_EQ(join, 2u);
}

// The plain border in real pixels: a two-pixel frame just inside the rectangle, mitred.
TEST_F(ObjectBorders, ThePlainBorderCoversTheFrameInsideTheRectangle) {
    Set(button, kQKColorSlotBorder, 0, 0x8080, 0);
    const uint32_t W = 48, H = 70;
    std::vector<uint32_t> pixels(W * H, 0);
    QKGfxContextRef gfx = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
    {
        QKGraphicsContext dc(gfx);
        dc.setLineAttributes(0, kQKLineSolid, kQKCapButt, kQKJoinMiter);
        button->drawBorder(dc, rect, 2);
    }
    QKGfxContextRelease(gfx);
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++) {
            bool in = x >= 10 && x < 40 && y >= 20 && y < 60;
            bool inner = x >= 12 && x < 38 && y >= 22 && y < 58;
            ASSERT_EQ(pixels[y * W + x], in && !inner ? 0xFF008000u : 0u) << x << "," << y;
        }
}

} // namespace
