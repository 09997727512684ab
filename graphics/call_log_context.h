// A drawing context that draws nothing and keeps a log of its calls, one line each, so that
// what an object draws can be read back: "fillRect x y w h #rrggbb" with the foreground and
// fill style in force, "polygon #rrggbb x,y x,y ..." likewise, "lines #rrggbb w<width> x,y
// x,y ...", "rect x y w h #rrggbb w<width> solid|dashed", and a line for every state change
// ("save", "restore", "clip x y w h", "ink n", "opacity n", "fore #rrggbb", "back #rrggbb",
// "dashes p a b ...", "fill n pattern|none x y", "lineAttributes w style", "miterLimit m").
// Its type and depth are chosen at construction (a printing context, a 1-bit one when
// asked), and its standard colours are black, white, grey and light grey.
//
// Minimal form (contexts): it stands in for the graphics-layer context (issue 'Graphics
// layer, drawing contexts ...'), which replaces it everywhere but in the drawing tests.
#pragma once

#include "graphics/drawing_context.h"

#include <cstdio>
#include <string>
#include <vector>

class QKCallLogContext : public QKDrawingContext {
public:
    explicit QKCallLogContext(uint32_t type = kQKDrawingContextGraphics, QKRectangle clip = {-32768, -32768, 65535, 65535},
                              uint16_t depth = 32)
        : m_type(type), m_depth(depth) {
        m_state.clip = clip;
        m_colors[0] = Color(0, 0, 0);
        m_colors[1] = Color(0xFFFF, 0xFFFF, 0xFFFF);
        m_colors[2] = Color(0x8080, 0x8080, 0x8080);
        m_colors[3] = Color(0xC0C0, 0xC0C0, 0xC0C0);
        m_state.fore = m_colors[0];
        m_state.back = m_colors[1];
    }

    std::vector<std::string> calls;
    // The calls that draw (fillRect, polygon, lines, rect), in order.
    std::vector<std::string> drawing() const {
        std::vector<std::string> out;
        for (const std::string &c : calls)
            if (c.rfind("fillRect", 0) == 0 || c.rfind("polygon", 0) == 0 || c.rfind("lines", 0) == 0 ||
                c.rfind("rect", 0) == 0)
                out.push_back(c);
        return out;
    }
    static QKColor Color(uint16_t r, uint16_t g, uint16_t b) {
        return QKColor{0xFF000000u | uint32_t(r >> 8) << 16 | uint32_t(g >> 8) << 8 | uint32_t(b >> 8), r, g, b, 0};
    }
    static std::string Hex(const QKColor &c) {
        char t[16];
        std::snprintf(t, sizeof t, "#%02x%02x%02x", unsigned(c.red >> 8), unsigned(c.green >> 8), unsigned(c.blue >> 8));
        return t;
    }
    uint32_t getInk() const { return m_state.ink; }
    uint8_t getOpacity() const { return m_state.opacity; }
    const QKColor &getBackground() const { return m_state.back; }
    size_t getSaveDepth() const { return m_saved.size(); }
    uint32_t getFill() const { return m_state.fill; }

    uint32_t getType() const override { return m_type; }
    void save() override {
        m_saved.push_back(m_state);
        calls.push_back("save");
    }
    void restore() override {
        if (!m_saved.empty()) {
            m_state = m_saved.back();
            m_saved.pop_back();
        }
        calls.push_back("restore");
    }
    void clipToRect(const QKRectangle &rect) override {
        m_state.clip = QKRectangleIntersect(m_state.clip, rect);
        calls.push_back("clip " + Rect(rect));
    }
    QKRectangle getClip() const override { return m_state.clip; }
    void setInk(uint32_t ink) override {
        m_state.ink = ink;
        calls.push_back("ink " + std::to_string(ink));
    }
    void setOpacity(uint8_t opacity) override {
        m_state.opacity = opacity;
        calls.push_back("opacity " + std::to_string(opacity));
    }
    void setForeground(const QKColor &color) override {
        m_state.fore = color;
        calls.push_back("fore " + Hex(color));
    }
    void setBackground(const QKColor &color) override {
        m_state.back = color;
        calls.push_back("back " + Hex(color));
    }
    void setDashes(uint16_t phase, const uint8_t *lengths, uint16_t count) override {
        std::string line = "dashes " + std::to_string(phase);
        for (uint16_t i = 0; i < count; i++)
            line += " " + std::to_string(lengths[i]);
        calls.push_back(line);
    }
    uint16_t getDepth() const override { return m_depth; }
    void setFillStyle(uint32_t style, QKPattern *pattern, int16_t origin_x, int16_t origin_y) override {
        m_state.fill = style;
        calls.push_back("fill " + std::to_string(style) + (pattern != nullptr ? " pattern " : " none ") +
                        std::to_string(origin_x) + " " + std::to_string(origin_y));
    }
    void setLineAttributes(uint16_t width, uint32_t style, uint32_t cap, uint32_t join) override {
        m_state.line_width = width;
        m_state.line_style = style;
        m_state.line_cap = cap;
        m_state.line_join = join;
        calls.push_back("lineAttributes " + std::to_string(width) + " " + std::to_string(style));
    }
    void getLineAttributes(uint16_t &r_width, uint32_t &r_style, uint32_t &r_cap, uint32_t &r_join) const override {
        r_width = m_state.line_width;
        r_style = m_state.line_style;
        r_cap = m_state.line_cap;
        r_join = m_state.line_join;
    }
    void setMiterLimit(double limit) override {
        m_state.miter_limit = limit;
        char text[32];
        std::snprintf(text, sizeof text, "miterLimit %g", limit);
        calls.push_back(text);
    }
    double getMiterLimit() const override { return m_state.miter_limit; }
    void drawLines(const QKPoint *points, uint16_t count) override {
        std::string line = "lines " + Hex(m_state.fore) + " w" + std::to_string(m_state.line_width);
        for (uint16_t i = 0; i < count; i++)
            line += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        calls.push_back(line);
    }
    void drawRect(const QKRectangle &rect) override {
        calls.push_back("rect " + Rect(rect) + " " + Hex(m_state.fore) + " w" + std::to_string(m_state.line_width) +
                        (m_state.line_style == kQKLineDashed ? " dashed" : " solid"));
    }
    void fillRect(const QKRectangle &rect) override {
        calls.push_back("fillRect " + Rect(rect) + " " + Hex(m_state.fore) +
                        (m_state.fill == kQKFillSolid ? "" : " fill" + std::to_string(m_state.fill)));
    }
    void fillPolygon(const QKPoint *points, uint16_t count) override {
        std::string line = "polygon " + Hex(m_state.fore) + (m_state.fill == kQKFillSolid ? "" : " fill" + std::to_string(m_state.fill));
        for (uint16_t i = 0; i < count; i++)
            line += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        calls.push_back(line);
    }
    const QKColor &getStandardColor(uint32_t index) const override {
        return m_colors[index < kQKStandardColorCount ? index : 0];
    }

private:
    static std::string Rect(const QKRectangle &r) {
        return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
               std::to_string(r.height);
    }
    struct State {
        QKRectangle clip;
        uint32_t ink = kQKInkSrcCopy;
        uint8_t opacity = 255;
        QKColor fore, back;
        uint32_t fill = kQKFillSolid;
        uint16_t line_width = 0;
        uint32_t line_style = kQKLineSolid;
        uint32_t line_cap = 0, line_join = 0;
        double miter_limit = 10;
    };
    uint32_t m_type;
    uint16_t m_depth;
    State m_state;
    std::vector<State> m_saved;
    QKColor m_colors[kQKStandardColorCount];
};
