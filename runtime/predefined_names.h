// The predefined names: the words the engine compares and sends again and again (message
// names, environment, platform, processor, encoding, special-folder, dialog and transfer
// words), made once by QKNamesInitialize and released by QKNamesFinalize. Each global holds
// one reference while the names are alive and is null otherwise; a name that could not be
// made stays null.
//
// A global is QKN_ and the name's text, characters outside identifiers as '_'. Two globals
// hold "Win32": QKN_Win32 is the engine's platform name, QKN_Win32_system the entry of the
// system-name list. QKN_version holds the engine's version string and QKN_asterisk "*".
// The names are listed once, in predefined_names.inc.
#pragma once

#include "foundation/name.h"

#include <cstdint>

// One row of predefined_names.inc each.
constexpr uint32_t kQKPredefinedNameCount = 0
#define QK_NAME(global, text) +1
#include "runtime/predefined_names.inc"
#undef QK_NAME
    ;

// Makes every name, in the order of the table; there is no result.
void QKNamesInitialize();
// Releases every name and clears its global.
void QKNamesFinalize();

// The table, in creation order: each name's text and its global.
struct QKPredefinedName {
    const char *text;
    QKNameRef *global;
};
extern const QKPredefinedName kQKPredefinedNames[kQKPredefinedNameCount];

#define QK_NAME(global, text) extern QKNameRef QKN_##global;
#include "runtime/predefined_names.inc"
#undef QK_NAME
