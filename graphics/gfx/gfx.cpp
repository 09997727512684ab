#include "graphics/gfx/gfx.h"

#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/text.h"

void QKGfxInitialize() {
    // Without a text provider (the host, or before the Windows layer installs one) there are
    // no device contexts: text then measures 0 and draws nothing.
    QKGfxTextContextsInitialize();
    QKGfxTextCacheInitialize();
    QKGfxBlendModesInitialize();
}

void QKGfxFinalize() {
    QKGfxTextContextsFinalize();
    QKGfxTextCacheFinalize();
    QKGfxBlendModesFinalize();
}

void QKGfxFlushCaches() { QKGfxTextCacheFlush(); }
