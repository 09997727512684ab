// The pixel arithmetic of the fifty inks: span combiners over premultiplied pixels in two
// tables indexed by ink (destinations with their own alpha; destinations taken as opaque),
// the source-over combiners, and the per-pixel transfer table of the graphics layer's
// legacy blend modes.
#pragma once

#include "graphics/compositing/pixel_ops.h"
#include "graphics/inks.h"

#include <cstdint>

// The word the "transparent" ink compares unpremultiplied sources with; always 0.
extern const uint32_t QKInkTransparentKey;

// The Porter-Duff, plus and source-over combiners run four pixels a step where the compiler
// offers SSE2, with the same bytes as the one-pixel code. Tests turn that off to compare the
// two; on by default, and always off without SSE2.
void QKInkKernelsSetVectorRows(bool enabled);
bool QKInkKernelsVectorRows();

// Indexed by ink 0-49; several inks share one function.
extern const QKSurfaceCombiner QKSurfaceCombinersDstAlpha[kQKInkCount];
extern const QKSurfaceCombiner QKSurfaceCombinersDstNoAlpha[kQKInkCount];

// Premultiplied source over destination; the opacity scales the source, and a source word of
// 0 leaves its destination pixel as it was.
void QKSurfaceCombineSourceOver(uint32_t *destination, int32_t destination_stride, const uint32_t *source,
                                uint32_t source_stride, uint32_t width, uint32_t height, uint32_t opacity);
// A source of straight (unpremultiplied) alpha over the destination.
void QKBitmapCompositeSourceOver(uint32_t *destination, int32_t destination_stride, const uint32_t *source,
                                 uint32_t source_stride, uint32_t width, uint32_t height, uint32_t opacity);

// One pixel of an ink for destinations with their own alpha: proc(destination, source).
typedef uint32_t (*QKPixelTransferProc)(uint32_t destination, uint32_t source);
constexpr uint32_t kQKPixelTransferProcCount = 48;
// Index = ink for 0-15, ink − 2 for 18-49 (the two bit-clear inks have no entry).
extern const QKPixelTransferProc QKPixelTransferProcs[kQKPixelTransferProcCount];
// s + div255(d × (255 − sa)) per component.
uint32_t QKPixelTransferSourceOver(uint32_t destination, uint32_t source);
// The entry a graphics-layer blend mode draws through: 28-51 → 0-23, 52 → 25, 53 → 26, the
// kit-carried numbers to 24 and 28-47, every other number → 27 (source over).
uint32_t QKGfxLegacyBlendModeToKernelIndex(uint32_t mode);
