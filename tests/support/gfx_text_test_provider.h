// A text provider for host tests in place of GDI, whose fonts are test faces with known
// numbers: every code unit's advance, A and C widths, ascent and descent are chosen, and its
// glyph is a box of ink from the pen plus A to the pen plus A + B (B = advance - A - C) over
// the ink height above the baseline, so that a fractional A or B leaves partially covered
// edge columns. A face with a fixed advance gives every unit that advance.
//
// Measuring under a world transform {a, 0, 0, d} gives each unit round(advance × |a|) device
// pixels and the total back in logical units, truncated, as GDI does for LONG extents.
// Drawing renders the boxes under the context's world transform (top-left alignment: the
// cell's top at y 0, the baseline at the ascent) into the selected bitmap section by their
// exact area coverage: each covered pixel moves toward the text colour by coverage / 255
// (rounded) and its alpha byte is cleared, as GDI leaves it. Right-to-left reading order
// draws the units in reverse. Several runs drawn at once are drawn one after another, each
// cut to its own range of world x. Outlines record each box as a closed four-point contour, and
// the unit 'o' as a closed diamond of four cubic Béziers, at the face's own size, baseline at
// y 0.
//
// Install one QKGfxTestTextProvider for a test: it installs the provider, makes the graphics
// layer's device contexts and a fresh measure cache, and undoes all three when it goes. Its
// counters and log tell which platform calls ran; its failure switches make them fail.
//
//   QKGfxTestTextProvider text;
//   QKGfxTestFace face = QKGfxTestFace::proportional(12);
//   QKGfxFont font = face.font();
#pragma once

#include "graphics/gfx/text.h"
#include "graphics/gfx/text_provider.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct QKGfxTestABC {
    float a, c; // B is the advance less both
};

struct QKGfxTestFace {
    uint16_t size = 12;          // pixels
    int32_t ascent = 10;
    int32_t descent = 3;
    float ink_height = 8;        // rows of ink above the baseline
    float advance = 6;           // of units without an entry in advances
    float fixed_advance = 0;     // every unit's advance when not 0
    QKGfxTestABC abc = {0.5f, 0.5f};
    std::map<char16_t, float> advances;
    std::map<char16_t, QKGfxTestABC> abcs;

    // A proportional face: 'i' and 'l' 3 pixels, 'm' and 'w' 9.5, a space 4 (no ink), the rest
    // 6, each with A and C of 0.5, ascent 10, descent 3, ink 8 rows.
    static QKGfxTestFace proportional(uint16_t size = 12) {
        QKGfxTestFace face;
        face.size = size;
        face.advances = {{u'i', 3.0f}, {u'l', 3.0f}, {u'm', 9.5f}, {u'w', 9.5f}, {u' ', 4.0f}};
        return face;
    }
    // A face whose every unit advances by the same whole number of pixels.
    static QKGfxTestFace monospaced(float advance, uint16_t size = 12) {
        QKGfxTestFace face;
        face.size = size;
        face.fixed_advance = advance;
        face.advance = advance;
        return face;
    }

    float advanceOf(char16_t unit) const {
        if (fixed_advance != 0)
            return fixed_advance;
        auto found = advances.find(unit);
        return found != advances.end() ? found->second : advance;
    }
    QKGfxTestABC abcOf(char16_t unit) const {
        auto found = abcs.find(unit);
        return found != abcs.end() ? found->second : abc;
    }
    bool hasInk(char16_t unit) const { return unit != u' '; }

    // The face scaled by factor (a realisation at another height).
    QKGfxTestFace scaled(float factor) const {
        QKGfxTestFace face = *this;
        face.size = uint16_t(std::lround(size * factor));
        face.ascent = int32_t(std::lround(ascent * factor));
        face.descent = int32_t(std::lround(descent * factor));
        face.ink_height = ink_height * factor;
        face.advance = advance * factor;
        face.fixed_advance = fixed_advance * factor;
        face.abc = {abc.a * factor, abc.c * factor};
        for (auto &entry : face.advances)
            entry.second *= factor;
        for (auto &entry : face.abcs)
            entry.second = {entry.second.a * factor, entry.second.c * factor};
        return face;
    }

    // The graphics layer's font for this face (screen metrics unless printer).
    QKGfxFont font(bool printer = false) const {
        QKGfxFont f;
        f.handle = const_cast<QKGfxTestFace *>(this);
        f.size = size;
        f.fixed_advance = uint16_t(fixed_advance);
        f.ascent = ascent;
        f.descent = descent;
        f.flags = printer ? kQKGfxFontPrinterMetrics : 0;
        return f;
    }
};

// One draw_text call as the provider saw it.
struct QKGfxTestTextDraw {
    std::u16string text;
    uint32_t rgb;
    bool rtl;
    QKGfxAffineTransform transform;
    uint32_t width, height; // the selected bitmap's
};

struct QKGfxTestTextState {
    // Calls made.
    uint32_t extent_calls = 0;
    uint32_t abc_calls = 0;
    uint32_t metrics_calls = 0;
    uint32_t path_records = 0;
    std::vector<QKGfxTestTextDraw> draws;
    // The transform of the last extent measured, the face it was measured in (possibly a
    // copy deleted since) and that face's size.
    QKGfxAffineTransform extent_transform = {1, 0, 0, 1, 0, 0};
    const QKGfxTestFace *extent_face = nullptr;
    uint16_t extent_size = 0;
    // Live objects the provider made: contexts, font copies, bitmap sections.
    int32_t contexts = 0;
    int32_t font_copies = 0;
    int32_t bitmaps = 0;
    // Failure switches.
    bool fail_context = false;
    bool fail_select = false;
    bool fail_extent = false;
    bool fail_abc = false;
    bool fail_metrics = false;
    bool fail_bitmap = false;
    bool fail_draw = false;
    bool fail_path = false;
};

namespace qk_gfx_text_test {

struct Bitmap {
    uint32_t width, height;
    std::vector<uint32_t> words;
};

struct Context {
    QKGfxTestFace *font = nullptr;
    QKGfxAffineTransform transform = {1, 0, 0, 1, 0, 0};
    Bitmap *bitmap = nullptr;
    std::vector<QKGfxTextPathPoint> points;
    std::vector<uint8_t> kinds;
};

inline QKGfxTestTextState &State() {
    static QKGfxTestTextState state;
    return state;
}
// The face a fresh context has selected.
inline QKGfxTestFace &StockFace() {
    static QKGfxTestFace face = QKGfxTestFace::proportional(12);
    return face;
}
inline std::set<QKGfxTestFace *> &Copies() {
    static std::set<QKGfxTestFace *> copies;
    return copies;
}
inline std::set<Context *> &Contexts() {
    static std::set<Context *> contexts;
    return contexts;
}

inline void *CreateContext() {
    if (State().fail_context)
        return nullptr;
    State().contexts++;
    auto *c = new Context;
    c->font = &StockFace();
    Contexts().insert(c);
    return c;
}
inline void DeleteContext(void *dc) {
    State().contexts--;
    Contexts().erase(static_cast<Context *>(dc));
    delete static_cast<Context *>(dc);
}
inline void *SelectFont(void *dc, void *font) {
    if (State().fail_select || font == nullptr)
        return nullptr;
    Context &c = *static_cast<Context *>(dc);
    QKGfxTestFace *previous = c.font;
    c.font = static_cast<QKGfxTestFace *>(font);
    return previous;
}
inline void *CreateFontCopy(void *font, int32_t height) {
    const QKGfxTestFace &face = *static_cast<QKGfxTestFace *>(font);
    if (height >= 0 || face.size == 0)
        return nullptr; // only character heights are asked for
    auto *copy = new QKGfxTestFace(face.scaled(float(-height) / float(face.size)));
    Copies().insert(copy);
    State().font_copies++;
    return copy;
}
inline void DeleteFont(void *font) {
    auto *face = static_cast<QKGfxTestFace *>(font);
    if (Copies().erase(face) != 0) {
        State().font_copies--;
        delete face;
    }
}
inline bool SetTransform(void *dc, const QKGfxAffineTransform &t) {
    if (t.a * t.d - t.b * t.c == 0)
        return false; // singular, as GDI refuses it
    static_cast<Context *>(dc)->transform = t;
    return true;
}
inline bool GetExtent(void *dc, const char16_t *text, uint32_t count, int32_t &r_width, int32_t &r_height) {
    State().extent_calls++;
    if (State().fail_extent)
        return false;
    const Context &c = *static_cast<Context *>(dc);
    float sx = std::fabs(c.transform.a), sy = std::fabs(c.transform.d);
    double device = 0;
    for (uint32_t i = 0; i < count; i++)
        device += std::floor(c.font->advanceOf(text[i]) * sx + 0.5f);
    r_width = int32_t(device / sx);
    r_height = int32_t(std::floor(float(c.font->ascent + c.font->descent) * sy + 0.5f) / sy);
    State().extent_transform = c.transform;
    State().extent_face = c.font;
    State().extent_size = c.font->size;
    return true;
}
inline bool GetABCWidths(void *dc, char16_t unit, float &r_a, float &r_b, float &r_c) {
    State().abc_calls++;
    if (State().fail_abc)
        return false;
    const QKGfxTestFace &face = *static_cast<Context *>(dc)->font;
    QKGfxTestABC abc = face.abcOf(unit);
    r_a = abc.a;
    r_c = abc.c;
    r_b = face.advanceOf(unit) - abc.a - abc.c;
    return true;
}
inline bool GetABCWidthsRange(void *dc, char16_t first, uint32_t count, float *r_abc) {
    State().abc_calls++;
    if (State().fail_abc)
        return false;
    const QKGfxTestFace &face = *static_cast<Context *>(dc)->font;
    for (uint32_t i = 0; i < count; i++) {
        char16_t unit = char16_t(first + i);
        QKGfxTestABC abc = face.abcOf(unit);
        r_abc[3 * i] = abc.a;
        r_abc[3 * i + 1] = face.advanceOf(unit) - abc.a - abc.c;
        r_abc[3 * i + 2] = abc.c;
    }
    return true;
}
inline bool GetMetrics(void *dc, int32_t &r_ascent, int32_t &r_descent) {
    State().metrics_calls++;
    if (State().fail_metrics)
        return false;
    const QKGfxTestFace &face = *static_cast<Context *>(dc)->font;
    r_ascent = face.ascent;
    r_descent = face.descent;
    return true;
}
inline void *CreateBitmap(void *dc, uint32_t width, uint32_t height, uint32_t *&r_pixels) {
    if (State().fail_bitmap || width == 0 || height == 0)
        return nullptr;
    auto *bitmap = new Bitmap{width, height, std::vector<uint32_t>(size_t(width) * height, 0)};
    static_cast<Context *>(dc)->bitmap = bitmap;
    State().bitmaps++;
    r_pixels = bitmap->words.data();
    return bitmap;
}
inline void DeleteBitmap(void *dc, void *bitmap) {
    Context &c = *static_cast<Context *>(dc);
    if (c.bitmap == bitmap)
        c.bitmap = nullptr;
    State().bitmaps--;
    delete static_cast<Bitmap *>(bitmap);
}

// The overlap of [lo, hi) with the pixel [p, p + 1).
inline double Overlap(double lo, double hi, int32_t p) {
    double a = lo > p ? lo : p, b = hi < p + 1 ? hi : p + 1;
    return b > a ? b - a : 0;
}

// Moves each channel of the pixel toward the colour by coverage / 255; alpha cleared.
inline uint32_t Blend(uint32_t pixel, uint32_t rgb, uint32_t coverage) {
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        int32_t d = int32_t((pixel >> shift) & 0xFF), s = int32_t((rgb >> shift) & 0xFF);
        int32_t v = d + int32_t(std::lround(double(s - d) * coverage / 255.0));
        out |= uint32_t(v) << shift;
    }
    return out;
}

// Fills the logical box [x0, x1) × [y0, y1) under the transform (its bounding box).
inline void FillBox(Bitmap &bitmap, const QKGfxAffineTransform &t, double x0, double y0, double x1, double y1,
                    uint32_t rgb) {
    double xs[4] = {t.a * x0 + t.c * y0 + t.tx, t.a * x1 + t.c * y0 + t.tx, t.a * x0 + t.c * y1 + t.tx,
                    t.a * x1 + t.c * y1 + t.tx};
    double ys[4] = {t.b * x0 + t.d * y0 + t.ty, t.b * x1 + t.d * y0 + t.ty, t.b * x0 + t.d * y1 + t.ty,
                    t.b * x1 + t.d * y1 + t.ty};
    double left = xs[0], right = xs[0], top = ys[0], bottom = ys[0];
    for (int i = 1; i < 4; i++) {
        left = std::fmin(left, xs[i]);
        right = std::fmax(right, xs[i]);
        top = std::fmin(top, ys[i]);
        bottom = std::fmax(bottom, ys[i]);
    }
    for (int32_t y = int32_t(std::floor(std::fmax(top, 0))); y < int32_t(bitmap.height) && y < bottom; y++)
        for (int32_t x = int32_t(std::floor(std::fmax(left, 0))); x < int32_t(bitmap.width) && x < right; x++) {
            uint32_t coverage = uint32_t(std::lround(255.0 * Overlap(left, right, x) * Overlap(top, bottom, y)));
            if (coverage != 0) {
                uint32_t &pixel = bitmap.words[size_t(y) * bitmap.width + uint32_t(x)];
                pixel = Blend(pixel, rgb, coverage);
            }
        }
}

// The boxes of the units from pen x0 on, cut to the world x range [clip_left, clip_right).
inline void DrawUnits(Context &c, const char16_t *text, uint32_t count, uint32_t rgb, bool rtl, double x0,
                      double clip_left, double clip_right) {
    const QKGfxTestFace &face = *c.font;
    double pen = x0;
    for (uint32_t k = 0; k < count; k++) {
        char16_t unit = text[rtl ? count - 1 - k : k];
        QKGfxTestABC abc = face.abcOf(unit);
        double left = std::fmax(pen + abc.a, clip_left), right = std::fmin(pen + face.advanceOf(unit) - abc.c, clip_right);
        if (face.hasInk(unit) && right > left)
            FillBox(*c.bitmap, c.transform, left, face.ascent - face.ink_height, right, face.ascent, rgb);
        pen += face.advanceOf(unit);
    }
}

inline bool DrawText(void *dc, const char16_t *text, uint32_t count, uint32_t rgb, bool rtl) {
    Context &c = *static_cast<Context *>(dc);
    State().draws.push_back({std::u16string(text, count), rgb, rtl, c.transform, c.bitmap ? c.bitmap->width : 0,
                             c.bitmap ? c.bitmap->height : 0});
    if (State().fail_draw || c.bitmap == nullptr)
        return false;
    DrawUnits(c, text, count, rgb, rtl, 0, -HUGE_VAL, HUGE_VAL);
    return true;
}

// One drawing of the runs' texts, one after another.
inline bool DrawTextRuns(void *dc, const QKGfxTextRun *runs, uint32_t count, uint32_t rgb) {
    Context &c = *static_cast<Context *>(dc);
    std::u16string all;
    for (uint32_t i = 0; i < count; i++)
        all.append(runs[i].text, runs[i].count);
    State().draws.push_back({all, rgb, false, c.transform, c.bitmap ? c.bitmap->width : 0,
                             c.bitmap ? c.bitmap->height : 0});
    if (State().fail_draw || c.bitmap == nullptr)
        return false;
    for (uint32_t i = 0; i < count; i++)
        DrawUnits(c, runs[i].text, runs[i].count, rgb, false, runs[i].x, runs[i].clip_left, runs[i].clip_right);
    return true;
}

inline void AddPoint(Context &c, double x, double y, uint8_t kind) {
    c.points.push_back({int32_t(std::lround(x)), int32_t(std::lround(y))});
    c.kinds.push_back(kind);
}

inline bool RecordTextPath(void *dc, const char16_t *text, uint32_t count, const int32_t *advances) {
    State().path_records++;
    if (State().fail_path)
        return false;
    Context &c = *static_cast<Context *>(dc);
    const QKGfxTestFace &face = *c.font;
    c.points.clear();
    c.kinds.clear();
    double pen = 0;
    for (uint32_t i = 0; i < count; i++) {
        char16_t unit = text[i];
        QKGfxTestABC abc = face.abcOf(unit);
        double x0 = pen + abc.a, x1 = pen + face.advanceOf(unit) - abc.c, top = -face.ink_height;
        if (unit == u'o') {
            double mx = (x0 + x1) / 2, my = top / 2;
            AddPoint(c, x0, my, kQKGfxTextPathMoveTo);
            const double corners[4][2] = {{mx, top}, {x1, my}, {mx, 0}, {x0, my}};
            double fromx = x0, fromy = my;
            for (int k = 0; k < 4; k++) {
                double tox = corners[k][0], toy = corners[k][1];
                AddPoint(c, fromx + (tox - fromx) / 3, fromy, kQKGfxTextPathBezierTo);
                AddPoint(c, tox, toy - (toy - fromy) / 3, kQKGfxTextPathBezierTo);
                AddPoint(c, tox, toy, uint8_t(kQKGfxTextPathBezierTo | (k == 3 ? kQKGfxTextPathClose : 0)));
                fromx = tox;
                fromy = toy;
            }
        } else if (face.hasInk(unit)) {
            AddPoint(c, x0, top, kQKGfxTextPathMoveTo);
            AddPoint(c, x1, top, kQKGfxTextPathLineTo);
            AddPoint(c, x1, 0, kQKGfxTextPathLineTo);
            AddPoint(c, x0, 0, kQKGfxTextPathLineTo | kQKGfxTextPathClose);
        }
        pen += advances != nullptr ? double(advances[i]) : double(face.advanceOf(unit));
    }
    return true;
}

inline int32_t GetPath(void *dc, QKGfxTextPathPoint *points, uint8_t *kinds, int32_t capacity) {
    const Context &c = *static_cast<Context *>(dc);
    int32_t count = int32_t(c.points.size());
    if (capacity == 0)
        return count;
    int32_t n = capacity < count ? capacity : count;
    for (int32_t i = 0; i < n; i++) {
        points[i] = c.points[size_t(i)];
        kinds[i] = c.kinds[size_t(i)];
    }
    return n;
}

inline const QKGfxTextProvider kProvider = {
    CreateContext, DeleteContext, SelectFont,   CreateFontCopy, DeleteFont, SetTransform,   GetExtent,
    GetABCWidths,  GetABCWidthsRange, GetMetrics, CreateBitmap, DeleteBitmap, DrawText, DrawTextRuns, RecordTextPath,
    GetPath,
};

} // namespace qk_gfx_text_test

// How many live contexts of the provider have the face selected.
inline int QKGfxTestFaceSelections(const QKGfxTestFace &face) {
    int n = 0;
    for (const qk_gfx_text_test::Context *c : qk_gfx_text_test::Contexts())
        n += c->font == &face;
    return n;
}

// Installs the test provider for its lifetime (see above); one at a time.
class QKGfxTestTextProvider {
public:
    QKGfxTestTextProvider() {
        m_had_cache = QKGfxTextGetMeasureCache() != nullptr;
        QKGfxTextContextsFinalize();
        QKGfxTextCacheFinalize();
        qk_gfx_text_test::State() = QKGfxTestTextState();
        QKGfxTextSetProvider(&qk_gfx_text_test::kProvider);
        QKGfxTextContextsInitialize();
        QKGfxTextCacheInitialize();
    }
    ~QKGfxTestTextProvider() {
        QKGfxTextContextsFinalize();
        QKGfxTextCacheFinalize();
        QKGfxTextSetProvider(nullptr);
        if (m_had_cache)
            QKGfxTextCacheInitialize();
    }
    QKGfxTestTextProvider(const QKGfxTestTextProvider &) = delete;
    QKGfxTestTextProvider &operator=(const QKGfxTestTextProvider &) = delete;

    QKGfxTestTextState &state() { return qk_gfx_text_test::State(); }
    QKGfxTestTextState *operator->() { return &qk_gfx_text_test::State(); }

private:
    bool m_had_cache = false;
};
