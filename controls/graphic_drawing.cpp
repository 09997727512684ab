// The graphic's drawing (see graphic.h): fill, stroke with dashes and arrowheads, vertex
// markers, label, border, selection handles and the edit tool, in that order.
#include "controls/graphic.h"

#include "controls/graphic_edit_tool.h"
#include "graphics/drawing_context.h"
#include "objects/bitmap_effects.h"
#include "runtime/globals.h"
#include "stacks/stack.h"
#include "text/fonts/font.h"
#include "text/text_style.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints one graphic onto a drawing context through a painter object that lives for a single call.
// draw hands over to drawGraphic, which builds the painter and calls run; run sets up quality and
// a layer, then lets the other methods paint in turn. What the steps share is the context itself:
// its colour, line attributes, dashes, gradient and quality stay as the last step left them. Each
// step therefore sets what it needs before drawing, and fill and stroke take their gradient off
// again. Coordinates are held to 16 bits on the way out.
constexpr uint16_t kLineSolid = 0, kLineDashed = 1;
constexpr uint16_t kCapButt = 1, kCapRound = 2;
constexpr uint16_t kJoinRound = 0, kJoinMiter = 1, kJoinBevel = 2;
constexpr uint16_t kLookMotif = 2;
constexpr uint32_t kRecordingContext = 2;

// Holds a sum to the 16-bit range, so 32760 + 20 gives 32767 and not a negative coordinate on the
// far side.
int16_t Sat16(int64_t v) {
    return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

bool Equal(const QKPoint &a, const QKPoint &b) {
    return a.x == b.x && a.y == b.y;
}

// Calls each(run, n) for every run of points between breaks that holds any.
template <typename Each> void EachRun(const QKPoint *points, uint32_t count, Each each) {
    // For the list A, B, break, C this calls each with (A, B) and then with (C). The callback gets
    // a pointer into the caller's array, not a copy.
    for (uint32_t start = 0; start < count;) {
        uint32_t end = start;
        while (end < count && !QKGraphicIsBreak(points[end]))
            end++;
        // A leading break, or two breaks in a row, gives an empty run. Skipping it here lets the
        // callbacks read run[0] without a test of their own.
        if (end > start)
            each(points + start, end - start);
        start = end + 1;
    }
}
} // namespace

// Holds references only, so the graphic and the context must outlive it. It owns no drawing state
// and can be made afresh for each call.
struct QKGraphicPainter {
    QKGraphic &g;
    QKDrawingContext &dc;

    // Each run between breaks: a dot, nothing (butt caps, antialiased, all points equal) or
    // its lines, closed when it ends where it starts.
    void strokePolylines(const QKPoint *points, uint32_t count) {
        bool antialiased = g.getFlag(kQKGraphicFlagAntialiased);
        EachRun(points, count, [&](const QKPoint *run, uint32_t n) {
            // A run of one point also counts as all equal, so when antialiased a lone point takes
            // the first branch below and its cap style decides whether a dot appears.
            bool same = std::all_of(run, run + n, [&](const QKPoint &p) { return Equal(p, run[0]); });
            if (antialiased && same) {
                if (g.getCapStyle() != kCapButt)
                    dc.drawLines(run, 1, false);
            } else if (n == 1)
                dc.drawLines(run, 1, false);
            else
                dc.drawLines(run, uint16_t(n), Equal(run[0], run[n - 1]));
        });
    }

    // One path for the nonzero and evenodd rules when antialiased, else each run that
    // spans both axes as its own polygon.
    void fillPolygons(const QKPoint *points, uint32_t count) {
        uint32_t rule = g.getFillRule();
        // With one path the rule sees the runs together: under evenodd, a run lying inside another
        // leaves a hole. Filled one by one, as further down, the inner run would simply be painted
        // over the outer.
        if (rule != kQKGraphicFillNone && g.getFlag(kQKGraphicFlagAntialiased)) {
            // The path is created here and released here. If it can't be made, nothing is filled;
            // the code does not fall back to the run-by-run fill.
            if (QKPath *path = QKPathCreatePolygons(points, count, true)) {
                dc.fillPath(path, rule == kQKGraphicFillEvenOdd);
                path->release();
            }
            return;
        }
        EachRun(points, count, [&](const QKPoint *run, uint32_t n) {
            if (n <= 2)
                return;
            // Three or more points can still lie on one vertical or horizontal line, which
            // encloses no area. Such a run is left to the stroke.
            bool flat_x = std::all_of(run, run + n, [&](const QKPoint &p) { return p.x == run[0].x; });
            bool flat_y = std::all_of(run, run + n, [&](const QKPoint &p) { return p.y == run[0].y; });
            if (!flat_x && !flat_y)
                dc.fillPolygon(run, uint16_t(n));
        });
    }

    // Fills a triangle around the tip: one corner lies ahead in the direction of the line, the
    // other two are 135 degrees to either side of it, all at the arrow length. From (0,0) to a tip
    // at (100,0) with length 10, the corners are (110,0), (93,7) and (93,-7). The head thus
    // reaches past the tip, which getOuterRect allows for.
    void drawArrow(QKPoint from, QKPoint tip) {
        // Two equal points give no direction to aim the head in.
        if (g.getArrowSize() == 0 || Equal(from, tip))
            return;
        double t = std::atan2(double(tip.y) - from.y, double(tip.x) - from.x);
        double l = g.getArrowLength();
        constexpr double kBack = 2.356194490192345;
        QKPoint tri[3];
        const double angles[3] = {t, t + kBack, t - kBack};
        for (uint32_t i = 0; i < 3; i++)
            tri[i] = {Sat16(tip.x + int64_t(std::trunc(l * std::cos(angles[i])))),
                      Sat16(tip.y + int64_t(std::trunc(l * std::sin(angles[i]))))};
        dc.fillPolygon(tri, 3);
    }

    void fill(const QKRectangle &r) {
        g.setDrawingColor(dc, 1, false, false);
        const QKGradientFill *gradient = g.getFillGradient();
        // The gradient stays on the context until it is cleared at the end of the method. Any
        // return added in between must clear it too, or the stroke would be painted with it.
        if (gradient != nullptr)
            dc.setGradient(gradient);
        uint16_t line = g.getLineSize();
        // Runs the given fill call exactly once. When the graphic has a line, the call gets true
        // while the context holds that line's width, and the width goes back to 0 afterwards;
        // without a line it gets false and the line attributes are left alone.
        auto inside = [&](auto &&shape) {
            if (line != 0) {
                dc.setLineAttributes(line, kLineSolid, kCapButt, kJoinBevel);
                shape(true);
                dc.setLineAttributes(0, kLineSolid, kCapButt, kJoinBevel);
            } else
                shape(false);
        };
        // The line style has no case here, so it falls to the default and gets no fill even when
        // the filled flag is set.
        switch (g.getStyle()) {
        case kQKGraphicRectangle: inside([&](bool in) { dc.fillRect(r, in); }); break;
        case kQKGraphicRoundRect: inside([&](bool in) { dc.fillRoundRect(r, g.getRoundRadius(), in); }); break;
        case kQKGraphicOval:
            inside([&](bool in) { dc.fillArc(r, g.getStartAngle(), g.getArcAngle(), in); });
            break;
        case kQKGraphicPolygon:
        case kQKGraphicCurve: fillPolygons(g.getPoints(), g.getPointCount()); break;
        case kQKGraphicRegular: {
            uint16_t n = 0;
            // Null means the vertex array could not be allocated, and the shape is then skipped.
            // Otherwise n is the number of sides plus one, as the first vertex is repeated at the
            // end.
            if (const QKPoint *v = g.getRegularPoints(n))
                dc.fillPolygon(v, n);
            break;
        }
        default: break;
        }
        if (gradient != nullptr)
            dc.setGradient(nullptr);
    }

    void stroke(const QKRectangle &r) {
        uint16_t line = g.getLineSize();
        g.setDrawingColor(dc, 0, false, false);
        const QKGradientFill *gradient = g.getStrokeGradient();
        if (gradient != nullptr)
            dc.setGradient(gradient);
        uint16_t style = kLineSolid;
        // The dash list alone is not enough: the line style passed to setLineAttributes below must
        // also be dashed. With no dashes the style stays solid, so a list set earlier has no
        // effect.
        if (g.getDashCount() != 0) {
            dc.setDashes(0, g.getDashes(), g.getDashCount());
            style = kLineDashed;
        }
        switch (g.getStyle()) {
        case kQKGraphicRectangle:
            dc.setLineAttributes(line, style, kCapButt, kJoinMiter);
            dc.setMiterLimit(10.0);
            dc.drawRect(r, true);
            break;
        case kQKGraphicRoundRect:
            dc.setLineAttributes(line, style, kCapButt, kJoinBevel);
            dc.drawRoundRect(r, g.getRoundRadius(), true);
            break;
        case kQKGraphicOval:
            dc.setLineAttributes(line, style, kCapButt, kJoinBevel);
            // A filled oval with a partial sweep, say 90 degrees, takes drawSegment; an unfilled
            // one, or a sweep of 360, takes drawArc.
            if (g.getFlag(kQKGraphicFlagFilled) && g.getArcAngle() != 360)
                dc.drawSegment(r, g.getStartAngle(), g.getArcAngle(), true);
            else
                dc.drawArc(r, g.getStartAngle(), g.getArcAngle(), true);
            break;
        case kQKGraphicRegular: {
            dc.setLineAttributes(line, style, kCapButt, kJoinRound);
            uint16_t n = 0;
            if (const QKPoint *v = g.getRegularPoints(n))
                dc.drawLines(v, n, true);
            break;
        }
        case kQKGraphicPolygon:
        case kQKGraphicCurve:
        case kQKGraphicLine: {
            bool start = g.getFlag(kQKGraphicFlagStartArrow), end = g.getFlag(kQKGraphicFlagEndArrow);
            // The arrow flags travel in the cap value: 4 is added for a start arrow and 8 for an
            // end arrow. Cap style 2 with both arrows gives 2 + 4 + 8 = 14.
            uint16_t cap = uint16_t(g.getCapStyle() + (start ? 4 : 0) + (end ? 8 : 0));
            // Without antialiasing the context gets a plain butt cap when there are arrows, and
            // the added 4 and 8 are dropped with it.
            if (!g.getFlag(kQKGraphicFlagAntialiased) && (start || end))
                cap = kCapButt;
            uint16_t join = uint16_t(g.getJoinStyle());
            dc.setLineAttributes(line, style, cap, join);
            if (join == kJoinMiter)
                dc.setMiterLimit(g.getMiterLimit());
            const QKPoint *p = g.getPoints();
            uint32_t n = g.getPointCount();
            strokePolylines(p, n);
            // An arrow takes its direction from the neighbouring point, so a list of one point has
            // none to draw. The heads are filled while the stroke gradient is still set and
            // therefore share it.
            if (n >= 2) {
                if (start)
                    drawArrow(p[1], p[0]);
                if (end)
                    drawArrow(p[n - 2], p[n - 1]);
            }
            break;
        }
        default: break;
        }
        if (gradient != nullptr)
            dc.setGradient(nullptr);
    }

    // Stamps the marker shape at each point of the polygon. Marker coordinates are offsets from
    // the point, so a marker corner (-3,0) lands at (7,20) for the point (10,20).
    void markers() {
        const QKPoint *marker = g.getMarkerPoints();
        uint32_t nm = g.getMarkerCount();
        uint16_t width = g.getMarkerLineSize();
        bool filled = g.getFlag(kQKGraphicFlagMarkerFilled);
        // A marker needs something visible to draw: a line of some width or a filled inside. These
        // tests come before the allocation, so the early returns have nothing to free.
        if (!g.getFlag(kQKGraphicFlagMarkerDrawn) || g.getStyle() != kQKGraphicPolygon || g.getPointCount() == 0 ||
            nm == 0 || (width == 0 && !filled))
            return;
        g.setDrawingColor(dc, 2, false, false);
        dc.setLineAttributes(width, kLineSolid, kCapRound, kJoinRound);
        // One scratch array serves all the points, as each stamp has the same nm entries. If it
        // can't be allocated, the markers are left out and the rest of the graphic still draws.
        QKPoint *moved = nullptr;
        if (!QKMemoryNewArray(nm, sizeof(QKPoint), moved))
            return;
        const QKPoint *points = g.getPoints();
        for (uint32_t i = 0; i < g.getPointCount(); i++) {
            if (QKGraphicIsBreak(points[i]))
                continue;
            // Breaks inside the marker are copied unshifted. Adding the point's position would
            // turn them into ordinary coordinates and join the marker's runs.
            for (uint32_t k = 0; k < nm; k++)
                moved[k] = QKGraphicIsBreak(marker[k]) ? marker[k]
                                                       : QKPoint{Sat16(marker[k].x + points[i].x),
                                                                 Sat16(marker[k].y + points[i].y)};
            if (filled) {
                g.setDrawingColor(dc, 3, false, false);
                fillPolygons(moved, nm);
                // The fill has just switched the colour to entry 3, and the outline that follows
                // needs entry 2 again.
                g.setDrawingColor(dc, 2, false, false);
            }
            if (width != 0)
                strokePolylines(moved, nm);
        }
        QKMemoryDeleteArray(moved);
    }

    void label(const QKRectangle &r) {
        // This method releases the text on both ways out, so a new early return must do the same.
        QKStringRef text = g.getLabelText();
        QKFont *font = g.getFont();
        if (QKStringIsEmpty(text) || font == nullptr) {
            QKValueRelease(text);
            return;
        }
        // The count starts at 1 because newlines separate lines: "a", newline, "b" has one newline
        // and two lines, and a trailing newline adds an empty last line.
        uint32_t length = QKStringGetLength(text), lines = 1;
        for (uint32_t i = 0; i < length; i++)
            if (QKStringGetCharAtIndex(text, i) == '\n')
                lines++;
        int32_t h = g.lookupEffectiveTextHeight(), a = font->getAscent(), d = font->getDescent();
        uint16_t style = g.lookupEffectiveTextStyle();
        g.setDrawingColor(dc, 0, false, false);
        int32_t bw = g.getBorderWidth();
        int32_t cx = r.x + g.leftMargin + (int32_t(r.width) - g.rightMargin - g.leftMargin) / 2;
        // A single line is centred by its ascent alone, while several lines use the full line
        // height for each.
        int32_t block = lines == 1 ? a : int32_t(lines) * h;
        int32_t xl = r.x + bw + g.leftMargin - 2;
        // y is the baseline of the first line, not its top. With no margins, a rectangle at 0 of
        // height 100 and an ascent of 12, one line sits at 50 + 12 - 6 = 56; three lines of height
        // 16 start at 50 + 12 - 24 = 38.
        int32_t y = r.y + g.topMargin + (int32_t(r.height) - g.bottomMargin - g.topMargin) / 2 + a - block / 2;
        QKStack *stack = g.getStack();
        // The transform is used to measure the text. A graphic without a stack is measured with
        // the identity.
        QKGfxAffineTransform transform = stack != nullptr ? stack->getDeviceTransform()
                                                          : QKGfxAffineTransform{1, 0, 0, 1, 0, 0};
        bool emboss = g.getFlag(kQKObjectFlagDisabled) && QKlookandfeel != kLookMotif;
        int32_t first_x = 0, first_w = 0, first_y = y;
        // The test is <= so that an empty line after a trailing newline is visited too, matching
        // the count above. The loop ends because start becomes end + 1, which is length + 1 after
        // the last line.
        for (uint32_t start = 0, line = 0; start <= length; line++) {
            uint32_t end = start;
            while (end < length && QKStringGetCharAtIndex(text, end) != '\n')
                end++;
            QKStringRef piece = nullptr;
            if (!QKStringCopySubstring(text, start, end - start, piece))
                break;
            int32_t w = font->measureTextWidth(piece, transform);
            // The centre flag is tested before the right flag and wins if both are set; with
            // neither, the line starts at the left edge.
            int32_t x = g.getFlag(kQKGraphicFlagAlignCenter) ? cx - w / 2
                        : g.getFlag(kQKGraphicFlagAlignRight)
                            ? r.x + int32_t(r.width) - bw - g.rightMargin - w + 2
                            : xl;
            // The focus frame below needs the position and width of the first line, which later
            // passes overwrite.
            if (line == 0)
                first_x = x, first_w = w;
            // A disabled label is drawn twice, the first copy one unit right and down, so the
            // second lies over it.
            if (emboss) {
                dc.drawText(float(x + 1), Sat16(y + 1), piece, font, false, 0, 0);
                g.setDrawingColor(dc, 5, false, false);
            }
            dc.drawText(float(x), Sat16(y), piece, font, false, 0, 0);
            if ((style & kQKTextStyleUnderline) != 0)
                dc.drawLine(Sat16(x), Sat16(y + 1), Sat16(x + w), Sat16(y + 1));
            if ((style & kQKTextStyleStrikeout) != 0)
                dc.drawLine(Sat16(x), Sat16(y - a / 2), Sat16(x + w), Sat16(y - a / 2));
            QKValueRelease(piece);
            y += h;
            start = end + 1;
        }
        // One line gets a frame that hugs the text: at x 40, baseline 56, width 30, ascent 12 and
        // descent 4 it is (39, 44) with size 32 by 16. Several lines get the graphic's rectangle
        // inset by 3.
        if (g.getStateBits(kQKObjectStateFocused)) {
            QKRectangle frame = lines == 1 ? QKRectangle{Sat16(first_x - 1), Sat16(first_y - a),
                                                         uint16_t(std::max(first_w + 2, 0)), uint16_t(std::max(a + d, 0))}
                                           : QKRectangleInset(r, 3);
            static const uint8_t kDots[2] = {1, 1};
            dc.setLineAttributes(0, kLineDashed, kCapButt, kJoinBevel);
            dc.setDashes(0, kDots, 2);
            dc.drawRect(frame, false);
            // Back to a solid line, so that the dots don't leak into later drawing.
            dc.setLineAttributes(0, kLineSolid, kCapButt, kJoinBevel);
        }
        QKValueRelease(text);
    }

    // An isolated call draws the graphic's own content with no layer, selection handles or edit
    // tool. A sprite call keeps the layer but leaves opacity and ink as the caller set them.
    void run(bool isolated, bool sprite) {
        dc.setQuality(g.getFlag(kQKGraphicFlagAntialiased) ? 1 : 0);
        if (!isolated) {
            if (!sprite) {
                // Maps the blend level from 0..100 to 0..255, rounding down: 50 gives 12750 / 100
                // = 127.
                dc.setOpacity(uint8_t(uint32_t(g.getBlendLevel()) * 255 / 100));
                dc.setInk(g.getInk());
            }
            if (const QKBitmapEffects *effects = g.getBitmapEffects()) {
                // When the effects layer can't begin, nothing is painted and endLayer is not
                // called. Quality still goes back to 0, as on the normal way out.
                if (!dc.beginLayerWithEffects(effects, g.getRect())) {
                    dc.setQuality(0);
                    return;
                }
            } else
                dc.beginLayer(g.getStrokeGradient() != nullptr ||
                              (dc.getType() == kRecordingContext && g.getFillGradient() != nullptr));
        }
        if (QKlookandfeel == kLookMotif && g.getStateBits(kQKObjectStateFocused) &&
            (g.getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0)
            g.drawFocusBorder(dc, g.getRect());
        QKRectangle r = g.getRect();
        // The fill, stroke and label work inside the border. The border itself is drawn later from
        // the full rectangle, not from r.
        if (g.getFlag(kQKObjectFlagShowBorder))
            r = QKRectangleInset(r, int16_t(g.getBorderWidth()));
        if (g.getStyle() == kQKGraphicRegular) {
            uint16_t n = 0;
            g.getRegularPoints(n);
        }
        if (g.getFlag(kQKGraphicFlagFilled))
            fill(r);
        // A line size of 0 skips the whole stroke, and the arrowheads with it.
        if (g.getLineSize() != 0)
            stroke(r);
        markers();
        if (g.getFlag(kQKGraphicFlagShowName))
            label(r);
        // The stroke may have left a wide or dashed line behind, and the border must not inherit
        // it.
        dc.setLineAttributes(0, kLineSolid, kCapButt, kJoinBevel);
        dc.setQuality(0);
        if (g.getFlag(kQKObjectFlagShowBorder)) {
            if (g.getFlag(kQKObjectFlagThreeD))
                g.draw3DBorder(dc, g.getRect(), 0, g.getBorderWidth());
            else
                g.drawBorder(dc, g.getRect(), g.getBorderWidth());
        }
        if (!isolated) {
            // The layer closes before the handles and the edit tool are drawn, which keeps them
            // out of its effects.
            dc.endLayer();
            if (g.getStateBits(kQKObjectStateSelected))
                g.drawSelectionHandles(dc);
            if (g.getEditTool() != nullptr)
                g.getEditTool()->draw(dc);
        }
        dc.setQuality(0);
    }
};

// The dirty rectangle is not looked at: the graphic is painted whole whatever part needs it.
void QKGraphic::drawGraphic(QKDrawingContext &context, const QKRectangle &, bool isolated, bool sprite) {
    QKGraphicPainter painter{*this, context};
    painter.run(isolated, sprite);
}

void QKGraphic::draw(QKDrawingContext &context, const QKRectangle &dirty) {
    drawGraphic(context, dirty, false, false);
}
