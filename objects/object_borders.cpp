// The border helpers that controls and cards draw with: the drop shadow, the 3-D border and
// the plain border, in the object's effective colours.
//
// An L of thickness t on the rectangle (x, y, r = x + w, d = y + h):
//
//   top-left      (x, y) (r, y) (r, y + t) (x + t, y + t) (x + t, d) (x, d)
//   bottom-right  (r, d) (x, d) (x + t, d - t) (r - t, d - t) (r - t, y + t) (r, y)
#include "objects/object.h"

#include "graphics/drawing_context.h"
#include "objects/object_colors.h"
#include "runtime/display.h"
#include "runtime/globals.h"

#include <algorithm>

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

void FillTopLeft(QKDrawingContext &context, const Frame &f, int32_t t) {
    QKPoint points[6] = {{Clamp16(f.x), Clamp16(f.y)},         {Clamp16(f.r), Clamp16(f.y)},
                         {Clamp16(f.r), Clamp16(f.y + t)},     {Clamp16(f.x + t), Clamp16(f.y + t)},
                         {Clamp16(f.x + t), Clamp16(f.d)},     {Clamp16(f.x), Clamp16(f.d)}};
    context.fillPolygon(points, 6);
}

void FillBottomRight(QKDrawingContext &context, const Frame &f, int32_t t) {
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
    if (windows_look && t == 2 && type <= 3) {
        bool opaque = getFlag(kQKObjectFlagOpaque), is_field = getType() == kQKObjectTypeField;
        SetShade(*this, context, TwoPixelShade(type, 0, opaque, is_field));
        FillTopLeft(context, Frame{f.x + 1, f.y + 1, f.r, f.d}, 1);
        SetShade(*this, context, TwoPixelShade(type, 1, opaque, is_field));
        FillTopLeft(context, Frame{f.x + 2, f.y + 2, f.r - 1, f.d - 1}, 1);
        SetShade(*this, context, TwoPixelShade(type, 2, opaque, is_field));
        FillBottomRight(context, Frame{f.x + 1, f.y + 1, f.r - 1, f.d - 1}, 1);
        SetShade(*this, context, TwoPixelShade(type, 3, opaque, is_field));
        FillBottomRight(context, f, 1);
        return;
    }
    setDrawingColor(context, kQKColorSlotTop, reversed, false);
    FillTopLeft(context, f, t);
    setDrawingColor(context, kQKColorSlotBottom, reversed, false);
    FillBottomRight(context, f, t);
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
