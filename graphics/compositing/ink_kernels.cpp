#include "graphics/compositing/ink_kernels.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QK_INK_VECTOR_ROWS 1
#endif

const uint32_t QKInkTransparentKey = 0;

namespace {
std::atomic<bool> g_vector_rows{true};
} // namespace

void QKInkKernelsSetVectorRows(bool enabled) { g_vector_rows.store(enabled, std::memory_order_relaxed); }

bool QKInkKernelsVectorRows() {
#if defined(QK_INK_VECTOR_ROWS)
    return g_vector_rows.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

namespace {

constexpr uint32_t kAlpha = 0xff000000u;

inline uint32_t Byte(uint32_t p, uint32_t i) { return (p >> (8 * i)) & 0xff; }

// The unpremultiplied form; an opaque pixel is its own.
inline uint32_t Unpremultiplied(uint32_t p) {
    uint32_t a = p >> 24;
    return a == 255 ? p : QKPixelUnpremultiply(p, a);
}

// Applies op to each colour channel of two words.
template <typename Op> inline uint32_t PerChannel(uint32_t x, uint32_t y, Op op) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < 3; i++)
        r |= (op(Byte(x, i), Byte(y, i)) & 0xff) << (8 * i);
    return r;
}

// The colour function of inks 0-25 on unpremultiplied S and D; the caller sets alpha 255.
template <uint32_t Ink> inline uint32_t Colour(uint32_t S, uint32_t D) {
    if constexpr (Ink == kQKInkClear)
        return 0;
    else if constexpr (Ink == kQKInkSrcAnd)
        return S & D;
    else if constexpr (Ink == kQKInkSrcAndReverse)
        return S & ~D;
    else if constexpr (Ink == kQKInkNotSrcAnd)
        return ~S & D;
    else if constexpr (Ink == kQKInkNoop)
        return D;
    else if constexpr (Ink == kQKInkSrcXor)
        return S ^ D;
    else if constexpr (Ink == kQKInkSrcOr)
        return S | D;
    else if constexpr (Ink == kQKInkNotSrcAndReverse)
        return ~(S | D);
    else if constexpr (Ink == kQKInkNotSrcXor)
        return ~(S ^ D);
    else if constexpr (Ink == kQKInkReverse)
        return ~D;
    else if constexpr (Ink == kQKInkSrcOrReverse)
        return S | ~D;
    else if constexpr (Ink == kQKInkNotSrcCopy)
        return ~S;
    else if constexpr (Ink == kQKInkNotSrcOr)
        return ~S | D;
    else if constexpr (Ink == kQKInkNotSrcOrReverse)
        return ~S | ~D;
    else if constexpr (Ink == kQKInkSet)
        return 0x00ffffffu;
    else if constexpr (Ink == kQKInkBlend)
        return PerChannel(S, D, [](uint32_t s, uint32_t d) { return (s + d) >> 1; });
    else if constexpr (Ink == kQKInkAddPin)
        return QKPixelAddSaturate(S & 0x00ffffffu, D & 0x00ffffffu);
    else if constexpr (Ink == kQKInkAddOver)
        return PerChannel(S, D, [](uint32_t s, uint32_t d) { return s + d; });
    else if constexpr (Ink == kQKInkSubPin)
        return PerChannel(S, D, [](uint32_t s, uint32_t d) { return s > d ? s - d : 0; });
    else if constexpr (Ink == kQKInkTransparent)
        return S == QKInkTransparentKey ? D : S;
    else if constexpr (Ink == kQKInkAddMax)
        return PerChannel(S, D, [](uint32_t s, uint32_t d) { return s > d ? s : d; });
    else if constexpr (Ink == kQKInkSubOver)
        return PerChannel(S, D, [](uint32_t s, uint32_t d) { return s - d; });
    else {
        static_assert(Ink == kQKInkAdMin);
        return PerChannel(S, D, [](uint32_t s, uint32_t d) { return s < d ? s : d; });
    }
}

// Inks 0-25 on a destination with its own alpha: the separable compositing formula with the
// ink's colour function as the blend.
template <uint32_t Ink> uint32_t General(uint32_t d, uint32_t s) {
    uint32_t sa = s >> 24, da = d >> 24;
    if (sa == 0)
        return d;
    if (da == 0)
        return s;
    uint32_t C = Colour<Ink>(Unpremultiplied(s), Unpremultiplied(d)) | kAlpha;
    uint32_t m = QKDiv255(sa * da);
    return QKPixelMix(d, s, 255 - sa, 255 - da) + QKPixelScale(C, m);
}

// Inks 0-25 on a destination taken as opaque: its stored bytes are the blend's D.
template <uint32_t Ink> uint32_t OpaqueDestination(uint32_t d, uint32_t s) {
    uint32_t sa = s >> 24;
    if (sa == 0)
        return d;
    uint32_t C = Colour<Ink>(Unpremultiplied(s), d) | kAlpha;
    return QKPixelMix(C, d, sa, 255 - sa);
}

// The term T of the separable blend inks, per colour channel in premultiplied terms.
template <uint32_t Ink> inline int64_t BlendTerm(int64_t sc, int64_t sa, int64_t dc, int64_t da) {
    if constexpr (Ink == kQKInkBlendOverlay)
        return 2 * dc < da ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
    else if constexpr (Ink == kQKInkBlendDarken)
        return sc * da < dc * sa ? sc * da : dc * sa;
    else if constexpr (Ink == kQKInkBlendLighten)
        return sc * da > dc * sa ? sc * da : dc * sa;
    else if constexpr (Ink == kQKInkBlendDodge) {
        // The divisor is positive for premultiplied inputs whenever the branch is taken.
        if (dc * sa + sc * da < sa * da && sa > sc)
            return sa * (sa * dc) / (sa - sc);
        return sa * da;
    } else if constexpr (Ink == kQKInkBlendBurn) {
        if (dc * sa + sc * da > sa * da)
            return sc == 0 ? sa * da : sa * (dc * sa + sc * da - sa * da) / sc;
        return 0;
    } else if constexpr (Ink == kQKInkBlendHardLight)
        return 2 * sc < sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc);
    else if constexpr (Ink == kQKInkBlendSoftLight) {
        if (2 * sc < sa)
            return da == 0 ? 0 : dc * (sa * da + (sa - 2 * sc) * (da - dc)) / da;
        if (8 * dc < da)
            return dc * (sa * da * da - (3 * da - 8 * dc) * (2 * sc - sa) * (da - dc)) / (da * da);
        int64_t q = QKSqrtWord(uint32_t(dc * da) & 0xffff);
        return sa * dc + (2 * sc - sa) * (q - dc);
    } else {
        static_assert(Ink == kQKInkBlendExclusion);
        return dc * sa + sc * da - 2 * sc * dc;
    }
}

inline uint32_t ClampedDiv255(int64_t sum) { return sum <= 0 ? 0 : QKDiv255(uint32_t(sum)) & 0xff; }

// Inks 41-49. Opaque: the destination's alpha is taken as 255 and the result's alpha is 0.
template <uint32_t Ink, bool Opaque> uint32_t Separable(uint32_t d, uint32_t s) {
    uint32_t sa = s >> 24, da = Opaque ? 255 : d >> 24;
    if (sa == 0)
        return Opaque ? d & 0x00ffffffu : d;
    if (!Opaque && da == 0)
        return s;
    uint32_t r = 0;
    for (uint32_t i = 0; i < 3; i++) {
        int64_t sc = Byte(s, i), dc = Byte(d, i);
        uint32_t c;
        if constexpr (Ink == kQKInkBlendDifference) {
            int64_t low = sc * da < dc * sa ? sc * da : dc * sa;
            c = uint32_t(sc + dc - 2 * int64_t(QKDiv255(uint32_t(low)))) & 0xff;
        } else
            c = ClampedDiv255(dc * (255 - sa) + sc * (255 - int64_t(da)) + BlendTerm<Ink>(sc, sa, dc, da));
        r |= c << (8 * i);
    }
    if (!Opaque)
        r |= ((sa + da - QKDiv255(sa * da)) & 0xff) << 24;
    return r;
}

// Inks 26-40 on a destination with its own alpha, per component.
template <uint32_t Ink> uint32_t Compositing(uint32_t d, uint32_t s) {
    uint32_t sa = s >> 24, da = d >> 24;
    if constexpr (Ink == kQKInkBlendClear)
        return 0;
    else if constexpr (Ink == kQKInkBlendSrc)
        return s;
    else if constexpr (Ink == kQKInkBlendDst)
        return d;
    else if constexpr (Ink == kQKInkBlendDstOver)
        return d + QKPixelScale(s, 255 - da);
    else if constexpr (Ink == kQKInkBlendSrcIn)
        return QKPixelScale(s, da);
    else if constexpr (Ink == kQKInkBlendDstIn)
        return QKPixelScale(d, sa);
    else if constexpr (Ink == kQKInkBlendSrcOut)
        return QKPixelScale(s, 255 - da);
    else if constexpr (Ink == kQKInkBlendDstOut)
        return QKPixelScale(d, 255 - sa);
    else if constexpr (Ink == kQKInkBlendSrcAtop)
        return QKPixelMix(s, d, da, 255 - sa);
    else if constexpr (Ink == kQKInkBlendDstAtop)
        return QKPixelMix(d, s, sa, 255 - da);
    else if constexpr (Ink == kQKInkBlendXor)
        return QKPixelMix(s, d, 255 - da, 255 - sa);
    else if constexpr (Ink == kQKInkBlendPlus)
        return QKPixelAddSaturate(s, d);
    else if constexpr (Ink == kQKInkBlendMultiply)
        return QKPixelMix(s, d, 255 - da, 255 - sa) + QKPixelMul(s, d);
    else {
        static_assert(Ink == kQKInkBlendScreen);
        return d + QKPixelMul(s, QKPixelNot(d));
    }
}

// The opaque-destination forms of inks 26-49 that differ from the general ones.
uint32_t OpaqueSrcAtop(uint32_t d, uint32_t s) { return QKPixelMix(s, d, 255, 255 - (s >> 24)); }
uint32_t OpaqueMultiply(uint32_t d, uint32_t s) { return QKPixelScale(d, 255 - (s >> 24)) + QKPixelMul(s, d); }
uint32_t OpaqueScreen(uint32_t d, uint32_t s) { return d + QKPixelMul(s, QKPixelNot(d)); }

// One row of a per-pixel function from pixel `from` on: the opacity step is skipped at 255.
template <uint32_t (*Pixel)(uint32_t, uint32_t)>
inline void PixelRow(uint32_t *d, const uint32_t *s, uint32_t from, uint32_t n, uint32_t opacity) {
    if (opacity == 255) {
        for (uint32_t i = from; i < n; i++)
            d[i] = Pixel(d[i], s[i]);
    } else {
        for (uint32_t i = from; i < n; i++)
            d[i] = QKPixelMix(Pixel(d[i], s[i]), d[i], opacity, 255 - opacity);
    }
}

// A combiner from a per-pixel function.
template <uint32_t (*Pixel)(uint32_t, uint32_t)>
void Combine(uint32_t *destination, int32_t destination_stride, const uint32_t *source, uint32_t source_stride,
             uint32_t width, uint32_t height, uint32_t opacity) {
    if (opacity == 0)
        return;
    QKWalkRows(destination, destination_stride, source, source_stride, width, height,
               [opacity](uint32_t *d, const uint32_t *s, uint32_t n) { PixelRow<Pixel>(d, s, 0, n, opacity); });
}

#if defined(QK_INK_VECTOR_ROWS)
// Four pixels at a time in 16-bit lanes: a half holds two pixels' four components each. Every
// scaled component, and for premultiplied pixels every sum of two products, stays within
// 65025, so each lane rounds exactly as QKDiv255 does (the one-pixel lanes overflow too where
// a colour byte exceeds its alpha).
namespace vec {
inline __m128i Load(const uint32_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void Store(uint32_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
inline __m128i Low(__m128i p) { return _mm_unpacklo_epi8(p, _mm_setzero_si128()); }
inline __m128i High(__m128i p) { return _mm_unpackhi_epi8(p, _mm_setzero_si128()); }
// (t + (t >> 8)) >> 8 with t = x + 128 is t × 257 >> 16: the fraction t / 65536 never carries
// past a whole multiple of 256.
inline __m128i Div255(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(0x0101));
}
// Each pixel's alpha in all four of its lanes.
inline __m128i Alphas(__m128i half) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
inline __m128i Inverse(__m128i a) { return _mm_xor_si128(a, _mm_set1_epi16(0xff)); }

// A pair of 16-bit halves for one factor per pixel (alpha-like) or one for all.
struct Factor {
    __m128i low, high;
};
inline Factor AlphaOf(__m128i p) { return {Alphas(Low(p)), Alphas(High(p))}; }
inline Factor InverseAlphaOf(__m128i p) {
    Factor f = AlphaOf(p);
    return {Inverse(f.low), Inverse(f.high)};
}
inline Factor Constant(uint32_t a) {
    __m128i v = _mm_set1_epi16(short(a));
    return {v, v};
}

inline __m128i Scale(__m128i p, Factor a) {
    return _mm_packus_epi16(Div255(_mm_mullo_epi16(Low(p), a.low)), Div255(_mm_mullo_epi16(High(p), a.high)));
}
inline __m128i Mix(__m128i p, __m128i q, Factor a, Factor b) {
    __m128i low = _mm_add_epi16(_mm_mullo_epi16(Low(p), a.low), _mm_mullo_epi16(Low(q), b.low));
    __m128i high = _mm_add_epi16(_mm_mullo_epi16(High(p), a.high), _mm_mullo_epi16(High(q), b.high));
    return _mm_packus_epi16(Div255(low), Div255(high));
}

// The four-pixel forms of the Porter-Duff inks and plus, as Compositing and OpaqueSrcAtop.
template <uint32_t Ink> inline __m128i Compositing(__m128i d, __m128i s) {
    if constexpr (Ink == kQKInkBlendClear)
        return _mm_setzero_si128();
    else if constexpr (Ink == kQKInkBlendSrc)
        return s;
    else if constexpr (Ink == kQKInkBlendDst)
        return d;
    else if constexpr (Ink == kQKInkBlendDstOver)
        return _mm_add_epi32(d, Scale(s, InverseAlphaOf(d)));
    else if constexpr (Ink == kQKInkBlendSrcIn)
        return Scale(s, AlphaOf(d));
    else if constexpr (Ink == kQKInkBlendDstIn)
        return Scale(d, AlphaOf(s));
    else if constexpr (Ink == kQKInkBlendSrcOut)
        return Scale(s, InverseAlphaOf(d));
    else if constexpr (Ink == kQKInkBlendDstOut)
        return Scale(d, InverseAlphaOf(s));
    else if constexpr (Ink == kQKInkBlendSrcAtop)
        return Mix(s, d, AlphaOf(d), InverseAlphaOf(s));
    else if constexpr (Ink == kQKInkBlendDstAtop)
        return Mix(d, s, AlphaOf(s), InverseAlphaOf(d));
    else if constexpr (Ink == kQKInkBlendXor)
        return Mix(s, d, InverseAlphaOf(d), InverseAlphaOf(s));
    else {
        static_assert(Ink == kQKInkBlendPlus);
        return _mm_adds_epu8(s, d);
    }
}
inline __m128i OpaqueSrcAtop(__m128i d, __m128i s) { return Mix(s, d, Constant(255), InverseAlphaOf(s)); }

// Pixels 0 to the last multiple of four; returns where the one-pixel tail starts.
template <__m128i (*Vector)(__m128i, __m128i)>
inline uint32_t Row(uint32_t *d, const uint32_t *s, uint32_t n, uint32_t opacity) {
    uint32_t i = 0;
    if (opacity == 255) {
        // Rows of zeros: the library's wider stores. (Its copy was up to nine times slower
        // than this loop for some placements of the two buffers.)
        if constexpr (Vector == &Compositing<kQKInkBlendClear>) {
            uint32_t whole = n & ~3u;
            std::memset(d, 0, size_t(whole) * 4);
            return whole;
        }
        // Sixteen pixels a step, all loads before the stores.
        for (; i + 16 <= n; i += 16) {
            __m128i d0 = Load(d + i), d1 = Load(d + i + 4), d2 = Load(d + i + 8), d3 = Load(d + i + 12);
            __m128i s0 = Load(s + i), s1 = Load(s + i + 4), s2 = Load(s + i + 8), s3 = Load(s + i + 12);
            Store(d + i, Vector(d0, s0));
            Store(d + i + 4, Vector(d1, s1));
            Store(d + i + 8, Vector(d2, s2));
            Store(d + i + 12, Vector(d3, s3));
        }
        for (; i + 4 <= n; i += 4)
            Store(d + i, Vector(Load(d + i), Load(s + i)));
    } else {
        Factor a = Constant(opacity), b = Constant(255 - opacity);
        for (; i + 4 <= n; i += 4) {
            __m128i dv = Load(d + i);
            Store(d + i, Mix(Vector(dv, Load(s + i)), dv, a, b));
        }
    }
    return i;
}
} // namespace vec

// Rows that follow each other without a gap on both sides are walked as one long row.
inline void Contiguous(int32_t destination_stride, uint32_t source_stride, uint32_t &width, uint32_t &height) {
    if (width != 0 && height > 1 && destination_stride >= 0 && uint32_t(destination_stride) == source_stride &&
        source_stride / 4 == width && source_stride % 4 == 0 && height <= UINT32_MAX / width) {
        width *= height;
        height = 1;
    }
}

// A combiner with a four-pixel form, the one-pixel function taking the tail.
template <uint32_t (*Pixel)(uint32_t, uint32_t), __m128i (*Vector)(__m128i, __m128i)>
void CombineVector(uint32_t *destination, int32_t destination_stride, const uint32_t *source,
                   uint32_t source_stride, uint32_t width, uint32_t height, uint32_t opacity) {
    if (opacity == 0)
        return;
    if (!QKInkKernelsVectorRows()) {
        Combine<Pixel>(destination, destination_stride, source, source_stride, width, height, opacity);
        return;
    }
    Contiguous(destination_stride, source_stride, width, height);
    QKWalkRows(destination, destination_stride, source, source_stride, width, height,
               [opacity](uint32_t *d, const uint32_t *s, uint32_t n) {
                   PixelRow<Pixel>(d, s, vec::Row<Vector>(d, s, n, opacity), n, opacity);
               });
}

template <uint32_t Ink> constexpr QKSurfaceCombiner kCompositingVector =
    CombineVector<Compositing<Ink>, vec::Compositing<Ink>>;
constexpr QKSurfaceCombiner kOpaqueSrcAtop = CombineVector<OpaqueSrcAtop, vec::OpaqueSrcAtop>;
#else
template <uint32_t Ink> constexpr QKSurfaceCombiner kCompositingVector = Combine<Compositing<Ink>>;
constexpr QKSurfaceCombiner kOpaqueSrcAtop = Combine<OpaqueSrcAtop>;
#endif

// Source and destination unchanged at every opacity (d × o + d × (255 − o) over 255 is d).
void CombineDst(uint32_t *, int32_t, const uint32_t *, uint32_t, uint32_t, uint32_t, uint32_t) {}

template <uint32_t Ink> constexpr QKSurfaceCombiner kGeneral = Combine<General<Ink>>;
template <uint32_t Ink> constexpr QKSurfaceCombiner kOpaque = Combine<OpaqueDestination<Ink>>;
template <uint32_t Ink> constexpr QKSurfaceCombiner kCompositing = Combine<Compositing<Ink>>;
template <uint32_t Ink> constexpr QKSurfaceCombiner kSeparable = Combine<Separable<Ink, false>>;
template <uint32_t Ink> constexpr QKSurfaceCombiner kSeparableOpaque = Combine<Separable<Ink, true>>;

} // namespace

namespace {
// Source over one pixel without branches: a zero source leaves the destination and an opaque
// one replaces it by the formula itself. Testing for them per pixel or per group of four cost
// more than it saved on mixed content (the compiler vectorises the plain loop).
template <bool Full> inline uint32_t Over(uint32_t d, uint32_t s, uint32_t opacity) {
    uint32_t p = Full ? s : QKPixelScale(s, opacity);
    return p + QKPixelScale(d, QKPixelInverseAlpha(p));
}

template <bool Full> void OverRow(uint32_t *d, const uint32_t *s, uint32_t n, uint32_t opacity) {
    for (uint32_t i = 0; i < n; i++)
        d[i] = Over<Full>(d[i], s[i], opacity);
}
} // namespace

#if defined(QK_INK_VECTOR_ROWS)
namespace {
// At full opacity a zero source gives its destination back and an opaque one itself, so eight
// zero or eight opaque source words skip the arithmetic.
inline __m128i OverFull(__m128i d, __m128i s) { return _mm_add_epi32(s, vec::Scale(d, vec::InverseAlphaOf(s))); }

uint32_t OverFullRow(uint32_t *d, const uint32_t *s, uint32_t n) {
    const __m128i alpha = _mm_set1_epi32(int(kAlpha));
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i s0 = vec::Load(s + i), s1 = vec::Load(s + i + 4);
        __m128i any = _mm_or_si128(s0, s1), all = _mm_and_si128(s0, s1);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xffff)
            continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alpha), alpha)) == 0xffff) {
            vec::Store(d + i, s0);
            vec::Store(d + i + 4, s1);
            continue;
        }
        __m128i d0 = vec::Load(d + i), d1 = vec::Load(d + i + 4);
        vec::Store(d + i, OverFull(d0, s0));
        vec::Store(d + i + 4, OverFull(d1, s1));
    }
    for (; i + 4 <= n; i += 4)
        vec::Store(d + i, OverFull(vec::Load(d + i), vec::Load(s + i)));
    return i;
}

// Source over on four pixels below full opacity (a zero source word gives its destination
// back); returns where the tail starts.
inline __m128i OverPartial(__m128i d, __m128i s, vec::Factor o) {
    // The scaled source's halves give its alphas without unpacking it again.
    __m128i low = vec::Div255(_mm_mullo_epi16(vec::Low(s), o.low));
    __m128i high = vec::Div255(_mm_mullo_epi16(vec::High(s), o.high));
    vec::Factor inverse = {vec::Inverse(vec::Alphas(low)), vec::Inverse(vec::Alphas(high))};
    return _mm_add_epi32(_mm_packus_epi16(low, high), vec::Scale(d, inverse));
}

uint32_t OverPartialRow(uint32_t *d, const uint32_t *s, uint32_t n, uint32_t opacity) {
    vec::Factor o = vec::Constant(opacity);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i d0 = vec::Load(d + i), d1 = vec::Load(d + i + 4), s0 = vec::Load(s + i), s1 = vec::Load(s + i + 4);
        vec::Store(d + i, OverPartial(d0, s0, o));
        vec::Store(d + i + 4, OverPartial(d1, s1, o));
    }
    for (; i + 4 <= n; i += 4)
        vec::Store(d + i, OverPartial(vec::Load(d + i), vec::Load(s + i), o));
    return i;
}
} // namespace
#endif

void QKSurfaceCombineSourceOver(uint32_t *destination, int32_t destination_stride, const uint32_t *source,
                                uint32_t source_stride, uint32_t width, uint32_t height, uint32_t opacity) {
    if (opacity == 0)
        return;
    bool vector = QKInkKernelsVectorRows();
#if defined(QK_INK_VECTOR_ROWS)
    if (vector)
        Contiguous(destination_stride, source_stride, width, height);
#endif
    QKWalkRows(destination, destination_stride, source, source_stride, width, height,
               [opacity, vector](uint32_t *d, const uint32_t *s, uint32_t n) {
                   uint32_t from = 0;
#if defined(QK_INK_VECTOR_ROWS)
                   if (vector)
                       from = opacity == 255 ? OverFullRow(d, s, n)
                                             : OverPartialRow(d, s, n, opacity);
#else
                   (void)vector;
#endif
                   if (opacity == 255)
                       OverRow<true>(d + from, s + from, n - from, opacity);
                   else
                       OverRow<false>(d + from, s + from, n - from, opacity);
               });
}

void QKBitmapCompositeSourceOver(uint32_t *destination, int32_t destination_stride, const uint32_t *source,
                                 uint32_t source_stride, uint32_t width, uint32_t height, uint32_t opacity) {
    if (opacity == 0)
        return;
    QKWalkRows(destination, destination_stride, source, source_stride, width, height,
               [opacity](uint32_t *d, const uint32_t *s, uint32_t n) {
                   for (uint32_t i = 0; i < n; i++) {
                       uint32_t sa = s[i] >> 24;
                       if (sa == 0)
                           continue;
                       uint32_t m = opacity == 255 ? sa : QKDiv255(sa * opacity);
                       uint32_t opaque = s[i] | kAlpha;
                       d[i] = m == 255 ? opaque : QKPixelMix(opaque, d[i], m, 255 - m);
                   }
               });
}

const QKSurfaceCombiner QKSurfaceCombinersDstAlpha[kQKInkCount] = {
    kGeneral<0>,  kGeneral<1>,  kGeneral<2>,  QKSurfaceCombineSourceOver,
    kGeneral<4>,  kGeneral<5>,  kGeneral<6>,  kGeneral<7>,
    kGeneral<8>,  kGeneral<9>,  kGeneral<10>, kGeneral<11>,
    kGeneral<12>, kGeneral<13>, kGeneral<14>, kGeneral<15>,
    kGeneral<kQKInkSrcAndReverse>, kGeneral<kQKInkSrcAnd>, // the two bit-clear inks
    kGeneral<18>, kGeneral<19>, kGeneral<20>, kGeneral<21>,
    kGeneral<22>, kGeneral<23>, kGeneral<24>, kGeneral<25>,
    kCompositingVector<26>, kCompositingVector<27>, CombineDst, QKSurfaceCombineSourceOver,
    kCompositingVector<30>, kCompositingVector<31>, kCompositingVector<32>, kCompositingVector<33>,
    kCompositingVector<34>, kCompositingVector<35>, kCompositingVector<36>, kCompositingVector<37>,
    kCompositingVector<38>, kCompositing<39>, kCompositing<40>,
    kSeparable<41>, kSeparable<42>, kSeparable<43>, kSeparable<44>, kSeparable<45>,
    kSeparable<46>, kSeparable<47>, kSeparable<48>, kSeparable<49>,
};

const QKSurfaceCombiner QKSurfaceCombinersDstNoAlpha[kQKInkCount] = {
    kOpaque<0>,  kOpaque<1>,  kOpaque<2>,  QKSurfaceCombineSourceOver,
    kOpaque<4>,  kOpaque<5>,  kOpaque<6>,  kOpaque<7>,
    kOpaque<8>,  kOpaque<9>,  kOpaque<10>, kOpaque<11>,
    kOpaque<12>, kOpaque<13>, kOpaque<14>, kOpaque<15>,
    kOpaque<kQKInkSrcAndReverse>, kOpaque<kQKInkSrcAnd>,
    kOpaque<18>, kOpaque<19>, kOpaque<20>, kOpaque<21>,
    kOpaque<22>, kOpaque<23>, kOpaque<24>, kOpaque<25>,
    kCompositingVector<kQKInkBlendClear>,   // blendClear
    kCompositingVector<kQKInkBlendSrc>,     // blendSrc
    CombineDst,                             // blendDst
    QKSurfaceCombineSourceOver,             // blendSrcOver
    CombineDst,                             // blendDstOver
    kCompositingVector<kQKInkBlendSrc>,     // blendSrcIn
    kCompositingVector<kQKInkBlendDstIn>,   // blendDstIn
    kCompositingVector<kQKInkBlendClear>,   // blendSrcOut
    kCompositingVector<kQKInkBlendDstOut>,  // blendDstOut
    kOpaqueSrcAtop,                         // blendSrcAtop
    kCompositingVector<kQKInkBlendDstIn>,   // blendDstAtop
    kCompositingVector<kQKInkBlendDstOut>,  // blendXor
    kCompositingVector<kQKInkBlendPlus>,    // blendPlus
    Combine<OpaqueMultiply>,          // blendMultiply
    Combine<OpaqueScreen>,            // blendScreen
    kSeparableOpaque<41>, kSeparableOpaque<42>, kSeparableOpaque<43>, kSeparableOpaque<44>,
    kSeparableOpaque<45>, kSeparableOpaque<46>, kSeparableOpaque<47>, kSeparableOpaque<48>,
    kSeparableOpaque<49>,
};

uint32_t QKPixelTransferSourceOver(uint32_t destination, uint32_t source) {
    return source + QKPixelScale(destination, QKPixelInverseAlpha(source));
}

namespace {
uint32_t TransferClear(uint32_t, uint32_t) { return 0; }
} // namespace

const QKPixelTransferProc QKPixelTransferProcs[kQKPixelTransferProcCount] = {
    General<0>,  General<1>,  General<2>,  QKPixelTransferSourceOver,
    General<4>,  General<5>,  General<6>,  General<7>,
    General<8>,  General<9>,  General<10>, General<11>,
    General<12>, General<13>, General<14>, General<15>,
    General<18>, General<19>, General<20>, General<21>,
    General<22>, General<23>, General<24>, General<25>,
    TransferClear, Compositing<27>, Compositing<28>, QKPixelTransferSourceOver,
    Compositing<30>, Compositing<31>, Compositing<32>, Compositing<33>,
    Compositing<34>, Compositing<35>, Compositing<36>, Compositing<37>,
    Compositing<38>, Compositing<39>, Compositing<40>,
    Separable<41, false>, Separable<42, false>, Separable<43, false>, Separable<44, false>,
    Separable<45, false>, Separable<46, false>, Separable<47, false>, Separable<48, false>,
    Separable<49, false>,
};

uint32_t QKGfxLegacyBlendModeToKernelIndex(uint32_t mode) {
    if (mode >= 28 && mode <= 51)
        return mode - 28;
    if (mode >= 14 && mode <= 19)
        return mode - 14 + 38;
    switch (mode) {
    case 52: return 25;
    case 53: return 26;
    case 0: return 24;
    case 3: return 29;
    case 4: return 31;
    case 5: return 33;
    case 6: return 28;
    case 7: return 30;
    case 8: return 32;
    case 9: return 34;
    case 10: return 35;
    case 12: return 36;
    case 13: return 37;
    case 20: return 45;
    case 21: return 44;
    case 22: return 46;
    case 23: return 47;
    default: return 27;
    }
}
