// The border helpers through the call-logging context: the exact polygons and colours of
// the 3-D border under each look and feel, the drop shadow's strips and the plain border.
#include "object_test_support.h"

#include "graphics/graphics_context.h"
#include "graphics/gfx/context.h"
#include "tests/support/call_log_context.h"
#include "objects/object_colors.h"

#include <vector>

namespace {

// Checks the border helpers by comparing what they ask a context to draw. The button's top, back
// and bottom slots are red, green and blue, so a colour in the call log names the slot it came
// from. Most tests set the global look, draw into a fresh logging context and compare the logged
// strings. Two others draw into real pixel buffers, to compare the rectangle and polygon paths and
// to check the plain border's exact frame. The look is shared global state, so it is saved before
// each test and put back after it.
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
        // ASSERT_TRUE returns from this helper only. A refused colour fails the test, but the
        // calling test still runs on.
        ASSERT_TRUE(o->setColorSlot(slot, QKColor{0, r, g, b, 0}, nullptr));
    }
    // The colours of the polygons drawn, in order.
    static std::vector<std::string> PolygonColours(const QKCallLogContext &log) {
        std::vector<std::string> out;
        // "polygon " is 8 characters long and the colour after it, such as #ff0000, is 7, hence
        // substr(8, 7). Other logged calls are skipped, so an index into the result counts
        // polygons only.
        for (const std::string &c : log.drawing())
            if (c.rfind("polygon ", 0) == 0)
                out.push_back(c.substr(8, 7));
        return out;
    }
    uint16_t saved_look = 0;
    const QKRectangle rect = {10, 20, 30, 40}; // r = 40, d = 60
};

// With width 3 the inner corner is 13,23, three pixels in from 10,20. The top L has square ends at
// 40,20 to 40,23 and at 10,60 to 13,60. The bottom L is drawn second and its slanted ends, 10,60
// to 13,57 and 37,23 to 40,20, cut the mitres over them, so the order of the two polygons matters.
TEST_F(ObjectBorders, LookAndFeelTwoFillsTwoLsInTopAndBottom) {
    QKlookandfeel = 2;
    QKCallLogContext log;
    button->draw3DBorder(log, rect, 0, 3);
    EXPECT_EQ(log.drawing(), (std::vector<std::string>{
                                 "polygon #ff0000 10,20 40,20 40,23 13,23 13,60 10,60",
                                 "polygon #0000ff 40,60 10,60 13,57 37,57 37,23 40,20",
                             }));
    // Types 2 and 3 exchange the two colours: bottom goes on the upper left, top on the lower
    // right.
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

// At width 2 each polygon is an L one pixel thick, so the border has four separately coloured
// edges. Red, green and blue come from the button's slots. Black and grey belong to none of the
// slots set here and are drawn as fixed colours.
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
    // The same look, type and width gave grey as the first colour in the table above. Clearing the
    // opaque flag alone turns that edge into the back colour.
    button->setFlag(false, kQKObjectFlagOpaque);
    QKCallLogContext transparent;
    button->draw3DBorder(transparent, rect, 1, 2);
    EXPECT_EQ(PolygonColours(transparent).front(), green) << "not opaque: the back colour";
}

// For a button of look 5 and type 3 the inner lower right edge is its own back colour. A field
// takes the back of its owner there, so the card is yellow and the field cyan to tell the two
// apart.
TEST_F(ObjectBorders, AFieldsSunkenBorderUsesItsOwnersBack) {
    QKlookandfeel = 5;
    TestObject field(kQKObjectTypeField, "field", "F");
    field.setParent(card);
    Set(card, kQKColorSlotBack, 0xFFFF, 0xFFFF, 0); // yellow
    Set(&field, kQKColorSlotBack, 0, 0xFFFF, 0xFFFF);
    QKCallLogContext log;
    field.draw3DBorder(log, rect, 3, 2);
    // Index 2 is the inner lower right edge, the third polygon drawn.
    EXPECT_EQ(PolygonColours(log)[2], "#ffff00");
}

// A graphics context over pixels that counts the fills it is asked for; with direct drawing
// refused the border helper cannot see the pixel grid and fills its polygons.
class CountingContext : public QKGraphicsContext {
public:
    CountingContext(QKGfxContextRef gfx, bool direct) : QKGraphicsContext(gfx), m_direct(direct) {}
    void fillRects(const QKRectangle *rects, uint16_t count) override {
        // The parameter hides the member of the same name, so this-> is needed to reach the
        // counter. It counts calls, not the rectangles passed in one call.
        this->rects++;
        QKGraphicsContext::fillRects(rects, count);
    }
    void fillPolygon(const QKPoint *points, uint16_t count) override {
        polygons++;
        QKGraphicsContext::fillPolygon(points, count);
    }
    bool lockGfxContext(QKGfxContextRef &r_context) override {
        // The reference is cleared first, so a refusal hands back null. When direct is false the
        // base is not called at all and nothing gets locked.
        r_context = nullptr;
        return m_direct && QKGraphicsContext::lockGfxContext(r_context);
    }
    int rects = 0, polygons = 0;

private:
    bool m_direct;
};

// Draws each border twice, once with direct access granted and once refused, and requires
// identical pixels. The polygon count shows which path the first drawing took.
TEST_F(ObjectBorders, RectangleFillsOnWholePixelsGiveThePolygonsPixels) {
    constexpr uint32_t W = 72, H = 90;
    // How the context is set up: 0 plain, 1 antialiased, 2 scaled by 2, 3 a pattern fill.
    auto draw = [&](bool direct, int setup, uint16_t look, uint32_t type, uint16_t width, QKRectangle rect,
                    int *r_polygons) {
        // Each drawing gets its own buffer, filled with one known colour, so nothing carries over
        // from the drawing before.
        std::vector<uint32_t> pixels(W * H, 0xFF102030u);
        QKGfxContextRef gfx = nullptr;
        // EXPECT is used because the lambda returns a value, and ASSERT compiles only where the
        // function returns void.
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
        if (setup == 2)
            QKGfxContextScale(gfx, 2, 2);
        {
            // The inner braces end the context's life before the graphics reference below it is
            // released and the pixels are returned.
            CountingContext dc(gfx, direct);
            if (setup == 1)
                dc.setQuality(kQKQualitySmooth);
            QKlookandfeel = look;
            button->draw3DBorder(dc, rect, type, width);
            if (r_polygons != nullptr)
                *r_polygons = dc.polygons;
        }
        QKGfxContextRelease(gfx);
        return pixels;
    };
    // Besides an ordinary rectangle there is a narrow one, one covering the whole buffer, one past
    // its upper left edge, one past its lower right edge (50 + 40 is more than 72) and one only 5
    // wide, too small for the thick borders.
    const QKRectangle rects[] = {{10, 20, 30, 40}, {3, 5, 9, 50}, {0, 0, 72, 90}, {-5, -7, 30, 20}, {50, 60, 40, 40},
                                 {20, 20, 5, 30}};
    // 3 setups, 4 looks, 4 types, 5 widths and 6 rectangles make 1440 cases, each drawn twice. The
    // drawings must stay small for this to run quickly.
    for (int setup : {0, 1, 2})
        for (uint16_t look : {1, 2, 4, 5})
            for (uint32_t type : {0u, 1u, 2u, 3u})
                for (uint16_t width : {1, 2, 3, 4, 8})
                    for (const QKRectangle &rect : rects) {
                        SCOPED_TRACE("setup " + std::to_string(setup) + " look " + std::to_string(look) + " type " +
                                     std::to_string(type) + " width " + std::to_string(width) + " at " +
                                     std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                                     std::to_string(rect.width) + "x" + std::to_string(rect.height));
                        // Starts at -1 so that a count never written fails either check below.
                        int polygons = -1;
                        std::vector<uint32_t> fast = draw(true, setup, look, type, width, rect, &polygons);
                        std::vector<uint32_t> slow = draw(false, setup, look, type, width, rect, nullptr);
                        EXPECT_TRUE(fast == slow);
                        // A border of width 3 needs at least 8 pixels each way, 3 on both sides
                        // and 2 between. The rectangle 5 wide fits only width 1. Below that limit
                        // polygons are allowed, but the pixels must still match.
                        bool fits = rect.width >= 2 * width + 2 && rect.height >= 2 * width + 2;
                        if (setup == 0 && fits) {
                            EXPECT_EQ(polygons, 0) << "whole pixels: rectangles only";
                        }
                        if (setup != 0) {
                            EXPECT_GT(polygons, 0) << "antialiased or scaled: the polygons";
                        }
                    }
    // The border is drawn at all (the comparison is not of two empty pictures).
    std::vector<uint32_t> none(W * H, 0xFF102030u);
    EXPECT_FALSE(draw(true, 0, 1, 0, 2, rects[0], nullptr) == none);
}

// A width of 5 on a height of 6 is cut to 3, so the inner corner lands at 3,3. By the same rule a
// height of 1 leaves a thickness of 0 and nothing is drawn.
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
        // The whole call list must be empty, so not even a colour may be set. Look 3 draws no
        // border whatever the width.
        EXPECT_TRUE(none.calls.empty()) << c.look << " " << c.width;
    }
}

// The strips lie inside the rectangle. Offset 4 gives a bottom strip from 14,56 and a right strip
// from 36,24, both ending at 40,60. Offset -3 gives a top strip and a left one, each stopping 3
// short of the far edge.
TEST_F(ObjectBorders, TheShadowIsTwoStripsOnTheSideOfTheOffset) {
    Set(button, kQKColorSlotShadow, 0x8080, 0, 0x8080);
    QKCallLogContext below;
    button->drawShadow(below, rect, 4);
    EXPECT_EQ(below.drawing(), (std::vector<std::string>{"fillRect 14 56 26 4 #800080", "fillRect 36 24 4 36 #800080"}));
    QKCallLogContext above;
    button->drawShadow(above, rect, -3);
    EXPECT_EQ(above.drawing(), (std::vector<std::string>{"fillRect 10 20 27 3 #800080", "fillRect 10 23 3 34 #800080"}));
    // The left strip would be 4 - 3 - 3 = -2 high, and is held at 0.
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
    // Drops the two setup calls, so the log compared below holds only what drawBorder does itself.
    log.calls.clear();
    button->drawBorder(log, rect, 2);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"fore #008000", "fill 0 none 0 0", "lineAttributes 2 0",
                                                   "miterLimit 2", "rect 10 20 30 40 #008000 w2 solid",
                                                   "lineAttributes 5 1", "miterLimit 4"}));
    // The logged line attributes show width and style only, so cap and join are read back to prove
    // that they were restored too.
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
        // The join is set to mitre beforehand because the corner pixels are checked as well.
        dc.setLineAttributes(0, kQKLineSolid, kQKCapButt, kQKJoinMiter);
        button->drawBorder(dc, rect, 2);
    }
    QKGfxContextRelease(gfx);
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++) {
            // The right and bottom edges are exclusive. The frame is 30 x 40 less 26 x 36, that is
            // 264 pixels. All the others must still be 0, which also catches a stroke centred on
            // the edge and spilling outside.
            bool in = x >= 10 && x < 40 && y >= 20 && y < 60;
            bool inner = x >= 12 && x < 38 && y >= 22 && y < 58;
            ASSERT_EQ(pixels[y * W + x], in && !inner ? 0xFF008000u : 0u) << x << "," << y;
        }
}

} // namespace
