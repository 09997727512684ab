// The border helpers that controls and cards draw with: the drop shadow, the 3-D border and
// the plain border, in the object's effective colours.
//
// An L of thickness t on the rectangle (x, y, r = x + w, d = y + h):
//
//   top-left      (x, y) (r, y) (r, y + t) (x + t, y + t) (x + t, d) (x, d)
//   bottom-right  (r, d) (x, d) (x + t, d - t) (r - t, d - t) (r - t, y + t) (r, y)
#include "objects/object.h"

#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "objects/object_colors.h"
#include "runtime/display.h"
#include "runtime/globals.h"

#include <algorithm>
#include <cmath>

static int16_t Clamp16(int32_t v) {
    return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

static uint16_t Extent(int32_t v) {
    return uint16_t(std::clamp<int32_t>(v, 0, 65535));
}

void QKObject::drawShadow(QKDrawingContext &context, const QKRectangle &rect, int16_t offset) {
    setDrawingColor(context, kQKColorSlotShadow, false, false);
    int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (offset >= 0) {
        int32_t a = offset;
        context.fillRect(QKRectangle{Clamp16(x + a), Clamp16(y + h - a), Extent(w - a), Extent(a)}, false);
        context.fillRect(QKRectangle{Clamp16(x + w - a), Clamp16(y + a), Extent(a), Extent(h - a)}, false);
    } else {
        int32_t b = -int32_t(offset);
        context.fillRect(QKRectangle{Clamp16(x), Clamp16(y), Extent(w - b), Extent(b)}, false);
        context.fillRect(QKRectangle{Clamp16(x), Clamp16(y + b), Extent(b), Extent(h - 2 * b)}, false);
    }
}

namespace {

struct Frame {
    int32_t x, y, r, d;
};

// Whether fills land on whole pixels: the context draws through a graphics context whose
// transform onto the pixels is a translation by whole pixels and which does not antialias.
// Then an L of the border can be filled as the rectangles of the pixels the polygon covers:
// the polygon's corners sit a quarter pixel down and right of the grid, so a pixel is in
// it exactly when its centre is, and no centre lies on an edge.
bool FillsWholePixels(QKDrawingContext &context) {
    QKGfxContextRef gfx = nullptr;
    if (!context.lockGfxContext(gfx) || gfx == nullptr)
        return false;
    QKGfxAffineTransform m = QKGfxContextGetDeviceTransform(gfx);
    bool whole = QKGfxContextIsValid(gfx) && gfx->state != nullptr && gfx->state->antialias == 0 && m.a == 1 &&
                 m.b == 0 && m.c == 0 && m.d == 1 && m.tx == std::floor(m.tx) && m.ty == std::floor(m.ty);
    context.unlockGfxContext(gfx);
    return whole;
}

// An L that the rectangles can stand for: a thickness of at most half each side, every
// corner inside the coordinate range (the polygon's are clamped to it).
bool RectilinearFits(const Frame &f, int32_t t) {
    return t > 0 && f.r - f.x >= 2 * t && f.d - f.y >= 2 * t && f.x >= -32768 && f.y >= -32768 && f.r <= 32767 &&
           f.d <= 32767;
}

void FillTopLeft(QKDrawingContext &context, const Frame &f, int32_t t, bool whole_pixels) {
    if (whole_pixels && RectilinearFits(f, t)) {
        QKRectangle rects[2] = {{int16_t(f.x), int16_t(f.y), uint16_t(f.r - f.x), uint16_t(t)},
                                {int16_t(f.x), int16_t(f.y + t), uint16_t(t), uint16_t(f.d - f.y - t)}};
        context.fillRects(rects, 2);
        return;
    }
    QKPoint points[6] = {{Clamp16(f.x), Clamp16(f.y)},         {Clamp16(f.r), Clamp16(f.y)},
                         {Clamp16(f.r), Clamp16(f.y + t)},     {Clamp16(f.x + t), Clamp16(f.y + t)},
                         {Clamp16(f.x + t), Clamp16(f.d)},     {Clamp16(f.x), Clamp16(f.d)}};
    context.fillPolygon(points, 6);
}

// The bottom-right L's 45-degree joints are stairs: its row k up from the bottom starts k + 1
// pixels in, its column k in from the right k + 1 pixels down.
void FillBottomRight(QKDrawingContext &context, const Frame &f, int32_t t, bool whole_pixels) {
    if (whole_pixels && RectilinearFits(f, t) && t <= 8) {
        QKRectangle rects[16];
        uint16_t count = 0;
        for (int32_t k = 0; k < t; k++)
            rects[count++] = {int16_t(f.x + k + 1), int16_t(f.d - 1 - k), uint16_t(f.r - (f.x + k + 1)), 1};
        for (int32_t k = 0; k < t; k++)
            if (f.d - t - (f.y + k + 1) > 0)
                rects[count++] = {int16_t(f.r - 1 - k), int16_t(f.y + k + 1), 1, uint16_t(f.d - t - (f.y + k + 1))};
        context.fillRects(rects, count);
        return;
    }
    QKPoint points[6] = {{Clamp16(f.r), Clamp16(f.d)},         {Clamp16(f.x), Clamp16(f.d)},
                         {Clamp16(f.x + t), Clamp16(f.d - t)}, {Clamp16(f.r - t), Clamp16(f.d - t)},
                         {Clamp16(f.r - t), Clamp16(f.y + t)}, {Clamp16(f.r), Clamp16(f.y)}};
    context.fillPolygon(points, 6);
}

// The colours of the four lines of a two-pixel border.
enum Shade { kTop, kBack, kBottom, kGray, kBlack, kParentBack };

} // namespace

// The two-pixel border's colour of a line, by border type (0-3) and line (outer top-left,
// inner top-left, inner bottom-right, outer bottom-right).
static Shade TwoPixelShade(uint32_t type, uint32_t line, bool opaque, bool is_field) {
    Shade back_of_owner = is_field ? kParentBack : kBack;
    switch (line) {
    case 0: return type == 0 ? kTop : type == 1 ? (opaque ? kGray : kBack) : type == 2 ? kBottom : kBlack;
    case 1: return type == 0 ? kBack : type == 1 ? kTop : type == 2 ? kBlack : kBottom;
    case 2:
        if (type <= 1)
            return kBottom;
        if (type == 2 && (QKlookandfeel == 1 || QKlookandfeel == 4))
            return kBlack;
        return back_of_owner;
    default: return type <= 1 ? kBlack : kTop;
    }
}

static void SetShade(QKObject &object, QKDrawingContext &context, Shade shade) {
    switch (shade) {
    case kTop: object.setDrawingColor(context, kQKColorSlotTop, false, false); return;
    case kBack: object.setDrawingColor(context, kQKColorSlotBack, false, false); return;
    case kBottom: object.setDrawingColor(context, kQKColorSlotBottom, false, false); return;
    case kParentBack: {
        QKObject *parent = object.getParent();
        (parent != nullptr ? *parent : object).setDrawingColor(context, kQKColorSlotBack, false, false);
        return;
    }
    case kGray:
    case kBlack: {
        QKColor color = shade == kGray ? context.getGray() : context.getBlack();
        context.setForeground(color);
        context.setFillStyle(kQKFillSolid, nullptr, 0, 0);
        return;
    }
    }
}

void QKObject::draw3DBorder(QKDrawingContext &context, const QKRectangle &rect, uint32_t type, uint16_t width) {
    int32_t t = std::min<int32_t>(width, rect.height / 2);
    if (t == 0 || QKlookandfeel == 3)
        return;
    bool reversed = type == 2 || type == 3;
    Frame f = {rect.x, rect.y, rect.x + int32_t(rect.width), rect.y + int32_t(rect.height)};
    bool windows_look = QKlookandfeel == 1 || QKlookandfeel == 4 || QKlookandfeel == 5;
    bool whole = FillsWholePixels(context);
    if (windows_look && t == 2 && type <= 3) {
        bool opaque = getFlag(kQKObjectFlagOpaque), is_field = getType() == kQKObjectTypeField;
        SetShade(*this, context, TwoPixelShade(type, 0, opaque, is_field));
        FillTopLeft(context, Frame{f.x + 1, f.y + 1, f.r, f.d}, 1, whole);
        SetShade(*this, context, TwoPixelShade(type, 1, opaque, is_field));
        FillTopLeft(context, Frame{f.x + 2, f.y + 2, f.r - 1, f.d - 1}, 1, whole);
        SetShade(*this, context, TwoPixelShade(type, 2, opaque, is_field));
        FillBottomRight(context, Frame{f.x + 1, f.y + 1, f.r - 1, f.d - 1}, 1, whole);
        SetShade(*this, context, TwoPixelShade(type, 3, opaque, is_field));
        FillBottomRight(context, f, 1, whole);
        return;
    }
    setDrawingColor(context, kQKColorSlotTop, reversed, false);
    FillTopLeft(context, f, t, whole);
    setDrawingColor(context, kQKColorSlotBottom, reversed, false);
    FillBottomRight(context, f, t, whole);
}

void QKObject::drawBorder(QKDrawingContext &context, const QKRectangle &rect, uint16_t width) {
    if (width == 0)
        return;
    setDrawingColor(context, kQKColorSlotBorder, false, false);
    uint16_t old_width, style, cap, join;
    context.getLineAttributes(old_width, style, cap, join);
    double old_limit = context.getMiterLimit();
    context.setLineAttributes(width, kQKLineSolid, cap, join);
    context.setMiterLimit(2);
    context.drawRect(rect, true);
    context.setLineAttributes(old_width, style, cap, join);
    context.setMiterLimit(old_limit);
}

// Text whose first strong character is right to left is drawn in that reading order.
void QKObject::drawText(QKDrawingContext &context, int16_t x, int16_t y, QKStringRef text, QKFont *font) {
    context.drawText(float(x), y, text, font, false, QKStringIsLeftToRight(text) ? 0 : 1, 0);
}
