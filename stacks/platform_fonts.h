// Platform fonts: the records of the dispatcher's font list as the text layer reads them,
// and what the platform layer provides for that list and for the font functions. The
// Windows layer installs the provider. Without one (on the host) no font is realised (the
// dispatcher answers no record) and every list is empty; the Windows provider itself answers
// zeroed records and empty lists when the engine runs without a user interface.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

// A realised platform font.
struct QKPlatformFontInfo {
    void *handle = nullptr; // the system font (a GDI font on Windows)
    uint16_t size = 0;      // points
    int32_t ascent = 0;     // pixels
    int32_t descent = 0;    // pixels
    uint8_t printer = 0;    // 1 when realised with printer metrics
};

// The platform's font list. `list` is the dispatcher's list head, which only the provider
// interprets.
struct QKPlatformFontProvider {
    // The record of the first matching font of the list, else a new one appended to it.
    QKPlatformFontInfo *(*lookup)(void *&list, QKNameRef name, uint16_t size, uint16_t style, bool printer);
    // The description of the font that holds the record (the name borrowed); false when
    // none does.
    bool (*describe)(void *list, const QKPlatformFontInfo *record, QKNameRef &r_name, uint16_t &r_size,
                     uint16_t &r_style, bool &r_printer);
    // Deletes every font of the list, or those the platform flagged (printer fonts after printing).
    void (*delete_all)(void *&list);
    void (*purge_flagged)(void *&list);
    // The font functions' answers: face names ("printer" for the printer's), the sizes of a
    // face (0 alone for a scalable one), the style names; each a list joined by line feeds.
    bool (*list_names)(QKStringRef which, QKStringRef &r_list);
    bool (*list_sizes)(QKStringRef face, QKStringRef &r_list);
    bool (*list_styles)(QKStringRef &r_list);
};

void QKPlatformFontsSetProvider(const QKPlatformFontProvider *provider);
// The installed provider, or null.
const QKPlatformFontProvider *QKPlatformFontsGetProvider();

// The font functions' lists as the Text module asks for them: the provider's answer, or the
// empty list without a provider. Each hands out a new reference.
bool QKFontListNames(QKStringRef which, QKStringRef &r_list);
bool QKFontListSizes(QKStringRef face, QKStringRef &r_list);
bool QKFontListStyles(QKStringRef &r_list);
