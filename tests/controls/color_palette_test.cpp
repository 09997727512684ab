// The colour palette and the magnifier: the palette's grid by depth and its pixels against
// the Python model of the grid over the display's table, the cells sharing the width, the
// press rules, record round trips of both (the palette's with a custom property set), and a
// magnifier without a magnified image drawing nothing and refusing the mouse.
#include "objects/object_test_support.h"
#include "support/record_io.h"

#include "controls/color_palette.h"
#include "controls/magnifier.h"
#include "formats/stream_primitives.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/object_record.h"
#include "images/image.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/logical_font_table.h"
#include "stacks/record_children.h"
#include "stacks/stack.h"

#include "color_palette_model.inc"

#include <string>
#include <vector>

namespace {

class PaletteWorld : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        QKstackfileversion = 7000;
    }
    void TearDown() override {
        for (QKControl *c : made)
            delete c;
        QKtool = 1;
        QKLogicalFontTableFinalize();
        ObjectWorld::TearDown();
    }
    QKColorPalette *palette(QKRectangle rect) {
        QKColorPalette *p = new QKColorPalette;
        p->setParent(card);
        p->setBorderWidth(0);
        p->setFlag(false, kQKObjectFlagShowBorder);
        p->QKObject::setRect(rect);
        made.push_back(p);
        return p;
    }
    static std::vector<uint32_t> draw(QKControl *control, uint32_t w, uint32_t h) {
        std::vector<uint32_t> pixels(w * h, 0);
        QKGfxContextRef gfx = nullptr;
        EXPECT_TRUE(QKGfxContextCreateWithPixels(w, h, w * 4, pixels.data(), true, gfx));
        {
            QKGraphicsContext dc(gfx);
            control->draw(dc, QKRectangle{0, 0, uint16_t(w), uint16_t(h)});
        }
        QKGfxContextRelease(gfx);
        return pixels;
    }
    std::string save(QKControl *control) { return SaveControlRecord(control, 7000); }
    QKControl *load(const std::string &bytes) {
        uint32_t status = 0;
        QKControl *control = LoadControlRecord(bytes, 7000, status);
        EXPECT_EQ(status, kQKStreamOk);
        if (control != nullptr)
            made.push_back(control);
        return control;
    }
    std::vector<QKControl *> made;
};

TEST(ColorPaletteGrid, RowsAndColumnsByDepthAndTheTableMatchTheModel) {
    for (const ModelGrid &g : kModelGrids) {
        uint32_t rows = 0, columns = 0;
        QKColorPalette::gridForDepth(g.depth, rows, columns);
        EXPECT_EQ(rows, g.rows) << g.depth;
        EXPECT_EQ(columns, g.columns) << g.depth;
    }
    for (uint32_t i = 0; i < 256; i++) {
        QKColor c = {};
        QKDisplay::colorFromPaletteIndex(i, c);
        EXPECT_EQ(c.pixel & 0xFFFFFFu, kModelTable[i]) << i;
    }
}

// 100 pixels over 16 columns: cells of 6 or 7 that fill the width exactly; a press in a
// cell's middle finds it, and an empty palette has no cell at all.
TEST(ColorPaletteGrid, CellsShareTheRectangleAndPressesFindThem) {
    QKRectangle area = {10, 5, 100, 50};
    int32_t x = 10;
    for (uint32_t k = 0; k < 16; k++) {
        QKRectangle cell = QKColorPalette::cellRect(area, 16, 16, 0, k);
        EXPECT_EQ(cell.x, x) << k;
        EXPECT_TRUE(cell.width == 6 || cell.width == 7) << k;
        x += cell.width;
        // The press divides by the size, the drawing multiplies: a cell's middle maps back.
        EXPECT_EQ(QKColorPalette::indexAt(area, 16, 16, cell.x + cell.width / 2, 6), int32_t(k));
        EXPECT_EQ(QKColorPalette::indexAt(area, 16, 16, cell.x + cell.width / 2, 53), int32_t(15 * 16 + k));
    }
    EXPECT_EQ(x, 110);
    EXPECT_EQ(QKColorPalette::indexAt(area, 16, 16, 9, 5), -1);
    EXPECT_EQ(QKColorPalette::indexAt(QKRectangle{10, 5, 0, 50}, 16, 16, 10, 5), -1);
    EXPECT_EQ(QKColorPalette::indexAt(QKRectangle{10, 5, 20, 0}, 16, 16, 10, 5), -1);
}

TEST_F(PaletteWorld, DrawingEqualsTheModelsGrid) {
    for (const ModelPicture &m : kModelPictures) {
        QKColorPalette *p = palette(QKRectangle{0, 0, uint16_t(m.width), uint16_t(m.height)});
        std::vector<uint32_t> got = draw(p, m.width, m.height);
        EXPECT_EQ(got, std::vector<uint32_t>(m.pixels, m.pixels + m.width * m.height)) << m.width << "x" << m.height;
    }
}

// A click in the top-left cell selects entry 0 and sends "mouseDown" "1"; a second press
// while the first is held is ignored; the selected cell gets a border in the drawing.
TEST_F(PaletteWorld, AClickSelectsTheCellUnderItAndASecondPressIsIgnored) {
    QKtool = 1;
    QKColorPalette *p = palette(QKRectangle{0, 0, 96, 48});
    p->assignNameFromCString("pal");
    SetScript(p, "pal");
    ScriptDouble::define("pal", {On("mouseDown"), On("mouseUp")});
    ScriptDouble::calls.clear();
    std::vector<uint32_t> before = draw(p, 96, 48);
    p->mouseMove(7 * 6 + 1, 3 * 3 + 1);
    EXPECT_TRUE(p->mouseDown(1));
    EXPECT_FALSE(p->mouseDown(1));
    EXPECT_TRUE(p->mouseUp(1));
    QKColor entry = {};
    QKDisplay::colorFromPaletteIndex(3 * 16 + 7, entry);
    EXPECT_EQ(p->getSelectedPixel(), entry.pixel);
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"pal.mouseDown", "pal.mouseUp"}));
    EXPECT_EQ(ScriptDouble::last_parameters, (std::vector<std::string>{"1"}));
    p->setBorderWidth(1);
    std::vector<uint32_t> after = draw(p, 96, 48);
    EXPECT_NE(after, before) << "the selected cell has its border";
    p->mouseMove(0, 0);
    p->mouseDown(1);
    p->mouseUp(1);
    EXPECT_EQ(p->getSelectedPixel(), 0u) << "entry 0, black";
}

// Both records round-trip to the same bytes; the palette keeps a custom property set.
TEST_F(PaletteWorld, RecordsRoundTrip) {
    QKColorPalette *p = palette(QKRectangle{3, 4, 50, 60});
    p->assignNameFromCString("colours");
    QKMagnifier *m = new QKMagnifier;
    m->QKObject::setRect(QKRectangle{0, 0, 128, 128});
    m->assignNameFromCString("view");
    made.push_back(m);
    for (QKControl *control : std::initializer_list<QKControl *>{p, m}) {
        std::string bytes = save(control);
        ASSERT_GT(bytes.size(), 2u);
        EXPECT_EQ(uint8_t(bytes[0]), control == p ? 17 : 16);
        QKControl *copy = load(bytes);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getType(), control->getType());
        EXPECT_EQ(copy->getRect().width, control->getRect().width);
        EXPECT_EQ(save(copy), bytes);
    }
}

TEST_F(PaletteWorld, AMagnifierWithoutAMagnifiedImageDrawsNothingAndIgnoresTheMouse) {
    QKMagnifier *m = new QKMagnifier;
    m->setParent(card);
    m->QKObject::setRect(QKRectangle{0, 0, 16, 16});
    made.push_back(m);
    ASSERT_EQ(QKmagnifiedimage, nullptr);
    std::vector<uint32_t> pixels = draw(m, 16, 16);
    EXPECT_EQ(pixels, std::vector<uint32_t>(256, 0));
    EXPECT_FALSE(m->mouseMove(3, 3));
    EXPECT_FALSE(m->mouseDown(1));
    EXPECT_FALSE(m->mouseUp(1));
    EXPECT_FALSE(m->mouseDoubleDown(1));
    EXPECT_FALSE(m->focusNext(false));
    m->open();
    EXPECT_EQ(QKmagnifier, m);
    m->close();
    EXPECT_EQ(QKmagnifier, nullptr);
}

} // namespace
