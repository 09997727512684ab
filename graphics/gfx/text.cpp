#include "graphics/gfx/text.h"

#include "foundation/value.h"
#include "graphics/gfx/blend_modes.h"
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

// The bitwise and of count words, eight at a time.
uint32_t AndOfWords(const uint32_t *words, uint32_t count) {
    uint64_t a = ~uint64_t(0), b = a, c = a, d = a;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t w[4];
        memcpy(w, words + i, sizeof w);
        a &= w[0];
        b &= w[1];
        c &= w[2];
        d &= w[3];
    }
    uint64_t all = a & b & c & d;
    uint32_t out = uint32_t(all) & uint32_t(all >> 32);
    for (; i < count; i++)
        out &= words[i];
    return out;
}

// ---------------------------------------------------------------------------------------
// What the drawing context keeps between runs.
//
// Selecting a font, reading its metrics and overhangs and making a bitmap section each cost
// a platform call that is as dear as drawing a word, so the drawing context keeps them: the
// caller's font stays selected and one section (grown when a run needs more) stays made,
// both for as long as the graphics context that last drew text lives. Its release, a failed
// drawing or finalising the device contexts gives them back.

struct DrawSession {
    QKGfxContextRef owner = nullptr;
    void *bitmap = nullptr;
    uint32_t *pixels = nullptr;
    uint32_t width = 0, height = 0;
    void *font = nullptr;     // the caller's font selected into the drawing context, or null
    void *own_font = nullptr; // the font it replaced, put back at the end
};
DrawSession s_session;
// The world transform last set on the drawing context.
bool s_draw_transform_set = false;
QKGfxAffineTransform s_draw_transform;

void EndSession() {
    const QKGfxTextProvider *p = s_context_provider;
    if (p != nullptr && s_session.bitmap != nullptr)
        p->delete_bitmap(s_draw_dc, s_session.bitmap);
    if (p != nullptr && s_session.font != nullptr)
        p->select_font(s_draw_dc, s_session.own_font);
    s_session = DrawSession();
}

// A section of at least width × height pixels selected into the drawing context; its
// words and row length in words.
bool AcquireSection(QKGfxContextRef context, uint32_t width, uint32_t height, uint32_t *&r_pixels,
                    uint32_t &r_stride) {
    s_session.owner = context;
    if (s_session.bitmap == nullptr || width > s_session.width || height > s_session.height) {
        uint32_t w = width > s_session.width ? width : s_session.width;
        uint32_t h = height > s_session.height ? height : s_session.height;
        if (s_session.bitmap != nullptr) {
            s_context_provider->delete_bitmap(s_draw_dc, s_session.bitmap);
            s_session.bitmap = nullptr;
            s_session.width = s_session.height = 0;
        }
        uint32_t *pixels = nullptr;
        void *bitmap = s_context_provider->create_bitmap(s_draw_dc, w, h, pixels);
        if (bitmap == nullptr)
            return false;
        s_session.bitmap = bitmap;
        s_session.pixels = pixels;
        s_session.width = w;
        s_session.height = h;
    }
    r_pixels = s_session.pixels;
    r_stride = s_session.width;
    return true;
}

bool SetDrawTransform(const QKGfxAffineTransform &t) {
    if (s_draw_transform_set && s_draw_transform.a == t.a && s_draw_transform.b == t.b &&
        s_draw_transform.c == t.c && s_draw_transform.d == t.d && s_draw_transform.tx == t.tx &&
        s_draw_transform.ty == t.ty)
        return true;
    s_draw_transform_set = s_context_provider->set_transform(s_draw_dc, t);
    if (s_draw_transform_set)
        s_draw_transform = t;
    return s_draw_transform_set;
}

// A drawing failed: the context goes invalid and the drawing context gives back what it kept.
void FailDrawing(QKGfxContextRef context) {
    QKGfxContextInvalidate(context);
    EndSession();
}

// ---------------------------------------------------------------------------------------
// Fonts' metrics and overhangs, kept per platform font until it is forgotten. The A, B and
// C widths of the units below kFontTableUnits are read 32 at a time, when first needed.

constexpr uint32_t kFontTableUnits = 0x300;
constexpr uint32_t kFontTableBlock = 32;
constexpr uint32_t kFontInfoSlots = 8;

struct FontInfo {
    void *handle = nullptr;
    int32_t ascent = 0, descent = 0;
    float *abc = nullptr;   // kFontTableUnits × {A, B, C}
    uint32_t loaded = 0;    // a bit per block of the table read
};
FontInfo s_fonts[kFontInfoSlots];
uint32_t s_next_font = 0;

void ClearFontInfo(FontInfo &info) {
    QKMemoryDeleteArray(info.abc);
    info = FontInfo();
}

void ForgetFontInfo(void *handle) {
    for (FontInfo &info : s_fonts)
        if (info.handle == handle)
            ClearFontInfo(info);
}

// The font selected into the drawing context (kept there) and its metrics; null when the
// platform fails either.
FontInfo *PrepareFont(QKGfxContextRef context, void *handle) {
    const QKGfxTextProvider *p = s_context_provider;
    if (s_session.font != handle) {
        void *previous = p->select_font(s_draw_dc, handle);
        if (previous == nullptr)
            return nullptr;
        if (s_session.font == nullptr)
            s_session.own_font = previous;
        s_session.font = handle;
    }
    s_session.owner = context;
    for (FontInfo &info : s_fonts)
        if (info.handle == handle)
            return &info;
    int32_t ascent = 0, descent = 0;
    if (!p->get_metrics(s_draw_dc, ascent, descent))
        return nullptr;
    FontInfo &info = s_fonts[s_next_font++ % kFontInfoSlots];
    ClearFontInfo(info);
    info.handle = handle;
    info.ascent = ascent;
    info.descent = descent;
    return &info;
}

// The unit's A, B and C widths in the selected font; false when the platform has none.
bool UnitABC(FontInfo &info, char16_t unit, float &r_a, float &r_b, float &r_c) {
    const QKGfxTextProvider *p = s_context_provider;
    if (unit >= kFontTableUnits)
        return p->get_abc_widths(s_draw_dc, unit, r_a, r_b, r_c);
    uint32_t block = unit / kFontTableBlock;
    if ((info.loaded & (1u << block)) == 0) {
        if (info.abc == nullptr && !QKMemoryNewArray(kFontTableUnits * 3, sizeof(float), info.abc))
            return p->get_abc_widths(s_draw_dc, unit, r_a, r_b, r_c);
        // A failed read is not kept: the next run asks again.
        if (!p->get_abc_widths_range(s_draw_dc, char16_t(block * kFontTableBlock), kFontTableBlock,
                                     info.abc + block * kFontTableBlock * 3))
            return false;
        info.loaded |= 1u << block;
    }
    const float *abc = info.abc + uint32_t(unit) * 3;
    r_a = abc[0];
    r_b = abc[1];
    r_c = abc[2];
    return true;
}

// ---------------------------------------------------------------------------------------
// Glyph runs.

// The glyph run's compositing: the bitmap section over the destination pixels under it.
struct GlyphRun {
    QKGfxContextRef context;
    const QKGfxTextProvider *provider;
    void *dc;
    const char16_t *text;
    uint32_t count;
    bool rtl;
    uint32_t *pixels;     // the section's words
    uint32_t stride;      // words from one row of the section to the next
    uint32_t width, height;
    int32_t x, y;         // its device position in the current layer
    const QKRasterBitmap *destination;
    QKGfxColor fill;

    const uint32_t *destinationRow(uint32_t row) const {
        return reinterpret_cast<const uint32_t *>(destination->row(uint32_t(y) + row)) + x;
    }
    uint32_t *sectionRow(uint32_t row) const { return pixels + size_t(row) * stride; }
    bool opaque(uint32_t word) const { return destination->isOpaque() || word >> 24 == 0xFF; }

    bool drawBack(bool all_opaque) const {
        QKRasterBitmap bitmap;
        if (!bitmap.configure(kQKRasterFormat32, all_opaque ? kQKRasterAlphaOpaque : kQKRasterAlphaPremultiplied,
                              width, height, size_t(stride) * 4))
            return false;
        bitmap.wrapPixels(pixels);
        const QKGfxContextState &state = *QKGfxContextGetState(context);
        QKRasterPaint paint;
        paint.antialias = state.antialias != 0;
        QKGfxPaintSetBlendMode(paint, state.blend_mode);
        return QKGfxContextGetCanvas(context)->drawDeviceBitmap(bitmap, x, y, &paint);
    }

    // The destination pixels copied into the section; false when some of them is not opaque.
    bool copyIn() const {
        uint32_t all = 0xFFFFFFFFu;
        for (uint32_t row = 0; row < height; row++) {
            uint32_t *out = sectionRow(row);
            const uint32_t *under = destinationRow(row);
            memcpy(out, under, size_t(width) * 4);
            if (!destination->isOpaque())
                all &= AndOfWords(under, width);
        }
        return all >> 24 == 0xFF || destination->isOpaque();
    }

    // GDI draws onto a copy of the opaque destination pixels, with its own antialiasing;
    // r_any_other tells whether some destination pixel under the section is not opaque.
    bool opaqueRoute(bool &r_any_other) const {
        r_any_other = !copyIn();
        if (!provider->draw_text(dc, text, count, fill & 0x00FFFFFF, rtl))
            return false;
        // Opaque throughout: the section goes back as opaque pixels.
        if (!r_any_other)
            return drawBack(true);
        for (uint32_t row = 0; row < height; row++) {
            uint32_t *out = sectionRow(row);
            const uint32_t *under = destinationRow(row);
            for (uint32_t column = 0; column < width; column++)
                out[column] = opaque(under[column]) ? out[column] | 0xFF000000u : 0;
        }
        return drawBack(false);
    }

    // Elsewhere GDI's greyscale coverage of white on black (light text) or black on white
    // (dark text) scales the fill colour; r_any_opaque tells whether some destination pixel
    // under the section is opaque.
    bool coverageRoute(bool &r_any_opaque) const {
        uint32_t r = (fill >> 16) & 0xFF, g = (fill >> 8) & 0xFF, b = fill & 0xFF;
        bool light = 0.3f * float(r) + 0.59f * float(g) + 0.11f * float(b) >= 127.0f;
        uint32_t background = light ? 0x00000000u : 0x00FFFFFFu;
        for (uint32_t row = 0; row < height; row++) {
            uint32_t *out = sectionRow(row);
            for (uint32_t column = 0; column < width; column++)
                out[column] = background;
        }
        if (!provider->draw_text(dc, text, count, light ? 0xFFFFFFu : 0x000000u, rtl))
            return false;
        QKGfxColor premultiplied = QKGfxColorPremultiply(fill);
        bool any_opaque = false;
        for (uint32_t row = 0; row < height; row++) {
            uint32_t *out = sectionRow(row);
            const uint32_t *under = destinationRow(row);
            for (uint32_t column = 0; column < width; column++) {
                uint32_t &pixel = out[column];
                if (opaque(under[column])) {
                    any_opaque = true;
                    pixel = 0;
                    continue;
                }
                uint32_t coverage = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
                if (!light)
                    coverage = 255 - coverage;
                pixel = ScaleByCoverage(premultiplied, coverage);
            }
        }
        r_any_opaque = any_opaque;
        return drawBack(false);
    }

    // The route of the top-left pixel runs first, the other only when some pixel needs it.
    bool draw() const {
        bool other = false;
        if (opaque(destinationRow(0)[0]))
            return opaqueRoute(other) && (!other || coverageRoute(other));
        return coverageRoute(other) && (!other || opaqueRoute(other));
    }
};

// One pass of the platform's drawing: the units, and the box around them mapped into
// device space relative to (fx, fy), the floor of the origin, by `shifted` (the device
// transform with the origin's fraction as its translation).
struct Pass {
    const char16_t *text;
    uint32_t count;
    bool rtl;
    QKGfxAffineTransform shifted;
    QKGfxPoint origin;
    float fx, fy;
    QKGfxRectangle box;
};

// False when a platform call failed.
bool DrawPass(QKGfxContextRef context, const Pass &pass) {
    const QKRasterBitmap &target = QKGfxContextGetCanvas(context)->bitmap();
    QKGfxRectangle clip = QKGfxRectangleIntersect(QKGfxContextGetDeviceClipBounds(context),
                                                  {0, 0, float(target.width()), float(target.height())});
    QKGfxRectangle k = {clip.x - pass.fx, clip.y - pass.fy, clip.width, clip.height};
    QKGfxIntegerRectangle pr = QKGfxRectangleGetIntegerBoundsPerAxis(pass.box);
    QKGfxIntegerRectangle q = QKGfxRectangleGetIntegerBoundsPerAxis(QKGfxRectangleIntersect(pass.box, k));
    if (q.width <= 0 || q.height <= 0)
        return true;
    QKGfxAffineTransform world = pass.shifted;
    world.tx = pass.origin.x - pass.fx - float(q.x);
    world.ty = pass.origin.y - pass.fy - float(q.y - pr.y);
    uint32_t *pixels = nullptr, stride = 0;
    if (!SetDrawTransform(world) || !AcquireSection(context, uint32_t(q.width), uint32_t(q.height), pixels, stride))
        return false;
    GlyphRun run = {context,
                    s_context_provider,
                    s_draw_dc,
                    pass.text,
                    pass.count,
                    pass.rtl,
                    pixels,
                    stride,
                    uint32_t(q.width),
                    uint32_t(q.height),
                    QKGfxFloatToInt32(double(pass.fx)) + q.x,
                    QKGfxFloatToInt32(double(pass.fy)) + q.y,
                    &target,
                    QKGfxContextGetState(context)->fill_color};
    return run.draw();
}

// The text box relative to the origin: the overhangs are |A| of the first unit and |C| of
// the last (each 0 when the platform has none), and a pixel more for antialiasing.
QKGfxRectangle TextBox(FontInfo &info, const char16_t *text, uint32_t count, float measured) {
    float a = 0, b = 0, c = 0, first_a = 0, last_c = 0;
    if (UnitABC(info, text[count - 1], a, b, c))
        last_c = c;
    if (UnitABC(info, text[0], a, b, c))
        first_a = a;
    float left = std::fabs(first_a), right = std::fabs(last_c) + 1;
    return {first_a - 1, float(-info.ascent), measured + left + right, float(info.ascent + info.descent)};
}

// The pass that draws the run at (x, y) under the device transform t; false when the origin
// is not finite (nothing is drawn).
bool MakePass(const char16_t *text, uint32_t count, float x, float y, bool rtl, const QKGfxAffineTransform &t,
              const QKGfxRectangle &box, Pass &r_pass) {
    QKGfxPoint origin = QKGfxPointApplyAffineTransform({x, y}, t);
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y))
        return false;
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
    r_pass = {text, count, rtl, shifted, origin, fx, fy, m};
    return true;
}

bool CanDraw() { return s_provider != nullptr && s_context_provider == s_provider && s_draw_dc != nullptr; }

void DrawGlyphRun(QKGfxContextRef context, const char16_t *text, uint32_t length, float x, float y,
                  const QKGfxFont &font, bool rtl) {
    if (!CanDraw())
        return;
    uint32_t count = length / 2;
    FontInfo *info = PrepareFont(context, font.handle);
    if (info == nullptr) {
        FailDrawing(context);
        return;
    }
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(context);
    QKGfxRectangle box = TextBox(*info, text, count, QKGfxMeasureText(context, text, length, font, t));
    Pass pass;
    if (MakePass(text, count, x, y, rtl, t, box, pass) && !DrawPass(context, pass))
        FailDrawing(context);
}

// ---------------------------------------------------------------------------------------
// Runs drawn segment by segment.
//
// Drawing a run a segment at a time costs a section's copy in and out per segment.
// Neighbouring segments share one instead where that gives the same pixels: over opaque
// pixels only (the opaque route, where each segment's pass draws onto what the passes
// before it left), under a device transform that only translates, by whole pixels at each
// segment's origin, and with source over (so that a pixel no glyph inks goes back as it
// was). The platform then draws each segment at its own origin, cut to its own box, one
// after another onto one copy of the pixels under them all: what each pass would have done.

constexpr uint32_t kMaxJoinedSegments = 64;

struct SegmentPlan {
    float width;               // the measured advance
    float fx;                  // the device origin's x (a whole number)
    QKGfxRectangle box;        // the segment's mapped box, relative to fx
    QKGfxIntegerRectangle p;   // its whole pixels
    bool joinable;
};

SegmentPlan PlanSegment(QKGfxContextRef context, FontInfo &info, const QKGfxTextSegment &segment, float x, float y,
                        const QKGfxFont &font, const QKGfxAffineTransform &t) {
    SegmentPlan plan = {};
    plan.width = QKGfxMeasureText(context, segment.units, segment.count * 2, font, t);
    QKGfxPoint origin = QKGfxPointApplyAffineTransform({x, y}, t);
    if (!(std::fabs(origin.x) < 4194304.0f) || origin.x != std::floor(origin.x) || !std::isfinite(origin.y))
        return plan;
    plan.fx = origin.x;
    Pass pass;
    if (!MakePass(segment.units, segment.count, x, y, false, t, TextBox(info, segment.units, segment.count, plan.width),
                  pass) ||
        !(std::fabs(pass.box.x) < 4194304.0f) || !(pass.box.width < 4194304.0f))
        return plan;
    plan.box = pass.box;
    plan.p = QKGfxRectangleGetIntegerBoundsPerAxis(plan.box);
    plan.joinable = true;
    return plan;
}

// Draws the segments' runs in one section; r_drawn false (nothing drawn) when some pixel
// under them is not opaque. False when a platform call failed.
bool DrawJoined(QKGfxContextRef context, const QKGfxPoint &origin, const QKGfxAffineTransform &t,
                const QKGfxRectangle &box, const QKGfxTextRun *runs, uint32_t count, bool &r_drawn) {
    r_drawn = true;
    float fx = origin.x, fy = std::floor(origin.y);
    const QKRasterBitmap &target = QKGfxContextGetCanvas(context)->bitmap();
    QKGfxRectangle clip = QKGfxRectangleIntersect(QKGfxContextGetDeviceClipBounds(context),
                                                  {0, 0, float(target.width()), float(target.height())});
    QKGfxRectangle k = {clip.x - fx, clip.y - fy, clip.width, clip.height};
    QKGfxIntegerRectangle pr = QKGfxRectangleGetIntegerBoundsPerAxis(box);
    QKGfxIntegerRectangle q = QKGfxRectangleGetIntegerBoundsPerAxis(QKGfxRectangleIntersect(box, k));
    if (q.width <= 0 || q.height <= 0)
        return true;
    QKGfxAffineTransform world = t;
    world.tx = -float(q.x);
    world.ty = origin.y - fy - float(q.y - pr.y);
    uint32_t *pixels = nullptr, stride = 0;
    if (!SetDrawTransform(world) || !AcquireSection(context, uint32_t(q.width), uint32_t(q.height), pixels, stride))
        return false;
    GlyphRun run = {context,
                    s_context_provider,
                    s_draw_dc,
                    nullptr,
                    0,
                    false,
                    pixels,
                    stride,
                    uint32_t(q.width),
                    uint32_t(q.height),
                    QKGfxFloatToInt32(double(fx)) + q.x,
                    QKGfxFloatToInt32(double(fy)) + q.y,
                    &target,
                    QKGfxContextGetState(context)->fill_color};
    if (!run.copyIn()) {
        r_drawn = false;
        return true;
    }
    return s_context_provider->draw_text_runs(s_draw_dc, runs, count, run.fill & 0x00FFFFFF) && run.drawBack(true);
}

} // namespace

float QKGfxContextDrawTextSegments(QKGfxContextRef context, const QKGfxTextSegment *segments, uint32_t count, float x,
                                   float y, const QKGfxFont &font, bool rtl) {
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(context);
    bool joining = QKGfxContextIsValid(context) && !rtl && !IsPrinterFont(font) && font.handle != nullptr &&
                   CanDraw() && t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1;
    if (joining) {
        uint32_t mode = QKGfxContextGetState(context)->blend_mode;
        QKRasterTransferMode *transfer = mode == 2 ? nullptr : QKGfxGetBlendModeTransfer(mode);
        joining = transfer == nullptr;
        QKRasterRelease(transfer);
    }
    FontInfo *info = joining ? PrepareFont(context, font.handle) : nullptr;
    QKGfxTextRun runs[kMaxJoinedSegments];
    float xs[kMaxJoinedSegments];
    uint32_t i = 0;
    while (i < count) {
        const QKGfxTextSegment &first = segments[i];
        if (first.count == 0) {
            i++;
            continue;
        }
        SegmentPlan plan = {};
        if (info != nullptr && QKGfxContextIsValid(context))
            plan = PlanSegment(context, *info, first, x, y, font, t);
        else
            plan.width = QKGfxMeasureText(context, first.units, first.count * 2, font, t);
        // Segments after the first join it while they may; the runs' places are relative to
        // the first one's origin.
        uint32_t end = i + 1, joined = 1;
        float next_x = x + plan.width;
        QKGfxRectangle box = plan.box;
        runs[0] = {first.units, first.count, 0, plan.p.x, plan.p.x + plan.p.width};
        xs[0] = x;
        while (plan.joinable && end < count && joined < kMaxJoinedSegments) {
            const QKGfxTextSegment &next = segments[end];
            if (next.count == 0) {
                end++;
                continue;
            }
            SegmentPlan more = PlanSegment(context, *info, next, next_x, y, font, t);
            if (!more.joinable)
                break;
            int32_t shift = int32_t(more.fx - plan.fx);
            runs[joined] = {next.units, next.count, shift, shift + more.p.x, shift + more.p.x + more.p.width};
            xs[joined++] = next_x;
            float left = std::fmin(box.x, more.box.x + float(shift));
            float right = std::fmax(box.x + box.width, more.box.x + float(shift) + more.box.width);
            box.x = left;
            box.width = right - left;
            next_x += more.width;
            end++;
        }
        bool drawn = false;
        if (joined > 1) {
            QKGfxPoint origin = QKGfxPointApplyAffineTransform({x, y}, t);
            if (!DrawJoined(context, origin, t, box, runs, joined, drawn)) {
                FailDrawing(context);
                drawn = true;
            }
        }
        // Not all over opaque pixels, or alone: a pass each.
        for (uint32_t k = 0; !drawn && k < joined; k++)
            QKGfxContextDrawText(context, runs[k].text, runs[k].count * 2, xs[k], y, font, rtl);
        x = next_x;
        i = end;
    }
    return x;
}

void QKGfxTextForgetContext(QKGfxContextRef context) {
    if (context != nullptr && s_session.owner == context)
        EndSession();
}

namespace {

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
    if (font == nullptr || s_context_provider == nullptr)
        return;
    ForgetFontInfo(font);
    if (font == s_session.font) {
        s_context_provider->select_font(s_draw_dc, s_session.own_font);
        s_session.font = s_session.own_font = nullptr;
    }
    if (font != s_measure_font)
        return;
    s_context_provider->select_font(s_measure_dc, s_measure_own_font);
    s_measure_font = s_measure_own_font = nullptr;
}

void QKGfxTextContextsFinalize() {
    if (s_context_provider == nullptr)
        return;
    EndSession();
    for (FontInfo &info : s_fonts)
        ClearFontInfo(info);
    s_draw_transform_set = false;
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

namespace {
constexpr uint32_t kKeyTailBytes = 18;

// The last bytes of a run's measure key, after its text: the length, the font's handle and
// size word, the transform's scales.
void WriteMeasureKeyTail(uint8_t *tail, uint32_t length, const QKGfxFont &font, const QKGfxAffineTransform &transform) {
    uint8_t *cursor = tail;
    Put(cursor, &length, 4);
    uint32_t handle = uint32_t(reinterpret_cast<uintptr_t>(font.handle));
    Put(cursor, &handle, 4);
    uint16_t word = uint16_t((font.size & 0x3FFF) | (IsPrinterFont(font) ? 0x8000 : 0) |
                             (font.fixed_advance != 0 ? 0x4000 : 0));
    Put(cursor, &word, 2);
    Put(cursor, &transform.a, 4);
    Put(cursor, &transform.d, 4);
}

// The measure-cache key into key_length = length + 18 bytes at key.
void WriteMeasureKey(uint8_t *key, const char16_t *text, uint32_t length, const QKGfxFont &font,
                     const QKGfxAffineTransform &transform) {
    memcpy(key, text, length);
    WriteMeasureKeyTail(key + length, length, font, transform);
}

// Keys of runs up to this many bytes are looked up from the stack; a block is made only
// for the cache to keep.
constexpr uint32_t kStackKeyBytes = 512;

// Where short keys were last found in the measure cache, by a hash far cheaper than the
// cache's own (a byte at a time, one multiplication each, most of a look-up's cost): a
// remembered slot is only a hint, taken when the slot still holds an equal key, which is
// then the entry the cache's own look-up would reach. Nothing needs forgetting.
constexpr uint32_t kRecentBits = 12;
QKGfxCacheRef s_recent_cache = nullptr;
uint32_t s_recent_slot[1u << kRecentBits];

uint64_t Word(const uint8_t *bytes) {
    uint64_t word;
    memcpy(&word, bytes, 8);
    return word;
}

// From the text's first sixteen bytes and last eight and the key's tail (which holds the
// length): independent products, not a chain. Runs that differ only in the middle of a
// long run share an index, which costs a full look-up.
uint32_t RecentIndex(const uint8_t *text, uint32_t length, const uint8_t *tail) {
    uint64_t first = 0, middle = 0, last = 0;
    if (length >= 8) {
        first = Word(text);
        last = Word(text + length - 8);
        if (length >= 16)
            middle = Word(text + 8);
    } else {
        for (uint32_t i = 0; i < length; i++)
            first |= uint64_t(text[i]) << (8 * i);
    }
    uint16_t end;
    memcpy(&end, tail + 16, 2);
    uint64_t h = (first * 0x9E3779B97F4A7C15ull) ^ (middle * 0xC2B2AE3D27D4EB4Full) ^
                 (last * 0x165667B19E3779F9ull) ^ (Word(tail) * 0xBF58476D1CE4E5B9ull) ^
                 (Word(tail + 8) * 0x94D049BB133111EBull) ^ end;
    h ^= h >> 29;
    h *= 0xD6E8FEB86659FD93ull;
    return uint32_t(h >> (64 - kRecentBits));
}
} // namespace

bool QKGfxTextCreateMeasureKey(const char16_t *text, uint32_t length, const QKGfxFont &font,
                               const QKGfxAffineTransform &transform, void *&r_key, uint32_t &r_key_length) {
    uint32_t key_length = length + 18;
    uint8_t *key = nullptr;
    if (length > kQKGfxTextCacheLongestRun || !QKMemoryAllocate(key_length, key))
        return false;
    WriteMeasureKey(key, text, length, font, transform);
    r_key = key;
    r_key_length = key_length;
    return true;
}

namespace {
// The short run's key was not where it was last found: the cache's own look-up, then the
// platform, the width kept under a key made for the cache.
[[gnu::noinline]] float MeasureShortMissed(const char16_t *text, uint32_t length, const QKGfxFont &font,
                                           const QKGfxAffineTransform &transform, const uint8_t *tail,
                                           uint32_t &x_recent) {
    uint8_t local[kStackKeyBytes];
    uint32_t key_length = length + kKeyTailBytes;
    memcpy(local, text, length);
    memcpy(local + length, tail, kKeyTailBytes);
    uint32_t slot = 0;
    if (QKGfxCacheFind(s_cache, local, key_length, slot)) {
        x_recent = slot;
        float width;
        memcpy(&width, &s_cache->slots[slot].value, 4);
        return width;
    }
    bool ok = false;
    float width = MeasureUncached(text, length, font, transform, ok);
    // A failed measurement is not kept: the next call asks the platform again.
    if (!ok)
        return 0;
    uint8_t *kept = nullptr;
    if (QKMemoryAllocate(key_length, kept)) {
        memcpy(kept, local, key_length);
        QKGfxCacheStore(s_cache, kept, key_length, &width, 4);
    }
    return width;
}

// Long runs, no cache or no memory for the key: measured all the same.
[[gnu::noinline]] float MeasureLong(const char16_t *text, uint32_t length, const QKGfxFont &font,
                                    const QKGfxAffineTransform &transform) {
    bool ok = false;
    void *key = nullptr;
    uint32_t key_length = 0;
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
} // namespace

float QKGfxMeasureText(QKGfxContextRef, const char16_t *text, uint32_t length, const QKGfxFont &font,
                       const QKGfxAffineTransform &transform) {
    if (text == nullptr || length == 0)
        return 0;
    if (s_cache == nullptr || length + kKeyTailBytes > kStackKeyBytes)
        return MeasureLong(text, length, font, transform);
    // A run found again where it was last found is compared in place: no key is built.
    uint8_t tail[kKeyTailBytes];
    WriteMeasureKeyTail(tail, length, font, transform);
    if (s_recent_cache != s_cache) {
        memset(s_recent_slot, 0xFF, sizeof s_recent_slot);
        s_recent_cache = s_cache;
    }
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
    uint32_t &recent = s_recent_slot[RecentIndex(bytes, length, tail)];
    if (const void *hit = QKGfxCacheFetchAtPieces(s_cache, recent, bytes, length, tail, kKeyTailBytes)) {
        float width;
        memcpy(&width, hit, 4);
        return width;
    }
    return MeasureShortMissed(text, length, font, transform, tail, recent);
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
