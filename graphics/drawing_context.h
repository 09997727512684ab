// The drawing context: the one interface through which every object draws. A graphics
// context draws at once through a graphics-layer context (graphics/graphics_context.h); a
// recording context keeps a display list for printers; the type query tells them apart.
//
// Coordinates are user-space pixels, 16-bit, origin top left, y down. Angles are whole
// degrees, counter-clockwise, 0 at three o'clock. The slot order below is fixed: printer
// contexts add their own operations after the last one.
#pragma once

#include "graphics/engine_path.h"
#include "graphics/gradient_fill.h"
#include "graphics/inks.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/image.h"
#include "util/color.h"
#include "util/geometry.h"

#include <cstdint>

struct QKPattern;
struct QKBitmapEffects;
struct QKRegion;
struct QKString;
class QKFont;
// One native-theme element to draw: what the theme hands the context (kind 9 an ordinary
// element, 10 a menu element) and what the context hands the platform's renderer. Rectangles
// are in user space; the clip rectangle bounds the system's own drawing call (normally the
// drawing rectangle) and, with the clip flag, the clip-region rectangle is left out of the
// drawing (an edit field's content, a group box's label).
struct QKThemeElement {
    void *theme_data;
    int32_t part;
    int32_t state;
    QKRectangle rect;
    QKRectangle clip;
    bool clip_flag;
    QKRectangle clip_region;
};
constexpr int32_t kQKThemeElementOrdinary = 9;
constexpr int32_t kQKThemeElementMenu = 10;

// What getType answers.
constexpr uint32_t kQKDrawingContextGraphics = 0;
constexpr uint32_t kQKDrawingContextSnapshot = 1;
constexpr uint32_t kQKDrawingContextPrinting = 2;

// Fill styles.
constexpr int16_t kQKFillSolid = 0;
constexpr int16_t kQKFillTiled = 1;
constexpr int16_t kQKFillStippled = 2;
constexpr int16_t kQKFillOpaqueStippled = 3;

// Line styles.
constexpr uint16_t kQKLineSolid = 0;
constexpr uint16_t kQKLineOnOffDash = 1;
constexpr uint16_t kQKLineDoubleDash = 2;

// Cap styles; the flag bits are ignored wherever a cap is read.
constexpr uint16_t kQKCapButt = 1;
constexpr uint16_t kQKCapRound = 2;
constexpr uint16_t kQKCapProjecting = 3;
constexpr uint16_t kQKCapFlagBits = 4 | 8;

// Join styles.
constexpr uint16_t kQKJoinRound = 0;
constexpr uint16_t kQKJoinMiter = 1;
constexpr uint16_t kQKJoinBevel = 2;

// Quality: smooth is antialiased, anything else is not.
constexpr uint8_t kQKQualityNormal = 0;
constexpr uint8_t kQKQualitySmooth = 1;

// One line of drawSegments.
struct QKSegment {
    int16_t x1, y1, x2, y2;
};

enum : uint8_t {
    kQKImageDescriptorHasTransform = 1 << 0,
    kQKImageDescriptorHasCenter = 1 << 1,
};

// The kind of the encoded bytes a descriptor may carry.
constexpr uint32_t kQKImageDescriptorDataNone = 0;
constexpr uint32_t kQKImageDescriptorDataPNG = 1;
constexpr uint32_t kQKImageDescriptorDataGIF = 2;
constexpr uint32_t kQKImageDescriptorDataJPEG = 3;

// What drawImage draws: the image, its transform and nine-part centre when the flags say so,
// its filter level (0-3) and its scales (0 means 1). For a printing context the image's
// stored bytes may ride along (borrowed for the call), so that a printer can embed the file
// rather than the decoded pixels; every other context ignores them.
struct QKImageDescriptor {
    uint8_t flags;
    QKGfxAffineTransform transform;
    QKGfxRectangle center;
    int32_t filter;
    float x_scale, y_scale;
    QKGfxImageRef image;
    const void *data;
    uint32_t data_size;
    uint32_t data_type;
};

class QKDrawingContext {
public:
    virtual ~QKDrawingContext() = default;

    // Layers nest; each begin is matched by one endLayer. Without force a layer at full
    // opacity in srcCopy or blendSrcOver may draw straight through.
    virtual void beginLayer(bool force) = 0;
    virtual bool beginLayerWithEffects(const QKBitmapEffects *effects, const QKRectangle &shape) = 0;
    virtual void endLayer() = 0;
    virtual uint32_t getType() const = 0;
    // Answers the previous setting, which the caller passes back afterwards.
    virtual bool changeOpaque(bool opaque) = 0;
    virtual void setPrintMode() = 0;

    virtual void save() = 0;
    virtual void restore() = 0;
    // Narrows the clip to its intersection with the rectangle.
    virtual void clipToRect(const QKRectangle &rect) = 0;
    virtual void setClip(const QKRectangle &rect) = 0;
    virtual QKRectangle getClip() const = 0;
    virtual void clearClip() = 0;
    // (x, y) becomes the top left.
    virtual void setOrigin(int16_t x, int16_t y) = 0;
    virtual void clearOrigin() = 0;

    virtual void setQuality(uint8_t quality) = 0;
    virtual void setInk(uint8_t ink) = 0;
    virtual uint8_t getInk() const = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual uint8_t getOpacity() const = 0;
    virtual void setForeground(const QKColor &color) = 0;
    // Filled behind text drawn with the image flag.
    virtual void setBackground(const QKColor &color) = 0;
    // Used while the line style is dashed; a length of 0 counts as 0.01.
    virtual void setDashes(uint16_t offset, const uint8_t *lengths, uint16_t count) = 0;
    // A tiled fill paints the pattern from the origin.
    virtual void setFillStyle(int16_t style, QKPattern *pattern, int16_t origin_x, int16_t origin_y) = 0;
    virtual void getFillStyle(int16_t &r_style, QKPattern *&r_pattern, int16_t &r_origin_x,
                              int16_t &r_origin_y) const = 0;
    // Width 0 is a hairline.
    virtual void setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) = 0;
    virtual void getLineAttributes(uint16_t &r_width, uint16_t &r_style, uint16_t &r_cap, uint16_t &r_join) const = 0;
    virtual void setMiterLimit(double limit) = 0;
    virtual double getMiterLimit() const = 0;
    // None, kind 0 or no stops leave the paint as it is.
    virtual void setGradient(const QKGradientFill *gradient) = 0;

    virtual void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) = 0;
    // A polyline, or a polygon outline when closed; one point is a dot.
    virtual void drawLines(const QKPoint *points, uint16_t count, bool closed) = 0;
    virtual void drawSegments(const QKSegment *segments, uint16_t count) = 0;
    // y is the baseline; rtl and segmented apply when they equal 1.
    virtual void drawText(float x, int16_t y, const QKString *text, QKFont *font, bool image, int32_t rtl,
                          int32_t segmented) = 0;
    virtual void drawTextRun(float x, int16_t y, const QKString *text, uint32_t start, uint32_t length, QKFont *font,
                             bool image, int32_t rtl, int32_t segmented) = 0;
    // The inside flag keeps the line or fill within the rectangle.
    virtual void drawRect(const QKRectangle &rect, bool inside) = 0;
    virtual void fillRect(const QKRectangle &rect, bool inside) = 0;
    virtual void fillRects(const QKRectangle *rects, uint16_t count) = 0;
    virtual void fillPolygon(const QKPoint *points, uint16_t count) = 0;
    virtual void drawRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) = 0;
    virtual void fillRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) = 0;
    // Arcs of the oval inscribed in the rectangle.
    virtual void drawArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) = 0;
    virtual void drawSegment(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) = 0;
    virtual void fillArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) = 0;
    virtual void drawPath(const QKPath *path) = 0;
    virtual void fillPath(const QKPath *path, bool even_odd) = 0;
    virtual void drawEPS(const void *data, uint32_t length, bool copy, uint32_t size, const QKRectangle &rect) = 0;
    virtual void reservedA(const uint32_t (&words)[21]) = 0;
    // The part of the image from (sx, sy), sw by sh, landing at (dx, dy).
    virtual void drawImage(const QKImageDescriptor &image, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh,
                           int16_t dx, int16_t dy) = 0;
    virtual void drawLink(const QKString *target, const QKRectangle &rect) = 0;
    virtual void reservedB(uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual bool drawTheme(int32_t type, const QKThemeElement &element) = 0;

    // Direct drawing: balanced, with nothing else called on the context in between.
    virtual bool lockGfxContext(QKGfxContextRef &r_context) = 0;
    virtual void unlockGfxContext(QKGfxContextRef context) = 0;
    virtual QKRegion *getClipRegion() = 0;
    // The context takes the region.
    virtual void setClipRegion(QKRegion *region) = 0;

    // Bits per pixel of the target.
    virtual uint16_t getDepth() const = 0;
    virtual QKColor getBlack() const = 0;
    virtual QKColor getWhite() const = 0;
    virtual QKColor getGray() const = 0;
    // What standard backgrounds are filled with.
    virtual QKColor getBackgroundColor() const = 0;
};
