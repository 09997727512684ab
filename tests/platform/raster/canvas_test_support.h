// Helpers of the canvas tests: a canvas over its own bitmap, solid paints, a few test
// pictures, and pixman and cairo images over the same pixels for the oracles.
#pragma once

#include "platform/raster/cairo_surface.h"
#include "platform/raster/canvas.h"
#include "platform/raster/pixel.h"
#include "raster_test_support.h"

#include <cairo.h>
#include <pixman.h>

// Fixtures that pair a bitmap with whatever draws into it, plus builders for test pixels and
// pixman counterparts. The canvas wrapper and the cairo oracle each own their bitmap and draw
// straight into its memory, so a test draws in both and then compares the two bitmap fields. The
// oracle has to be finished before its pixels are read. Failures while building are recorded with
// EXPECT, because ASSERT cannot be used in constructors or in functions that return a value.
struct RasterTestCanvas {
    QKRasterBitmap bitmap;
    QKRasterCanvas *canvas = nullptr;
    RasterTestCanvas(uint32_t w, uint32_t h, uint32_t fill = 0) : bitmap(RasterMakeBitmap(w, h, fill)) {
        EXPECT_TRUE(QKRasterCanvas::create(bitmap, canvas));
    }
    // A copy would hold the same canvas pointer, and both destructors would release it.
    RasterTestCanvas(const RasterTestCanvas &) = delete;
    RasterTestCanvas &operator=(const RasterTestCanvas &) = delete;
    ~RasterTestCanvas() { QKRasterRelease(canvas); }
    // The arrow reaches the canvas while the dot reaches the wrapper's own fields, so tests write
    // c->save() but c.bitmap.
    QKRasterCanvas *operator->() { return canvas; }
};

inline QKRasterPaint RasterSolid(uint32_t color, bool antialias = true) {
    QKRasterPaint paint;
    paint.color = color;
    paint.antialias = antialias;
    return paint;
}

// Premultiplied words of many colours and alphas (opaque when opaque is set), different for
// each seed.
inline QKRasterBitmap RasterPattern(uint32_t w, uint32_t h, uint32_t seed, bool opaque = false) {
    QKRasterBitmap b = RasterMakeBitmap(w, h, 0);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            uint32_t a = opaque ? 255 : (x * 37 + y * 53 + seed * 11) % 256;
            // The remainder by a + 1 keeps each colour channel at or below alpha, as premultiplied
            // words require. With seed 0, pixel (1, 0) has alpha 37 and channels 11, 5 and 3,
            // giving 0x250B0503. Alpha 0 forces all channels to 0.
            uint32_t r = (x * 11 + y * 7 + seed) % (a + 1), g = (x * 5 + y * 13 + seed * 3) % (a + 1),
                     bl = (x * 3 + y * 29 + seed * 7) % (a + 1);
            RasterWord(b, x, y) = a << 24 | r << 16 | g << 8 | bl;
        }
    return b;
}

inline QKRasterBitmap RasterCopyOf(const QKRasterBitmap &b) {
    QKRasterBitmap c;
    // Only a pointer is passed when the pixels are copied, so the copy takes the source's rowBytes
    // as well as its size.
    EXPECT_TRUE(c.configure(b.format(), b.alphaType(), b.width(), b.height(), b.rowBytes()));
    EXPECT_TRUE(c.copyPixelsIntoData(b.pixels()));
    return c;
}

inline pixman_image_t *RasterPixman32(const QKRasterBitmap &b) {
    // pixman borrows the pixels: the bitmap must outlive the image, and compositing into the image
    // writes into the bitmap. The caller unrefs the image. For opaque bitmaps the x8 format makes
    // pixman ignore the stored alpha byte.
    return pixman_image_create_bits(b.isOpaque() ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, int(b.width()), int(b.height()),
                                    reinterpret_cast<uint32_t *>(b.pixels()), int(b.rowBytes()));
}

inline pixman_image_t *RasterPixmanSolid(uint32_t premultiplied) {
    // Multiplying by 257 widens 8 bits to 16 exactly: 0x80 becomes 0x8080 and 255 becomes 65535.
    pixman_color_t c = {uint16_t(((premultiplied >> 16) & 0xFF) * 257), uint16_t(((premultiplied >> 8) & 0xFF) * 257),
                        uint16_t((premultiplied & 0xFF) * 257), uint16_t((premultiplied >> 24) * 257)};
    return pixman_image_create_solid_fill(&c);
}

inline pixman_op_t RasterPixmanOp(QKRasterOperator op) {
    // The table is indexed by the operator's value, so its order must follow the enumeration.
    static const pixman_op_t ops[kQKRasterOperatorCount] = {
        PIXMAN_OP_CLEAR,        PIXMAN_OP_OVER,         PIXMAN_OP_IN,         PIXMAN_OP_OUT,
        PIXMAN_OP_ATOP,         PIXMAN_OP_OVER_REVERSE, PIXMAN_OP_IN_REVERSE, PIXMAN_OP_OUT_REVERSE,
        PIXMAN_OP_ATOP_REVERSE, PIXMAN_OP_XOR,          PIXMAN_OP_ADD,        PIXMAN_OP_SCREEN,
        PIXMAN_OP_OVERLAY,      PIXMAN_OP_DARKEN,       PIXMAN_OP_LIGHTEN,    PIXMAN_OP_COLOR_DODGE,
        PIXMAN_OP_COLOR_BURN,   PIXMAN_OP_SOFT_LIGHT,   PIXMAN_OP_HARD_LIGHT, PIXMAN_OP_DIFFERENCE,
        PIXMAN_OP_EXCLUSION,
    };
    return ops[op];
}

inline QKRasterTransferMode *RasterOperatorMode(QKRasterOperator op) {
    QKRasterTransferMode *mode = nullptr;
    EXPECT_TRUE(QKRasterTransferMode::createWithOperator(op, mode));
    return mode;
}

// A per-pixel combine that no cairo operator gives: the general route.
class RasterScrambleMode : public QKRasterTransferMode {
public:
    // Unsigned arithmetic wraps, so every input has a defined result, though colour channels may
    // exceed alpha. Even two zero words give 0x01030507, so a skipped combine shows.
    uint32_t combine(uint32_t d, uint32_t s) const override { return (d ^ (s * 2654435761u)) + 0x01030507; }
};

// cairo drawing into a copy of a picture: the oracle where cairo is the reference.
struct RasterCairoOracle {
    QKRasterBitmap bitmap;
    QKRasterCairoSurface surface;
    cairo_t *cr = nullptr;
    RasterCairoOracle(uint32_t w, uint32_t h, uint32_t fill) : bitmap(RasterMakeBitmap(w, h, fill)) { open(); }
    explicit RasterCairoOracle(const QKRasterBitmap &start) : bitmap(RasterCopyOf(start)) { open(); }
    void open() {
        EXPECT_TRUE(surface.open(bitmap, {0, 0, int32_t(bitmap.width()), int32_t(bitmap.height())}, true));
        cr = cairo_create(surface.surface());
    }
    // color is an unpremultiplied word, as the kit's paints hold it.
    void source(uint32_t color) {
        // cairo expects unpremultiplied components from 0 to 1 and premultiplies them itself;
        // premultiplying here as well would darken translucent colours.
        cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                              (color & 0xFF) / 255.0, (color >> 24) / 255.0);
    }
    void fillRect(double x, double y, double w, double h, uint32_t color, bool antialias) {
        // The mode stays set on the context afterwards, so a later clip has to choose its own.
        cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        source(color);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
    }
    void finish() {
        // The destructor calls this again after an explicit finish, hence the null check. The
        // context goes first because it draws on the surface closed below.
        if (cr != nullptr)
            cairo_destroy(cr);
        cr = nullptr;
        surface.close();
    }
    ~RasterCairoOracle() { finish(); }
};

inline void RasterCairoEllipse(cairo_t *cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kRasterPi);
    // The path is not part of cairo's saved state, so the ellipse survives the restore while the
    // scale does not. It is left as the current path for the caller to clip or fill.
    cairo_restore(cr);
}
