#include "graphics/gfx/text.h"

#include "foundation/value.h"
#include "graphics/gfx/context_internal.h"
#include "graphics/gfx/text_provider.h"
#include "platform/raster/canvas.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const QKGfxTextProvider *s_provider = nullptr;

// The device contexts and the provider that made them (it deletes them too).
const QKGfxTextProvider *s_context_provider = nullptr;
void *s_measure_dc = nullptr;
void *s_draw_dc = nullptr;
// What the measuring context has selected: the caller's font (null for its own, which is
// kept to be put back) and the scale of its world transform.
void *s_measure_font = nullptr;
void *s_measure_own_font = nullptr;
bool s_measure_scale_set = false;
float s_measure_scale[2] = {1, 1};

QKGfxCacheRef s_cache = nullptr;

bool IsPrinterFont(const QKGfxFont &font) { return (font.flags & kQKGfxFontPrinterMetrics) != 0; }

// A temporary device context with a copy of the font at a height of 256 pixels selected.
struct PrinterScaleContext {
    const QKGfxTextProvider *provider;
    void *dc = nullptr, *font = nullptr, *previous = nullptr;
    PrinterScaleContext(const QKGfxTextProvider *p, void *handle) : provider(p) {
        dc = provider->create_context();
        font = provider->create_font_copy(handle, -256);
        if (dc != nullptr && font != nullptr)
            previous = provider->select_font(dc, font);
    }
    bool ready() const { return previous != nullptr; }
    ~PrinterScaleContext() {
        if (previous != nullptr)
            provider->select_font(dc, previous);
        if (dc != nullptr)
            provider->delete_context(dc);
        if (font != nullptr)
            provider->delete_font(font);
    }
};

// The width of the run from the platform; r_ok false when a platform call failed.
float MeasureUncached(const char16_t *text, uint32_t length, const QKGfxFont &font,
                      const QKGfxAffineTransform &transform, bool &r_ok) {
    uint32_t count = length / 2;
    r_ok = true;
    if (IsPrinterFont(font) && font.fixed_advance != 0)
        return float(count) * float(font.fixed_advance);
    r_ok = false;
    const QKGfxTextProvider *p = s_provider;
    if (p == nullptr)
        return 0;
    int32_t width = 0, height = 0;
    if (IsPrinterFont(font)) {
        PrinterScaleContext scaled(p, font.handle);
        if (!scaled.ready() || !p->get_extent(scaled.dc, text, count, width, height))
            return 0;
        r_ok = true;
        return float(width) * float(font.size) / 256.0f;
    }
    if (s_measure_dc == nullptr || font.handle == nullptr)
        return 0;
    // A cold measurement costs a platform call for each of these, so the measuring context
    // keeps its last font and scale and changes only what differs.
    if (s_measure_font != font.handle) {
        void *previous = p->select_font(s_measure_dc, font.handle);
        if (previous == nullptr)
            return 0;
        if (s_measure_font == nullptr)
            s_measure_own_font = previous;
        s_measure_font = font.handle;
    }
    if (!s_measure_scale_set || s_measure_scale[0] != transform.a || s_measure_scale[1] != transform.d) {
        s_measure_scale_set = p->set_transform(s_measure_dc, {transform.a, 0, 0, transform.d, 0, 0});
        if (!s_measure_scale_set)
            return 0;
        s_measure_scale[0] = transform.a;
        s_measure_scale[1] = transform.d;
    }
    r_ok = p->get_extent(s_measure_dc, text, count, width, height);
    return r_ok ? float(width) : 0;
}

void Put(uint8_t *&x_cursor, const void *bytes, size_t size) {
    memcpy(x_cursor, bytes, size);
    x_cursor += size;
}

// Premultiplied colour scaled by coverage / 255, each channel rounded.
uint32_t ScaleByCoverage(uint32_t premultiplied, uint32_t coverage) {
    uint32_t out = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        uint32_t x = ((premultiplied >> shift) & 0xFF) * coverage + 128;
        out |= ((x + (x >> 8)) >> 8) << shift;
    }
    return out;
}

// The glyph run's compositing: the bitmap section over the destination pixels under it.
struct GlyphRun {
    QKGfxContextRef context;
    const QKGfxTextProvider *provider;
    void *dc;
    const char16_t *text;
    uint32_t count;
    bool rtl;
    uint32_t *pixels;     // the section's words
    uint32_t width, height;
    int32_t x, y;         // its device position in the current layer
    const QKRasterBitmap *destination;
    QKGfxColor fill;

    bool opaqueAt(uint32_t column, uint32_t row) const {
        return destination->isOpaque() ||
               destination->getPixel32(uint32_t(x) + column, uint32_t(y) + row) >> 24 == 0xFF;
    }

    bool drawBack(bool opaque) const {
        QKRasterBitmap bitmap;
        if (!bitmap.configure(kQKRasterFormat32, opaque ? kQKRasterAlphaOpaque : kQKRasterAlphaPremultiplied, width,
                              height, size_t(width) * 4))
            return false;
        bitmap.wrapPixels(pixels);
        const QKGfxContextState &state = *QKGfxContextGetState(context);
        QKRasterPaint paint;
        paint.antialias = state.antialias != 0;
        QKGfxPaintSetBlendMode(paint, state.blend_mode);
        return QKGfxContextGetCanvas(context)->drawDeviceBitmap(bitmap, x, y, &paint);
    }

    // GDI draws onto a copy of the opaque destination pixels, with its own antialiasing.
    bool opaqueRoute(bool all_opaque) const {
        for (uint32_t row = 0; row < height; row++)
            for (uint32_t column = 0; column < width; column++)
                pixels[row * width + column] = destination->getPixel32(uint32_t(x) + column, uint32_t(y) + row);
        if (!provider->draw_text(dc, text, count, fill & 0x00FFFFFF, rtl))
            return false;
        for (uint32_t row = 0; row < height; row++)
            for (uint32_t column = 0; column < width; column++) {
                uint32_t &pixel = pixels[row * width + column];
                pixel = opaqueAt(column, row) ? pixel | 0xFF000000u : 0;
            }
        return drawBack(all_opaque);
    }

    // Elsewhere GDI's greyscale coverage of white on black (light text) or black on white
    // (dark text) scales the fill colour.
    bool coverageRoute() const {
        uint32_t r = (fill >> 16) & 0xFF, g = (fill >> 8) & 0xFF, b = fill & 0xFF;
        bool light = 0.3f * float(r) + 0.59f * float(g) + 0.11f * float(b) >= 127.0f;
        uint32_t background = light ? 0x00000000u : 0x00FFFFFFu;
        for (uint32_t i = 0; i < width * height; i++)
            pixels[i] = background;
        if (!provider->draw_text(dc, text, count, light ? 0xFFFFFFu : 0x000000u, rtl))
            return false;
        QKGfxColor premultiplied = QKGfxColorPremultiply(fill);
        for (uint32_t row = 0; row < height; row++)
            for (uint32_t column = 0; column < width; column++) {
                uint32_t &pixel = pixels[row * width + column];
                if (opaqueAt(column, row)) {
                    pixel = 0;
                    continue;
                }
                uint32_t coverage = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
                if (!light)
                    coverage = 255 - coverage;
                pixel = ScaleByCoverage(premultiplied, coverage);
            }
        return drawBack(false);
    }

    bool draw() const {
        bool any_opaque = false, any_other = false;
        for (uint32_t row = 0; row < height; row++)
            for (uint32_t column = 0; column < width; column++)
                (opaqueAt(column, row) ? any_opaque : any_other) = true;
        if (opaqueAt(0, 0))
            return opaqueRoute(!any_other) && (!any_other || coverageRoute());
        return coverageRoute() && (!any_opaque || opaqueRoute(false));
    }
};

void DrawGlyphRun(QKGfxContextRef context, const char16_t *text, uint32_t length, float x, float y,
                  const QKGfxFont &font, bool rtl) {
    const QKGfxTextProvider *p = s_provider;
    void *dc = s_draw_dc;
    if (p == nullptr || dc == nullptr)
        return;
    uint32_t count = length / 2;
    void *previous_font = p->select_font(dc, font.handle);
    int32_t ascent = 0, descent = 0;
    if (previous_font == nullptr || !p->get_metrics(dc, ascent, descent)) {
        if (previous_font != nullptr)
            p->select_font(dc, previous_font);
        QKGfxContextInvalidate(context);
        return;
    }
    // The overhangs: A of the first unit, C of the last (each 0 when the platform has none)
    // and a pixel more on the right for antialiasing.
    float a = 0, b = 0, c = 0, first_a = 0, last_c = 0;
    if (p->get_abc_widths(dc, text[count - 1], a, b, c))
        last_c = c;
    if (p->get_abc_widths(dc, text[0], a, b, c))
        first_a = a;
    float left = std::fabs(first_a), right = std::fabs(last_c) + 1;
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(context);
    float measured = QKGfxMeasureText(context, text, length, font, t);
    QKGfxRectangle box = {first_a - 1, float(-ascent), measured + left + right, float(ascent + descent)};

    QKGfxPoint origin = QKGfxPointApplyAffineTransform({x, y}, t);
    bool drawn = true;
    if (std::isfinite(origin.x) && std::isfinite(origin.y)) {
        float fx = std::floor(origin.x), fy = std::floor(origin.y);
        QKGfxAffineTransform shifted = t;
        shifted.tx = origin.x - fx;
        shifted.ty = origin.y - fy;
        QKGfxRectangle m = QKGfxRectangleApplyAffineTransform(box, shifted);
        // A mirroring scale leaves a negative extent; the pixels covered are the same.
        if (m.width < 0) {
            m.x += m.width;
            m.width = -m.width;
        }
        if (m.height < 0) {
            m.y += m.height;
            m.height = -m.height;
        }
        const QKRasterBitmap &target = QKGfxContextGetCanvas(context)->bitmap();
        QKGfxRectangle clip = QKGfxRectangleIntersect(QKGfxContextGetDeviceClipBounds(context),
                                                      {0, 0, float(target.width()), float(target.height())});
        QKGfxRectangle k = {clip.x - fx, clip.y - fy, clip.width, clip.height};
        QKGfxIntegerRectangle pr = QKGfxRectangleGetIntegerBoundsPerAxis(m);
        QKGfxIntegerRectangle q = QKGfxRectangleGetIntegerBoundsPerAxis(QKGfxRectangleIntersect(m, k));
        if (q.width > 0 && q.height > 0) {
            QKGfxAffineTransform world = shifted;
            world.tx = origin.x - fx - float(q.x);
            world.ty = origin.y - fy - float(q.y - pr.y);
            uint32_t *pixels = nullptr;
            void *bitmap = nullptr;
            drawn = p->set_transform(dc, world) &&
                    (bitmap = p->create_bitmap(dc, uint32_t(q.width), uint32_t(q.height), pixels)) != nullptr;
            if (drawn) {
                GlyphRun run = {context,
                                p,
                                dc,
                                text,
                                count,
                                rtl,
                                pixels,
                                uint32_t(q.width),
                                uint32_t(q.height),
                                QKGfxFloatToInt32(double(fx)) + q.x,
                                QKGfxFloatToInt32(double(fy)) + q.y,
                                &target,
                                QKGfxContextGetState(context)->fill_color};
                drawn = run.draw();
                p->delete_bitmap(dc, bitmap);
            }
        }
    }
    p->select_font(dc, previous_font);
    if (!drawn)
        QKGfxContextInvalidate(context);
}

void DrawOutline(QKGfxContextRef context, const char16_t *text, uint32_t length, float x, float y,
                 const QKGfxFont &font) {
    if (s_provider == nullptr)
        return;
    QKGfxPathRef path = nullptr;
    if (!QKGfxTextCreateOutlinePath(length, text, font, path)) {
        QKGfxContextInvalidate(context);
        return;
    }
    QKGfxContextSave(context);
    QKGfxContextTranslate(context, x, y);
    QKGfxContextBeginPath(context);
    QKGfxContextAddPath(context, path);
    QKGfxContextSetShouldAntialias(context, true);
    QKGfxContextFill(context);
    QKGfxContextRestore(context);
    QKGfxPathRelease(path);
}

} // namespace

void QKGfxTextSetProvider(const QKGfxTextProvider *provider) { s_provider = provider; }

const QKGfxTextProvider *QKGfxTextGetProvider() { return s_provider; }

bool QKGfxTextContextsInitialize() {
    if (s_context_provider != nullptr)
        return true;
    const QKGfxTextProvider *p = s_provider;
    if (p == nullptr)
        return false;
    void *measure = p->create_context();
    void *draw = measure != nullptr ? p->create_context() : nullptr;
    if (draw == nullptr) {
        if (measure != nullptr)
            p->delete_context(measure);
        return false;
    }
    s_context_provider = p;
    s_measure_dc = measure;
    s_draw_dc = draw;
    return true;
}

void QKGfxTextForgetFont(void *font) {
    if (font == nullptr || font != s_measure_font || s_context_provider == nullptr)
        return;
    s_context_provider->select_font(s_measure_dc, s_measure_own_font);
    s_measure_font = s_measure_own_font = nullptr;
}

void QKGfxTextContextsFinalize() {
    if (s_context_provider == nullptr)
        return;
    QKGfxTextForgetFont(s_measure_font);
    s_measure_scale_set = false;
    s_context_provider->delete_context(s_measure_dc);
    s_context_provider->delete_context(s_draw_dc);
    s_context_provider = nullptr;
    s_measure_dc = s_draw_dc = nullptr;
}

bool QKGfxTextCacheInitialize() {
    if (s_cache != nullptr)
        return true;
    srand(unsigned(time(nullptr)));
    return QKGfxCacheCreate(kQKGfxTextCacheSlots, kQKGfxTextCacheMaximumEntries, kQKGfxTextCacheByteBudget, s_cache);
}

void QKGfxTextCacheFinalize() {
    QKGfxCacheDestroy(s_cache);
    s_cache = nullptr;
}

void QKGfxTextCacheFlush() { QKGfxCacheFlush(s_cache); }

QKGfxCacheRef QKGfxTextGetMeasureCache() { return s_cache; }

bool QKGfxTextCreateMeasureKey(const char16_t *text, uint32_t length, const QKGfxFont &font,
                               const QKGfxAffineTransform &transform, void *&r_key, uint32_t &r_key_length) {
    uint32_t key_length = length + 18;
    uint8_t *key = nullptr;
    if (length > kQKGfxTextCacheLongestRun || !QKMemoryAllocate(key_length, key))
        return false;
    uint8_t *cursor = key;
    Put(cursor, text, length);
    Put(cursor, &length, 4);
    uint32_t handle = uint32_t(reinterpret_cast<uintptr_t>(font.handle));
    Put(cursor, &handle, 4);
    uint16_t word = uint16_t((font.size & 0x3FFF) | (IsPrinterFont(font) ? 0x8000 : 0) |
                             (font.fixed_advance != 0 ? 0x4000 : 0));
    Put(cursor, &word, 2);
    Put(cursor, &transform.a, 4);
    Put(cursor, &transform.d, 4);
    r_key = key;
    r_key_length = key_length;
    return true;
}

float QKGfxMeasureText(QKGfxContextRef, const char16_t *text, uint32_t length, const QKGfxFont &font,
                       const QKGfxAffineTransform &transform) {
    if (text == nullptr || length == 0)
        return 0;
    bool ok = false;
    void *key = nullptr;
    uint32_t key_length = 0;
    // Long runs, no cache or no memory for the key: measured all the same.
    if (s_cache == nullptr || !QKGfxTextCreateMeasureKey(text, length, font, transform, key, key_length))
        return MeasureUncached(text, length, font, transform, ok);
    if (const void *hit = QKGfxCacheFetch(s_cache, key, key_length)) {
        float width;
        memcpy(&width, hit, 4);
        QKMemoryDeallocate(key);
        return width;
    }
    float width = MeasureUncached(text, length, font, transform, ok);
    // A failed measurement is not kept: the next call asks the platform again.
    if (!ok) {
        QKMemoryDeallocate(key);
        return 0;
    }
    QKGfxCacheStore(s_cache, key, key_length, &width, 4);
    return width;
}

void QKGfxContextDrawText(QKGfxContextRef context, const char16_t *text, uint32_t length, float x, float y,
                          const QKGfxFont &font, bool rtl) {
    if (!QKGfxContextIsValid(context) || text == nullptr || length < 2)
        return;
    if (IsPrinterFont(font))
        DrawOutline(context, text, length, x, y, font);
    else
        DrawGlyphRun(context, text, length, x, y, font, rtl);
}

bool QKGfxTextCreateOutlinePath(uint32_t length, const char16_t *text, const QKGfxFont &font, QKGfxPathRef &r_path) {
    const QKGfxTextProvider *p = s_provider;
    if (p == nullptr || (text == nullptr && length != 0))
        return false;
    uint32_t count = length / 2;
    PrinterScaleContext scaled(p, font.handle);
    if (!scaled.ready())
        return false;
    int32_t *advances = nullptr;
    if (font.fixed_advance != 0 && count != 0) {
        if (!QKMemoryNewArray(count, sizeof(int32_t), advances))
            return false;
        int32_t advance = font.size != 0 ? int32_t(uint32_t(font.fixed_advance) * 256 / font.size) : 0;
        for (uint32_t i = 0; i < count; i++)
            advances[i] = advance;
    }
    bool ok = p->record_text_path(scaled.dc, text, count, advances);
    QKMemoryDeleteArray(advances);
    int32_t points = ok ? p->get_path(scaled.dc, nullptr, nullptr, 0) : -1;
    QKGfxTextPathPoint *point = nullptr;
    uint8_t *kind = nullptr;
    ok = points >= 0;
    if (ok && points > 0) {
        ok = QKMemoryNewArray(uint32_t(points), sizeof(QKGfxTextPathPoint), point) &&
             QKMemoryNewArray(uint32_t(points), 1, kind) && p->get_path(scaled.dc, point, kind, points) == points;
    }
    QKGfxPathRef path = nullptr;
    ok = ok && QKGfxPathCreate(path);
    float scale = float(font.size) / 256.0f;
    for (int32_t i = 0; ok && i < points; i++) {
        float px = float(point[i].x) * scale, py = float(point[i].y) * scale;
        uint8_t type = kind[i] & uint8_t(~kQKGfxTextPathClose);
        uint8_t close = kind[i] & kQKGfxTextPathClose;
        if (type == kQKGfxTextPathMoveTo) {
            QKGfxPathMoveTo(path, px, py);
        } else if (type == kQKGfxTextPathLineTo) {
            QKGfxPathLineTo(path, px, py);
        } else if (type == kQKGfxTextPathBezierTo && i + 2 < points) {
            QKGfxPathCubicTo(path, px, py, float(point[i + 1].x) * scale, float(point[i + 1].y) * scale,
                             float(point[i + 2].x) * scale, float(point[i + 2].y) * scale);
            i += 2;
            close = kind[i] & kQKGfxTextPathClose;
        } else {
            ok = false; // a kind GDI does not record, or a curve cut short
        }
        if (ok && close)
            QKGfxPathCloseSubpath(path);
    }
    QKMemoryDeleteArray(point);
    QKMemoryDeleteArray(kind);
    if (ok && QKGfxPathIsValid(path))
        return QKGfxPathCopyAndRelease(path, r_path);
    QKGfxPathRelease(path);
    return false;
}
