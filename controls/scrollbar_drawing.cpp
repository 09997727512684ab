// The scrollbar's drawing (see scrollbar.h): through the native theme when it draws the
// bar's widget kind, else the bar's own path in the look and feel's style:
//
//   focus frame (Motif) -> background (the Windows 95 track is the classic dither: an opaque
//   stipple of the context's grey over the display's background) -> arrows (scrollbar
//   style) -> body (progress segments, the scale's thumb and ticks, or the thumb) -> value
//   text -> border -> selection handles.
//
// The inner rectangle is the bar part of the rectangle inset by the border width when the
// border shows (by 1 under the Macintosh look). An inactive bar (disabled, or outside Motif
// a "scrollbar" whose thumb size is its range) draws no thumb.
#include "controls/scrollbar.h"

#include "graphics/drawing_context.h"
#include "graphics/inks.h"
#include "objects/object_colors.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "text/fonts/font.h"

#include <cmath>

namespace {

constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;

// Each 8-bit channel is widened by 257, which spreads it over the full 16-bit range: 0 stays 0,
// 255 becomes 65535. The packed value holds red in bits 16 to 23, green in 8 to 15 and blue in 0
// to 7.
QKColor Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return QKColor{uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257),
                   7};
}

// The Macintosh blue shades 1-5, light to dark.
QKColor BlueShade(int32_t shade) {
    static const uint8_t kShades[5][3] = {{204, 204, 255}, {153, 153, 255}, {102, 102, 204}, {51, 51, 153}, {0, 0, 85}};
    // The shade is held to 1..5 before the table is indexed, so a computed shade outside that
    // range gives the nearest end instead of a read past the array.
    shade = shade < 1 ? 1 : shade > 5 ? 5 : shade;
    return Rgb(kShades[shade - 1][0], kShades[shade - 1][1], kShades[shade - 1][2]);
}

// Callers compute in 32 bits and this narrows by clamping, not wrapping. A width of -3 becomes 0,
// an empty rectangle, where a plain cast would give 65533.
QKRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    auto c16 = [](int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    auto u16 = [](int32_t v) { return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v); };
    return QKRectangle{c16(x), c16(y), u16(w), u16(h)};
}

} // namespace

// The steps of the own path, over one bar.
struct QKScrollbarPainter {
    QKScrollbar &bar;
    QKDrawingContext &context;
    bool mac, motif, win95, inactive, horizontal;
    QKRectangle rect, drawing, inner;

    // Look, orientation and rectangles are read once here and not refreshed by the steps, so the
    // bar's orientation must be settled before a painter is built, and the bar must not be laid
    // out while one is in use.
    QKScrollbarPainter(QKScrollbar &b, QKDrawingContext &c) : bar(b), context(c) {
        mac = QKlookandfeel == kLookMacintosh;
        motif = QKlookandfeel == kLookMotif;
        win95 = QKlookandfeel == kLookWindows95;
        inactive = bar.thumbFillsRange();
        horizontal = bar.isHorizontal();
        rect = bar.getRect();
        drawing = bar.getBarRect();
        int16_t e = bar.getFlag(kQKObjectFlagShowBorder) ? int16_t(mac ? 1 : bar.getBorderWidth()) : 0;
        inner = QKRectangleInset(drawing, e);
    }

    bool scrollbarStyle() const { return !bar.isScale() && !bar.isProgress(); }

    void fill(const QKRectangle &r, const QKColor &color) {
        context.setForeground(color);
        context.fillRect(r, false);
    }

    void background() {
        // This case comes before the opaque test below, so an inactive Macintosh bar gets its flat
        // grey even when it is not opaque. A scale goes on to the general rules.
        if (mac && inactive && !bar.isScale()) {
            fill(inner, Rgb(232, 232, 232));
            return;
        }
        // The solid fill lays down the background colour first, then the stipple goes over it with
        // its origin at the inner corner, so the pattern moves with the bar. The fill style must
        // return to solid, or the later steps would fill with the stipple as well.
        if (win95 && scrollbarStyle()) {
            fill(inner, context.getBackgroundColor());
            context.setForeground(context.getGray());
            context.setFillStyle(kQKFillOpaqueStippled, nullptr, inner.x, inner.y);
            context.fillRect(inner, false);
            context.setFillStyle(kQKFillSolid, nullptr, 0, 0);
            return;
        }
        if (inactive || !bar.getFlag(kQKObjectFlagOpaque))
            return;
        // A horizontal scale outside Motif gets no trough here, so whatever lies behind it stays
        // visible around the pointed thumb.
        if (motif || bar.isProgress() || !horizontal || (mac && scrollbarStyle())) {
            bar.setDrawingColor(context, kQKColorSlotShadow, false, false);
            context.fillRect(inner, false);
        }
    }

    void arrows() {
        if (!scrollbarStyle())
            return;
        // Each arrow is a square whose side is the bar's thickness. For a horizontal inner
        // rectangle 200 wide and 16 high, the arrows start at offsets 0 and 184.
        int32_t a = horizontal ? inner.height : inner.width;
        bool inside = bar.pointerInside();
        // The Macintosh look dims an inactive bar's arrows: they draw as a disabled one's.
        bool dim = mac && inactive && !bar.getFlag(kQKObjectFlagDisabled);
        // The disabled flag is borrowed only while the arrows are drawn. Since dim is false for a
        // bar that is already disabled, taking the flag off afterwards cannot enable a bar that
        // was disabled before.
        if (dim)
            bar.setFlag(true, kQKObjectFlagDisabled);
        // An arrow looks pressed only while it is the tracked part and the pointer is still
        // inside, so moving the pointer out shows it released although tracking goes on.
        bool first_pressed = inside && QKscrollbartrackedpart == kQKScrollbarPartLineDec;
        bool second_pressed = inside && QKscrollbartrackedpart == kQKScrollbarPartLineInc;
        if (horizontal) {
            bar.drawArrow(context, inner.x, inner.y, uint16_t(a), 2, true, first_pressed);
            bar.drawArrow(context, int16_t(inner.x + inner.width - a), inner.y, uint16_t(a), 3, true, second_pressed);
        } else {
            bar.drawArrow(context, inner.x, inner.y, uint16_t(a), 0, true, first_pressed);
            bar.drawArrow(context, inner.x, int16_t(inner.y + inner.height - a), uint16_t(a), 1, true, second_pressed);
        }
        if (dim)
            bar.setFlag(false, kQKObjectFlagDisabled);
        // One-pixel grey lines part the arrows from the track, just on its side of each arrow.
        // With a width of 200 and arrows of 16 they fall at offsets 16 and 183.
        if (mac) {
            context.setForeground(context.getGray());
            if (horizontal) {
                context.fillRect(Rect(inner.x + a, inner.y, 1, inner.height), false);
                context.fillRect(Rect(inner.x + inner.width - a - 1, inner.y, 1, inner.height), false);
            } else {
                context.fillRect(Rect(inner.x, inner.y + a, inner.width, 1), false);
                context.fillRect(Rect(inner.x, inner.y + inner.height - a - 1, inner.width, 1), false);
            }
        }
    }

    // The filled share of a progress bar: (position - start) / (end - start) of the length,
    // held to the bar; nothing for an empty range.
    int32_t progressLength(int32_t length) const {
        double range = bar.m_end - bar.m_start;
        if (range == 0)
            return 0;
        // Both differences change sign together in a reversed range, so the share stays right:
        // from 100 to 0 with the position at 75, -25 / -100 gives 0.25.
        double share = (bar.m_thumb - bar.m_start) / range;
        // The test is written as a negation so that a NaN share also ends here, before the
        // conversion to an integer.
        if (!(share > 0))
            return 0;
        if (share > 1)
            share = 1;
        return int32_t(share * length);
    }

    void progress() {
        QKRectangle body = QKRectangleInset(inner, 1);
        int32_t length = horizontal ? body.width : body.height, across = horizontal ? body.height : body.width;
        int32_t filled = progressLength(length);
        // Turns an offset and a length along the bar into a rectangle across its full thickness,
        // so the code below serves both orientations. A vertical bar fills from the top down.
        auto along = [&](int32_t at, int32_t n) {
            return horizontal ? Rect(body.x + at, body.y, n, body.height) : Rect(body.x, body.y + at, body.width, n);
        };
        if (mac && horizontal) {
            context.setForeground(Rgb(112, 112, 112));
            context.drawRect(body, true);
            int32_t h = body.height;
            // The filled part is built from nested outlines, each one pixel further in, until they
            // meet in the middle or use up the filled length. Shades run from dark at the edge to
            // light at the centre: with h = 12, half is 5 and k = 0 to 5 gives 5, 4, 3, 2, 1, 1.
            // When nothing is filled, the loop does not run.
            for (int32_t k = 0; 2 * k < h && filled > 2 * k; k++) {
                int32_t half = h / 2 - 1;
                int32_t shade = 5 - (half > 0 ? std::min(4, 5 * k / half) : 4);
                context.setForeground(BlueShade(shade));
                context.drawRect(Rect(body.x + k, body.y + k, filled - 2 * k, h - 2 * k), true);
            }
            // Vertical lines every 8 pixels, alternating between shades 2 and 3, go over the
            // outlines and so must come after them. They stop at the filled length.
            for (int32_t i = 0; i < body.width / 8 && 8 * i < filled; i++) {
                context.setForeground(BlueShade(2 + (i & 1)));
                context.fillRect(Rect(body.x + 8 * i, body.y, 1, body.height), false);
            }
            return;
        }
        if (filled <= 0)
            return;
        // The bar's own hilite colour or pattern wins; without either, the global hilite colour is
        // used. A pattern is filled as one unbroken run, while a plain colour is cut into
        // segments.
        uint16_t index = 0;
        bool own = bar.getColorIndex(kQKColorSlotHilite, index);
        bool pattern = bar.getPatternIndex(kQKColorSlotHilite, index);
        if (own || pattern)
            bar.setDrawingColor(context, kQKColorSlotHilite, false, false);
        else
            context.setForeground(QKhilitecolor);
        if (pattern) {
            context.fillRect(along(0, filled), false);
            context.setFillStyle(kQKFillSolid, nullptr, 0, 0);
            return;
        }
        // A segment is two thirds of the thickness, followed by a gap of 2. With across = 15 and
        // filled = 30, segments start at 0, 12 and 24 with lengths 10, 10 and 6; the last is cut
        // at the filled length. The minimum of 1 keeps a very thin bar from drawing empty
        // segments.
        int32_t segment = 2 * across / 3;
        if (segment < 1)
            segment = 1;
        for (int32_t at = 0; at < filled; at += segment + 2)
            context.fillRect(along(at, std::min(segment, filled - at)), false);
        context.setFillStyle(kQKFillSolid, nullptr, 0, 0);
    }

    QKRectangle thumbAt(double value) { return bar.getThumbRect(value); }

    // Draws a five-cornered thumb pointing down. For a width of 11 and a height of 20, point is 5:
    // the sides run down to row 14 and the tip is at column 5, row 19. The edge lines are drawn
    // after the polygon, which would otherwise cover them, and are h - point = 15 high to end
    // where the slope begins.
    void scaleThumb(const QKRectangle &t) {
        if (QKRectangleIsEmpty(t))
            return;
        int32_t w = t.width, h = t.height, point = w / 2;
        QKPoint shape[5] = {{t.x, t.y},
                            {int16_t(t.x + w - 1), t.y},
                            {int16_t(t.x + w - 1), int16_t(t.y + h - 1 - point)},
                            {int16_t(t.x + w / 2), int16_t(t.y + h - 1)},
                            {t.x, int16_t(t.y + h - 1 - point)}};
        if (mac)
            context.setForeground(BlueShade(bar.getStateBits(kQKScrollbarStateArmed) ? 3 : 2));
        else
            bar.setDrawingColor(context, kQKColorSlotBack, false, false);
        context.fillPolygon(shape, 5);
        bar.setDrawingColor(context, kQKColorSlotTop, false, false);
        context.fillRect(Rect(t.x, t.y, w, 1), false);
        context.fillRect(Rect(t.x, t.y, 1, h - point), false);
        bar.setDrawingColor(context, kQKColorSlotBottom, false, false);
        context.fillRect(Rect(t.x + w - 1, t.y, 1, h - point), false);
    }

    // The tick count, or 0 when the increments give none that can be drawn.
    uint32_t tickCount() const {
        double step = bar.m_page - bar.m_line;
        if (step == 0)
            return 0;
        // With a range of 0 to 65535, a page increment of 8192 and a line increment of 512, this
        // is 65535 / 7680, about 8.5, so 8 ticks. The bounds below keep the conversion within
        // range and limit the drawing loop.
        double count = std::fabs(bar.m_end - bar.m_start) / step;
        if (!std::isfinite(count) || !(count >= 1) || !(count < 65535))
            return 0;
        return uint32_t(count);
    }

    void ticks() {
        // The end ticks stand at the thumb's centre for the start and end values, so a thumb at
        // either end points at its tick.
        QKRectangle first = thumbAt(bar.m_start), last = thumbAt(bar.m_end);
        int32_t c0 = first.x + first.width / 2, c1 = last.x + last.width / 2;
        if (mac) {
            // The Macintosh slider's ticks count with its drawn thumb, 27 wide, from 1 pixel
            // inside either end of the control.
            c0 = rect.x + 1 + 27 / 2;
            c1 = rect.x + int32_t(rect.width) - 1 - 27 + 27 / 2;
        }
        int32_t top = first.y + first.height + 2;
        context.setForeground(context.getBlack());
        uint32_t count = tickCount();
        // The inner ticks split the distance into count + 1 equal gaps: from 10 to 190 with 8
        // ticks they fall at 30, 50 and so on to 170. The 64-bit product keeps the sign and cannot
        // overflow. The two end ticks are one pixel longer and are drawn even when count is 0.
        for (uint32_t i = 1; i <= count; i++)
            context.fillRect(Rect(c0 + int32_t(int64_t(c1 - c0) * i / (count + 1)), top, 1, 3), false);
        context.fillRect(Rect(c0, top, 1, 4), false);
        context.fillRect(Rect(c1, top, 1, 4), false);
    }

    void grip(const QKRectangle &t, bool armed) {
        bool along_x = horizontal;
        int32_t span = along_x ? t.width : t.height, depth = along_x ? t.height : t.width;
        // A thumb too thin for the lines, which keep 2 pixels clear at both of their ends, gets no
        // grip.
        if (depth < (along_x ? 7 : 5))
            return;
        // Each ridge takes two pixels, and 6 pixels of the length are held back: a span of 12
        // gives 3 ridges, 20 gives the full 5, and a span below 8 gives none.
        int32_t count = std::min(10, span - 6) / 2;
        if (count > 5)
            count = 5;
        if (count <= 0)
            return;
        int32_t start = (along_x ? t.x : t.y) + (span - (2 * count - 1) * 2) / 2;
        for (int32_t i = 0; i < count; i++) {
            int32_t at = start + 2 * i;
            // A ridge is a light line with a dark one beside it; both go one shade darker while
            // the thumb is armed, to stand out from its darker fill.
            context.setForeground(BlueShade(armed ? 2 : 1));
            context.fillRect(along_x ? Rect(at, t.y + 2, 1, depth - 4) : Rect(t.x + 2, at, depth - 4, 1), false);
            context.setForeground(BlueShade(armed ? 5 : 4));
            context.fillRect(along_x ? Rect(at + 1, t.y + 2, 1, depth - 4) : Rect(t.x + 2, at + 1, depth - 4, 1), false);
        }
    }

    void thumb(const QKRectangle &t) {
        if (inactive || QKRectangleIsEmpty(t))
            return;
        bool armed = bar.getStateBits(kQKScrollbarStateArmed);
        if (mac)
            fill(t, armed ? Rgb(102, 102, 204) : Rgb(153, 153, 255));
        else {
            bar.setDrawingColor(context, kQKColorSlotBack, false, false);
            context.fillRect(t, false);
        }
        if (mac)
            grip(t, armed);
        else if (bar.getFlag(kQKObjectFlagThreeD))
            bar.draw3DBorder(context, t, armed ? 2 : 0, 2);
        else {
            bar.setDrawingColor(context, kQKColorSlotBorder, false, false);
            // The side strips take their top and height from the inset rectangle, so they fit
            // between the top and bottom strips and no corner is filled twice.
            QKRectangle in = QKRectangleInset(t, 2);
            context.fillRect(Rect(t.x, t.y, t.width, 2), false);
            context.fillRect(Rect(t.x, t.y + t.height - 2, t.width, 2), false);
            context.fillRect(Rect(t.x, in.y, 2, in.height), false);
            context.fillRect(Rect(t.x + t.width - 2, in.y, 2, in.height), false);
        }
        if (bar.isScale()) {
            bar.setDrawingColor(context, kQKColorSlotFore, false, false);
            context.fillRect(Rect(t.x, t.y + t.height / 2, t.width, 1), false);
        }
    }

    void valueText(const QKRectangle &t) {
        QKFont *font = bar.getFont();
        QKStringRef text = nullptr;
        // The font is tested first, so no text is made when there is nothing to draw it with. Once
        // made, the text is released at the end whether or not there was room to draw it.
        if (font == nullptr || !bar.formatPosition(bar.m_thumb, text))
            return;
        int32_t ascent = font->getAscent(), descent = font->getDescent();
        if (ascent < int32_t(rect.height) - int32_t(t.height)) {
            int32_t width = bar.getTextBounds(text).width;
            int32_t x, y;
            if (horizontal) {
                // The text is centred on the thumb, then held to the right edge and last to the
                // left, so text wider than the bar begins at its left edge. In a bar at 0 of width
                // 100, text of 30 over a thumb at 90 of width 10 moves from 80 to 70.
                x = t.x + int32_t(t.width) / 2 - width / 2;
                int32_t right = rect.x + int32_t(rect.width) - width;
                x = x > right ? right : x;
                x = x < rect.x ? rect.x : x;
                y = motif ? rect.y + ascent : rect.y + int32_t(rect.height) - descent;
            } else {
                // Beside a vertical thumb, the text is centred in the space left to its right,
                // with the baseline half an ascent below the thumb's middle.
                int32_t from = t.x + t.width, space = rect.x + int32_t(rect.width) - from;
                x = from + (space - width) / 2;
                y = t.y + t.height / 2 + ascent / 2;
            }
            bar.setDrawingColor(context, kQKColorSlotFore, false, false);
            bar.drawText(context, int16_t(x), int16_t(y), text, font);
        }
        QKValueRelease(text);
    }

    void body() {
        if (bar.isProgress()) {
            progress();
            return;
        }
        if (bar.isScale() && horizontal && !motif) {
            QKRectangle t = thumbAt(bar.m_thumb);
            scaleThumb(t);
            // The value and the ticks share the space under the thumb, so only one of them is
            // drawn.
            if (bar.showsValue())
                valueText(t);
            else
                ticks();
            return;
        }
        QKRectangle t = thumbAt(bar.m_thumb);
        thumb(t);
        if (bar.showsValue())
            valueText(t);
    }

    void border() {
        if (!bar.getFlag(kQKObjectFlagShowBorder))
            return;
        uint16_t width = bar.getBorderWidth();
        // The outline is one pixel whatever the border width, matching the inset of 1 taken in the
        // constructor. A progress bar's second outline falls in the one-pixel margin that
        // progress() leaves around its body.
        if (mac && QKScrollbarGetTheme() == nullptr) {
            bar.setDrawingColor(context, kQKColorSlotBorder, false, false);
            context.drawRect(drawing, true);
            if (bar.isProgress())
                context.drawRect(QKRectangleInset(drawing, 1), true);
            return;
        }
        if (win95 && bar.isScale())
            return;
        if (bar.getFlag(kQKObjectFlagThreeD))
            bar.draw3DBorder(context, drawing, 2, width);
        else
            bar.drawBorder(context, drawing, width);
    }
};

// The rectangle passed in is ignored and the whole bar is drawn. Orientation is synchronised first
// because both the theme path and the painter depend on it.
void QKScrollbar::draw(QKDrawingContext &context, const QKRectangle &) {
    syncOrientation();
    // Maps the blend level from percent to 0..255 in whole numbers: 100 gives 255 and 50 gives
    // 127.
    context.setOpacity(uint8_t(uint32_t(getBlendLevel()) * 255 / 100));
    context.setInk(getInk());
    if (const QKBitmapEffects *effects = getBitmapEffects()) {
        // When this returns false, drawing stops without endLayer() and without the selection
        // handles.
        if (!context.beginLayerWithEffects(effects, getRect()))
            return;
    } else
        context.beginLayer(getInk() != kQKInkSrcCopy);

    QKTheme *theme = QKScrollbarGetTheme();
    if (theme != nullptr && theme->isSupported(getWidgetKind())) {
        QKWidgetInfo info;
        getThemeWidget(info);
        theme->drawWidget(context, info, getRect());
        // The theme draws no value text here, so the painter is built for that one step, placing
        // it by the bar's own thumb rectangle.
        if (showsValue()) {
            QKScrollbarPainter painter(*this, context);
            painter.valueText(getThumbRect(m_thumb));
        }
    } else {
        QKScrollbarPainter painter(*this, context);
        if (painter.motif && getStateBits(kQKObjectStateFocused) &&
            (getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0)
            drawFocusBorder(context, getRect());
        painter.background();
        painter.arrows();
        painter.body();
        painter.border();
    }
    context.endLayer();
    // The handles are drawn after the layer has ended, so the bar's bitmap effects do not apply to
    // them.
    if (getStateBits(kQKObjectStateSelected))
        drawSelectionHandles(context);
}
