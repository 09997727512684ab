// The legacy gradient's set-up and span operations. One plain and one supersampled span
// operation per function, made from one template each, so that the position function is
// inlined into the pixel loop.
//
// Colours are packed words; channel arithmetic works on two channels at once in 16-bit
// lanes (red and blue, alpha and green), each lane staying below 65536.
#include "graphics/gfx/legacy_gradient.h"

#include "foundation/value.h"

#include <cmath>
#include <cstring>

namespace {

typedef QKGfxLegacyGradientContext Context;

constexpr int32_t kFullPosition = 65535;
// Equals 0xff000000 / 65535 rounded down, the scale of a single segment that spans the whole ramp.
constexpr uint32_t kLastStopScale = 0xff00;
constexpr uint32_t kLanes = 0x00ff00ffu;
constexpr uint32_t kLaneHalf = 0x00800080u;

inline int32_t AddWrapping(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t MulWrapping(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
// Truncating division; the one quotient that overflows (most negative / −1) wraps.
inline int32_t DivWrapping(int32_t n, int32_t d) { return d == -1 ? int32_t(0u - uint32_t(n)) : n / d; }
inline uint32_t AbsUnsigned(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// Nearest integer, ties to even, saturated. The addition of 1.5 × 2^52 rounds in the FPU's
// default mode; values that large are integers already.
inline int32_t RoundToInt(double v) {
    if (fabs(v) < 4503599627370496.0) {
        double big = v >= 0 ? 6755399441055744.0 : -6755399441055744.0;
        v = (v + big) - big;
    }
    return QKGfxFloatToInt32(v);
}

// √s rounded to nearest; s is exact (below 2^63), in double while that is exact.
inline int32_t RoundedRoot(uint64_t s) {
    // Integers below 2^53 are exact as doubles; larger sums use long double so that, where that
    // type is wider, the conversion does not round before the root is taken.
    if (s < (uint64_t(1) << 53))
        return RoundToInt(sqrt(double(s)));
    long double r = sqrtl((long double)s);
    return QKGfxFloatToInt32(double(nearbyintl(r)));
}

inline uint64_t SquareSum(int32_t u, int32_t v) {
    uint64_t au = AbsUnsigned(u), av = AbsUnsigned(v);
    return au * au + av * av;
}

// atan2 in 1/256 radian, the turn being 1608 of them.
inline int32_t Angle(int32_t u, int32_t v) { return RoundToInt(atan2(double(v), double(u)) * 256.0); }

constexpr int32_t kTurn = 1608;
constexpr int32_t kAngleToPosition = 10433; // 65535 / 1608, in 1/256

// Maps a sample to its position before folding. The last branch asserts its value of F, so a
// function added to the span tables without a branch here fails to compile.
template <int F> inline int32_t Position(int32_t u, int32_t v, uint8_t wrap) {
    if constexpr (F == kQKGfxGradientLinear) {
        return u;
    } else if constexpr (F == kQKGfxGradientRadial) {
        uint64_t s = SquareSum(u, v);
        // Without wrapping, Fold only asks whether the position has passed the end, so any value
        // above 65535 serves and samples outside the circle skip the root.
        if (wrap == 0 && s > uint64_t(kFullPosition) * kFullPosition)
            return kFullPosition + 1;
        return RoundedRoot(s);
    } else if constexpr (F == kQKGfxGradientConical) {
        // Angle gives −804 to 804; lifting the negative half makes that 0 to 1607. A quarter turn
        // (402) becomes 402 × 10433 >> 8 = 16383, and the largest result is 65491.
        int32_t t = Angle(u, v);
        if (t < 0)
            t += kTurn;
        return (t * kAngleToPosition) >> 8;
    } else if constexpr (F == kQKGfxGradientDiamond) {
        uint32_t au = AbsUnsigned(u), av = AbsUnsigned(v);
        return int32_t(au > av ? au : av);
    } else if constexpr (F == kQKGfxGradientSpiral) {
        // The angle is brought to −1607…0 so that its negation adds to the radius. At u = 0, v =
        // 100 it is 402 − 1608 = −1206, which scales to −49150, and the position is 100 + 49150 =
        // 49250. The remainder starts the ramp again at each 65535.
        int32_t t = Angle(u, v);
        if (t > 0)
            t -= kTurn;
        int32_t r = RoundedRoot(SquareSum(u, v));
        return AddWrapping(r, -((t * kAngleToPosition) >> 8)) % kFullPosition;
    } else if constexpr (F == kQKGfxGradientXY) {
        return int32_t(uint32_t(uint64_t(AbsUnsigned(u)) * AbsUnsigned(v) / uint64_t(kFullPosition)));
    } else {
        static_assert(F == kQKGfxGradientSqrtXY);
        return RoundToInt(sqrt(double(AbsUnsigned(u)) * double(AbsUnsigned(v))));
    }
}

// Mirrors a folded product: the odd repeats run backwards.
inline int32_t Reflect(uint32_t g) {
    // Bit 16 is the parity of the repeat. With three repeats, position 30000 becomes 90000, which
    // is 24464 into the second repeat, so mirrored it is 65535 − 24464 = 41071.
    return (g & 0x10000u) != 0 ? kFullPosition - int32_t(g & 0xffffu) : int32_t(g & 0xffffu);
}

// Wrapping makes the ramp periodic over the plane, n repeats divide its single run, and mirroring
// turns every second run around. Without wrapping, positions beyond the ends stay outside the run,
// and ColorAt clamps them to the end stops.
inline int32_t Fold(int32_t p, uint32_t n, uint8_t mirror, uint8_t wrap) {
    if (mirror == 0) {
        if (wrap != 0)
            p &= 0xffff;
        // The two ends are left alone so that they keep the end colours; 65535 × n would otherwise
        // fold to 65536 − n.
        if (n > 1 && p >= 1 && p <= kFullPosition - 1)
            p = int32_t((n * uint32_t(p)) & 0xffffu);
        return p;
    }
    if (wrap != 0)
        return Reflect(n > 1 ? uint32_t(p) * n : uint32_t(p));
    // An even number of mirrored repeats finishes back at the first stop, so the area past the end
    // gets a negative position, which ColorAt resolves to the first colour; an odd number finishes
    // at the last.
    if (p >= kFullPosition)
        return (n & 1) != 0 ? p : int32_t(0u - uint32_t(p));
    if (n > 1 && p > 0)
        return Reflect(n * uint32_t(p));
    return p;
}

// (x + 128 + ((x + 128) >> 8)) >> 8 in both lanes; x already holds the 128s.
inline uint32_t DivideLanes(uint32_t x) { return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes; }

// Ci·(255 − w) + Ci+1·w, divided by 255 with rounding, in all four channels.
inline uint32_t Mix(uint32_t c0, uint32_t c1, uint32_t w) {
    // The weights sum to 255, so a lane reaches at most 255 × 255 + 128 = 65153 and does not carry
    // into its neighbour.
    uint32_t rb = (c0 & kLanes) * (255 - w) + (c1 & kLanes) * w + kLaneHalf;
    uint32_t ag = ((c0 >> 8) & kLanes) * (255 - w) + ((c1 >> 8) & kLanes) * w + kLaneHalf;
    return DivideLanes(rb) | (DivideLanes(ag) << 8);
}

// The colour at position p; segment is the cursor, kept between calls of one pass.
inline uint32_t ColorAt(const Context *c, int32_t p, uint32_t &segment) {
    const QKGfxLegacyGradientStop *ramp = c->ramp;
    uint32_t last = c->stop_count - 1;
    // These two tests settle a one-stop ramp completely. What remains lies strictly between the
    // first and last stops, so the searches below end on a segment whose stops i and i + 1 are
    // both in the ramp.
    if (p <= ramp[0].position)
        return ramp[0].color;
    if (p >= ramp[last].position)
        return ramp[last].color;
    uint32_t i = segment;
    // The cursor also has to walk back, because positions can decrease along a row and drop to the
    // start at each repeat.
    while (i > 0 && p < ramp[i].position)
        i--;
    while (i + 1 < last && p > ramp[i + 1].position)
        i++;
    segment = i;
    // With stops at 0 and 32767 the scale is 130563, and position 16384 gives 16384 × 130563 >> 24
    // = 127. For ascending stops the product is at most 0xff000000, so it fits 32 bits and the
    // weight stops at 255.
    uint32_t w = ((uint32_t(p) - uint32_t(ramp[i].position)) * ramp[i].scale >> 24) & 0xff;
    return Mix(ramp[i].color, ramp[i + 1].color, w);
}

// Source over: the colour premultiplied by a onto D.
inline uint32_t Over(uint32_t color, uint32_t a, uint32_t d) {
    // The colour's own alpha is masked out because a, which already combines it with the coverage,
    // goes in its place.
    uint32_t source = DivideLanes((color & kLanes) * a + kLaneHalf) |
                      (DivideLanes(((color >> 8) & 0xffu) * a + kLaneHalf) << 8) | (a << 24);
    uint32_t rest = 255 - a;
    uint32_t kept = DivideLanes((d & kLanes) * rest + kLaneHalf) | (DivideLanes(((d >> 8) & kLanes) * rest + kLaneHalf) << 8);
    // No channel carries: the source part is at most a and the kept part at most 255 − a.
    return source + kept;
}

template <int F> void PlainSpan(QKGfxLegacyGradientCombiner *self, int32_t first, int32_t end, const uint8_t *coverage) {
    Context *c = reinterpret_cast<Context *>(self);
    // Stepped from column 0 to first in one product, so a span may begin at any column, negative
    // ones included.
    uint32_t u = uint32_t(first) * uint32_t(c->du_dx) + uint32_t(c->u_start);
    uint32_t v = uint32_t(first) * uint32_t(c->dv_dx) + uint32_t(c->v_start);
    uint32_t du = uint32_t(c->du_dx), dv = uint32_t(c->dv_dx);
    uint32_t *destination = c->destination;
    uint32_t segment = 0;
    for (int32_t x = first; x < end; x++, u += du, v += dv) {
        int32_t p = Fold(Position<F>(int32_t(u), int32_t(v), c->wrap), c->repeats, c->mirror, c->wrap);
        uint32_t color = ColorAt(c, p, segment);
        uint32_t a = uint32_t(*coverage++) * (color >> 24) / 255;
        destination[x] = Over(color, a, destination[x]);
    }
}

// One row of count unpremultiplied samples, the first at index first of the row.
template <int F>
void SampleRow(const Context *c, uint32_t *samples, uint32_t first, int32_t count, uint32_t u, uint32_t v,
               uint32_t du, uint32_t dv) {
    u += first * du;
    v += first * dv;
    uint32_t segment = 0;
    for (int32_t j = 0; j < count; j++, u += du, v += dv)
        samples[j] = ColorAt(c, Fold(Position<F>(int32_t(u), int32_t(v), c->wrap), c->repeats, c->mirror, c->wrap),
                             segment);
}

// Four samples a pixel, at its quarter and three-quarter points; the start already sits a
// quarter pixel in, and half increments reach the other points. Each row of samples is a
// pass of its own, its ramp cursor starting at segment 0.
template <int F> void SupersampledSpan(QKGfxLegacyGradientCombiner *self, int32_t first, int32_t end, const uint8_t *coverage) {
    Context *c = reinterpret_cast<Context *>(self);
    // Two samples a pixel limit a span to half the sample row; columns beyond that are left
    // undrawn. The subtraction is in 64 bits because end − first can overflow 32.
    int32_t pixels = int32_t(int64_t(end) - first > c->sample_row_length / 2 ? c->sample_row_length / 2
                                                                             : int64_t(end) - first);
    if (pixels <= 0)
        return;
    // Halving truncates toward zero: an increment of 327 steps by 163, so two samples advance 326.
    uint32_t du = uint32_t(c->du_dx / 2), dv = uint32_t(c->dv_dx / 2);
    uint32_t *top = c->samples, *bottom = c->samples + c->sample_row_length;
    uint32_t u = uint32_t(c->u_start), v = uint32_t(c->v_start);
    SampleRow<F>(c, top, 2 * uint32_t(first), 2 * pixels, u, v, du, dv);
    SampleRow<F>(c, bottom, 2 * uint32_t(first), 2 * pixels, u + uint32_t(c->du_dy / 2), v + uint32_t(c->dv_dy / 2),
                 du, dv);
    uint32_t *destination = c->destination;
    for (int32_t i = 0; i < pixels; i++) {
        uint32_t s0 = top[2 * i], s1 = top[2 * i + 1], s2 = bottom[2 * i], s3 = bottom[2 * i + 1];
        // Four bytes sum to at most 1020, well within a lane; the mask then drops the bits that
        // the shift brought down from the upper lane.
        uint32_t rb = (((s0 & kLanes) + (s1 & kLanes) + (s2 & kLanes) + (s3 & kLanes)) >> 2) & kLanes;
        uint32_t ag = ((((s0 >> 8) & kLanes) + ((s1 >> 8) & kLanes) + ((s2 >> 8) & kLanes) + ((s3 >> 8) & kLanes)) >> 2) &
                      kLanes;
        uint32_t h = uint32_t(coverage[i]) * (ag >> 16) / 255, rest = 255 - h;
        uint32_t d = destination[first + i];
        uint32_t out_rb = DivideLanes((d & kLanes) * rest + rb * h + kLaneHalf);
        // Putting 255 in the alpha lane makes its source term 255 × h, which divides back to h, so
        // one expression both premultiplies green and composites alpha.
        uint32_t out_ag = DivideLanes(((d >> 8) & kLanes) * rest + ((ag & 0xffu) | 0x00ff0000u) * h + kLaneHalf);
        destination[first + i] = out_rb | (out_ag << 8);
    }
}

void AdvanceDestination(QKGfxLegacyGradientCombiner *self, int32_t n) {
    Context *c = reinterpret_cast<Context *>(self);
    c->destination = reinterpret_cast<uint32_t *>(uintptr_t(c->destination) +
                                                  uintptr_t(n) * uintptr_t(c->stride) * sizeof(uint32_t));
}

void AdvanceRows(QKGfxLegacyGradientCombiner *self, int32_t n) {
    Context *c = reinterpret_cast<Context *>(self);
    AdvanceDestination(self, n);
    // The steps are linear and wrap, so n may be negative and rows may come in any order; going
    // away and back restores the same starts.
    c->u_start = AddWrapping(c->u_start, MulWrapping(n, c->du_dy));
    c->v_start = AddWrapping(c->v_start, MulWrapping(n, c->dv_dy));
}

void ReleaseNothing(QKGfxLegacyGradientCombiner *) {}

void ReleaseSamples(QKGfxLegacyGradientCombiner *self) {
    Context *c = reinterpret_cast<Context *>(self);
    QKMemoryDeleteArray(c->samples);
    // QKGfxLegacyGradientContextDestroy deletes samples again after calling release; clearing the
    // pointer prevents a second free.
    c->samples = nullptr;
}

typedef void (*SpanOperation)(QKGfxLegacyGradientCombiner *, int32_t, int32_t, const uint8_t *);

// Indexed by the gradient's function, so the order must follow the values Position tests, and both
// tables must have the same length.
constexpr SpanOperation kPlainSpans[] = {PlainSpan<0>, PlainSpan<1>, PlainSpan<2>, PlainSpan<3>,
                                         PlainSpan<4>, PlainSpan<5>, PlainSpan<6>};
constexpr SpanOperation kSupersampledSpans[] = {SupersampledSpan<0>, SupersampledSpan<1>, SupersampledSpan<2>,
                                                SupersampledSpan<3>, SupersampledSpan<4>, SupersampledSpan<5>,
                                                SupersampledSpan<6>};
constexpr uint32_t kFunctionCount = sizeof(kPlainSpans) / sizeof(kPlainSpans[0]);

// An empty ramp would be read past its end: it shades as one transparent stop.
bool BuildRamp(Context *c, const QKGfxGradient *g) {
    uint32_t count = g->count != 0 ? g->count : 1;
    if (!QKMemoryNewArray(count, sizeof(QKGfxLegacyGradientStop), c->ramp))
        return false;
    c->stop_count = count;
    for (uint32_t i = 0; i < g->count; i++) {
        c->ramp[i].position = QKGfxFloatToInt32(double(g->offsets[i]) * 65535.0);
        c->ramp[i].color = g->colors[i];
        c->ramp[i].scale = kLastStopScale;
        if (i > 0) {
            uint32_t difference = uint32_t(c->ramp[i].position) - uint32_t(c->ramp[i - 1].position);
            // A stop's scale needs the next stop's position, so it is filled in one turn later.
            // Equal positions, a hard colour edge, must not reach the division.
            c->ramp[i - 1].scale = difference != 0 ? 0xff000000u / difference : kLastStopScale;
        }
    }
    if (g->count == 0)
        c->ramp[0] = {0, 0, kLastStopScale};
    return true;
}

// The device-to-gradient increments and the row starts at the bounds' top, from the
// truncated gradient-to-device transform. The starts' numerators take 64 bits; they wrap
// there, as the increments wrap in 32, where a transform is too large for either.
void SetIncrements(Context *c, QKGfxAffineTransform t, int32_t y0) {
    int32_t a = QKGfxFloatToInt32(t.a), b = QKGfxFloatToInt32(t.b);
    int32_t cc = QKGfxFloatToInt32(t.c), d = QKGfxFloatToInt32(t.d);
    int32_t tx = c->origin_x, ty = c->origin_y;
    // The negated determinant, hence the signs below. For a = 200, d = 100 and b = cc = 0 it is
    // −20000, giving du_dx = −6553500 / −20000 = 327 and dv_dy = 655.
    int32_t k = int32_t(uint32_t(b) * uint32_t(cc) - uint32_t(a) * uint32_t(d));
    // The truncated matrix has no inverse, as when all four terms are below 1 in magnitude; the
    // increments and starts stay as allocated.
    if (k == 0)
        return;
    c->du_dx = DivWrapping(MulWrapping(-kFullPosition, d), k);
    c->du_dy = DivWrapping(MulWrapping(kFullPosition, cc), k);
    c->dv_dx = DivWrapping(MulWrapping(kFullPosition, b), k);
    c->dv_dy = DivWrapping(MulWrapping(-kFullPosition, a), k);
    uint64_t row = uint64_t(int64_t(y0) - ty);
    // The inverse applied to column 0 of row y0. With the numbers above, tx = 10 and row = 0,
    // u_start is 65535 × 1000 / −20000 = −3276, so u is close to 0 at column 10.
    uint64_t u = uint64_t(kFullPosition) * (row * uint64_t(int64_t(cc)) + uint64_t(int64_t(tx)) * uint64_t(int64_t(d)));
    uint64_t v = uint64_t(-int64_t(kFullPosition)) *
                 (row * uint64_t(int64_t(a)) + uint64_t(int64_t(tx)) * uint64_t(int64_t(b)));
    c->u_start = int32_t(uint32_t(uint64_t(int64_t(u) == INT64_MIN && k == -1 ? int64_t(u) : int64_t(u) / k)));
    c->v_start = int32_t(uint32_t(uint64_t(int64_t(v) == INT64_MIN && k == -1 ? int64_t(v) : int64_t(v) / k)));
}

} // namespace

bool QKGfxLegacyGradientContextCreate(const QKGfxGradient *gradient, QKGfxRectangle device_bounds,
                                      QKGfxAffineTransform m, QKGfxLegacyGradientContext *&r_context) {
    int32_t filter = gradient->filter;
    if (gradient->function < 0 || uint32_t(gradient->function) >= kFunctionCount || filter < 0 || filter > 3)
        return false;
    Context *c = nullptr;
    if (!QKMemoryNew(sizeof(Context), c))
        return false;
    if (!BuildRamp(c, gradient)) {
        // A partly built context can be destroyed: release is assigned last, and Destroy tests it
        // before the call.
        QKGfxLegacyGradientContextDestroy(c);
        return false;
    }
    c->mirror = gradient->mirror;
    c->repeats = gradient->repeats;
    c->wrap = gradient->wrap;
    QKGfxAffineTransform t = QKGfxAffineTransformConcat(m, gradient->transform);
    c->origin_x = int16_t(QKGfxFloatToInt32(t.tx));
    c->origin_y = int16_t(QKGfxFloatToInt32(t.ty));
    SetIncrements(c, t, QKGfxFloatToInt32(device_bounds.y));
    c->combiner.advance_destination = AdvanceDestination;
    c->combiner.advance_rows = AdvanceRows;
    if (filter == 0) {
        // Needs the finished increments; it moves the sampling point from the pixel's corner to
        // its centre.
        c->u_start = AddWrapping(c->u_start, AddWrapping(c->du_dx, c->du_dy) >> 1);
        c->v_start = AddWrapping(c->v_start, AddWrapping(c->dv_dx, c->dv_dy) >> 1);
        c->combiner.span = kPlainSpans[gradient->function];
        c->combiner.release = ReleaseNothing;
    } else {
        int32_t width = QKGfxFloatToInt32(ceilf(fabsf(device_bounds.width)));
        // The limit is tested first so that 2 × width cannot overflow int32_t; the allocation is
        // two rows of two samples a pixel.
        if (width > INT32_MAX / 2 ||
            !QKMemoryNewArray(2 * size_t(2 * width), sizeof(uint32_t), c->samples)) {
            QKGfxLegacyGradientContextDestroy(c);
            return false;
        }
        c->sample_row_length = 2 * width;
        c->u_start = AddWrapping(c->u_start, AddWrapping(c->du_dx, c->du_dy) >> 2);
        c->v_start = AddWrapping(c->v_start, AddWrapping(c->dv_dx, c->dv_dy) >> 2);
        c->combiner.span = kSupersampledSpans[gradient->function];
        c->combiner.release = ReleaseSamples;
    }
    r_context = c;
    return true;
}

void QKGfxLegacyGradientContextDestroy(QKGfxLegacyGradientContext *context) {
    if (context == nullptr)
        return;
    if (context->combiner.release != nullptr)
        context->combiner.release(&context->combiner);
    QKMemoryDeleteArray(context->samples);
    QKMemoryDeleteArray(context->ramp);
    QKMemoryDelete(context);
}

void QKGfxLegacyGradientShadingInitialize(QKGfxLegacyGradientShading &shading, QKGfxGradient *gradient,
                                          QKGfxRectangle bounds) {
    shading = {QKGfxGradientRetain(gradient), 0, nullptr, 0, bounds, nullptr, bounds};
}

void QKGfxLegacyGradientShadingFinalize(QKGfxLegacyGradientShading &shading) {
    // The context holds its own copy of the stops, so the gradient can go before it. Clearing the
    // pointers makes a later span call return at once.
    QKGfxGradientRelease(shading.gradient);
    QKMemoryDeleteArray(shading.coverage_row);
    QKGfxLegacyGradientContextDestroy(shading.context);
    shading.gradient = nullptr;
    shading.coverage_row = nullptr;
    shading.context = nullptr;
}

bool QKGfxLegacyGradientShadingSetUp(QKGfxLegacyGradientShading &shading, QKGfxAffineTransform m,
                                     uint32_t span_width) {
    // Cleared before anything can fail, so a failed set-up leaves no context from an earlier one
    // and ShadeSpan does nothing.
    QKMemoryDeleteArray(shading.coverage_row);
    QKGfxLegacyGradientContextDestroy(shading.context);
    shading.coverage_row = nullptr;
    shading.coverage_length = 0;
    shading.context = nullptr;
    if (shading.gradient == nullptr)
        return false;
    QKGfxRectangle b = QKGfxRectangleApplyAffineTransform(shading.user_bounds, m);
    if (b.width < 0) {
        b.x += b.width;
        b.width = -b.width;
    }
    if (b.height < 0) {
        b.y += b.height;
        b.height = -b.height;
    }
    shading.bounds = b;
    // The rows are as long as the widest span: the kit's (its device bounds, whatever the
    // gradient's own bounds map to), else the mapped width.
    int32_t width = QKGfxFloatToInt32(ceilf(b.width));
    uint32_t length = span_width != 0 ? span_width : width > 0 ? uint32_t(width) : 0;
    if (!QKMemoryNewArray(length, 1, shading.coverage_row))
        return false;
    memset(shading.coverage_row, 255, length);
    shading.coverage_length = length;
    // The context sizes its sample rows from this width, so passing length keeps them in step with
    // the coverage row.
    QKGfxRectangle sampled = {b.x, b.y, float(length), b.height};
    if (!QKGfxLegacyGradientContextCreate(shading.gradient, sampled, m, shading.context))
        return false;
    // Must be the same truncated top edge from which SetIncrements computed the starts; the first
    // span advances by y minus this.
    shading.last_row = QKGfxFloatToInt32(b.y);
    return true;
}

void QKGfxLegacyGradientShadingShadeSpan(QKGfxLegacyGradientShading &shading, int32_t x, int32_t y, uint32_t *pixels,
                                         int32_t count) {
    Context *c = shading.context;
    if (c == nullptr || count <= 0)
        return;
    // Rows may be skipped or revisited. This comes before destination is set because advance_rows
    // moves destination too.
    c->combiner.advance_rows(&c->combiner, int32_t(uint32_t(y) - uint32_t(shading.last_row)));
    shading.last_row = y;
    // The span composites over what is there, so zeroed pixels make the result the premultiplied
    // colour alone.
    memset(pixels, 0, size_t(count) * sizeof(uint32_t));
    int64_t n = count < int64_t(shading.coverage_length) ? count : int64_t(shading.coverage_length);
    if (n > int64_t(INT32_MAX) - x)
        n = int64_t(INT32_MAX) - x;
    if (n <= 0)
        return;
    // Biased so that destination[x] is pixels[0]; computed on integers because the biased address
    // may lie outside the buffer.
    c->destination = reinterpret_cast<uint32_t *>(uintptr_t(pixels) - uintptr_t(intptr_t(x)) * sizeof(uint32_t));
    c->combiner.span(&c->combiner, x, int32_t(x + n), shading.coverage_row);
}
