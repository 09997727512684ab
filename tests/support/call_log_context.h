// A drawing context for tests that draws nothing and keeps a log of its calls, one line each,
// so that what an object asks to draw can be read back: "fillRect x y w h #rrggbb" with the
// foreground and fill style in force (" inside" when asked), "polygon #rrggbb x,y x,y ...",
// "lines #rrggbb w<width> x,y x,y ..." (" closed" when asked), "rect x y w h #rrggbb
// w<width> solid|dashed" (" outside" without the inside flag), and a line for every other
// operation ("save", "restore", "clip x y w h", "ink n", "opacity n", "fore #rrggbb", "back
// #rrggbb", "dashes p a b ...", "fill n pattern|none x y", "lineAttributes w style", "miterLimit
// m", and the operation's name with its arguments for the rest). Its type and depth are chosen
// at construction (a printing context, a 1-bit one when asked), and its standard colours are
// black, white, grey and light grey.
#pragma once

#include "graphics/drawing_context.h"

#include <cstdio>
#include <string>
#include <vector>

// Turns drawing calls into text lines appended to `calls`, and draws nothing. Setters for colour,
// fill, line, ink, opacity and clip also update the current `State`, which the getters answer from
// and which several drawing calls read to describe themselves. A line therefore shows the settings
// at the moment of the call, and later changes don't alter it. `save` and `restore` push and pop
// whole copies of that state, so set attributes before the drawing call that should show them.
class QKCallLogContext : public QKDrawingContext {
public:
    // The default clip starts at -32768 and extends 65535, so its far edge is 32767 and it covers
    // the int16_t coordinate range.
    explicit QKCallLogContext(uint32_t type = kQKDrawingContextGraphics, QKRectangle clip = {-32768, -32768, 65535, 65535},
                              uint16_t depth = 32)
        : m_type(type), m_depth(depth) {
        // `State` gives no initial value to the clip or the two colours, so the constructor fills
        // them in before any call can read them.
        m_state.clip = clip;
        m_colors[0] = Color(0, 0, 0);
        m_colors[1] = Color(0xFFFF, 0xFFFF, 0xFFFF);
        m_colors[2] = Color(0x8080, 0x8080, 0x8080);
        m_colors[3] = Color(0xC0C0, 0xC0C0, 0xC0C0);
        m_state.fore = m_colors[0];
        m_state.back = m_colors[1];
    }

    // Tests may read or clear this directly; clearing it leaves the current and saved states as
    // they are.
    std::vector<std::string> calls;
    // The calls that draw (fillRect, polygon, lines, rect), in order.
    std::vector<std::string> drawing() const {
        // `rfind(text, 0) == 0` is a prefix test, so "rect" doesn't pick up "roundRect", and
        // "lines" doesn't pick up "line". The "fillRect" prefix also lets "fillRects" lines
        // through.
        std::vector<std::string> out;
        for (const std::string &c : calls)
            if (c.rfind("fillRect", 0) == 0 || c.rfind("polygon", 0) == 0 || c.rfind("lines", 0) == 0 ||
                c.rfind("rect", 0) == 0)
                out.push_back(c);
        return out;
    }
    static QKColor Color(uint16_t r, uint16_t g, uint16_t b) {
        // The packed pixel keeps the high byte of each 16-bit channel under a full alpha byte:
        // 0xC0C0 three times gives 0xFFC0C0C0. The full 16-bit values are kept beside it.
        return QKColor{0xFF000000u | uint32_t(r >> 8) << 16 | uint32_t(g >> 8) << 8 | uint32_t(b >> 8), r, g, b, 0};
    }
    static std::string Hex(const QKColor &c) {
        char t[16];
        // Read from the 16-bit channels and not from the packed pixel. Only the high byte shows,
        // so 0x8080 and 0x80FF both print as 80.
        std::snprintf(t, sizeof t, "#%02x%02x%02x", unsigned(c.red >> 8), unsigned(c.green >> 8), unsigned(c.blue >> 8));
        return t;
    }
    const QKColor &getBackground() const { return m_state.back; }
    // Zero after an object has drawn means that no save is left open. An extra restore can't be
    // seen here, since the depth stays at zero, but it does show in the log.
    size_t getSaveDepth() const { return m_saved.size(); }
    int16_t getFill() const { return m_state.fill; }

    void beginLayer(bool force) override { calls.push_back(std::string("beginLayer") + (force ? " force" : "")); }
    bool beginLayerWithEffects(const QKBitmapEffects *effects, const QKRectangle &shape) override {
        // The effects are only tested for null, and the answer is true either way.
        calls.push_back("beginLayerWithEffects " + Rect(shape) + (effects != nullptr ? " effects" : " none"));
        return true;
    }
    void endLayer() override { calls.push_back("endLayer"); }
    uint32_t getType() const override { return m_type; }
    bool changeOpaque(bool opaque) override {
        calls.push_back(std::string("changeOpaque ") + (opaque ? "1" : "0"));
        // Only the printing type answers false; the call is logged first in both cases.
        return m_type != kQKDrawingContextPrinting;
    }
    void setPrintMode() override { calls.push_back("setPrintMode"); }
    void save() override {
        m_saved.push_back(m_state);
        calls.push_back("save");
    }
    void restore() override {
        // A restore with nothing saved leaves the state alone, as `back()` on an empty vector is
        // undefined, but the line is still logged.
        if (!m_saved.empty()) {
            m_state = m_saved.back();
            m_saved.pop_back();
        }
        calls.push_back("restore");
    }
    void clipToRect(const QKRectangle &rect) override {
        // The clip can only shrink here, while `setClip` replaces it. The log shows the rectangle
        // asked for, not the result: with a clip of 0 0 100 100, asking for 50 50 100 100 logs
        // those numbers, and `getClip` then gives 50 50 50 50.
        m_state.clip = QKRectangleIntersect(m_state.clip, rect);
        calls.push_back("clip " + Rect(rect));
    }
    void setClip(const QKRectangle &rect) override {
        m_state.clip = rect;
        calls.push_back("setClip " + Rect(rect));
    }
    QKRectangle getClip() const override { return m_state.clip; }
    void clearClip() override { calls.push_back("clearClip"); }
    void setOrigin(int16_t x, int16_t y) override {
        // The origin is logged but not applied, so coordinates in later lines are exactly those
        // the caller passed.
        calls.push_back("origin " + std::to_string(x) + " " + std::to_string(y));
    }
    void clearOrigin() override { calls.push_back("clearOrigin"); }
    void setQuality(uint8_t quality) override { calls.push_back("quality " + std::to_string(quality)); }
    void setInk(uint8_t ink) override {
        m_state.ink = ink;
        // `to_string` promotes the uint8_t to int, so the log holds a number and not a character.
        calls.push_back("ink " + std::to_string(ink));
    }
    uint8_t getInk() const override { return m_state.ink; }
    void setOpacity(uint8_t opacity) override {
        m_state.opacity = opacity;
        calls.push_back("opacity " + std::to_string(opacity));
    }
    uint8_t getOpacity() const override { return m_state.opacity; }
    void setForeground(const QKColor &color) override {
        m_state.fore = color;
        calls.push_back("fore " + Hex(color));
    }
    void setBackground(const QKColor &color) override {
        m_state.back = color;
        calls.push_back("back " + Hex(color));
    }
    void setDashes(uint16_t phase, const uint8_t *lengths, uint16_t count) override {
        // Dashes go to the log alone and aren't part of the saved state. Phase 0 with lengths 3
        // and 1 gives "dashes 0 3 1"; a count of zero leaves just the phase.
        std::string line = "dashes " + std::to_string(phase);
        for (uint16_t i = 0; i < count; i++)
            line += " " + std::to_string(lengths[i]);
        calls.push_back(line);
    }
    void setFillStyle(int16_t style, QKPattern *pattern, int16_t origin_x, int16_t origin_y) override {
        m_state.fill = style;
        // Only the pointer is kept, with no reference taken, so the pattern must live as long as
        // anyone may use what `getFillStyle` returns.
        m_state.pattern = pattern;
        m_state.pattern_x = origin_x;
        m_state.pattern_y = origin_y;
        calls.push_back("fill " + std::to_string(style) + (pattern != nullptr ? " pattern " : " none ") +
                        std::to_string(origin_x) + " " + std::to_string(origin_y));
    }
    void getFillStyle(int16_t &r_style, QKPattern *&r_pattern, int16_t &r_x, int16_t &r_y) const override {
        r_style = m_state.fill;
        r_pattern = m_state.pattern;
        r_x = m_state.pattern_x;
        r_y = m_state.pattern_y;
    }
    void setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) override {
        m_state.line_width = width;
        m_state.line_style = style;
        // Cap and join aren't in the logged line; a test reads them back through
        // `getLineAttributes`.
        m_state.line_cap = cap;
        m_state.line_join = join;
        calls.push_back("lineAttributes " + std::to_string(width) + " " + std::to_string(style));
    }
    void getLineAttributes(uint16_t &r_width, uint16_t &r_style, uint16_t &r_cap, uint16_t &r_join) const override {
        r_width = m_state.line_width;
        r_style = m_state.line_style;
        r_cap = m_state.line_cap;
        r_join = m_state.line_join;
    }
    void setMiterLimit(double limit) override {
        m_state.miter_limit = limit;
        char text[32];
        // `%g` drops trailing zeros, so 10 logs as "10" where `to_string` would give "10.000000".
        std::snprintf(text, sizeof text, "miterLimit %g", limit);
        calls.push_back(text);
    }
    double getMiterLimit() const override { return m_state.miter_limit; }
    void setGradient(const QKGradientFill *gradient) override {
        calls.push_back(gradient != nullptr ? "gradient " + std::to_string(gradient->kind()) : "gradient none");
    }
    void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override {
        calls.push_back("line " + Hex(m_state.fore) + " w" + std::to_string(m_state.line_width) + " " +
                        std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                        std::to_string(y2));
    }
    void drawLines(const QKPoint *points, uint16_t count, bool closed) override {
        // Two points 0,0 and 5,5 in black with width 1, closed, give "lines #000000 w1 0,0 5,5
        // closed".
        std::string line = "lines " + Hex(m_state.fore) + " w" + std::to_string(m_state.line_width);
        for (uint16_t i = 0; i < count; i++)
            line += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        calls.push_back(line + (closed ? " closed" : ""));
    }
    void drawSegments(const QKSegment *segments, uint16_t count) override {
        // Each segment is written as "x1,y1-x2,y2", which keeps its two ends together. The line
        // width isn't logged here.
        std::string line = "segments " + Hex(m_state.fore);
        for (uint16_t i = 0; i < count; i++)
            line += " " + std::to_string(segments[i].x1) + "," + std::to_string(segments[i].y1) + "-" +
                    std::to_string(segments[i].x2) + "," + std::to_string(segments[i].y2);
        calls.push_back(line);
    }
    void drawText(float x, int16_t y, const QKString *, QKFont *font, bool image, int32_t, int32_t) override {
        char text[64];
        // The text itself isn't logged, only its position, whether a font was given and the image
        // flag. `snprintf` limits the line to the buffer.
        std::snprintf(text, sizeof text, "text %g %d%s%s", double(x), int(y), font != nullptr ? " font" : "",
                      image ? " image" : "");
        calls.push_back(text);
    }
    void drawTextRun(float x, int16_t y, const QKString *, uint32_t start, uint32_t length, QKFont *font, bool image,
                     int32_t, int32_t) override {
        char text[96];
        // The run is identified by its start and length within the string, whose characters aren't
        // logged.
        std::snprintf(text, sizeof text, "textRun %g %d %u %u%s%s", double(x), int(y), unsigned(start),
                      unsigned(length), font != nullptr ? " font" : "", image ? " image" : "");
        calls.push_back(text);
    }
    void drawRect(const QKRectangle &rect, bool inside) override {
        // The flag is marked the other way round from the fills: here its absence adds " outside",
        // while `fillRect` adds " inside" when it is set. Any line style other than
        // `kQKLineOnOffDash` reads as solid.
        calls.push_back("rect " + Rect(rect) + " " + Hex(m_state.fore) + " w" + std::to_string(m_state.line_width) +
                        (m_state.line_style == kQKLineOnOffDash ? " dashed" : " solid") + (inside ? "" : " outside"));
    }
    void fillRect(const QKRectangle &rect, bool inside) override {
        calls.push_back("fillRect " + Rect(rect) + " " + Hex(m_state.fore) +
                        (m_state.fill == kQKFillSolid ? "" : " fill" + std::to_string(m_state.fill)) +
                        (inside ? " inside" : ""));
    }
    void fillRects(const QKRectangle *rects, uint16_t count) override {
        std::string line = "fillRects " + Hex(m_state.fore);
        // Each rectangle adds four numbers with no separator between rectangles, so read them in
        // groups of four. The fill style isn't shown.
        for (uint16_t i = 0; i < count; i++)
            line += " " + Rect(rects[i]);
        calls.push_back(line);
    }
    void fillPolygon(const QKPoint *points, uint16_t count) override {
        std::string line = "polygon " + Hex(m_state.fore) + (m_state.fill == kQKFillSolid ? "" : " fill" + std::to_string(m_state.fill));
        for (uint16_t i = 0; i < count; i++)
            line += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        calls.push_back(line);
    }
    void drawRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) override {
        // The rounded shapes, arcs and paths log geometry without colour or width; check those
        // through the "fore" and "lineAttributes" lines before them.
        calls.push_back("roundRect " + Rect(rect) + " r" + std::to_string(radius) + Inside(inside));
    }
    void fillRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) override {
        calls.push_back("fillRoundRect " + Rect(rect) + " r" + std::to_string(radius) + Inside(inside));
    }
    void drawArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) override {
        // Angles are logged as passed, with no conversion or reduction to a full turn.
        calls.push_back("arc " + Rect(rect) + Angles(start, angle) + Inside(inside));
    }
    void drawSegment(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) override {
        calls.push_back("segment " + Rect(rect) + Angles(start, angle) + Inside(inside));
    }
    void fillArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) override {
        calls.push_back("fillArc " + Rect(rect) + Angles(start, angle) + Inside(inside));
    }
    void drawPath(const QKPath *path) override {
        // A null path logs 0, the same as a path that counts no points.
        calls.push_back("path " + std::to_string(path != nullptr ? path->countPoints() : 0));
    }
    void fillPath(const QKPath *path, bool even_odd) override {
        calls.push_back("fillPath " + std::to_string(path != nullptr ? path->countPoints() : 0) +
                        (even_odd ? " evenOdd" : ""));
    }
    void drawEPS(const void *, uint32_t length, bool, uint32_t, const QKRectangle &rect) override {
        // The data pointer isn't read, so a test can pass any pointer with the length it wants to
        // see.
        calls.push_back("eps " + std::to_string(length) + " " + Rect(rect));
    }
    void reservedA(const uint32_t (&)[21]) override { calls.push_back("reservedA"); }
    void drawImage(const QKImageDescriptor &, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                   int16_t dy) override {
        calls.push_back("image " + std::to_string(sx) + " " + std::to_string(sy) + " " + std::to_string(sw) + " " +
                        std::to_string(sh) + " " + std::to_string(dx) + " " + std::to_string(dy));
    }
    void drawLink(const QKString *, const QKRectangle &rect) override { calls.push_back("link " + Rect(rect)); }
    void reservedB(uint32_t, uint32_t, uint32_t) override { calls.push_back("reservedB"); }
    bool drawTheme(int32_t type, const QKThemeElement &) override {
        calls.push_back("theme " + std::to_string(type));
        // False for every element type, so a caller that draws its own version on false leaves
        // those calls in the log after this line.
        return false;
    }
    bool lockGfxContext(QKGfxContextRef &r_context) override {
        // No graphics context is ever handed out; the output is cleared so that the caller doesn't
        // keep an old value.
        r_context = nullptr;
        calls.push_back("lockGfxContext");
        return false;
    }
    void unlockGfxContext(QKGfxContextRef) override { calls.push_back("unlockGfxContext"); }
    QKRegion *getClipRegion() override { return nullptr; }
    void setClipRegion(QKRegion *) override { calls.push_back("setClipRegion"); }
    uint16_t getDepth() const override { return m_depth; }
    QKColor getBlack() const override { return m_colors[0]; }
    QKColor getWhite() const override { return m_colors[1]; }
    QKColor getGray() const override { return m_colors[2]; }
    // This is the fixed fourth colour and doesn't follow `setBackground`; `getBackground` returns
    // the current one.
    QKColor getBackgroundColor() const override { return m_colors[3]; }

private:
    static std::string Rect(const QKRectangle &r) {
        return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
               std::to_string(r.height);
    }
    static std::string Inside(bool inside) { return inside ? " inside" : ""; }
    static std::string Angles(uint16_t start, uint16_t angle) {
        return " " + std::to_string(start) + " " + std::to_string(angle);
    }
    // Everything that `save` copies and `restore` brings back. A field added here is covered by
    // both without further code, while the type, depth and standard colours stay outside because
    // they don't change after construction.
    struct State {
        QKRectangle clip;
        uint8_t ink = kQKInkSrcCopy;
        uint8_t opacity = 255;
        QKColor fore, back;
        int16_t fill = kQKFillSolid;
        QKPattern *pattern = nullptr;
        int16_t pattern_x = 0, pattern_y = 0;
        uint16_t line_width = 0;
        uint16_t line_style = kQKLineSolid;
        uint16_t line_cap = 0, line_join = 0;
        double miter_limit = 10;
    };
    uint32_t m_type;
    uint16_t m_depth;
    State m_state;
    // The last element is the most recent save, so nested saves unwind in reverse order.
    std::vector<State> m_saved;
    QKColor m_colors[4];
};
