// A graphic's label in pixels, drawn through the graphics context with the test face (box
// glyphs: 6 pixels a unit, 3 for 'i' and 'l', half a pixel of bearing each side, ascent 10,
// ink 8 rows above the baseline): its ink fills exactly the box the drawing rules give it,
// for each alignment, with margins that differ on every side, over two lines, embossed when
// disabled, and with the underline and strikeout lines of its style.
#include "objects/object_test_support.h"
#include "support/fake_platform_fonts.h"
#include "support/gfx_text_test_provider.h"

#include "controls/graphic.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "text/fonts/font.h"
#include "text/text_style.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 220, H = 90;
constexpr uint32_t kWhite = 0xFFFFFFFF;

struct Box {
    int x0, y0, x1, y1; // inclusive
};

class GraphicLabel : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        ASSERT_TRUE(QKFontCacheInit());
        provider = std::make_unique<QKGfxTestTextProvider>();
        fonts = std::make_unique<FakePlatformFonts>();
        fonts->add("Helvetica", QKGfxTestFace::proportional(12));
        MakeChain();
        saved_look = QKlookandfeel;
        g = new QKGraphic;
        g->assignNameFromCString("g");
        g->setId(stack->newId());
        g->setParent(stack);
        stack->appendControl(g);
        card->addControl(g);
        QKStringRef face = Str("Helvetica");
        EXPECT_TRUE(g->setFontAttributes(face, 12, 0));
        QKValueRelease(face);
        g->open();
        g->recomputeFonts(card->getFont());
        ASSERT_NE(g->getFont(), nullptr);
        QKExecutionContext ctx;
        g->setLineSizeProperty(ctx, 0);
        g->setFlag(true, kQKGraphicFlagShowName);
        g->setRect({20, 10, 160, 60});
        g->leftMargin = 10, g->topMargin = 6, g->rightMargin = 2, g->bottomMargin = 12;
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        fonts.reset();
        provider.reset();
        ObjectWorld::TearDown();
    }
    void label(const char *text) {
        QKExecutionContext ctx;
        QKStringRef s = Str(text);
        g->setLabelProperty(ctx, s);
        QKValueRelease(s);
    }
    std::vector<uint32_t> draw() {
        std::vector<uint32_t> pixels(W * H, kWhite);
        QKGfxContextRef gfx = nullptr;
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
        {
            QKGraphicsContext dc(gfx);
            g->drawGraphic(dc, QKRectangle{0, 0, uint16_t(W), uint16_t(H)}, false, false);
        }
        QKGfxContextRelease(gfx);
        return pixels;
    }

    std::unique_ptr<QKGfxTestTextProvider> provider;
    std::unique_ptr<FakePlatformFonts> fonts;
    QKGraphic *g = nullptr;
    uint16_t saved_look = 0;
};

// The rectangle {20, 10, 160, 60} with margins 10, 6, 2, 12 and no border: centre
// cx = 20 + 10 + (160 - 2 - 10) / 2 = 104; one line's baseline 10 + 6 + (60 - 12 - 6) / 2 +
// 10 - 10 / 2 = 42, so its ink rows are 34 to 41; "Hello" is 6 + 6 + 3 + 3 + 6 = 24 wide.
// Two lines take 2 x 16 (the text height of 12-point text): baselines 31 and 47.
TEST_F(GraphicLabel, ItsInkFillsTheBoxOfItsAlignment) {
    struct Case {
        const char *name;
        const char *text;
        uint32_t align; // flag bits
        bool disabled;
        std::vector<Box> boxes;
        uint16_t style = kQKTextStylePlain;
        uint16_t look = 5;
    } cases[] = {
        {"centred", "Hello", kQKGraphicFlagAlignCenter, false, {{104 - 12, 34, 104 + 12 - 1, 41}}},
        // Right: r.x + width - border width - right margin - w + 2, the border width
        // counting though no border shows.
        {"right", "Hello", kQKGraphicFlagAlignRight, false, {{154, 34, 177, 41}}},
        // Left: r.x + border width + left margin - 2.
        {"left", "Hello", 0, false, {{30, 34, 53, 41}}},
        // "Hi" 9 wide from 104 - 4, "file" 18 wide from 104 - 9.
        {"two lines", "Hi\nfile", kQKGraphicFlagAlignCenter, false, {{100, 23, 108, 30}, {95, 39, 112, 46}}},
        // Disabled: once one pixel right and down first, then in place.
        {"embossed", "Hello", kQKGraphicFlagAlignCenter, true, {{92, 34, 115, 41}, {93, 35, 116, 42}}},
        // Underline one below the baseline, strikeout at baseline - ascent / 2, each from x
        // to x + w; plain text has neither (its weight bits are no line).
        {"underlined", "Hello", kQKGraphicFlagAlignCenter, false, {{92, 34, 115, 41}, {92, 43, 116, 43}},
         uint16_t(kQKTextStylePlain | kQKTextStyleUnderline)},
        {"struck out", "Hello", kQKGraphicFlagAlignCenter, false, {{92, 34, 115, 41}, {92, 37, 116, 37}},
         uint16_t(kQKTextStylePlain | kQKTextStyleStrikeout)},
        {"bold, weight 9", "Hello", kQKGraphicFlagAlignCenter, false, {{92, 34, 115, 41}}, 0x59},
        // The Motif look embosses nothing.
        {"disabled, Motif", "Hello", kQKGraphicFlagAlignCenter, true, {{92, 34, 115, 41}}, kQKTextStylePlain, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        label(c.text);
        g->setFlag(false, kQKGraphicFlagAlignCenter | kQKGraphicFlagAlignRight);
        g->setFlag(true, c.align);
        g->setFlag(c.disabled, kQKObjectFlagDisabled);
        ASSERT_TRUE(g->setFontAttribute(kQKFontFlagStyle, nullptr, c.style));
        QKlookandfeel = c.look;
        std::vector<uint32_t> pixels = draw();
        int inked = 0;
        Box seen = {int(W), int(H), -1, -1};
        std::string outside;
        for (int y = 0; y < int(H); y++)
            for (int x = 0; x < int(W); x++) {
                if (pixels[size_t(y) * W + x] == kWhite)
                    continue;
                inked++;
                seen = {std::min(seen.x0, x), std::min(seen.y0, y), std::max(seen.x1, x), std::max(seen.y1, y)};
                bool inside = std::any_of(c.boxes.begin(), c.boxes.end(), [&](const Box &b) {
                    return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
                });
                if (!inside && outside.size() < 120)
                    outside += std::to_string(x) + "," + std::to_string(y) + " ";
            }
        EXPECT_EQ(outside, "") << "ink outside the label's box";
        Box want = c.boxes[0];
        for (const Box &b : c.boxes)
            want = {std::min(want.x0, b.x0), std::min(want.y0, b.y0), std::max(want.x1, b.x1), std::max(want.y1, b.y1)};
        EXPECT_EQ(std::to_string(seen.x0) + "," + std::to_string(seen.y0) + " " + std::to_string(seen.x1) + "," +
                      std::to_string(seen.y1),
                  std::to_string(want.x0) + "," + std::to_string(want.y0) + " " + std::to_string(want.x1) + "," +
                      std::to_string(want.y1))
            << "the ink reaches every side of its box";
        EXPECT_GT(inked, 8 * 20) << "the glyphs' ink";
    }
}

} // namespace
