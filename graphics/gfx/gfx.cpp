#include "graphics/gfx/gfx.h"

#include "graphics/gfx/blend_modes.h"

void QKGfxInitialize() {
    // Minimal form (fonts): the text drawing's two memory device contexts and the
    // text-measure cache are not made yet; they come with text drawing through GDI.
    QKGfxBlendModesInitialize();
}

void QKGfxFinalize() {
    // Minimal form (fonts): the text drawing's device contexts and the text-measure cache
    // are deleted here once they exist.
    QKGfxBlendModesFinalize();
}

void QKGfxFlushCaches() {
    // Minimal form (fonts): no text-measure cache to empty yet.
}
