/*
 * Turns the runtime's 16-bit integer drawing calls into state, paths and images on the graphics
 * layer's context, which a QKGraphicsContext retains for its lifetime. Setters push their values
 * to that context and keep copies for the getters, the insets and the dashes. Shape calls first
 * inset their rectangle by the line width, then build a path, the round ones on a half-unit grid,
 * and stroke or fill it. Patterns, text and bitmap effects are reached through one host table
 * shared by all contexts, and theme widgets through a separate provider; both have to be installed
 * before the drawing that depends on them.
 */
#include "graphics/graphics_context.h"

#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/display.h"
#include "runtime/globals.h"

#include <cmath>
#include <new>

namespace {

QKThemeDrawWidgetProvider s_theme_provider = nullptr;
const QKGraphicsContextHost *s_host = nullptr;

// Without a host the answer is null, so a context never keeps a pattern it holds no reference to.
QKPattern *RetainPattern(QKPattern *pattern) {
    return pattern != nullptr && s_host != nullptr ? s_host->retain_pattern(pattern) : nullptr;
}
void ReleasePattern(QKPattern *pattern) {
    if (pattern != nullptr && s_host != nullptr)
        s_host->release_pattern(pattern);
}

// Stands in for a dash length of 0, so that the graphics layer is given a positive length.
constexpr float kDashZero = 0.01f;
constexpr float kFlatness = 0.0625f;
// 4/3 (sqrt 2 - 1) in 16.16: a quarter ellipse's control-point distance.
constexpr int64_t kQuarterKappa = 36195;
constexpr double kPi = 3.14159265358979323846;

// Multiplying by 257 repeats the byte in both halves of the 16-bit channel: 0xC0 becomes 0xC0C0.
// setForeground takes the high byte back, so the round trip is exact.
QKColor MakeColor(uint8_t r, uint8_t g, uint8_t b) {
    return QKColor{uint32_t(r) << 16 | uint32_t(g) << 8 | b, uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257),
                   0};
}

QKGfxRectangle ToGfx(const QKRectangle &r) { return {float(r.x), float(r.y), float(r.width), float(r.height)}; }

// Moves all four edges in by d. A rectangle narrower than 2d gets width 0 rather than a negative
// one, though its origin still moves: width 3 with d 2 gives width 0 at x + 2.
QKGfxRectangle Inset(const QKRectangle &r, float d) {
    float w = float(r.width) - 2 * d, h = float(r.height) - 2 * d;
    return {float(r.x) + d, float(r.y) + d, w < 0 ? 0 : w, h < 0 ? 0 : h};
}

// The 64-bit overloads take sums of 16-bit and 32-bit values, such as a text line's y less its
// ascent, which could overflow a narrower type before the clamp.
int16_t ClampInt16(int64_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
uint16_t ClampUInt16(int64_t v) { return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v); }
// Reals are clamped before they become integers (a huge one has no integer to become); NaN
// becomes 0.
int16_t ClampInt16(double v) { return std::isnan(v) ? 0 : int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
uint16_t ClampUInt16(double v) { return std::isnan(v) ? 0 : uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v); }

// Floor of the origin, ceiling of the far edges.
QKGfxRectangle OutwardToWhole(QKGfxRectangle r) {
    // The edges are rounded, not the width, because the origin's fraction counts too: x 1.8 with
    // width 2.5 ends at 4.3, so the result runs from 1 to 5, width 4. Rounding the width alone
    // would give 3 and cut off the right side.
    double x0 = std::floor(double(r.x)), y0 = std::floor(double(r.y));
    double x1 = std::ceil(double(r.x) + r.width), y1 = std::ceil(double(r.y) + r.height);
    return {float(x0), float(y0), float(x1 - x0), float(y1 - y0)};
}

// Exact at the quarter turns, so that truncation on the grid never falls a unit short.
void CosSin(int32_t degrees, double &r_cos, double &r_sin) {
    // The remainder of a negative number is negative in C++, so 360 is added before the second
    // remainder: -90 becomes 270.
    int32_t d = ((degrees % 360) + 360) % 360;
    switch (d) {
    case 0: r_cos = 1, r_sin = 0; return;
    case 90: r_cos = 0, r_sin = 1; return;
    case 180: r_cos = -1, r_sin = 0; return;
    case 270: r_cos = 0, r_sin = -1; return;
    default: r_cos = std::cos(d * kPi / 180), r_sin = std::sin(d * kPi / 180);
    }
}

// Arrays the drawing calls need for a moment; null when memory runs out.
template <typename T> T *NewArray(size_t count) {
    // No constructors run, so T has to be a plain type such as float or QKGfxPoint. Callers free
    // the block with QKMemoryDeleteArray.
    void *block = nullptr;
    return QKMemoryNewArray(count, sizeof(T), block) ? static_cast<T *>(block) : nullptr;
}

} // namespace

// The table is kept by pointer, not copied, so it has to outlive its use. Patterns are released
// through the table installed at that moment, so it should still be in place when the contexts are
// destroyed.
void QKGraphicsContextSetHost(const QKGraphicsContextHost *host) { s_host = host; }

void QKGraphicsContextSetThemeProvider(QKThemeDrawWidgetProvider provider) { s_theme_provider = provider; }

uint32_t QKGraphicsContextInkToBlendMode(uint32_t ink) {
    static const uint8_t kModes[kQKInkCount] = {
        28, 29, 30,                                     // 0-2
        2,                                              // 3 srcCopy
        32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, // 4-15
        2, 2,                                           // 16, 17
        44, 45, 46, 47, 48, 49, 50, 51,                 // 18-25
        0, 52, 53,                                      // 26-28
        2,                                              // 29 blendSrcOver
        6, 3, 7, 4, 8, 5, 9, 10,                        // 30-37
        12, 13, 14, 15, 16, 17, 18, 19,                 // 38-45
        21, 20, 22, 23,                                 // 46-49
    };
    // setInk passes on a whole byte, so values past the table do arrive; they get the mode of
    // srcCopy.
    return ink < kQKInkCount ? kModes[ink] : 2;
}

// The low four bits alone choose the mode, so callers can pass an effect's whole packed word, and
// the index cannot leave the table.
uint32_t QKGraphicsContextEffectBlendMode(uint32_t mode) {
    static const uint8_t kModes[16] = {2, 13, 14, 15, 16, 17, 18, 19, 21, 20, 22, 23, 24, 25, 26, 27};
    return kModes[mode & 15];
}

QKGfxLayerEffects QKGraphicsContextMakeLayerEffects(const QKBitmapEffectWords (&words)[kQKBitmapEffectCount]) {
    QKGfxLayerEffects fx{};
    // Fields of the packed word: bits 0-3 are the blend mode, bits 7-14 the size and bits 15-22
    // the spread, where 255 means 1.0. For the shadows, bits 23-31 hold the angle in degrees.
    auto size = [](uint32_t packed) { return float(packed >> 7 & 255); };
    auto spread = [](uint32_t packed) { return float(packed >> 15 & 255) / 255.0f; };
    auto shadow = [&](const QKBitmapEffectWords &w, QKGfxLayerShadowEffect &r) {
        r.color = w.color;
        r.blend_mode = QKGraphicsContextEffectBlendMode(w.packed);
        r.size = size(w.packed);
        r.spread = spread(w.packed);
        double angle = double(w.packed >> 23) * kPi / 180, distance = double(w.distance & 0x7FFF);
        // Adding 0.5 before the floor rounds the offset to the nearest whole unit. Angle 45 with
        // distance 10 gives 7.07 both ways, so the shadow moves by (7, 7).
        r.x_offset = float(std::floor(std::cos(angle) * distance + 0.5));
        r.y_offset = float(std::floor(std::sin(angle) * distance + 0.5));
    };
    if (words[kQKBitmapEffectColorOverlay].present) {
        fx.flags |= kQKGfxLayerEffectColorOverlay;
        fx.color_overlay.color = words[kQKBitmapEffectColorOverlay].color;
        fx.color_overlay.blend_mode = QKGraphicsContextEffectBlendMode(words[kQKBitmapEffectColorOverlay].packed);
    }
    if (words[kQKBitmapEffectInnerGlow].present) {
        const QKBitmapEffectWords &w = words[kQKBitmapEffectInnerGlow];
        fx.flags |= kQKGfxLayerEffectInnerGlow;
        fx.inner_glow.color = w.color;
        fx.inner_glow.blend_mode = QKGraphicsContextEffectBlendMode(w.packed);
        fx.inner_glow.size = size(w.packed);
        fx.inner_glow.spread = spread(w.packed);
        // In a glow the top bit, which belongs to the angle in a shadow, picks the source: clear
        // gives 1 and set gives 0.
        fx.inner_glow.source = (w.packed >> 31) == 0 ? 1 : 0;
    }
    if (words[kQKBitmapEffectInnerShadow].present) {
        fx.flags |= kQKGfxLayerEffectInnerShadow;
        shadow(words[kQKBitmapEffectInnerShadow], fx.inner_shadow);
    }
    if (words[kQKBitmapEffectOuterGlow].present) {
        const QKBitmapEffectWords &w = words[kQKBitmapEffectOuterGlow];
        fx.flags |= kQKGfxLayerEffectOuterGlow;
        fx.outer_glow.color = w.color;
        fx.outer_glow.blend_mode = QKGraphicsContextEffectBlendMode(w.packed);
        fx.outer_glow.size = size(w.packed);
        fx.outer_glow.spread = spread(w.packed);
    }
    if (words[kQKBitmapEffectDropShadow].present) {
        fx.flags |= kQKGfxLayerEffectDropShadow;
        shadow(words[kQKBitmapEffectDropShadow], fx.drop_shadow);
        // The knockout flag travels in the distance word, which is why shadow masks the distance
        // to 15 bits.
        fx.drop_shadow.knockout = (words[kQKBitmapEffectDropShadow].distance & kQKBitmapEffectKnockoutBit) != 0;
    }
    return fx;
}

bool QKGraphicsContextAddRoundRect(QKGfxPathRef path, QKGfxRectangle rect, uint16_t radius) {
    if (path == nullptr)
        return false;
    // Coordinates are doubled and held as integers, so the outline lies on half units and an inset
    // of 0.5 stays exact. The radius is counted in half units as well: 10 rounds a corner over 5
    // units. It is limited to half the width and half the height, so opposite corners meet but do
    // not cross; on a rectangle 20 wide the limit is 20 half units, or 10 units.
    int64_t X = int64_t(2.0 * rect.x), Y = int64_t(2.0 * rect.y);
    int64_t W2 = int64_t(2.0 * rect.width), H2 = int64_t(2.0 * rect.height);
    int64_t fx = radius < W2 / 2 ? radius : W2 / 2, fy = radius < H2 / 2 ? radius : H2 / 2;
    int64_t kx = fx * kQuarterKappa / 65536, ky = fy * kQuarterKappa / 65536;
    auto h = [](int64_t v) { return float(v) / 2; };
    // Starts at the right end of the top edge and goes by way of the right, bottom and left sides.
    // The last curve ends at the left end of the top edge, and closing the subpath draws that
    // edge.
    QKGfxPathMoveTo(path, h(X + W2 - fx), h(Y));
    QKGfxPathCubicTo(path, h(X + W2 - fx + kx), h(Y), h(X + W2), h(Y + fy - ky), h(X + W2), h(Y + fy));
    QKGfxPathLineTo(path, h(X + W2), h(Y + H2 - fy));
    QKGfxPathCubicTo(path, h(X + W2), h(Y + H2 - fy + ky), h(X + W2 - fx + kx), h(Y + H2), h(X + W2 - fx), h(Y + H2));
    QKGfxPathLineTo(path, h(X + fx), h(Y + H2));
    QKGfxPathCubicTo(path, h(X + fx - kx), h(Y + H2), h(X), h(Y + H2 - fy + ky), h(X), h(Y + H2 - fy));
    QKGfxPathLineTo(path, h(X), h(Y + fy));
    QKGfxPathCubicTo(path, h(X), h(Y + fy - ky), h(X + fx - kx), h(Y), h(X + fx), h(Y));
    QKGfxPathCloseSubpath(path);
    return true;
}

// Adds an elliptical arc inside rect, with angles in degrees, 0 at the right and growing
// counterclockwise on a y axis that points down. A false answer means that nothing was added, so
// the callers skip the stroke or fill.
bool QKGraphicsContextAddArc(QKGfxPathRef path, QKGfxRectangle rect, uint16_t start, uint16_t angle, bool pie) {
    if (path == nullptr || rect.width <= 0 || rect.height <= 0 || angle == 0)
        return false;
    int32_t remaining = angle > 360 ? 360 : angle;
    bool full = remaining == 360;
    int32_t a0 = start % 360;
    // These are in half units: the doubled centre is 2x + width, and the half-width of the
    // ellipse, doubled, is simply the width.
    double CX = std::trunc(2.0 * rect.x + rect.width), CY = std::trunc(2.0 * rect.y + rect.height);
    double RX = std::trunc(double(rect.width)), RY = std::trunc(double(rect.height));
    auto h = [](double v) { return float(std::trunc(v)) / 2; };
    bool first = true;
    while (remaining > 0) {
        // Pieces end at the quarter turns, so none spans more than 90 degrees, which keeps one
        // cubic close to the ellipse. Start 30 with angle 100 gives a piece of 60 up to 90 and
        // then one of 40 up to 130.
        int32_t piece = 90 - a0 % 90;
        if (piece > remaining)
            piece = remaining;
        int32_t a1 = a0 + piece;
        // 4/3 tan(angle / 4) is the control-point distance for an arc on the unit circle. A full
        // quarter uses the fixed-point constant instead, so its control points match those of the
        // round rectangle.
        double k = piece == 90 ? double(kQuarterKappa) / 65536 : 4.0 / 3.0 * std::tan(piece * kPi / 180 / 4);
        double kx = std::trunc(RX * k), ky = std::trunc(RY * k);
        double c0, s0, c1, s1;
        CosSin(a0, c0, s0);
        CosSin(a1, c1, s1);
        double p0x = CX + RX * c0, p0y = CY - RY * s0;
        double p3x = CX + RX * c1, p3y = CY - RY * s1;
        // The control points lie on the tangents at the two ends, forward from the first and back
        // from the last. The signs of the y terms follow from the downward y axis.
        double p1x = p0x - kx * s0, p1y = p0y - ky * c0;
        double p2x = p3x + kx * s1, p2y = p3y + ky * c1;
        if (first)
            QKGfxPathMoveTo(path, h(p0x), h(p0y));
        first = false;
        QKGfxPathCubicTo(path, h(p1x), h(p1y), h(p2x), h(p2y), h(p3x), h(p3y));
        remaining -= piece;
        a0 = a1;
    }
    // A pie is joined to the centre and closed, even for a full turn. Otherwise a full turn is
    // closed so that its ends join, and a shorter arc stays open.
    if (pie) {
        QKGfxPathLineTo(path, float(CX) / 2, float(CY) / 2);
        QKGfxPathCloseSubpath(path);
    } else if (full)
        QKGfxPathCloseSubpath(path);
    return true;
}

bool QKGraphicsContextConvertPath(const QKPath &source, QKGfxPathRef &r_path) {
    r_path = nullptr;
    QKGfxPathRef path;
    if (!QKGfxPathCreate(path))
        return false;
    auto pt = [&](uint32_t i, float &x, float &y) {
        // Points are fixed-point numbers with 8 fractional bits: 384 becomes 1.5.
        x = float(source.points[i].x) / 256;
        y = float(source.points[i].y) / 256;
    };
    // A path's block holds every point its commands use, up to its end byte.
    uint32_t p = 0;
    // p counts the points used so far, as commands take different numbers of them: one for a move
    // or line, two for a quadratic, three for a cubic, none for a close. An unknown command is
    // skipped and uses none.
    for (const uint8_t *c = source.commands; *c != kQKPathEnd; c++) {
        float x0, y0, x1, y1, x2, y2;
        switch (*c) {
        case kQKPathMove:
            pt(p++, x0, y0);
            QKGfxPathMoveTo(path, x0, y0);
            break;
        case kQKPathLine:
            pt(p++, x0, y0);
            QKGfxPathLineTo(path, x0, y0);
            break;
        case kQKPathCubic:
            pt(p, x0, y0), pt(p + 1, x1, y1), pt(p + 2, x2, y2);
            p += 3;
            QKGfxPathCubicTo(path, x0, y0, x1, y1, x2, y2);
            break;
        case kQKPathQuadratic:
            pt(p, x0, y0), pt(p + 1, x1, y1);
            p += 2;
            QKGfxPathQuadraticTo(path, x0, y0, x1, y1);
            break;
        case kQKPathClose:
            QKGfxPathCloseSubpath(path);
            break;
        default:
            break;
        }
    }
    // The building calls above are not checked one by one; the path is asked once here whether it
    // came out whole. On success the caller owns the reference and has to release it.
    if (!QKGfxPathIsValid(path)) {
        QKGfxPathRelease(path);
        return false;
    }
    r_path = path;
    return true;
}

// ---------------------------------------------------------------------------------------

QKGraphicsContext::QKGraphicsContext(QKGfxContextRef context) : m_context(QKGfxContextRetain(context)) {
    m_background = getBlack();
    // A device transform with any fractional component, a scale of 1.5 for instance, puts whole
    // coordinates between pixels. Antialiasing is then turned on for good, and setQuality has no
    // effect on this context. A scale of 2 does not lock it.
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(m_context);
    for (float v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
        if (v != std::floor(v))
            m_antialias_locked = true;
    if (m_antialias_locked)
        QKGfxContextSetShouldAntialias(m_context, true);
    QKGfxContextSetFlatness(m_context, kFlatness);
    QKGfxContextSetStrokeWidth(m_context, 1); // the hairline of width 0 (setLineAttributes)
}

QKGraphicsContext::~QKGraphicsContext() {
    ReleasePattern(m_pattern);
    QKGfxContextRelease(m_context);
    QKMemoryDeleteArray(m_dash_lengths);
}

void QKGraphicsContext::beginLayer(bool force) { QKGfxContextBeginLayer(m_context, force); }

// The effects come from the object model's record; without a host none is present.
bool QKGraphicsContext::beginLayerWithEffects(const QKBitmapEffects *effects, const QKRectangle &shape) {
    QKBitmapEffectWords words[kQKBitmapEffectCount] = {};
    if (s_host != nullptr && s_host->effect_words != nullptr && effects != nullptr)
        s_host->effect_words(effects, words);
    // The layer is begun even when no effect is present, so the caller's endLayer has a layer to
    // end.
    QKGfxContextBeginLayerWithEffects(m_context, ToGfx(shape), QKGraphicsContextMakeLayerEffects(words));
    return true;
}

void QKGraphicsContext::endLayer() { QKGfxContextEndLayer(m_context); }

// Saves and restores the graphics layer's state alone. The members, such as the line width and the
// fill style, are not part of it, so after a restore the getters still answer the values set last.
void QKGraphicsContext::save() { QKGfxContextSave(m_context); }
void QKGraphicsContext::restore() { QKGfxContextRestore(m_context); }

void QKGraphicsContext::clipToRect(const QKRectangle &rect) { QKGfxContextClipToRect(m_context, ToGfx(rect)); }

void QKGraphicsContext::setClip(const QKRectangle &rect) {
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(m_context);
    // The rectangle is widened to whole pixels in device space and then brought back, so the
    // clip's edges fall between pixels. At scale 1.5, x 1 to 4 becomes 1.5 to 6 on the device,
    // widens to 1 to 6, and returns as 0.67 to 4.
    QKGfxRectangle device = OutwardToWhole(QKGfxRectangleApplyAffineTransform(ToGfx(rect), t));
    QKGfxContextSetClipToRect(m_context, QKGfxRectangleApplyAffineTransform(device, QKGfxAffineTransformInvert(t)));
}

QKRectangle QKGraphicsContext::getClip() const {
    QKGfxRectangle r = QKGfxContextGetClipBounds(m_context);
    double x0 = std::floor(double(r.x)), y0 = std::floor(double(r.y));
    double x1 = std::ceil(double(r.x) + r.width), y1 = std::ceil(double(r.y) + r.height);
    QKRectangle out;
    // The bounds are rounded outward, so no visible part is left out by rounding, and the four
    // numbers are then clamped separately. Bounds from -100000 to 100000 answer x -32768 and width
    // 65535.
    out.x = ClampInt16(x0);
    out.y = ClampInt16(y0);
    out.width = ClampUInt16(x1 - x0);
    out.height = ClampUInt16(y1 - y0);
    return out;
}

// The translation is negative, so the point (x, y) lands where (0, 0) was. It adds to the current
// transform, whereas clearOrigin resets that transform instead of undoing one translation.
void QKGraphicsContext::setOrigin(int16_t x, int16_t y) { QKGfxContextTranslate(m_context, -float(x), -float(y)); }
void QKGraphicsContext::clearOrigin() { QKGfxContextResetTransform(m_context); }

void QKGraphicsContext::setQuality(uint8_t quality) {
    if (!m_antialias_locked)
        QKGfxContextSetShouldAntialias(m_context, quality == kQKQualitySmooth);
}

void QKGraphicsContext::setInk(uint8_t ink) {
    m_ink = ink;
    QKGfxContextSetBlendMode(m_context, QKGraphicsContextInkToBlendMode(ink));
}

void QKGraphicsContext::setOpacity(uint8_t opacity) {
    m_opacity = opacity;
    QKGfxContextSetOpacity(m_context, float(opacity) / 255);
}

void QKGraphicsContext::setForeground(const QKColor &color) {
    // The high byte of a channel is what counts. Fill and stroke get the same colour, fully
    // opaque; setOpacity governs translucency separately.
    float r = float(color.red >> 8) / 255, g = float(color.green >> 8) / 255, b = float(color.blue >> 8) / 255;
    QKGfxContextSetFillRGBAColor(m_context, r, g, b, 1);
    QKGfxContextSetStrokeRGBAColor(m_context, r, g, b, 1);
}

void QKGraphicsContext::applyDashes() {
    QKGfxContextSetStrokeDashes(m_context, m_dash_offset, m_dash_lengths, m_dash_count);
}

void QKGraphicsContext::setDashes(uint16_t offset, const uint8_t *lengths, uint16_t count) {
    QKMemoryDeleteArray(m_dash_lengths);
    m_dash_lengths = nullptr;
    m_dash_count = 0;
    m_dash_offset = float(offset);
    // The lengths are copied as floats, so the caller's array may go afterwards. A zero length
    // becomes kDashZero: 4, 0 is kept as 4, 0.01. When memory runs out the count stays 0 and the
    // line has no dashes.
    if (count != 0 && lengths != nullptr) {
        m_dash_lengths = NewArray<float>(count);
        if (m_dash_lengths != nullptr) {
            for (uint16_t i = 0; i < count; i++)
                m_dash_lengths[i] = lengths[i] == 0 ? kDashZero : float(lengths[i]);
            m_dash_count = count;
        }
    }
    // With a solid line the dashes are just remembered; setLineAttributes applies them when the
    // style becomes on-off dash.
    if (m_line_style != kQKLineSolid)
        applyDashes();
}

void QKGraphicsContext::setFillStyle(int16_t style, QKPattern *pattern, int16_t origin_x, int16_t origin_y) {
    ReleasePattern(m_pattern);
    m_pattern = nullptr;
    m_fill_style = style;
    if (style == kQKFillTiled) {
        bool painted = false;
        if (pattern != nullptr && s_host != nullptr) {
            QKGfxImageRef image = nullptr;
            QKGfxAffineTransform t;
            uint32_t filter = 0;
            bool locked = false;
            // The image is used between the lock and the unlock alone, so both paints have to be
            // set before unlock_pattern.
            if (s_host->lock_pattern(pattern, QKGfxContextGetDeviceTransform(m_context), image, t, filter, locked)) {
                // The origin's translation applies after the pattern's own transform.
                t = QKGfxAffineTransformConcat(QKGfxAffineTransformMakeTranslation(origin_x, origin_y), t);
                QKGfxContextSetFillPattern(m_context, image, t, filter);
                QKGfxContextSetStrokePattern(m_context, image, t, filter);
                s_host->unlock_pattern(locked, image);
                painted = true;
            }
        }
        // The pattern and its origin are kept for getFillStyle, also when it could not be locked
        // for painting.
        m_pattern = RetainPattern(pattern);
        m_pattern_x = origin_x;
        m_pattern_y = origin_y;
        // Tiled without a pattern falls back to solid paint. A pattern that could not be locked
        // leaves the earlier paint in place.
        if (pattern == nullptr && !painted) {
            QKGfxContextSetFillPaintStyle(m_context, kQKGfxPaintStyleSolid);
            QKGfxContextSetStrokePaintStyle(m_context, kQKGfxPaintStyleSolid);
        }
    } else if (style == kQKFillStippled || style == kQKFillOpaqueStippled) {
        // Both stippled styles share this paint and ignore the pattern argument, so getFillStyle
        // then answers a null pattern.
        QKGfxContextSetFillPaintStyle(m_context, kQKGfxPaintStyleStippled);
        QKGfxContextSetStrokePaintStyle(m_context, kQKGfxPaintStyleStippled);
    } else {
        QKGfxContextSetFillPaintStyle(m_context, kQKGfxPaintStyleSolid);
        QKGfxContextSetStrokePaintStyle(m_context, kQKGfxPaintStyleSolid);
    }
}

void QKGraphicsContext::getFillStyle(int16_t &r_style, QKPattern *&r_pattern, int16_t &r_origin_x,
                                     int16_t &r_origin_y) const {
    r_style = m_fill_style;
    // Handed out without a new reference: the context may drop the pattern at the next
    // setFillStyle or when it is destroyed.
    r_pattern = m_pattern;
    r_origin_x = int16_t(m_pattern_x);
    r_origin_y = int16_t(m_pattern_y);
}

void QKGraphicsContext::setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) {
    // The flag bits are removed before the value is stored as well as before the switch, so
    // getLineAttributes answers the plain cap style.
    cap &= uint16_t(~kQKCapFlagBits);
    // The width is stored as given. A 0 has to stay 0 here, because strokeInset and fillInset
    // recognise a hairline by it although the graphics layer is told 1.
    m_line_width = width;
    m_line_style = style;
    m_cap = cap;
    m_join = join;
    // The graphics layer strokes nothing at width 0: a one-pixel line through the pixel
    // centres covers what a hairline does.
    QKGfxContextSetStrokeWidth(m_context, width == 0 ? 1.0f : float(width));
    switch (cap) {
    case kQKCapButt: QKGfxContextSetStrokeCapStyle(m_context, kQKGfxCapStyleButt); break;
    case kQKCapRound: QKGfxContextSetStrokeCapStyle(m_context, kQKGfxCapStyleRound); break;
    case kQKCapProjecting: QKGfxContextSetStrokeCapStyle(m_context, kQKGfxCapStyleSquare); break;
    default: break;
    }
    // Solid clears the dashes in the graphics layer but not the stored ones, so a later on-off
    // dash brings them back. Another style leaves the dashes as they are.
    if (style == kQKLineSolid)
        QKGfxContextSetStrokeDashes(m_context, 0, nullptr, 0);
    else if (style == kQKLineOnOffDash)
        applyDashes();
    switch (join) {
    case kQKJoinRound: QKGfxContextSetStrokeJoinStyle(m_context, kQKGfxJoinStyleRound); break;
    case kQKJoinMiter: QKGfxContextSetStrokeJoinStyle(m_context, kQKGfxJoinStyleMiter); break;
    case kQKJoinBevel: QKGfxContextSetStrokeJoinStyle(m_context, kQKGfxJoinStyleBevel); break;
    default: break;
    }
}

void QKGraphicsContext::getLineAttributes(uint16_t &r_width, uint16_t &r_style, uint16_t &r_cap,
                                          uint16_t &r_join) const {
    r_width = m_line_width;
    r_style = m_line_style;
    r_cap = m_cap;
    r_join = m_join;
}

void QKGraphicsContext::setMiterLimit(double limit) {
    m_miter_limit = limit;
    QKGfxContextSetStrokeMiterLimit(m_context, float(limit));
}

void QKGraphicsContext::setGradient(const QKGradientFill *gradient) {
    // A null or undrawable gradient leaves the current paint as it was, and so does running out of
    // memory below.
    if (gradient == nullptr || !gradient->drawable())
        return;
    // The graphics layer numbers its gradient functions from 0, so linear (3) becomes 0 and the
    // last kind (9) becomes 6.
    int32_t function = int32_t(gradient->kind() - kQKGradientLinear);
    uint32_t filter = gradient->quality() == 1 ? kQKGfxFilterMedium : kQKGfxFilterNone;
    uint32_t count = gradient->stop_count;
    float *offsets = NewArray<float>(count);
    QKGfxColor *colors = NewArray<QKGfxColor>(count);
    if (offsets != nullptr && colors != nullptr) {
        for (uint32_t i = 0; i < count; i++) {
            offsets[i] = float(gradient->ramp[i].offset) / 65535;
            colors[i] = gradient->ramp[i].color;
        }
        float ox = gradient->origin.x, oy = gradient->origin.y;
        // Maps the unit square onto the gradient's points: (0, 0) goes to origin, (1, 0) to
        // primary and (0, 1) to secondary. Origin (110, 50), primary (185, 50) and secondary (110,
        // 87) give {75, 0, 0, 37, 110, 50}.
        QKGfxAffineTransform t = {float(gradient->primary.x) - ox,   float(gradient->primary.y) - oy,
                                  float(gradient->secondary.x) - ox, float(gradient->secondary.y) - oy,
                                  ox,                                oy};
        QKGfxContextSetFillGradient(m_context, function, offsets, colors, count, gradient->mirror(), gradient->wrap(),
                                    gradient->repeat, t, filter);
        QKGfxContextSetStrokeGradient(m_context, function, offsets, colors, count, gradient->mirror(),
                                      gradient->wrap(), gradient->repeat, t, filter);
    }
    QKMemoryDeleteArray(offsets);
    QKMemoryDeleteArray(colors);
}

// ---------------------------------------------------------------------------------------
// Geometry.

void QKGraphicsContext::strokeGfxPath(QKGfxPathRef path) {
    if (path == nullptr)
        return;
    // Beginning a new path first keeps earlier segments out of this stroke. The caller's path is
    // added to it and stays the caller's to release.
    QKGfxContextBeginPath(m_context);
    QKGfxContextAddPath(m_context, path);
    QKGfxContextStroke(m_context);
}

void QKGraphicsContext::fillGfxPath(QKGfxPathRef path) {
    if (path == nullptr)
        return;
    QKGfxContextBeginPath(m_context);
    QKGfxContextAddPath(m_context, path);
    QKGfxContextFill(m_context);
}

void QKGraphicsContext::drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    QKGfxContextBeginPath(m_context);
    // Half a unit moves the line to the pixel centres. At width 1 and unit scale, a horizontal
    // line at y 3 runs along 3.5 and covers exactly the row from 3 to 4.
    QKGfxContextAddLine(m_context, {x1 + 0.5f, y1 + 0.5f}, {x2 + 0.5f, y2 + 0.5f});
    QKGfxContextStroke(m_context);
}

void QKGraphicsContext::drawLines(const QKPoint *points, uint16_t count, bool closed) {
    if (points == nullptr || count == 0)
        return;
    // A single point has no segment to stroke, so it goes in as a dot. The join, cap and miter
    // limit set for it are confined by the save and restore, leaving the line attributes
    // untouched.
    if (count == 1) {
        QKGfxContextSave(m_context);
        QKGfxContextSetStrokeJoinStyle(m_context, kQKGfxJoinStyleMiter);
        QKGfxContextSetStrokeCapStyle(m_context, kQKGfxCapStyleButt);
        QKGfxContextSetStrokeMiterLimit(m_context, 4);
        QKGfxContextBeginPath(m_context);
        QKGfxContextAddDot(m_context, {points[0].x + 0.5f, points[0].y + 0.5f});
        QKGfxContextStroke(m_context);
        QKGfxContextRestore(m_context);
        return;
    }
    // The points have to be widened from integers to floats, hence the temporary array. When it
    // cannot be had, nothing is drawn.
    QKGfxPoint *p = NewArray<QKGfxPoint>(count);
    if (p == nullptr)
        return;
    for (uint16_t i = 0; i < count; i++)
        p[i] = {points[i].x + 0.5f, points[i].y + 0.5f};
    QKGfxContextBeginPath(m_context);
    if (closed)
        QKGfxContextAddPolygon(m_context, p, count);
    else
        QKGfxContextAddPolyline(m_context, p, count);
    QKGfxContextStroke(m_context);
    QKMemoryDeleteArray(p);
}

void QKGraphicsContext::drawSegments(const QKSegment *segments, uint16_t count) {
    if (segments == nullptr || count == 0)
        return;
    // The segments are gathered as separate subpaths and stroked once. Their ends go in as given,
    // without the half-unit shift of drawLine.
    QKGfxContextBeginPath(m_context);
    for (uint16_t i = 0; i < count; i++) {
        QKGfxContextMoveTo(m_context, {float(segments[i].x1), float(segments[i].y1)});
        QKGfxContextLineTo(m_context, {float(segments[i].x2), float(segments[i].y2)});
    }
    QKGfxContextStroke(m_context);
}

void QKGraphicsContext::drawText(float x, int16_t y, const QKString *text, QKFont *font, bool image, int32_t rtl,
                                 int32_t segmented) {
    // A null text has length 0 and is still passed on. The cast is there because QKStringGetLength
    // takes a non-const string.
    uint32_t length = text == nullptr ? 0 : QKStringGetLength(const_cast<QKString *>(text));
    drawTextRun(x, y, text, 0, length, font, image, rtl, segmented);
}

void QKGraphicsContext::drawTextRun(float x, int16_t y, const QKString *text, uint32_t start, uint32_t length,
                                    QKFont *font, bool image, int32_t rtl, int32_t segmented) {
    // Measuring and drawing are both the host's work, so without a host or a font not even the
    // background box is painted.
    if (font == nullptr || s_host == nullptr)
        return;
    if (image) {
        float width = 0;
        int32_t ascent = 0, descent = 0;
        s_host->measure_text(font, text, start, length, QKGfxContextGetDeviceTransform(m_context), width, ascent,
                             descent);
        // A run placed at NaN has no place for its box.
        if (std::isnan(x) || std::isnan(width))
            width = 0;
        // The box spans the line from ascent to descent around the baseline y: y 20, ascent 12 and
        // descent 3 give a box at y 8, 15 high. The numbers are clamped, since a long run or a far
        // position can leave the 16-bit range.
        QKRectangle box;
        box.x = ClampInt16(std::trunc(double(x)));
        box.y = ClampInt16(int64_t(y) - ascent);
        box.width = ClampUInt16(std::ceil(double(width)));
        box.height = ClampUInt16(int64_t(ascent) + descent);
        // The background is painted with the fill colour, so the save and restore bring the
        // foreground back before the text is drawn.
        QKGfxContextSave(m_context);
        setForeground(m_background);
        fillRect(box, false);
        QKGfxContextRestore(m_context);
    }
    // rtl and segmented are integers, and exactly 1 turns them on; any other value, -1 included,
    // counts as off.
    s_host->draw_text(m_context, x, y, text, start, length, font, rtl == 1, segmented == 1);
}

QKGfxRectangle QKGraphicsContext::strokeInset(const QKRectangle &rect, bool inside) const {
    // A stroke lies half on either side of its path. Inside, a width of 4 insets by 2, so the
    // outer edge meets the rectangle; otherwise the path runs on the rectangle itself. A hairline
    // is inset by 0.5 in both cases: a 10 by 10 rectangle becomes 9 by 9 at 0.5, and the one-unit
    // stroke covers exactly the 10 by 10 area.
    float d = m_line_width == 0 ? 0.5f : inside ? float(m_line_width) / 2 : 0;
    return Inset(rect, d);
}

QKGfxRectangle QKGraphicsContext::fillInset(const QKRectangle &rect, bool inside) const {
    // Differs from strokeInset for a hairline that is not inside: a fill then covers the whole
    // rectangle, with no inset. Inside, the fill ends at the middle of the border's stroke.
    float d = !inside ? 0 : m_line_width == 0 ? 0.5f : float(m_line_width) / 2;
    return Inset(rect, d);
}

void QKGraphicsContext::drawRect(const QKRectangle &rect, bool inside) {
    QKGfxContextBeginPath(m_context);
    QKGfxContextAddRectangle(m_context, strokeInset(rect, inside));
    QKGfxContextStroke(m_context);
}

void QKGraphicsContext::fillRect(const QKRectangle &rect, bool inside) {
    QKGfxContextBeginPath(m_context);
    QKGfxContextAddRectangle(m_context, fillInset(rect, inside));
    QKGfxContextFill(m_context);
}

void QKGraphicsContext::fillRects(const QKRectangle *rects, uint16_t count) {
    if (rects == nullptr || count == 0)
        return;
    QKGfxContextBeginPath(m_context);
    for (uint16_t i = 0; i < count; i++)
        QKGfxContextAddRectangle(m_context, ToGfx(rects[i]));
    QKGfxContextFill(m_context);
}

void QKGraphicsContext::fillPolygon(const QKPoint *points, uint16_t count) {
    if (points == nullptr || count == 0)
        return;
    QKGfxPoint *p = NewArray<QKGfxPoint>(count);
    if (p == nullptr)
        return;
    // The shift is a quarter unit here, not the half that the stroked lines use. At unit scale it
    // keeps the corners off both the pixel edges and the pixel centres.
    for (uint16_t i = 0; i < count; i++)
        p[i] = {points[i].x + 0.25f, points[i].y + 0.25f};
    QKGfxContextBeginPath(m_context);
    QKGfxContextAddPolygon(m_context, p, count);
    QKGfxContextFill(m_context);
    QKMemoryDeleteArray(p);
}

namespace {
// Owns one path for the length of a scope, so the shape methods release it on every way out.
// Copying is deleted because two owners would release the same path twice.
struct ScopedPath {
    QKGfxPathRef path = nullptr;
    ScopedPath() {
        // A failed creation has to leave null, which QKGraphicsContextAddRoundRect and
        // QKGraphicsContextAddArc answer with false, so nothing is drawn.
        if (!QKGfxPathCreate(path))
            path = nullptr;
    }
    ~ScopedPath() { QKGfxPathRelease(path); }
    ScopedPath(const ScopedPath &) = delete;
    ScopedPath &operator=(const ScopedPath &) = delete;
};
} // namespace

void QKGraphicsContext::drawRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) {
    ScopedPath p;
    if (QKGraphicsContextAddRoundRect(p.path, strokeInset(rect, inside), radius))
        strokeGfxPath(p.path);
}

void QKGraphicsContext::fillRoundRect(const QKRectangle &rect, uint16_t radius, bool inside) {
    ScopedPath p;
    if (QKGraphicsContextAddRoundRect(p.path, fillInset(rect, inside), radius))
        fillGfxPath(p.path);
}

void QKGraphicsContext::drawArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) {
    ScopedPath p;
    // The last argument leaves the arc open. drawSegment passes true and so strokes the two radii
    // as well.
    if (QKGraphicsContextAddArc(p.path, strokeInset(rect, inside), start, angle, false))
        strokeGfxPath(p.path);
}

void QKGraphicsContext::drawSegment(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) {
    ScopedPath p;
    if (QKGraphicsContextAddArc(p.path, strokeInset(rect, inside), start, angle, true))
        strokeGfxPath(p.path);
}

void QKGraphicsContext::fillArc(const QKRectangle &rect, uint16_t start, uint16_t angle, bool inside) {
    ScopedPath p;
    // Filled as a pie, through the centre; an open arc would be filled up to its chord instead.
    if (QKGraphicsContextAddArc(p.path, fillInset(rect, inside), start, angle, true))
        fillGfxPath(p.path);
}

void QKGraphicsContext::drawPath(const QKPath *path) {
    QKGfxPathRef converted;
    if (path == nullptr || !QKGraphicsContextConvertPath(*path, converted))
        return;
    strokeGfxPath(converted);
    QKGfxPathRelease(converted);
}

void QKGraphicsContext::fillPath(const QKPath *path, bool even_odd) {
    QKGfxPathRef converted;
    if (path == nullptr || !QKGraphicsContextConvertPath(*path, converted))
        return;
    // The fill rule is part of the graphics layer's state, so the save and restore keep an
    // even-odd fill from affecting later ones.
    QKGfxContextSave(m_context);
    if (even_odd)
        QKGfxContextSetFillRule(m_context, kQKGfxFillRuleEvenOdd);
    fillGfxPath(converted);
    QKGfxContextRestore(m_context);
    QKGfxPathRelease(converted);
}

void QKGraphicsContext::drawImage(const QKImageDescriptor &d, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh,
                                  int16_t dx, int16_t dy) {
    if (d.image == nullptr || !QKGfxImageIsValid(d.image))
        return;
    // A scale of 0 means not given and counts as 1, which also keeps scale_about from dividing by
    // zero.
    float xs = d.x_scale == 0 ? 1 : d.x_scale, ys = d.y_scale == 0 ? 1 : d.y_scale;
    // Where the image's own top-left corner goes, so that source point (sx, sy) lands on (dx, dy):
    // dx 100 with sx 20 gives 80.
    float ox = float(dx) - sx, oy = float(dy) - sy;
    float iw = float(QKGfxImageGetWidth(d.image)), ih = float(QKGfxImageGetHeight(d.image));
    uint32_t filter = d.filter < 0 ? 0 : d.filter > 3 ? 3 : uint32_t(d.filter);
    bool has_transform = (d.flags & kQKImageDescriptorHasTransform) != 0;
    // Nine-part drawing needs a centre rectangle and axis-aligned edges. A transform with rotation
    // or skew makes the image be drawn in one piece.
    bool nine = (d.flags & kQKImageDescriptorHasCenter) != 0 &&
                (!has_transform || (d.transform.b == 0 && d.transform.c == 0));
    // Shrinks the drawing by the image's pixel density about its top-left corner, which stays in
    // place. An image 200 pixels wide with scale 2 covers 100 units.
    auto scale_about = [&]() {
        QKGfxContextTranslate(m_context, ox, oy);
        QKGfxContextScale(m_context, 1 / xs, 1 / ys);
        QKGfxContextTranslate(m_context, -ox, -oy);
    };
    QKGfxContextSave(m_context);
    if (!nine) {
        // With a source offset the image starts outside the destination, and the clip hides that
        // part. It is set before the transforms below, so the rectangle is taken in the caller's
        // coordinates.
        if (sx != 0 || sy != 0)
            QKGfxContextClipToRect(m_context, {float(dx), float(dy), float(sw), float(sh)});
        if (has_transform) {
            // The translations make the transform act about the image's top-left corner rather
            // than the context's origin.
            QKGfxContextTranslate(m_context, ox, oy);
            QKGfxContextConcatTransform(m_context, d.transform);
            QKGfxContextTranslate(m_context, -ox, -oy);
        }
        if (xs != 1 || ys != 1)
            scale_about();
        QKGfxContextDrawImage(m_context, d.image, {ox, oy, iw, ih}, filter);
        QKGfxContextRestore(m_context);
        return;
    }
    QKGfxRectangle c = d.center;
    if (xs != 1 || ys != 1) {
        scale_about();
        // After scale_about, one unit is one image pixel, so the centre rectangle has to be
        // brought to pixels too: x 10 at scale 2 becomes 20.
        c = {c.x * xs, c.y * ys, c.width * xs, c.height * ys};
    }
    c = OutwardToWhole(c);
    float sxf = has_transform ? d.transform.a : 1, syf = has_transform ? d.transform.d : 1;
    // The transform's scale sets the total size alone; the margins keep theirs and the centre
    // takes up the difference. For an image 100 wide with its centre at 20, 50 wide, the margins
    // are 20 and 30. Stretched by 2, the total is 200 and the centre becomes 150.
    float W = iw * sxf, H = ih * syf;
    auto nonneg = [](float v) { return v < 0 ? 0.0f : v; };
    float left = nonneg(c.x), top = nonneg(c.y);
    float right = nonneg(iw - (c.x + c.width)), bottom = nonneg(ih - (c.y + c.height));
    QKGfxRectangle dc = {ox + left, oy + top, W - left - right, H - top - bottom};
    QKGfxAffineTransform t = QKGfxContextGetDeviceTransform(m_context);
    // The destination centre is widened to whole device pixels and brought back, so the edges
    // shared by neighbouring parts fall between pixels and do not blend into visible seams.
    dc = QKGfxRectangleApplyAffineTransform(
        OutwardToWhole(QKGfxRectangleApplyAffineTransform(dc, t)), QKGfxAffineTransformInvert(t));
    // Source columns and rows split at the centre rectangle's edges, destination ones at the
    // destination centre's.
    float scol[4] = {0, left, iw - right, iw}, srow[4] = {0, top, ih - bottom, ih};
    float dcol[4] = {ox, dc.x, dc.x + dc.width, ox + W}, drow[4] = {oy, dc.y, dc.y + dc.height, oy + H};
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            QKGfxRectangle s = {scol[i], srow[j], scol[i + 1] - scol[i], srow[j + 1] - srow[j]};
            QKGfxRectangle e = {dcol[i], drow[j], dcol[i + 1] - dcol[i], drow[j + 1] - drow[j]};
            // A part is empty when a margin is 0, or when the target is too small for its margins
            // and the centre would get a negative size.
            if (s.width <= 0 || s.height <= 0 || e.width <= 0 || e.height <= 0)
                continue;
            QKGfxContextDrawImageSourceRect(m_context, d.image, s, e, filter);
        }
    QKGfxContextRestore(m_context);
}

bool QKGraphicsContext::drawTheme(int32_t type, const QKThemeElement &element) {
    // Without a provider the answer is false, which tells the caller that no widget was drawn.
    return s_theme_provider != nullptr && s_theme_provider(m_context, type, element);
}

bool QKGraphicsContext::lockGfxContext(QKGfxContextRef &r_context) {
    // Saved here and restored in unlockGfxContext, so state the borrower changes does not leak
    // into later drawing. Calls have to come in pairs, and the context is lent without a new
    // reference.
    QKGfxContextSave(m_context);
    r_context = m_context;
    return true;
}

void QKGraphicsContext::unlockGfxContext(QKGfxContextRef context) { QKGfxContextRestore(context); }

QKColor QKGraphicsContext::getBlack() const {
    // The constructor calls this for m_background, so the built-in colour lets a context be made
    // before there is a display.
    return QKdisplay != nullptr ? QKdisplay->getBlack() : MakeColor(0, 0, 0);
}
QKColor QKGraphicsContext::getWhite() const {
    return QKdisplay != nullptr ? QKdisplay->getWhite() : MakeColor(255, 255, 255);
}
QKColor QKGraphicsContext::getGray() const {
    return QKdisplay != nullptr ? QKdisplay->getGray() : MakeColor(0x80, 0x80, 0x80);
}
QKColor QKGraphicsContext::getBackgroundColor() const {
    return QKdisplay != nullptr ? QKdisplay->getLightGray() : MakeColor(0xC0, 0xC0, 0xC0);
}
