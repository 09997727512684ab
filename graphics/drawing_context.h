// The drawing context: the interface through which every object draws. Its implementations
// are a graphics-layer context for windows and snapshots and a recording context that keeps
// a display list for printers; the type query tells them apart.
//
// Minimal form (contexts): of the drawing interface only the operations that cards, groups
// and the object's border helpers call are declared (issue 'Graphics layer, drawing contexts ...' brings the rest
// and the real contexts); graphics/call_log_context.h is the one implementation so far.
#pragma once

#include "util/color.h"
#include "util/geometry.h"

#include <cstdint>

// What the type query answers.
constexpr uint32_t kQKDrawingContextGraphics = 0;
constexpr uint32_t kQKDrawingContextSnapshot = 1;
constexpr uint32_t kQKDrawingContextPrinting = 2;

constexpr uint32_t kQKInkSrcCopy = 3;
constexpr uint32_t kQKInkSrcXor = 6;

constexpr uint32_t kQKFillSolid = 0;
constexpr uint32_t kQKFillTiled = 1;
constexpr uint32_t kQKFillNone = 2;

constexpr uint32_t kQKLineSolid = 0;
constexpr uint32_t kQKLineDashed = 1;

// The four standard colours, by position.
constexpr uint32_t kQKStandardColorCount = 4;

struct QKPattern;

class QKDrawingContext {
public:
    virtual ~QKDrawingContext() = default;

    virtual uint32_t getType() const = 0;
    virtual void save() = 0;
    virtual void restore() = 0;
    // Narrows the clip to its intersection with the rectangle.
    virtual void clipToRect(const QKRectangle &rect) = 0;
    virtual QKRectangle getClip() const = 0;
    virtual void setInk(uint32_t ink) = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual void setForeground(const QKColor &color) = 0;
    virtual void setBackground(const QKColor &color) = 0;
    virtual void setDashes(uint16_t phase, const uint8_t *lengths, uint16_t count) = 0;
    // Bits per pixel: 1 on a monochrome device.
    virtual uint16_t getDepth() const = 0;
    // Tiled fills paint the shared pattern from the origin; kQKFillNone paints nothing.
    virtual void setFillStyle(uint32_t style, QKPattern *pattern, int16_t origin_x, int16_t origin_y) = 0;
    virtual void setLineAttributes(uint16_t width, uint32_t style, uint32_t cap, uint32_t join) = 0;
    virtual void getLineAttributes(uint16_t &r_width, uint32_t &r_style, uint32_t &r_cap, uint32_t &r_join) const = 0;
    // How far a mitred join may reach, in line widths.
    virtual void setMiterLimit(double limit) = 0;
    virtual double getMiterLimit() const = 0;
    // A polyline through the points.
    virtual void drawLines(const QKPoint *points, uint16_t count) = 0;
    // The outline just inside the rectangle, in the line width.
    virtual void drawRect(const QKRectangle &rect) = 0;
    virtual void fillRect(const QKRectangle &rect) = 0;
    // The closed polygon's inside, in the fill.
    virtual void fillPolygon(const QKPoint *points, uint16_t count) = 0;
    // 0 black, 1 white, 2 grey, 3 light grey.
    virtual const QKColor &getStandardColor(uint32_t index) const = 0;
};
