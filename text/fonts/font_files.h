// The font files scripts load: registered with the display, newest first. A change of the
// list realises every cached font again and lets every open stack re-derive its fonts.
#pragma once

#include "foundation/foundation.h"

#include <cstdint>

// True when the file is in use afterwards (with that flag: a file in use with the other one
// is removed first).
bool QKFontFileAdd(QKStringRef path, bool globally);
// True when the file is no longer in use, also when it never was.
bool QKFontFileRemove(QKStringRef path);
// The paths, newest first, each with one reference, in a new array (QKMemoryDeleteArray);
// false, nothing handed out, when memory runs out.
bool QKFontFileList(uint32_t &r_count, QKStringRef *&r_paths);
// Whether the file is in the list, and with which flag.
bool QKFontFileFind(QKStringRef path, bool &r_globally);
// Forgets the list (engine start).
void QKFontFileListReset();
