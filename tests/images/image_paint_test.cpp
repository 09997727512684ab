// The paint tools, the paint selection and the editing operations, driven through the
// image's mouse slots with the tool and paint settings set as scripts set them: rotation
// against the Python model of the fixed-point mapping and numpy's quarter turns, the bucket
// against PIL's flood fill on mazes (one needing more than 4,096 pending spans), the brush
// against the numpy model of the stroke's coverage mask, shapes against the same paths drawn
// directly through the graphics layer, the selection's lift, drop, clear, paste and flips,
// undo, and the operations that must change nothing when an allocation fails.
#include "objects/object_test_support.h"

#include "images/image.h"
#include "images/image_editable.h"

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "images/formats/image_export.h"
#include "images/image_bitmap.h"
#include "objects/engine_utilities.h"
#include "objects/object_events.h"
#include "objects/pattern_list.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/transfer_data.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include "bitmap_test_support.h"
#include "paint_tools_model.inc"
#include "runtime/display_test_support.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "support/transfer_double.h"

namespace {

std::vector<uint32_t> Words(const uint32_t *p, size_t n) {
    return std::vector<uint32_t>(p, p + n);
}

// Rows of one letter a distinct pixel value, for failure messages.
std::string Grid(const std::vector<uint32_t> &pixels, uint32_t width) {
    std::vector<uint32_t> seen;
    std::string out;
    for (size_t i = 0; i < pixels.size(); i++) {
        if (i % width == 0)
            out += "\n";
        size_t k = std::find(seen.begin(), seen.end(), pixels[i]) - seen.begin();
        if (k == seen.size())
            seen.push_back(pixels[i]);
        out += char('a' + k % 26);
    }
    return out;
}

class ImagePaint : public ObjectWorld {
protected:
    void SetUp() override {
        FakeDisplayPlatform::now = 1000.0;
        QKDisplaySetPlatform(&FakeDisplayPlatform::table());
        ObjectWorld::SetUp();
        MakeChain();
        QKundolist = new QKUndoList;
        QKgrid = false; // as a script sets it: the cases name exact points
        saved_brush = QKbrushcolor, saved_pen = QKpencolor;
        QKTransferDataReset();
        QKTransferDataSetPushSucceeds(true);
    }
    void TearDown() override {
        for (QKImage *image : images)
            delete image;
        images.clear();
        delete QKundolist;
        QKundolist = nullptr;
        QKImageFinalizeToolImages();
        QKbrushcolor = saved_brush, QKpencolor = saved_pen;
        QKfilled = QKcentered = false;
        QKgrid = true, QKgridsize = 4;
        QKlinesize = 0;
        QKmodifierstate = 0;
        QKtool = kQKImageToolBrowse;
        QKTransferDataReset();
        ObjectWorld::TearDown();
        QKDisplaySetPlatform(nullptr);
    }
    // An editable image at (10, 20) of the size, every pixel the value (opaque).
    QKImage *make(uint32_t width, uint32_t height, uint32_t pixel) {
        QKImage *image = new QKImage;
        image->setParent(card);
        image->QKObject::setRect(QKRectangle{10, 20, uint16_t(width), uint16_t(height)});
        images.push_back(image);
        EXPECT_TRUE(image->convertToEditable());
        QKImageBitmap *bitmap = rep(image)->getBitmap();
        QKImageBitmapFill(bitmap, pixel);
        QKImageBitmapCheckTransparency(bitmap);
        return image;
    }
    static QKEditableImageRep *rep(QKImage *image) { return image->getEditableRep(); }
    static std::vector<uint32_t> pixels(QKImage *image) { return Pixels(rep(image)->getBitmap()); }
    // Pointer points in image coordinates; the card point is the image's origin plus them.
    static void move(QKImage *image, int16_t x, int16_t y) { image->mouseMove(int16_t(10 + x), int16_t(20 + y)); }
    static void press(QKImage *image, int16_t x, int16_t y, uint16_t button = 1) {
        move(image, x, y);
        image->mouseDown(button);
    }
    static void drag(QKImage *image, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t button = 1) {
        press(image, x1, y1, button);
        move(image, x2, y2);
        image->mouseUp(button);
    }
    static void setColor(QKColor &color, uint32_t pixel) {
        color.red = uint16_t(((pixel >> 16) & 0xff) * 257);
        color.green = uint16_t(((pixel >> 8) & 0xff) * 257);
        color.blue = uint16_t((pixel & 0xff) * 257);
    }
    std::vector<QKImage *> images;
    QKColor saved_brush{}, saved_pen{};
};

// A graphics image of alpha-only stamp pixels (premultiplied black at that alpha).
QKGfxImageRef StampImage(const uint8_t *alpha, uint32_t width, uint32_t height) {
    std::vector<uint32_t> words(width * height);
    for (uint32_t i = 0; i < words.size(); i++)
        words[i] = uint32_t(alpha[i]) << 24;
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, width, height, width * 4, words.data()};
    QKGfxImageRef image = nullptr;
    EXPECT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    return image;
}

// ---------------------------------------------------------------------------------------
// Rotation.

TEST(ImageBitmapRotate, EveryAngleBySevenEqualsTheFixedPointModel) {
    QKImageBitmap *source = nullptr;
    ASSERT_TRUE(QKImageBitmapCreateWithPixels(kRotateSource, kRotateSourceWidth * 4, kRotateSourceWidth,
                                              kRotateSourceHeight, source));
    for (const ModelRotation &c : kModelRotations) {
        QKImageBitmap *turned = nullptr;
        ASSERT_TRUE(QKImageBitmapRotate(source, c.angle, c.smooth, 0, turned)) << c.angle;
        ASSERT_EQ(turned->width, c.width) << c.angle << (c.smooth ? " smooth" : "");
        ASSERT_EQ(turned->height, c.height) << c.angle;
        EXPECT_EQ(Pixels(turned), Words(c.pixels, c.width * c.height)) << c.angle << (c.smooth ? " smooth" : "");
        QKImageBitmapDestroy(turned);
    }
    QKImageBitmapDestroy(source);
}

// Quarter turns are exact: 10 x 20 turned by 90 is 20 x 10 with (x, y) at (y, 9 - x); an
// angle past a quarter is a quarter turn and then the rest (100 = 90 + 10).
TEST(ImageBitmapRotate, QuarterTurnsEqualNumpysAndTheRestFollows) {
    QKImageBitmap *tall = nullptr;
    ASSERT_TRUE(QKImageBitmapCreateWithPixels(kTall, 40, 10, 20, tall));
    const uint32_t *turned_by[] = {kTallTurned1, kTallTurned2, kTallTurned3};
    for (int q = 1; q <= 3; q++) {
        QKImageBitmap *turned = nullptr;
        ASSERT_TRUE(QKImageBitmapRotate(tall, q * 90, true, 0, turned));
        EXPECT_EQ(turned->width, q == 2 ? 10u : 20u);
        EXPECT_EQ(Pixels(turned), Words(turned_by[q - 1], 200)) << q * 90;
        QKImageBitmapDestroy(turned);
    }
    QKImageBitmap *quarter = nullptr, *rest = nullptr, *both = nullptr;
    ASSERT_TRUE(QKImageBitmapRotate(tall, 90, false, 0, quarter));
    ASSERT_TRUE(QKImageBitmapRotate(quarter, 10, false, 0, rest));
    ASSERT_TRUE(QKImageBitmapRotate(tall, 100, false, 0, both));
    EXPECT_EQ(Pixels(both), Pixels(rest));
    for (QKImageBitmap *b : {quarter, rest, both, tall})
        QKImageBitmapDestroy(b);
}

// ---------------------------------------------------------------------------------------
// The bucket.

TEST(PaintFloodFill, MasksEqualPILsFloodFillIncludingMoreThan4096PendingSpans) {
    for (const ModelMaze &m : kModelMazes) {
        std::vector<uint32_t> cells(m.width * m.height);
        for (size_t i = 0; i < cells.size(); i++)
            cells[i] = m.cells[i] == '#' ? 0xFF000000u : 0xFFFFFFFFu;
        QKImageBitmap *bitmap = MakeBitmap(m.width, m.height, cells);
        QKGfxRaster mask = {};
        ASSERT_TRUE(QKBitmapCreate8(m.width, m.height, mask));
        ASSERT_TRUE(QKPaintFloodFillMask(bitmap, m.x, m.y, mask)) << m.width;
        std::string got(cells.size(), '0');
        for (size_t i = 0; i < got.size(); i++)
            got[i] = static_cast<uint8_t *>(mask.pixels)[i] == 255 ? '1' : static_cast<uint8_t *>(mask.pixels)[i] == 0 ? '0' : '?';
        EXPECT_EQ(got, std::string(m.mask)) << m.width << " x " << m.height;
        QKBitmapDestroy8(mask);
        QKImageBitmapDestroy(bitmap);
    }
}

// Through the image's press: the region takes the brush colour; a pixel one unit off its
// neighbours is a region of its own; the right button clears the region instead.
TEST_F(ImagePaint, TheBucketPaintsTheExactRegionAndTheRightButtonClearsIt) {
    QKImage *image = make(5, 3, 0xFF808080u);
    QKImageBitmapSetPixel(rep(image)->getBitmap(), 2, 1, 0xFF808081u);
    setColor(QKbrushcolor, 0xFF102030u);
    QKtool = kQKImageToolBucket;
    press(image, 2, 1);
    image->mouseUp(1);
    std::vector<uint32_t> want(15, 0xFF808080u);
    want[7] = 0xFF102030u;
    EXPECT_EQ(pixels(image), want);
    press(image, 0, 0, 3);
    image->mouseUp(3);
    std::vector<uint32_t> cleared(15, 0);
    cleared[7] = 0xFF102030u;
    EXPECT_EQ(pixels(image), cleared);
    EXPECT_TRUE(rep(image)->getBitmap()->has_transparency);
}

// ---------------------------------------------------------------------------------------
// Brush and eraser.

TEST_F(ImagePaint, BrushStrokesEqualTheCoverageModel) {
    QKGfxImageRef stamp = StampImage(kStampAlpha, 3, 3);
    QKPaintSetToolImage(QKbrushimage, stamp, 2, 2);
    QKGfxImageRelease(stamp);
    setColor(QKbrushcolor, kStrokeBrush);
    QKtool = kQKImageToolBrush;
    for (const ModelStroke &s : kModelStrokes) {
        QKImage *image = make(kStrokeWidth, kStrokeHeight, kStrokeBackground);
        press(image, s.points[0], s.points[1]);
        for (uint32_t i = 1; i < s.count; i++)
            move(image, s.points[2 * i], s.points[2 * i + 1]);
        image->mouseUp(1);
        EXPECT_EQ(pixels(image), Words(s.pixels, kStrokeWidth * kStrokeHeight)) << "stroke of " << s.count;
        EXPECT_FALSE(rep(image)->hasFlag(kQKEditFlagAction));
    }
}

// The eraser, and the brush with the right button, clear through the mask; without a tool
// image nothing is stamped.
TEST_F(ImagePaint, TheEraserAndTheRightButtonClearAndNoToolImageStampsNothing) {
    const uint8_t opaque[] = {255};
    QKGfxImageRef dot = StampImage(opaque, 1, 1);
    struct Case {
        uint16_t tool, button;
        bool has_image;
        uint32_t expected;
    } cases[] = {{kQKImageToolEraser, 1, true, 0},
                 {kQKImageToolBrush, 3, true, 0},
                 {kQKImageToolBrush, 1, true, 0xFF0000FFu},
                 {kQKImageToolBrush, 1, false, 0xFFFFFFFFu}};
    setColor(QKbrushcolor, 0xFF0000FFu);
    for (const Case &c : cases) {
        QKPaintSetToolImage(c.tool == kQKImageToolEraser ? QKeraserimage : QKbrushimage, c.has_image ? dot : nullptr,
                            1, 1);
        QKtool = c.tool;
        QKImage *image = make(4, 1, 0xFFFFFFFFu);
        drag(image, 0, 0, 3, 0, c.button);
        EXPECT_EQ(pixels(image), std::vector<uint32_t>(4, c.expected)) << c.tool << "/" << c.button;
        EXPECT_FALSE(QKpainterase) << "erase mode ends with the action";
    }
    QKGfxImageRelease(dot);
}

// ---------------------------------------------------------------------------------------
// Shapes: each equals the path it stands for, drawn through the graphics layer on a copy.

TEST_F(ImagePaint, ShapesEqualTheSamePathsDrawnDirectly) {
    struct Case {
        const char *name;
        uint16_t tool;
        int16_t x1, y1, x2, y2;
        bool filled, centered;
        uint16_t line_size;
        std::function<void(QKGfxContextRef)> path; // image coordinates
        bool fill_path;
    } cases[] = {
        {"rectangle", kQKImageToolRectangle, 2, 3, 9, 7, false, false, 1,
         [](QKGfxContextRef c) { QKGfxContextAddRectangle(c, {2.5f, 3.5f, 7, 4}); }, false},
        {"filled rectangle", kQKImageToolRectangle, 9, 7, 2, 3, true, false, 1,
         [](QKGfxContextRef c) { QKGfxContextAddRectangle(c, {2.5f, 3.5f, 7, 4}); }, true},
        // Centred: dragging from (6, 5) to (10, 8) spans (2, 2) to (10, 8).
        {"centred rectangle", kQKImageToolRectangle, 6, 5, 10, 8, false, true, 1,
         [](QKGfxContextRef c) { QKGfxContextAddRectangle(c, {2.5f, 2.5f, 8, 6}); }, false},
        {"oval", kQKImageToolOval, 1, 1, 12, 9, false, false, 1,
         [](QKGfxContextRef c) { QKGfxContextAddEllipse(c, {7.0f, 5.5f}, {11, 8}); }, false},
        {"line", kQKImageToolLine, 1, 2, 11, 8, false, false, 1,
         [](QKGfxContextRef c) {
             QKGfxContextMoveTo(c, {1.5f, 2.5f});
             QKGfxContextLineTo(c, {11.5f, 8.5f});
         },
         false},
        {"wide line", kQKImageToolLine, 2, 9, 12, 1, false, false, 4,
         [](QKGfxContextRef c) {
             QKGfxContextMoveTo(c, {2, 9});
             QKGfxContextLineTo(c, {12, 1});
         },
         false},
    };
    setColor(QKpencolor, 0xFF112233u);
    setColor(QKbrushcolor, 0xFF445566u);
    for (const Case &c : cases) {
        QKfilled = c.filled, QKcentered = c.centered, QKlinesize = c.line_size;
        QKtool = c.tool;
        QKImage *image = make(14, 11, 0xFFFFFFFFu);
        QKImageBitmap *expected = nullptr;
        ASSERT_TRUE(QKImageBitmapCopy(rep(image)->getBitmap(), expected));
        drag(image, c.x1, c.y1, c.x2, c.y2);
        QKGfxContextRef gfx = nullptr;
        ASSERT_TRUE(QKGfxContextCreateWithPixels(14, 11, expected->stride, expected->pixels, true, gfx));
        if (c.fill_path) {
            QKGfxContextSetFillRGBAColor(gfx, 0x44 / 255.0f, 0x55 / 255.0f, 0x66 / 255.0f, 1);
            QKGfxContextBeginPath(gfx);
            c.path(gfx);
            QKGfxContextFill(gfx);
        }
        QKGfxContextSetStrokeRGBAColor(gfx, 0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1);
        QKGfxContextSetStrokeWidth(gfx, c.line_size);
        QKGfxContextSetStrokeCapStyle(gfx, kQKGfxCapStyleSquare);
        QKGfxContextSetStrokeJoinStyle(gfx, kQKGfxJoinStyleBevel);
        QKGfxContextSetStrokeMiterLimit(gfx, 1);
        QKGfxContextBeginPath(gfx);
        c.path(gfx);
        QKGfxContextStroke(gfx);
        EXPECT_TRUE(QKGfxContextIsValid(gfx));
        QKGfxContextRelease(gfx);
        EXPECT_EQ(pixels(image), Pixels(expected))
            << c.name << "\ngot:" << Grid(pixels(image), 14) << "\nexpected:" << Grid(Pixels(expected), 14);
        // A shape that was drawn changed some pixel.
        EXPECT_NE(pixels(image), std::vector<uint32_t>(14 * 11, 0xFFFFFFFFu)) << c.name;
        QKImageBitmapDestroy(expected);
    }
}

// A polygon stays pending across releases; it ends on a double click, on a click on its
// first vertex (closing it) or on a click with the other button; choosing another tool ends
// a pending one too.
TEST_F(ImagePaint, APolygonEndsOnADoubleClickTheFirstVertexTheOtherButtonOrAToolChange) {
    setColor(QKpencolor, 0xFF000000u);
    QKlinesize = 1;
    enum End { kDouble, kFirstVertex, kOtherButton, kToolChange };
    for (End end : {kDouble, kFirstVertex, kOtherButton, kToolChange}) {
        QKtool = kQKImageToolPolygon;
        QKImage *image = make(12, 12, 0xFFFFFFFFu);
        // Each press is a vertex; between them the rubber band follows the pointer.
        drag(image, 1, 1, 5, 3);
        EXPECT_TRUE(rep(image)->hasFlag(kQKEditFlagAction)) << "pending after the first press";
        press(image, 9, 1);
        image->mouseUp(1);
        move(image, 9, 9);
        press(image, 9, 9);
        image->mouseUp(1);
        EXPECT_TRUE(rep(image)->hasFlag(kQKEditFlagAction)) << "pending after a vertex";
        switch (end) {
        case kDouble:
            EXPECT_TRUE(image->mouseDoubleDown(1));
            EXPECT_TRUE(image->mouseDoubleUp(1));
            break;
        case kFirstVertex:
            press(image, 1, 1);
            image->mouseUp(1);
            break;
        case kOtherButton:
            press(image, 5, 9, 3);
            image->mouseUp(3);
            break;
        case kToolChange: {
            QKExecutionContext ctx;
            QKChooseToolByIndexOrName(ctx, nullptr, kQKImageToolPencil);
            break;
        }
        }
        EXPECT_FALSE(rep(image)->hasFlag(kQKEditFlagAction)) << end;
        QKImageBitmap *bitmap = rep(image)->getBitmap();
        // The two edges are there; the closing edge only when the first vertex closed it.
        EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 5, 1), 0xFF000000u) << end;
        EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 9, 5), 0xFF000000u) << end;
        EXPECT_EQ(QKImageBitmapGetPixel(bitmap, 5, 5), end == kFirstVertex ? 0xFF000000u : 0xFFFFFFFFu) << end;
        EXPECT_EQ(QKpaintedimage, end == kToolChange ? nullptr : image) << end;
    }
}

// ---------------------------------------------------------------------------------------
// Undo.

TEST_F(ImagePaint, UndoSwapsThePaintedAndTheFormerPixelsSoASecondUndoRedoes) {
    setColor(QKpencolor, 0xFF000000u);
    QKtool = kQKImageToolPencil;
    QKImage *image = make(6, 2, 0xFFFFFFFFu);
    std::vector<uint32_t> before = pixels(image);
    drag(image, 0, 0, 5, 0);
    std::vector<uint32_t> painted = pixels(image);
    std::vector<uint32_t> want = before;
    for (int x = 0; x < 6; x++)
        want[x] = 0xFF000000u;
    EXPECT_EQ(painted, want);
    ASSERT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(QKundolist->getRecord()->kind, kQKUndoKindPaint);
    EXPECT_EQ(QKundolist->getObject(), image);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(pixels(image), before);
    ASSERT_TRUE(QKundolist->undo());
    EXPECT_EQ(pixels(image), painted);
    QKundolist->freeAll();
    EXPECT_FALSE(rep(image)->hasUndo()) << "freeing the record frees the undo bitmap";
}

// ---------------------------------------------------------------------------------------
// The selection.

// Numbered opaque pixels.
void Number(QKImage *image) {
    QKImageBitmap *b = image->getEditableRep()->getBitmap();
    for (uint32_t y = 0; y < b->height; y++)
        for (uint32_t x = 0; x < b->width; x++)
            QKImageBitmapSetPixel(b, x, y, 0xFF000000u | (y << 8) | x);
}

// A marquee from (1, 1) to (3, 3) dragged by (4, 2): lifted (a hole behind) or, with the
// control key, copied; dropped when another tool comes.
TEST_F(ImagePaint, ASelectionDraggedMovesItsPixelsOrWithControlACopy) {
    for (bool copy : {false, true}) {
        QKtool = kQKImageToolSelect;
        QKImage *image = make(9, 6, 0);
        Number(image);
        std::vector<uint32_t> start = pixels(image);
        drag(image, 1, 1, 3, 3);
        EXPECT_TRUE(rep(image)->hasFlag(kQKEditFlagSelection));
        EXPECT_EQ(rep(image)->getSelection().width, 3);
        EXPECT_EQ(rep(image)->getSelection().height, 3);
        EXPECT_EQ(QKselectionimage, image);
        QKmodifierstate = copy ? kQKModifierControl : 0;
        drag(image, 2, 1, 6, 3);
        QKmodifierstate = 0;
        EXPECT_TRUE(rep(image)->hasFlag(kQKEditFlagFloating));
        rep(image)->dropSelection();
        std::vector<uint32_t> want = start;
        if (!copy)
            for (int y = 1; y <= 3; y++)
                for (int x = 1; x <= 3; x++)
                    want[y * 9 + x] = 0;
        for (int y = 1; y <= 3; y++)
            for (int x = 1; x <= 3; x++)
                want[(y + 2) * 9 + x + 4] = start[y * 9 + x];
        EXPECT_EQ(pixels(image), want) << (copy ? "copy" : "move");
        EXPECT_EQ(QKselectionimage, nullptr);
    }
}

// A marquee narrower or lower than 3 pixels is dropped on release.
TEST_F(ImagePaint, AMarqueeUnderThreePixelsIsDropped) {
    QKtool = kQKImageToolSelect;
    QKImage *image = make(9, 6, 0xFFFFFFFFu);
    drag(image, 1, 1, 2, 4);
    EXPECT_FALSE(rep(image)->hasFlag(kQKEditFlagSelection));
    drag(image, 1, 1, 3, 3);
    EXPECT_TRUE(rep(image)->hasFlag(kQKEditFlagSelection));
}

// Flips mirror the selected rectangle in place, or the floating pixels.
TEST_F(ImagePaint, FlipsMirrorTheSelectionOnly) {
    QKtool = kQKImageToolSelect;
    for (bool horizontal : {true, false}) {
        QKImage *image = make(6, 5, 0);
        Number(image);
        std::vector<uint32_t> start = pixels(image);
        drag(image, 1, 1, 4, 3);
        image->flipSelection(horizontal);
        std::vector<uint32_t> want = start;
        for (int y = 1; y <= 3; y++)
            for (int x = 1; x <= 4; x++)
                want[y * 6 + x] = horizontal ? start[y * 6 + (5 - x)] : start[(4 - y) * 6 + x];
        EXPECT_EQ(pixels(image), want) << horizontal;
    }
}

// Select all, then paste: the pasted pixels float centred on the old selection; a press
// outside them drops them and gives back the tool before the paste.
TEST_F(ImagePaint, APasteFloatsCentredAndAPressOutsideRestoresTheTool) {
    QKtool = kQKImageToolPencil;
    QKImage *image = make(8, 6, 0xFFFFFFFFu);
    QKImageBitmap *patch = MakeBitmap(2, 2, {0xFF010101u, 0xFF020202u, 0xFF030303u, 0x00000000u});
    ASSERT_TRUE(image->pasteBitmap(patch));
    QKImageBitmapDestroy(patch);
    EXPECT_EQ(QKtool, kQKImageToolSelect);
    const QKRectangle &s = rep(image)->getSelection();
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.y, 2);
    press(image, 0, 0);
    image->mouseUp(1);
    EXPECT_EQ(QKtool, kQKImageToolPencil);
    std::vector<uint32_t> want(48, 0xFFFFFFFFu);
    want[2 * 8 + 3] = 0xFF010101u, want[2 * 8 + 4] = 0xFF020202u, want[3 * 8 + 3] = 0xFF030303u;
    EXPECT_EQ(pixels(image), want) << "the transparent pixel leaves what was below";
}

// Rotating a 10 x 20 selection by 90 degrees floats an exact 20 x 10 selection centred on the
// old one; whole-image rotation of an unlocked image resizes the control about its centre.
TEST_F(ImagePaint, RotatingASelectionOrTheWholeImage) {
    QKtool = kQKImageToolSelect;
    QKImage *image = make(40, 40, 0);
    Number(image);
    std::vector<uint32_t> start = pixels(image);
    drag(image, 5, 5, 14, 24);
    image->rotateSelection(90);
    const QKRectangle &s = rep(image)->getSelection();
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 10);
    EXPECT_EQ(s.x + s.width / 2, 5 + 10 / 2);
    EXPECT_EQ(s.y + s.height / 2, 5 + 20 / 2);
    QKImageBitmap *floating = rep(image)->getFloating();
    ASSERT_NE(floating, nullptr);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(QKImageBitmapGetPixel(floating, y, 9 - x), start[(5 + y) * 40 + 5 + x]) << x << "," << y;

    QKImage *whole = make(10, 20, 0xFF00FF00u);
    whole->rotateSelection(90);
    EXPECT_EQ(whole->getRect().width, 20);
    EXPECT_EQ(whole->getRect().height, 10);
    EXPECT_EQ(whole->getRect().x, 10 + 5 - 10);
    EXPECT_EQ(whole->getRect().y, 20 + 10 - 5);
    EXPECT_EQ(rep(whole)->getBitmap()->width, 20u);
}

// A rotation or a cut that fails on any allocation leaves every pixel as it was (the cut
// stores nothing then either); one that succeeds changes them.
TEST_F(ImagePaint, FailedRotationsAndCutsLoseNoPixels) {
    QKtool = kQKImageToolSelect;
    for (int which = 0; which < 2; which++) {
        bool failed_once = false;
        for (uint32_t n = 1; n < 200; n++) {
            QKImage *image = make(6, 6, 0);
            Number(image);
            drag(image, 1, 1, 4, 4);
            std::vector<uint32_t> before = pixels(image);
            QKTransferDataReset();
            QKTransferDataSetPushSucceeds(true);
            QKMemoryArmFailure(n, false);
            bool ok = which == 0 ? rep(image)->rotate(30) : image->cutSelection();
            bool fired = QKMemoryFailureFired();
            QKMemoryArmFailure(0, false);
            if (!ok) {
                EXPECT_EQ(pixels(image), before) << which << " failing at " << n;
                EXPECT_EQ(rep(image)->getFloating(), nullptr) << which << " failing at " << n;
                failed_once = true;
            } else {
                rep(image)->dropSelection();
                EXPECT_NE(pixels(image), before) << which << " at " << n;
            }
            if (!fired)
                break;
        }
        EXPECT_TRUE(failed_once) << which;
    }
}

// Copying while painting stores PNG of the selection: the image's own PNG reader gives back
// the selected rectangle.
TEST_F(ImagePaint, ACopiedSelectionIsPNGOfTheSelectedRectangle) {
    QKtool = kQKImageToolSelect;
    QKImage *image = make(7, 5, 0);
    Number(image);
    drag(image, 2, 1, 5, 3);
    ASSERT_TRUE(image->copySelection());
    QKValueRef stored = QKTransferDataStored(kQKTransferTypeImage);
    ASSERT_NE(stored, nullptr);
    QKDataRef data = static_cast<QKDataRef>(stored);
    ASSERT_GT(QKDataGetByteCount(data), 8u);
    EXPECT_EQ(std::memcmp(QKDataGetBytePtr(data), "\x89PNG", 4), 0);
    QKImage *copy = make(1, 1, 0);
    ASSERT_TRUE(copy->importFromData(data));
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(copy->copyBitmap(false, bitmap));
    std::vector<uint32_t> want;
    for (uint32_t y = 1; y <= 3; y++)
        for (uint32_t x = 2; x <= 5; x++)
            want.push_back(0xFF000000u | (y << 8) | x);
    EXPECT_EQ(bitmap->width, 4u);
    EXPECT_EQ(Pixels(bitmap), want);
    QKImageBitmapDestroy(bitmap);
}

// Crop to a rectangle beyond the image: the new area is transparent, the old pixels keep
// their card position.
TEST_F(ImagePaint, CropBeyondTheImageLeavesTheNewAreaTransparent) {
    QKImage *image = make(3, 2, 0xFF00FF00u);
    image->endEditing();
    image->crop(QKRectangle{12, 19, 4, 3});
    EXPECT_EQ(image->getRect().x, 12);
    EXPECT_EQ(image->getRect().width, 4);
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(image->copyBitmap(false, bitmap));
    std::vector<uint32_t> want = {0, 0, 0, 0, 0xFF00FF00u, 0, 0, 0, 0xFF00FF00u, 0, 0, 0};
    EXPECT_EQ(Pixels(bitmap), want);
    QKImageBitmapDestroy(bitmap);
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Cursors and tool images.

// The larger side becomes the display's largest cursor, the other in proportion (never
// below a pixel), the hot spot likewise rounded down; a picture that fits is kept.
TEST(ImageCursor, ScaledSizesAndHotSpots) {
    struct Case {
        uint32_t w, h;
        int32_t hx, hy;
        uint32_t max;
        uint32_t ew, eh;
        int32_t ehx, ehy;
    } cases[] = {{200, 100, 7, 9, 128, 128, 64, 4, 5},  {100, 200, 99, 199, 128, 64, 128, 63, 127},
                 {32, 32, 3, 4, 128, 32, 32, 3, 4},     {5000, 1, 2500, 0, 32, 32, 1, 16, 0},
                 {65535, 65535, 1, 1, 128, 128, 128, 0, 0}, {16, 16, 1, 1, 0, 16, 16, 1, 1}};
    for (const Case &c : cases) {
        uint32_t w, h;
        int32_t hx, hy;
        QKImageCursorScaledSize(c.w, c.h, c.hx, c.hy, c.max, w, h, hx, hy);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
        EXPECT_EQ(hx, c.ehx) << c.w << "x" << c.h;
        EXPECT_EQ(hy, c.ehy) << c.w << "x" << c.h;
    }
}

// At start-up the brush comes from the main stack's image 108 with its hot spot; with no
// image 102 or 134 the eraser and spray come from the template, which holds no picture.
TEST_F(ImagePaint, ToolImagesAtStartUpComeFromTheMainStacksImages) {
    QKImage *brush = new QKImage;
    brush->setParent(card);
    brush->setId(108);
    brush->QKObject::setRect(QKRectangle{0, 0, 5, 3});
    stack->appendControl(brush);
    ASSERT_TRUE(brush->convertToEditable());
    QKImageBitmapFill(brush->getEditableRep()->getBitmap(), 0xFF00FF00u);
    brush->setHotSpot(2, 1);
    ASSERT_TRUE(QKImageCreateTemplate());
    QKImageInitToolImages();
    ASSERT_NE(QKbrushimage.image, nullptr);
    EXPECT_EQ(QKGfxImageGetWidth(QKbrushimage.image), 5u);
    EXPECT_EQ(QKGfxImageGetHeight(QKbrushimage.image), 3u);
    EXPECT_EQ(QKbrushimage.hot_x, 2);
    EXPECT_EQ(QKbrushimage.hot_y, 1);
    uint32_t pixel = 0;
    ASSERT_TRUE(QKGfxImageGetPixel(QKbrushimage.image, 4, 2, pixel));
    EXPECT_EQ(pixel, 0xFF00FF00u);
    EXPECT_EQ(QKeraserimage.image, nullptr);
    EXPECT_EQ(QKsprayimage.image, nullptr);
    // The stamp is a copy: painting the image afterwards leaves it.
    QKImageBitmapFill(brush->getEditableRep()->getBitmap(), 0xFF0000FFu);
    ASSERT_TRUE(QKGfxImageGetPixel(QKbrushimage.image, 4, 2, pixel));
    EXPECT_EQ(pixel, 0xFF00FF00u);
    QKImageFinalizeToolImages();
    EXPECT_EQ(QKbrushimage.image, nullptr);
    QKImageDestroyTemplate();
}

} // namespace

namespace {

// Copy a selection of one image, paste through the dispatcher: the image being painted takes
// it as a floating selection centred in it; delete then clears it.
TEST_F(ImagePaint, PasteThroughTheDispatcherFloatsInThePaintedImageAndDeleteClearsIt) {
    QKtool = kQKImageToolSelect;
    QKImage *source = make(6, 4, 0);
    Number(source);
    drag(source, 1, 1, 3, 3);
    ASSERT_TRUE(source->copySelection());
    source->dropSelection();
    QKImage *target = make(9, 9, 0xFFFFFFFFu);
    QKtool = kQKImageToolPencil;
    drag(target, 0, 8, 0, 8);
    ASSERT_EQ(QKpaintedimage, target);
    QKObject *pasted = nullptr;
    ASSERT_NE(QKdispatcher, nullptr);
    EXPECT_TRUE(QKdispatcher->paste(pasted, false));
    EXPECT_EQ(pasted, nullptr);
    ASSERT_TRUE(rep(target)->hasFlag(kQKEditFlagFloating));
    const QKRectangle &s = rep(target)->getSelection();
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.y, 3);
    EXPECT_EQ(s.width, 3);
    QKImageBitmap *floating = rep(target)->getFloating();
    EXPECT_EQ(QKImageBitmapGetPixel(floating, 0, 0), 0xFF000101u);
    EXPECT_EQ(QKImageBitmapGetPixel(floating, 2, 2), 0xFF000303u);
    target->deleteSelection();
    rep(target)->dropSelection();
    std::vector<uint32_t> want(81, 0xFFFFFFFFu);
    want[8 * 9] = QKImageBitmapGetPixel(rep(target)->getBitmap(), 0, 8);
    EXPECT_EQ(pixels(target), want) << "the pasted pixels were cleared before they were dropped";
}

} // namespace

namespace {

// An image's pattern, filled over a larger rectangle, repeats the picture from the origin
// both ways (the tiling numpy.tile gives).
TEST_F(ImagePaint, AnImagePatternTilesThePicture) {
    QKImage *image = make(3, 2, 0);
    Number(image);
    QKPattern *pattern = nullptr;
    ASSERT_TRUE(image->createPattern(pattern));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(QKPatternGetSize(pattern, w, h));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    QKGfxImage *frame = nullptr;
    QKPatternTransform t = {};
    bool locked = false;
    ASSERT_TRUE(QKPatternLock(pattern, QKPatternTransform{1, 0, 0, 1, 0, 0}, frame, t, locked));
    std::vector<uint32_t> out(8 * 5, 0);
    QKGfxContextRef gfx = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(8, 5, 32, out.data(), true, gfx));
    QKGfxContextSetFillPattern(gfx, frame, QKGfxAffineTransform{t.a, t.b, t.c, t.d, t.tx, t.ty}, 0);
    QKGfxContextBeginPath(gfx);
    QKGfxContextAddRectangle(gfx, {0, 0, 8, 5});
    QKGfxContextFill(gfx);
    EXPECT_TRUE(QKGfxContextIsValid(gfx));
    QKGfxContextRelease(gfx);
    QKPatternUnlock(locked, frame);
    QKPatternRelease(pattern);
    std::vector<uint32_t> want;
    for (uint32_t y = 0; y < 5; y++)
        for (uint32_t x = 0; x < 8; x++)
            want.push_back(0xFF000000u | ((y % 2) << 8) | (x % 3));
    EXPECT_EQ(out, want);
}

// With a brush pattern in use a filled shape is filled with the pattern, tiled from the
// picture's origin, and not with the brush colour.
TEST_F(ImagePaint, AFilledShapeFillsWithTheBrushPatternWhenOneIsInUse) {
    QKImage *tile = make(3, 2, 0);
    Number(tile);
    QKPattern *pattern = nullptr;
    ASSERT_TRUE(tile->createPattern(pattern));
    QKbrushpatternobject = pattern;
    setColor(QKbrushcolor, 0xFF445566u);
    setColor(QKpencolor, 0xFF112233u);
    QKfilled = true, QKlinesize = 1;
    QKtool = kQKImageToolRectangle;
    QKImage *image = make(14, 11, 0xFFFFFFFFu);
    drag(image, 1, 1, 12, 9);
    QKbrushpatternobject = nullptr;
    QKPatternRelease(pattern);
    std::vector<uint32_t> got = pixels(image);
    // Inside the outline (which runs through the centres of rows 1 and 9, columns 1 and 12).
    std::vector<uint32_t> inside, want;
    for (uint32_t y = 3; y < 8; y++)
        for (uint32_t x = 3; x < 11; x++) {
            inside.push_back(got[y * 14 + x]);
            want.push_back(0xFF000000u | ((y % 2) << 8) | (x % 3));
        }
    EXPECT_EQ(inside, want) << Grid(got, 14);
}

} // namespace

namespace {

// The palette export's preparation: partial alpha is composited over black with the 8-bit
// rounding, fully transparent pixels take the reserved entry when transparency is asked for
// (else opaque black), and the entry count is 2^k less the reserved one, at most the count
// asked for.
TEST(ImageQuantizeForExport, FlatteningAndEntryCounts) {
    QKColor given[4] = {};
    const uint32_t kGiven[4] = {0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFFFFFFFu};
    for (int i = 0; i < 4; i++) {
        given[i].pixel = kGiven[i];
        given[i].red = given[i].green = given[i].blue = uint16_t((kGiven[i] & 0xff) * 257);
    }
    // 0x80 alpha over 0x81 grey: t = 0x81 * 0x80 + 0x80, (t + (t >> 8)) >> 8 = 0x41.
    QKImageBitmap *bitmap = MakeBitmap(3, 1, {0x80818181u, 0x00FFFFFFu, 0xFFFFFFFFu});
    struct Case {
        bool transparency;
        uint32_t count;
        uint32_t colors_used;
        uint32_t pixels[3];
    } cases[] = {{false, 4, 4, {0xFF404040u, 0xFF000000u, 0xFFFFFFFFu}},
                 // Three of the given colours, then the transparent entry.
                 {true, 4, 4, {0xFF404040u, 0, 0xFF808080u}},
                 {true, 2, 2, {0xFF000000u, 0, 0xFF000000u}}};
    for (const Case &c : cases) {
        QKImagePaletteRequest request = {kQKImagePaletteGiven, given, c.count};
        QKImageIndexedBitmap *indexed = nullptr;
        ASSERT_TRUE(QKImageBitmapQuantizeForExport(bitmap, request, false, c.transparency, indexed)) << c.count;
        QKImageBitmap *back = nullptr;
        ASSERT_TRUE(QKImageIndexedBitmapToBitmap(indexed, back));
        EXPECT_EQ(Pixels(back), Words(c.pixels, 3)) << c.transparency << "/" << c.count;
        EXPECT_EQ(indexed->colors_used, c.colors_used) << c.transparency << "/" << c.count;
        QKImageBitmapDestroy(back);
        QKImageIndexedBitmapDestroy(indexed);
    }
    QKImagePaletteRequest bad = {7, given, 4};
    QKImageIndexedBitmap *none = nullptr;
    EXPECT_FALSE(QKImageBitmapQuantizeForExport(bitmap, bad, false, false, none));
    QKImageBitmapDestroy(bitmap);
}

} // namespace

namespace {

// Every alpha byte takes the value, colours kept; the flags follow it.
TEST(ImageBitmapSetAlpha, AlphaAndFlags) {
    struct Case {
        uint8_t alpha;
        bool transparency, partial;
    } cases[] = {{0, true, false}, {128, true, true}, {255, false, false}};
    for (const Case &c : cases) {
        QKImageBitmap *bitmap = MakeBitmap(2, 1, {0x12345678u, 0xFFABCDEFu});
        QKImageBitmapSetAlpha(bitmap, c.alpha);
        EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{uint32_t(c.alpha) << 24 | 0x345678u,
                                                         uint32_t(c.alpha) << 24 | 0xABCDEFu}));
        EXPECT_EQ(bitmap->has_transparency, c.transparency) << int(c.alpha);
        EXPECT_EQ(bitmap->has_alpha, c.partial) << int(c.alpha);
        QKImageBitmapDestroy(bitmap);
    }
}

} // namespace
