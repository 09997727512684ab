// The frames of the visual effects: each renderer draws one frame of the change from the
// picture shown before ("from") to the target ("to") into a stack surface, over an area of
// window pixels, at an elapsed time of a duration (milliseconds, elapsed <= duration).
//
// Every size is a whole number of pixels computed in unsigned integer arithmetic from the
// elapsed time e and the duration D and truncated (64-bit products, so that long effect
// rates and wide windows never wrap). A frame at e = D shows the target exactly (for the
// kinds that have a target); a frame at e = 0 shows the old picture. Positions below are
// relative to the area's top left; "the same part" means a source rectangle equal to the
// destination, so that the image stays in place.
#pragma once

#include <cstdint>

#include "graphics/gfx/image.h"
#include "util/geometry.h"

class QKStackSurface;
struct QKVisualEffect;

// The visual-effect keyword codes the player and the renderers tell apart: kinds,
// directions and images (speeds are 30-34, very slow to very fast).
enum : uint32_t {
    kQKEffectClose = 3,
    kQKEffectOpen = 4,
    kQKEffectIn = 5,
    kQKEffectOut = 6,
    kQKEffectDown = 7,
    kQKEffectLeft = 8,
    kQKEffectRight = 9,
    kQKEffectUp = 10,
    kQKEffectBottom = 11,
    kQKEffectCenter = 12,
    kQKEffectTop = 13,
    kQKEffectBarnDoor = 14,
    kQKEffectCheckerboard = 16,
    kQKEffectDissolve = 17,
    kQKEffectIris = 18,
    kQKEffectPlain = 19,
    kQKEffectPush = 20,
    kQKEffectReveal = 21,
    kQKEffectScroll = 22,
    kQKEffectShrink = 23,
    kQKEffectStretch = 24,
    kQKEffectVenetian = 25,
    kQKEffectWipe = 27,
    kQKEffectZoom = 28,
    kQKEffectSpeedVerySlow = 30,
    kQKEffectSpeedVeryFast = 34,
    kQKEffectImageBlack = 37,
    kQKEffectImageCard = 38,
    kQKEffectImageGray = 39,
    kQKEffectImageInverse = 40,
    kQKEffectImageWhite = 41,
    // A name the platform's effect layer accepted; that layer is absent here, so no
    // effect ever gets this kind from the player.
    kQKEffectPlatform = 44,
};

// The checkerboard's square and a venetian blind's slat.
constexpr uint32_t kQKEffectSquareSize = 64;
constexpr uint32_t kQKEffectSlatSize = 64;

// The surface's blend modes the frames use: a plain copy of opaque pictures, and source
// over for the dissolve.
constexpr uint32_t kQKEffectBlendCopy = 1;
constexpr uint32_t kQKEffectBlendSourceOver = 2;

// One frame of an effect kind. Either image may be null (a plain effect leaves no target):
// what would be drawn from it is left out.
typedef void (*QKVisualEffectRenderer)(QKStackSurface &surface, QKGfxImageRef from, QKGfxImageRef to,
                                       const QKVisualEffect &effect, const QKRectangle &area, uint32_t elapsed,
                                       uint32_t duration);

// How long an effect plays, in milliseconds, at the effect rate: very slow takes the whole
// rate, very fast a fifth; a dissolve twice as long; never less than 1. A speed outside
// very slow to very fast (29 is "very" alone) counts as the nearer end, so that the divisor
// is never 0.
uint32_t QKVisualEffectDuration(const QKVisualEffect &effect, uint32_t effect_rate);

// The renderer of a kind; plain and every kind without frames (0, 44 and unknown codes)
// get one that draws nothing.
QKVisualEffectRenderer QKVisualEffectGetRenderer(uint32_t kind);
// The frame of the effect's kind (a duration of 0 counts as 1; elapsed is cut to it).
void QKVisualEffectRenderFrame(QKStackSurface &surface, QKGfxImageRef from, QKGfxImageRef to,
                               const QKVisualEffect &effect, const QKRectangle &area, uint32_t elapsed,
                               uint32_t duration);
