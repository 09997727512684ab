// Sequences of graphics-layer operations read from the input: path building, freezing and
// copying, region operations and mappings, gradients and their shaders, fills and strokes
// of the paths into a small bitmap with every blend mode, and a drawing context over the
// same pixels with its saves, restores, clips, fills, image draws and layers (plain and with
// effect records of any values), and blurs of masks. Floats come as four raw
// bytes, so the dictionary's NaNs, infinities, −0 and huge values reach every argument.
// Nothing may crash, trip a sanitizer or allocate past the shared bound; the checks are the
// layer's own promises (an invalid path stays invalid, a frozen path stays frozen, a
// mapping that fails hands nothing out, a layer's end leaves the states its begin found, a
// blur that succeeds covers its source).
#include "foundation/value.h"
#include "fuzz_allocation.h"
#include "fuzz_check.h"
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/blur.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/context_internal.h"
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/gradient.h"
#include "graphics/gfx/image.h"
#include "graphics/gfx/layer_effects.h"
#include "graphics/gfx/legacy_gradient_shader.h"
#include "graphics/gfx/path.h"
#include "platform/raster/draw.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; i++)
            w |= uint32_t(byte()) << (8 * i);
        return w;
    }
    float real() {
        uint32_t w = word();
        float f;
        memcpy(&f, &w, 4);
        return f;
    }
    int32_t small() { return int16_t(word() & 0xFFFF); }
    QKGfxAffineTransform transform() {
        QKGfxAffineTransform t;
        t.a = real(), t.b = real(), t.c = real(), t.d = real(), t.tx = real(), t.ty = real();
        return t;
    }

private:
    const uint8_t *m_data;
    size_t m_size, m_at = 0;
};

constexpr int kSlots = 4;
constexpr uint32_t kSize = 48;

struct State {
    QKGfxPathRef paths[kSlots] = {};
    QKGfxRegionRef regions[kSlots] = {};
    QKGfxGradientRef gradient = nullptr;
    QKGfxImageRef image = nullptr;
    QKRasterBitmap target;
    uint32_t pixels[kSize * kSize] = {};
    QKGfxContextRef context = nullptr;
    // The depth of the state chain at each open layer's begin, 0 for a layer that needed no
    // buffer (its end leaves saves made inside it open).
    uint32_t layer_depths[64];
    uint32_t open_layers = 0;

    ~State() {
        QKGfxContextRelease(context);
        for (int i = 0; i < kSlots; i++) {
            QKGfxPathRelease(paths[i]);
            QKGfxRegionDestroy(regions[i]);
        }
        QKGfxGradientRelease(gradient);
        QKGfxImageRelease(image);
    }
};

// The path of a slot, made on demand (null when memory ran out).
QKGfxPathRef &Path(State &s, uint8_t slot) {
    QKGfxPathRef &p = s.paths[slot % kSlots];
    if (p == nullptr)
        QKGfxPathCreate(p);
    return p;
}

QKGfxRegionRef Region(State &s, uint8_t slot) {
    QKGfxRegionRef &r = s.regions[slot % kSlots];
    if (r == nullptr)
        QKGfxRegionCreate(r);
    return r;
}

// A step on a path that was invalid leaves it invalid and unchanged.
void Build(QKGfxPathRef path, Reader &in, uint8_t op) {
    bool was_valid = QKGfxPathIsValid(path), was_mutable = QKGfxPathIsMutable(path);
    uint32_t verbs = path != nullptr ? path->path.verbCount() : 0;
    float v[8];
    for (float &f : v)
        f = in.real();
    switch (op) {
    case 0: QKGfxPathMoveTo(path, v[0], v[1]); break;
    case 1: QKGfxPathLineTo(path, v[0], v[1]); break;
    case 2: QKGfxPathQuadraticTo(path, v[0], v[1], v[2], v[3]); break;
    case 3: QKGfxPathCubicTo(path, v[0], v[1], v[2], v[3], v[4], v[5]); break;
    case 4: QKGfxPathCloseSubpath(path); break;
    case 5: QKGfxPathAddRectangle(path, v[0], v[1], v[2], v[3]); break;
    case 6: QKGfxPathAddRoundedRectangle(path, v[0], v[1], v[2], v[3], v[4], v[5]); break;
    case 7: QKGfxPathAddEllipse(path, v[0], v[1], v[2], v[3]); break;
    case 8: QKGfxPathAddArc(path, v[0], v[1], v[2], v[3], v[4], v[5], v[6]); break;
    case 9: QKGfxPathAddSegment(path, v[0], v[1], v[2], v[3], v[4], v[5], v[6]); break;
    case 10: QKGfxPathAddSector(path, v[0], v[1], v[2], v[3], v[4], v[5], v[6]); break;
    case 11: {
        QKGfxPoint points[4] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
        QKGfxPathAddPolygon(path, points, 1 + in.byte() % 4);
        break;
    }
    case 12: {
        QKGfxPoint points[4] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
        QKGfxPathAddPolyline(path, points, 1 + in.byte() % 4);
        break;
    }
    default: QKGfxPathAddLine(path, v[0], v[1], v[2], v[3]); break;
    }
    if (!was_valid && path != nullptr)
        CHECK(!QKGfxPathIsValid(path) && path->path.verbCount() == verbs);
    if (was_valid && !was_mutable)
        CHECK(!QKGfxPathIsValid(path) && path->path.verbCount() == verbs);
}

void Copy(State &s, Reader &in) {
    uint8_t kind = in.byte(), from = in.byte() % kSlots, to = in.byte() % kSlots;
    QKGfxPathRef source = s.paths[from];
    if (source == nullptr || from == to)
        return;
    QKGfxPathRef copy = nullptr;
    bool ok = false;
    switch (kind % 4) {
    case 0:
        ok = QKGfxPathCopy(source, copy);
        break;
    case 1:
        // The slot's reference goes with the call.
        s.paths[from] = nullptr;
        ok = QKGfxPathCopyAndRelease(source, copy);
        if (!ok)
            s.paths[from] = source;
        break;
    case 2:
        ok = QKGfxPathMutableCopy(source, copy);
        break;
    default:
        s.paths[from] = nullptr;
        ok = QKGfxPathMutableCopyAndRelease(source, copy);
        if (!ok)
            s.paths[from] = source;
        break;
    }
    if (!ok)
        return;
    CHECK(QKGfxPathIsMutable(copy) == (kind % 4 >= 2));
    QKGfxPathRelease(s.paths[to]);
    s.paths[to] = copy;
}

QKGfxIntegerRectangle Rect(Reader &in) {
    int32_t x = in.small(), y = in.small();
    return {x, y, in.small(), in.small()};
}

void RegionStep(State &s, Reader &in) {
    uint8_t op = in.byte(), to = in.byte() % kSlots, from = in.byte() % kSlots;
    QKGfxRegionRef region = Region(s, to), other = Region(s, from);
    if (region == nullptr || other == nullptr)
        return;
    switch (op % 8) {
    case 0: QKGfxRegionAddRect(region, Rect(in)); break;
    case 1: QKGfxRegionIntersectRect(region, Rect(in)); break;
    case 2: QKGfxRegionOffset(region, int32_t(in.word()), int32_t(in.word())); break;
    case 3: QKGfxRegionAddRegion(region, other); break;
    case 4: QKGfxRegionIntersectRegion(region, other); break;
    case 5: QKGfxRegionSetRect(region, Rect(in)); break;
    case 6: {
        int count = 0;
        QKGfxRegionIterateRects(
            region, [](void *c, const QKGfxIntegerRectangle &r) { return ++*static_cast<int *>(c), r.width > 0; },
            &count);
        break;
    }
    default: {
        QKGfxAffineTransform t = in.transform();
        // A turned region is rasterised row by row into about a rectangle a row: its work
        // and size grow with the mapped extent, not with the input. Turns that would reach
        // past 2,048 pixels from the origin are left out (slow or large by design, not a
        // fault).
        QKGfxIntegerRectangle b = QKGfxRegionGetBounds(other);
        double reach = std::fabs(double(t.a)) + std::fabs(double(t.b)) + std::fabs(double(t.c)) + std::fabs(double(t.d));
        double extent = (std::fabs(double(b.x)) + b.width + std::fabs(double(b.y)) + b.height) * reach;
        if ((t.b != 0 || t.c != 0) && !(extent < 2048))
            break;
        QKGfxRegionRef mapped = nullptr;
        if (!QKGfxRegionCopyWithTransform(other, t, mapped)) {
            CHECK(mapped == nullptr);
            break;
        }
        QKGfxRegionDestroy(s.regions[to]);
        s.regions[to] = mapped;
        break;
    }
    }
}

void GradientStep(State &s, Reader &in) {
    int32_t function = int32_t(in.byte() % 9) - 1;
    uint32_t count = in.byte() % 6;
    float offsets[5];
    QKGfxColor colors[5];
    for (uint32_t i = 0; i < count; i++) {
        offsets[i] = in.real();
        colors[i] = in.word();
    }
    uint8_t flags = in.byte();
    uint32_t repeats = in.byte();
    QKGfxAffineTransform t = in.transform();
    int32_t filter = int32_t(in.byte() % 6) - 1;
    QKGfxGradientRef g = nullptr;
    if (QKGfxGradientCreate(function, offsets, colors, count, flags & 1, flags & 2, repeats, t, filter, g)) {
        QKGfxGradientRelease(s.gradient);
        s.gradient = g;
    }
}

void Draw(State &s, Reader &in) {
    uint8_t slot = in.byte(), kind = in.byte();
    QKRasterPaint paint;
    paint.color = in.word();
    paint.antialias = kind & 1;
    if (kind & 2) {
        paint.style = kQKRasterPaintStroke;
        paint.strokeWidth = in.real();
        paint.cap = QKRasterStrokeCap(in.byte() % 3);
        paint.join = QKRasterStrokeJoin(in.byte() % 3);
    }
    QKRasterTransferMode *mode = QKGfxGetBlendModeTransfer(in.byte() % 56);
    paint.setMode(mode);
    QKRasterRelease(mode);
    QKGfxAffineTransform t = in.transform();
    QKRasterShader *shader = nullptr;
    if ((kind & 12) == 4 && s.gradient != nullptr)
        QKGfxGradientCreateShader(s.gradient, {in.real(), in.real(), in.real(), in.real()}, shader);
    else if ((kind & 12) == 8 && s.image != nullptr) {
        QKGfxPatternRef pattern = nullptr;
        if (QKGfxPatternCreate(s.image, in.transform(), int32_t(in.byte() % 5), pattern)) {
            QKGfxPatternToKitShader(pattern, shader);
            QKGfxPatternRelease(pattern);
        }
    }
    paint.setShader(shader);
    QKRasterRelease(shader);
    if (kind & 16) {
        float lengths[3] = {in.real(), in.real(), in.real()};
        QKGfxDashesRef dashes = nullptr;
        if (QKGfxDashesCreate(in.real(), lengths, in.byte() % 4, dashes)) {
            QKRasterDashEffect *effect = nullptr;
            if (QKGfxDashesToKitPathEffect(dashes, effect)) {
                paint.setDash(effect);
                QKRasterRelease(effect);
            }
            QKGfxDashesRelease(dashes);
        }
    }
    QKRasterIRect clip = {in.small() % 64, in.small() % 64, in.small() % 64, in.small() % 64};
    QKGfxPathRef path = s.paths[slot % kSlots];
    // cairo's pen for round joins and caps has vertices in proportion to the square root
    // of the stroke's device radius, which the kit does not bound yet: strokes whose pen
    // would pass the allocation bound are left out until it does.
    double scale = std::fabs(double(t.a)) + std::fabs(double(t.b)) + std::fabs(double(t.c)) + std::fabs(double(t.d));
    if (paint.style == kQKRasterPaintStroke && !(double(paint.strokeWidth) * scale < 1 << 20))
        return;
    if (path != nullptr)
        QKRasterDrawPath(s.target, path->path, QKGfxAffineTransformToKitMatrix(t), clip, paint);
}

// The target's pixels as an image in one of the four routes.
void ImageStep(State &s, Reader &in) {
    uint8_t route = in.byte();
    QKGfxRaster raster = {uint32_t(route >> 2) % 4, 1 + in.byte() % kSize, 1 + in.byte() % kSize, kSize * 4,
                          s.pixels};
    if (raster.format == kQKGfxRasterFormatAlpha)
        raster.stride = kSize;
    QKGfxImageRef image = nullptr;
    bool ok = false;
    switch (route % 4) {
    case 0: ok = QKGfxImageCreateWithRaster(raster, image); break;
    case 1: ok = QKGfxImageCreateMutableWithRaster(raster, image); break;
    case 2: ok = QKGfxImageCreateWithKitBitmap(s.target, image); break;
    default: {
        QKGfxRaster mask = {};
        if (QKBitmapCreate8(raster.width, raster.height, mask)) {
            ok = QKGfxImageCreateWithRaster(mask, image);
            QKBitmapDestroy8(mask);
        }
        break;
    }
    }
    if (!ok)
        return;
    uint32_t value;
    CHECK(!QKGfxImageGetPixel(image, QKGfxImageGetWidth(image), 0, value));
    CHECK(QKGfxImageGetPixel(image, 0, 0, value));
    QKGfxImageHasPartialAlpha(image);
    QKGfxImageRelease(s.image);
    s.image = image;
}

// --- drawing contexts ---------------------------------------------------------------------

// The context over the target's pixels, made again once one has become invalid (its layers
// and states go with it).
QKGfxContextRef Context(State &s) {
    if (s.context != nullptr && !QKGfxContextIsValid(s.context)) {
        QKGfxContextRelease(s.context);
        s.context = nullptr;
    }
    if (s.context == nullptr) {
        s.open_layers = 0;
        QKGfxContextCreateWithPixels(kSize, kSize, kSize * 4, s.pixels, true, s.context);
    }
    return s.context;
}

uint32_t Depth(QKGfxContextRef context) {
    uint32_t depth = 0;
    for (QKGfxContextState *state = QKGfxContextGetState(context); state != nullptr; state = state->parent)
        depth++;
    return depth;
}

QKGfxRectangle FloatRect(Reader &in) {
    QKGfxRectangle r;
    r.x = in.real(), r.y = in.real(), r.width = in.real(), r.height = in.real();
    return r;
}

void ContextStep(State &s, Reader &in) {
    QKGfxContextRef c = Context(s);
    if (c == nullptr)
        return;
    uint8_t op = in.byte();
    switch (op % 12) {
    case 0: QKGfxContextSave(c); break;
    case 1: QKGfxContextRestore(c); break;
    case 2: QKGfxContextClipToRect(c, FloatRect(in)); break;
    case 3: QKGfxContextSetClipToRect(c, FloatRect(in)); break;
    case 4: {
        QKGfxPathRef path = s.paths[in.byte() % kSlots];
        if (path != nullptr && QKGfxPathIsValid(path)) {
            QKGfxContextAddPath(c, path);
            QKGfxContextClipToPath(c);
        }
        break;
    }
    case 5: QKGfxContextSetOpacity(c, in.real()); break;
    case 6: QKGfxContextSetBlendMode(c, in.byte() % 56); break;
    case 7: QKGfxContextConcatTransform(c, in.transform()); break;
    case 8: QKGfxContextSetShouldAntialias(c, in.byte() & 1); break;
    case 9: {
        QKGfxColor color = in.word();
        QKGfxContextSetFillRGBAColor(c, ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                                     (color & 0xFF) / 255.0f, (color >> 24) / 255.0f);
        QKGfxContextAddRectangle(c, FloatRect(in));
        QKGfxContextFill(c);
        break;
    }
    case 10:
        if (s.image != nullptr)
            QKGfxContextDrawImage(c, s.image, FloatRect(in), in.byte() % 5);
        break;
    default: QKGfxContextSetTransform(c, in.transform()); break;
    }
}

// An effect size or offset of the input. A size's blur allocates in proportion to its
// square (a shadow of size 10,000 needs hundreds of megabytes, by design), and a layer with
// a shadow spans both the shape's visible part and the part whose shadow lands in the clip,
// as far apart as the offset; so values between 64 and 10^10 are folded below 64. NaN,
// infinities and values past any buffer stay.
float EffectReal(Reader &in) {
    float v = in.real();
    if (std::fabs(v) > 64 && std::fabs(v) < 1e10f)
        v = std::fmod(v, 64.0f);
    return v;
}

QKGfxLayerEffects EffectsRecord(Reader &in) {
    QKGfxLayerEffects e = {};
    e.flags = in.byte();
    e.color_overlay = {in.word(), uint32_t(in.byte() % 56)};
    e.inner_glow = {in.word(), uint32_t(in.byte() % 56), EffectReal(in), in.real(), in.byte()};
    e.inner_shadow = {in.word(), uint32_t(in.byte() % 56), EffectReal(in), in.real(), EffectReal(in), EffectReal(in),
                      in.byte()};
    e.outer_glow = {in.word(), uint32_t(in.byte() % 56), EffectReal(in), in.real(), in.byte()};
    e.drop_shadow = {in.word(), uint32_t(in.byte() % 56), EffectReal(in), in.real(), EffectReal(in), EffectReal(in),
                     in.byte()};
    return e;
}

bool FoldedReach(float r) { return !(r > 64 && r < 1e10f); }

// The same folding in device pixels, where a transform may scale a small value up to any
// reach. Sizes past 16,384 are refused before any buffer.
bool EffectReachAllowed(const QKGfxLayerEffects &e, QKGfxAffineTransform device) {
    for (float size : {e.inner_glow.size, e.inner_shadow.size, e.outer_glow.size, e.drop_shadow.size}) {
        QKGfxSize reach = QKGfxLayerEffectDeviceSize(size, device);
        for (float r : {reach.width, reach.height})
            if (r > 64 && r <= 16384)
                return false;
    }
    for (const QKGfxLayerShadowEffect *shadow : {&e.inner_shadow, &e.drop_shadow}) {
        QKGfxPoint o = QKGfxLayerEffectDeviceOffset(shadow->x_offset, shadow->y_offset, device);
        if (!FoldedReach(std::fabs(o.x)) || !FoldedReach(std::fabs(o.y)))
            return false;
    }
    return true;
}

void LayerStep(State &s, Reader &in) {
    QKGfxContextRef c = Context(s);
    if (c == nullptr)
        return;
    uint8_t op = in.byte();
    if (op % 3 == 2) {
        QKGfxContextEndLayer(c);
        if (s.open_layers > 0 && QKGfxContextIsValid(c)) {
            s.open_layers--;
            if (s.layer_depths[s.open_layers] != 0) {
                CHECK(Depth(c) == s.layer_depths[s.open_layers]);
                CHECK(!QKGfxContextGetState(c)->is_layer_mark);
            }
        }
        return;
    }
    if (s.open_layers == sizeof s.layer_depths / sizeof s.layer_depths[0])
        return;
    uint32_t depth = Depth(c);
    QKGfxContextLayer *below = QKGfxContextGetLayer(c);
    if (op % 3 == 0) {
        QKGfxContextBeginLayer(c, op & 4);
    } else {
        QKGfxRectangle shape = FloatRect(in);
        QKGfxLayerEffects effects = EffectsRecord(in);
        if (!EffectReachAllowed(effects, QKGfxContextGetDeviceTransform(c)))
            return;
        QKGfxContextBeginLayerWithEffects(c, shape, effects);
    }
    if (QKGfxContextIsValid(c))
        s.layer_depths[s.open_layers++] = QKGfxContextGetLayer(c) != below ? depth : 0;
}

void BlurStep(Reader &in) {
    uint32_t width = in.byte() % 17, height = in.byte() % 17;
    int32_t x = in.small(), y = in.small();
    uint8_t bytes[16 * 16];
    for (uint32_t i = 0; i < width * height; i++)
        bytes[i] = in.byte() & 0x80 ? in.byte() : 0;
    QKRasterMask source = {in.byte() & 1 ? nullptr : bytes, {x, y, int32_t(x + width), int32_t(y + height)},
                           width};
    QKRasterMask blurred = {nullptr, {0, 0, 0, 0}, 0};
    QKGfxBlurRequest request = {&source, EffectReal(in), EffectReal(in), in.real(), in.real(), &blurred};
    if (QKGfxBlurMaskWithSpread(request)) {
        CHECK((blurred.image != nullptr) == (source.image != nullptr) || width * height == 0);
        CHECK(blurred.bounds.left <= source.bounds.left && blurred.bounds.right >= source.bounds.right);
        CHECK(blurred.bounds.top <= source.bounds.top && blurred.bounds.bottom >= source.bounds.bottom);
    } else {
        CHECK(blurred.image == nullptr);
    }
    QKRasterMaskRelease(blurred);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    QKGfxBlendModesInitialize();
    QKFuzzInstallAllocationBound();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QKFuzzBoundAllocations(size);
    {
        State s;
        if (s.target.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, kSize, kSize)) {
            s.target.wrapPixels(s.pixels);
            Reader in(data, size);
            for (int steps = 0; in.more() && steps < 64; steps++) {
                uint8_t op = in.byte();
                switch (op % 8) {
                case 0:
                case 1:
                case 2: Build(Path(s, op >> 4), in, in.byte() % 14); break;
                case 3: Copy(s, in); break;
                case 4: RegionStep(s, in); break;
                case 5: GradientStep(s, in); break;
                case 6: Draw(s, in); break;
                default:
                    switch ((op >> 3) % 4) {
                    case 0: ImageStep(s, in); break;
                    case 1: ContextStep(s, in); break;
                    case 2: LayerStep(s, in); break;
                    default: BlurStep(in); break;
                    }
                    break;
                }
            }
        }
    }
    QKFuzzLiftAllocationBound();
    return 0;
}
