// What the text benchmarks under Wine set up before their rows: the engine's foundation,
// the Windows display with its font and GDI text providers, the graphics layer, a dispatcher,
// the font cache and one "Tahoma" font of the given size (its handle made, so no row pays
// for it).
#pragma once

#include "foundation/foundation.h"
#include "graphics/gfx/gfx.h"
#include "platform/windows/display/gdi_text.h"
#include "platform/windows/display/windows_display.h"
#include "platform/windows/display/windows_fonts.h"
#include "platform/windows/system_wrappers.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/dispatcher.h"
#include "stacks/platform_fonts.h"
#include "text/fonts/font.h"

// False when any step fails. With error_lists the script error lists are made too (rows that
// run script operations report into them).
inline bool QKBenchOpenTextWorld(uint16_t size, bool error_lists, QKFont *&r_font) {
    r_font = nullptr;
    if (!QKFoundationInitialize() || !QKSystemCreateServices() || (error_lists && !QKScriptErrorListsCreate()))
        return false;
    QKNamesInitialize();
    QKnoui = false;
    QKdisplay = QKWindowsDisplayCreate();
    if (QKdisplay == nullptr || !QKdisplay->open())
        return false;
    QKWindowsInstallFontProvider();
    QKWindowsInstallGdiTextProvider();
    QKGfxInitialize();
    QKdispatcher = new QKDispatcher;
    if (!QKFontCacheInit())
        return false;
    QKNameRef name = nullptr;
    bool made = QKNameCreateWithNativeChars("Tahoma", 6, name) && QKFontCreate(name, 0, size, r_font);
    QKValueRelease(name);
    return made && QKFontGetHandle(r_font) != nullptr;
}
