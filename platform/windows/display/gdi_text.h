// The graphics layer's text through GDI: the provider of graphics/gfx/text_provider.h over
// memory device contexts in advanced graphics mode, top-down 32-bit DIB sections and path
// recording.
#pragma once

#include "graphics/gfx/text_provider.h"

// GDI's provider table.
const QKGfxTextProvider *QKWindowsGdiTextProvider();
// Installs it for the graphics layer; before QKGfxInitialize, which makes its device
// contexts.
void QKWindowsInstallGdiTextProvider();
