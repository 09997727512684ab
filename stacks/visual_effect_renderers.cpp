// The visual effects' frames. Each renderer is a few composites of the two pictures into
// the surface; the geometry is integer arithmetic on the elapsed time, so that frames are
// reproducible pixel for pixel and the last one (e = D) is the target itself.
#include "stacks/visual_effect_renderers.h"

#include <algorithm>
#include <cstdint>

#include "script/visual_effect.h"
#include "stacks/stack_surface.h"

namespace {

// The frame's inputs in the form the geometry uses: sizes as 64-bit unsigned numbers.
struct Frame {
    QKStackSurface &surface;
    QKGfxImageRef from, to;
    const QKRectangle &area;
    uint64_t w, h, e, d;
    uint32_t direction;
};

// A rectangle relative to the area's top left; may reach outside it.
struct Box {
    int64_t x, y, w, h;
};

// The part of the image at (sx, sy) drawn unscaled at the destination, both cut to the area
// by the same amount so that the picture does not move.
void Place(Frame &f, QKGfxImageRef image, Box dest, int64_t sx, int64_t sy, uint8_t opacity = 255,
           uint32_t mode = kQKEffectBlendCopy) {
    if (image == nullptr)
        return;
    int64_t x0 = std::max<int64_t>(dest.x, 0), y0 = std::max<int64_t>(dest.y, 0);
    int64_t x1 = std::min<int64_t>(dest.x + dest.w, int64_t(f.w));
    int64_t y1 = std::min<int64_t>(dest.y + dest.h, int64_t(f.h));
    if (x1 <= x0 || y1 <= y0)
        return;
    QKGfxIntegerRectangle to_rect = {int32_t(f.area.x + x0), int32_t(f.area.y + y0), int32_t(x1 - x0),
                                     int32_t(y1 - y0)};
    QKGfxIntegerRectangle from_rect = {int32_t(sx + (x0 - dest.x)), int32_t(sy + (y0 - dest.y)), int32_t(x1 - x0),
                                       int32_t(y1 - y0)};
    f.surface.composite(to_rect, image, from_rect, opacity, mode);
}

// The same part of the image: it shows through the destination in place.
void SamePart(Frame &f, QKGfxImageRef image, Box dest) {
    Place(f, image, dest, dest.x, dest.y);
}

// The whole image moved by an offset.
void Moved(Frame &f, QKGfxImageRef image, int64_t dx, int64_t dy) {
    Place(f, image, Box{dx, dy, int64_t(f.w), int64_t(f.h)}, 0, 0);
}

void Over(Frame &f, QKGfxImageRef image) {
    Moved(f, image, 0, 0);
}

// The whole image (the area's size) scaled into the destination, which lies in the area.
void Scaled(Frame &f, QKGfxImageRef image, Box dest) {
    if (image == nullptr || dest.w <= 0 || dest.h <= 0)
        return;
    QKGfxIntegerRectangle to_rect = {int32_t(f.area.x + dest.x), int32_t(f.area.y + dest.y), int32_t(dest.w),
                                     int32_t(dest.h)};
    QKGfxIntegerRectangle from_rect = {0, 0, int32_t(f.w), int32_t(f.h)};
    f.surface.composite(to_rect, image, from_rect, 255, kQKEffectBlendCopy);
}

// e · n / D, the share of n the elapsed time has reached.
int64_t Share(const Frame &f, uint64_t n) {
    return int64_t(f.e * n / f.d);
}
// (D − e) · n / D, the share still to go.
int64_t Rest(const Frame &f, uint64_t n) {
    return int64_t((f.d - f.e) * n / f.d);
}

bool IsSide(uint32_t direction) {
    return direction == kQKEffectDown || direction == kQKEffectLeft || direction == kQKEffectRight ||
           direction == kQKEffectUp;
}

// The distance a side effect has travelled: across for left and right, down otherwise.
int64_t Travel(const Frame &f) {
    bool across = f.direction == kQKEffectLeft || f.direction == kQKEffectRight;
    return Share(f, across ? f.w : f.h);
}

// ---------------------------------------------------------------------------------------
// The kinds.

// A centred band of the old picture narrows to nothing (close), or one of the new picture
// widens from nothing (open).
void BarnDoor(Frame &f) {
    int64_t h = int64_t(f.h);
    if (f.direction == kQKEffectClose) {
        Over(f, f.to);
        SamePart(f, f.from, Box{int64_t(f.e * (f.w / 2) / f.d), 0, Rest(f, f.w), h});
    } else {
        Over(f, f.from);
        SamePart(f, f.to, Box{int64_t((f.d - f.e) * (f.w / 2) / f.d), 0, Share(f, f.w), h});
    }
}

// Columns of squares grow down; odd columns start half a period up, so that the squares
// alternate.
void Checkerboard(Frame &f) {
    Over(f, f.from);
    int64_t g = int64_t(2 * kQKEffectSquareSize * f.e / f.d);
    int64_t size = kQKEffectSquareSize, period = 2 * kQKEffectSquareSize;
    for (int64_t x = 0; x < int64_t(f.w); x += size) {
        int64_t y = (x / size) % 2 == 0 ? 0 : -size;
        for (; y < int64_t(f.h); y += period)
            SamePart(f, f.to, Box{x, y, size, g});
    }
}

void Dissolve(Frame &f) {
    Place(f, f.from, Box{0, 0, int64_t(f.w), int64_t(f.h)}, 0, 0, 255, kQKEffectBlendSourceOver);
    uint8_t opacity = uint8_t(f.e * 255 / f.d);
    Place(f, f.to, Box{0, 0, int64_t(f.w), int64_t(f.h)}, 0, 0, opacity, kQKEffectBlendSourceOver);
}

// A centred rectangle of the old picture shrinks (close), or one of the new grows (open).
void Iris(Frame &f) {
    if (f.direction == kQKEffectClose) {
        Over(f, f.to);
        SamePart(f, f.from, Box{Share(f, f.w) / 2, Share(f, f.h) / 2, Rest(f, f.w), Rest(f, f.h)});
    } else {
        Over(f, f.from);
        SamePart(f, f.to, Box{Rest(f, f.w) / 2, Rest(f, f.h) / 2, Share(f, f.w), Share(f, f.h)});
    }
}

// The old picture moves out in the direction, the new one adjoins it from the other side.
void Push(Frame &f) {
    int64_t o = Travel(f), w = int64_t(f.w), h = int64_t(f.h);
    switch (f.direction) {
    case kQKEffectDown:
        Moved(f, f.from, 0, o);
        Moved(f, f.to, 0, o - h);
        break;
    case kQKEffectUp:
        Moved(f, f.from, 0, -o);
        Moved(f, f.to, 0, h - o);
        break;
    case kQKEffectRight:
        Moved(f, f.from, o, 0);
        Moved(f, f.to, o - w, 0);
        break;
    case kQKEffectLeft:
        Moved(f, f.from, -o, 0);
        Moved(f, f.to, w - o, 0);
        break;
    default:
        break;
    }
}

// The old picture moves out in the direction and uncovers the new one in place.
void Reveal(Frame &f) {
    if (!IsSide(f.direction))
        return;
    int64_t o = Travel(f), w = int64_t(f.w), h = int64_t(f.h);
    switch (f.direction) {
    case kQKEffectDown:
        Moved(f, f.from, 0, o);
        SamePart(f, f.to, Box{0, 0, w, o});
        break;
    case kQKEffectUp:
        Moved(f, f.from, 0, -o);
        SamePart(f, f.to, Box{0, h - o, w, o});
        break;
    case kQKEffectRight:
        Moved(f, f.from, o, 0);
        SamePart(f, f.to, Box{0, 0, o, h});
        break;
    default: // left
        Moved(f, f.from, -o, 0);
        SamePart(f, f.to, Box{w - o, 0, o, h});
        break;
    }
}

// The new picture slides in over the old one, which stays.
void Scroll(Frame &f) {
    Over(f, f.from);
    int64_t w = int64_t(f.w), h = int64_t(f.h);
    switch (f.direction) {
    case kQKEffectDown:
        Moved(f, f.to, 0, Share(f, f.h) - h);
        break;
    case kQKEffectUp:
        Moved(f, f.to, 0, h - Share(f, f.h));
        break;
    case kQKEffectRight:
        Moved(f, f.to, Share(f, f.w) - w, 0);
        break;
    case kQKEffectLeft:
        Moved(f, f.to, w - Share(f, f.w), 0);
        break;
    default:
        break;
    }
}

// Where a band of height size sits in the area's height for shrink and stretch: at the
// bottom, the top, or (any other direction) the centre.
int64_t BandOffset(const Frame &f, int64_t size) {
    int64_t h = int64_t(f.h);
    if (f.direction == kQKEffectBottom)
        return h - size;
    if (f.direction == kQKEffectTop)
        return 0;
    return (h - size) / 2;
}

// The old picture is squeezed towards the edge (or centre); the new one shows in place
// around it.
void Shrink(Frame &f) {
    int64_t w = int64_t(f.w), h = int64_t(f.h);
    int64_t size = h - Share(f, f.h);
    int64_t d = BandOffset(f, size);
    Scaled(f, f.from, Box{0, d, w, size});
    if (d > 0)
        SamePart(f, f.to, Box{0, 0, w, d});
    if (h - d - size > 0)
        SamePart(f, f.to, Box{0, d + size, w, h - d - size});
}

// The new picture is stretched from the edge (or centre) over the old one.
void Stretch(Frame &f) {
    Over(f, f.from);
    int64_t size = Share(f, f.h);
    Scaled(f, f.to, Box{0, BandOffset(f, size), int64_t(f.w), size});
}

// Slats of the new picture, one every 64 rows, each growing down to the next.
void Venetian(Frame &f) {
    Over(f, f.from);
    int64_t size = int64_t(kQKEffectSlatSize * f.e / f.d);
    for (int64_t y = 0; y <= int64_t(f.h); y += kQKEffectSlatSize)
        SamePart(f, f.to, Box{0, y, int64_t(f.w), size});
}

// A band of the new picture grows from the edge the wipe starts at; both stay in place.
void Wipe(Frame &f) {
    if (!IsSide(f.direction))
        return;
    int64_t r = Travel(f), w = int64_t(f.w), h = int64_t(f.h);
    switch (f.direction) {
    case kQKEffectDown:
        SamePart(f, f.to, Box{0, 0, w, r});
        SamePart(f, f.from, Box{0, r, w, h - r});
        break;
    case kQKEffectUp:
        SamePart(f, f.to, Box{0, h - r, w, r});
        SamePart(f, f.from, Box{0, 0, w, h - r});
        break;
    case kQKEffectRight:
        SamePart(f, f.to, Box{0, 0, r, h});
        SamePart(f, f.from, Box{r, 0, w - r, h});
        break;
    default: // left
        SamePart(f, f.to, Box{w - r, 0, r, h});
        SamePart(f, f.from, Box{0, 0, w - r, h});
        break;
    }
}

// The new picture grows out of the centre (open, out), or the old one shrinks into it.
void Zoom(Frame &f) {
    int64_t w = int64_t(f.w), h = int64_t(f.h);
    if (f.direction == kQKEffectOpen || f.direction == kQKEffectOut) {
        Over(f, f.from);
        int64_t sw = Share(f, f.w), sh = Share(f, f.h);
        Scaled(f, f.to, Box{(w - sw) / 2, (h - sh) / 2, sw, sh});
    } else {
        Over(f, f.to);
        int64_t sw = Rest(f, f.w), sh = Rest(f, f.h);
        Scaled(f, f.from, Box{(w - sw) / 2, (h - sh) / 2, sw, sh});
    }
}

// Plain, names the platform's effect layer would have played, and unknown kinds.
void Nothing(Frame &) {}

typedef void (*FrameProc)(Frame &f);

template <FrameProc proc>
void Render(QKStackSurface &surface, QKGfxImageRef from, QKGfxImageRef to, const QKVisualEffect &effect,
            const QKRectangle &area, uint32_t elapsed, uint32_t duration) {
    uint64_t d = duration != 0 ? duration : 1;
    Frame frame = {surface, from, to, area, area.width, area.height, std::min<uint64_t>(elapsed, d), d,
                   effect.direction};
    if (area.width == 0 || area.height == 0)
        return;
    proc(frame);
}

} // namespace

uint32_t QKVisualEffectDuration(const QKVisualEffect &effect, uint32_t effect_rate) {
    uint32_t speed = std::clamp<uint32_t>(effect.speed, kQKEffectSpeedVerySlow, kQKEffectSpeedVeryFast);
    uint64_t duration = std::max<uint64_t>(effect_rate / (speed - (kQKEffectSpeedVerySlow - 1)), 1);
    if (effect.kind == kQKEffectDissolve)
        duration *= 2;
    return uint32_t(std::min<uint64_t>(duration, UINT32_MAX));
}

QKVisualEffectRenderer QKVisualEffectGetRenderer(uint32_t kind) {
    switch (kind) {
    case kQKEffectBarnDoor:
        return Render<BarnDoor>;
    case kQKEffectCheckerboard:
        return Render<Checkerboard>;
    case kQKEffectDissolve:
        return Render<Dissolve>;
    case kQKEffectIris:
        return Render<Iris>;
    case kQKEffectPush:
        return Render<Push>;
    case kQKEffectReveal:
        return Render<Reveal>;
    case kQKEffectScroll:
        return Render<Scroll>;
    case kQKEffectShrink:
        return Render<Shrink>;
    case kQKEffectStretch:
        return Render<Stretch>;
    case kQKEffectVenetian:
        return Render<Venetian>;
    case kQKEffectWipe:
        return Render<Wipe>;
    case kQKEffectZoom:
        return Render<Zoom>;
    default:
        return Render<Nothing>;
    }
}

void QKVisualEffectRenderFrame(QKStackSurface &surface, QKGfxImageRef from, QKGfxImageRef to,
                               const QKVisualEffect &effect, const QKRectangle &area, uint32_t elapsed,
                               uint32_t duration) {
    QKVisualEffectGetRenderer(effect.kind)(surface, from, to, effect, area, elapsed, duration);
}
