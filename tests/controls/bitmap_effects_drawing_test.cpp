// A button's bitmap effects reach the graphics layer as the effects' rules say: each effect
// on a button drawn offscreen through the graphics context equals, pixel for pixel, the
// same button drawn without effects inside a layer begun directly on the graphics layer
// with the effect record written here by hand (flags in the graphics layer's order, blend
// modes in its numbering, size and spread / 255 as floats, shadow offsets rounded from the
// angle and distance, the inner glow inverted for the edge, the drop shadow's knockout).
#include "objects/object_test_support.h"

#include "controls/button.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/bitmap_effects.h"
#include "objects/graphics_host.h"
#include "stacks/card.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 120, H = 80;

constexpr uint32_t Shadow(uint32_t blend, uint32_t size, uint32_t spread, uint32_t angle) {
    return blend | 3u << 4 | size << 7 | spread << 15 | angle << 23;
}
constexpr uint32_t Glow(uint32_t blend, uint32_t size, uint32_t spread, uint32_t source) {
    return blend | 3u << 4 | size << 7 | spread << 15 | 255u << 23 | source << 31;
}

class BitmapEffectsDrawing : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKGraphicsContextSetHost(&kQKObjectGraphicsHost);
        b = new QKButton;
        b->assignNameFromCString("fx");
        b->setId(stack->newId());
        b->setParent(stack);
        stack->appendControl(b);
        card->addControl(b);
        b->open();
        b->setFlag(false, kQKButtonFlagStyle | kQKButtonFlagShowName);
        b->setFlag(true, kQKButtonStyleRectangle);
        b->setColorSlot(kQKColorSlotBack, QKColor{0x3060A0, 0x3030, 0x6060, 0xA0A0, 7}, nullptr);
        b->setRect({30, 20, 50, 30});
    }

    // The button drawn on a clear canvas; with a record, inside a layer begun with it on
    // the graphics layer around the button's own drawing.
    std::vector<uint32_t> draw(const QKGfxLayerEffects *fx = nullptr) {
        std::vector<uint32_t> pixels(W * H, 0);
        QKGfxContextRef gfx = nullptr;
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
        {
            QKGraphicsContext dc(gfx);
            if (fx != nullptr) {
                dc.setOpacity(255);
                dc.setInk(b->getInk());
                const QKRectangle r = b->getRect();
                const float f = float(b->getFocusBorderWidth());
                QKGfxContextBeginLayerWithEffects(
                    gfx, QKGfxRectangle{float(r.x) - f, float(r.y) - f, float(r.width) + 2 * f, float(r.height) + 2 * f},
                    *fx);
            }
            b->draw(dc, QKRectangle{0, 0, uint16_t(W), uint16_t(H)});
            if (fx != nullptr)
                QKGfxContextEndLayer(gfx);
        }
        QKGfxContextRelease(gfx);
        return pixels;
    }

    static std::string Differences(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want) {
        std::string out;
        for (uint32_t i = 0; i < W * H && out.size() < 200; i++)
            if (got[i] != want[i])
                out += std::to_string(i % W) + "," + std::to_string(i / W) + " ";
        return out;
    }

    QKButton *b = nullptr;
};

TEST_F(BitmapEffectsDrawing, EachEffectEqualsItsRecordBuiltByHand) {
    const std::vector<uint32_t> plain = draw();
    struct Case {
        const char *what;
        uint32_t kind;
        QKBitmapEffect effect;
        QKGfxLayerEffects fx;
    };
    std::vector<Case> cases;
    {
        // Angle 90, distance 6: straight down; spread 51 is 0.2.
        Case c = {"drop shadow", kQKBitmapEffectDropShadow, {0xC0102030, Shadow(0, 3, 51, 90), 6, 1}, {}};
        c.fx.flags = kQKGfxLayerEffectDropShadow;
        c.fx.drop_shadow = {0xC0102030, 2, 3.0f, 51.0f / 255, 0.0f, 6.0f, 1};
        cases.push_back(c);
        c.what = "drop shadow without knockout, angle 60";
        c.effect = {0xC0102030, Shadow(0, 3, 51, 60), 6, 0};
        c.fx.drop_shadow = {0xC0102030, 2, 3.0f, 51.0f / 255, 3.0f, 5.0f, 0};
        cases.push_back(c);
    }
    {
        // Multiply is the graphics layer's 13; angle 180, distance 3: to the left.
        Case c = {"inner shadow", kQKBitmapEffectInnerShadow, {0x80FFFFFF, Shadow(1, 4, 0, 180), 3, 1}, {}};
        c.fx.flags = kQKGfxLayerEffectInnerShadow;
        c.fx.inner_shadow = {0x80FFFFFF, 13, 4.0f, 0.0f, -3.0f, 0.0f, 0};
        cases.push_back(c);
    }
    {
        // Colour dodge is 18; spread 102 is 0.4.
        Case c = {"outer glow", kQKBitmapEffectOuterGlow, {0xFF00FF00, Glow(6, 5, 102, 0), 0, 0}, {}};
        c.fx.flags = kQKGfxLayerEffectOuterGlow;
        c.fx.outer_glow = {0xFF00FF00, 18, 5.0f, 102.0f / 255, 0};
        cases.push_back(c);
    }
    {
        Case c = {"inner glow from the edge", kQKBitmapEffectInnerGlow, {0xA0FF0000, Glow(0, 4, 0, 0), 0, 0}, {}};
        c.fx.flags = kQKGfxLayerEffectInnerGlow;
        c.fx.inner_glow = {0xA0FF0000, 2, 4.0f, 0.0f, 1};
        cases.push_back(c);
        c.what = "inner glow from the centre";
        c.effect.parameters = Glow(0, 4, 0, 1);
        c.fx.inner_glow.source = 0;
        cases.push_back(c);
    }
    for (uint32_t mode : {0u, 12u, 15u}) {
        // Modes 12-15 are the graphics layer's 24-27.
        Case c = {"colour overlay", kQKBitmapEffectColorOverlay, {0x800000FF, mode, 0, 0}, {}};
        c.fx.flags = kQKGfxLayerEffectColorOverlay;
        c.fx.color_overlay = {0x800000FF, mode == 0 ? 2 : mode + 12};
        cases.push_back(c);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKBitmapEffects block = {1u << c.kind, {}};
        block.effects[c.kind] = c.effect;
        QKBitmapEffects *effects = nullptr;
        ASSERT_TRUE(QKBitmapEffectsCopy(effects, &block));
        b->setBitmapEffects(effects);
        std::vector<uint32_t> got = draw();
        b->setBitmapEffects(nullptr);
        EXPECT_NE(Differences(got, plain), "") << "the effect shows";
        EXPECT_EQ(Differences(got, draw(&c.fx)), "");
    }
}

// All five at once composite in the graphics layer's order from one record.
TEST_F(BitmapEffectsDrawing, AllFiveTogether) {
    QKBitmapEffects block = {0x1f,
                             {
                                 {0xC0102030, Shadow(0, 3, 51, 90), 6, 1},
                                 {0x80FFFFFF, Shadow(1, 4, 0, 180), 3, 0},
                                 {0xFF00FF00, Glow(6, 5, 102, 0), 0, 0},
                                 {0xA0FF0000, Glow(0, 4, 0, 1), 0, 0},
                                 {0x400000FF, 13, 0, 0},
                             }};
    QKGfxLayerEffects fx = {};
    fx.flags = 0x1f;
    fx.drop_shadow = {0xC0102030, 2, 3.0f, 51.0f / 255, 0.0f, 6.0f, 1};
    fx.inner_shadow = {0x80FFFFFF, 13, 4.0f, 0.0f, -3.0f, 0.0f, 0};
    fx.outer_glow = {0xFF00FF00, 18, 5.0f, 102.0f / 255, 0};
    fx.inner_glow = {0xA0FF0000, 2, 4.0f, 0.0f, 0};
    fx.color_overlay = {0x400000FF, 25};
    QKBitmapEffects *effects = nullptr;
    ASSERT_TRUE(QKBitmapEffectsCopy(effects, &block));
    b->setBitmapEffects(effects);
    std::vector<uint32_t> got = draw();
    b->setBitmapEffects(nullptr);
    EXPECT_NE(Differences(got, draw()), "");
    EXPECT_EQ(Differences(got, draw(&fx)), "");
}

} // namespace
