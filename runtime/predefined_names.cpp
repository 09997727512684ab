// The predefined names: their globals and the table, both from predefined_names.inc.
#include "runtime/predefined_names.h"

#include "util/cstring.h"
#include "util/name_services.h"

#define QK_NAME(global, text) QKNameRef QKN_##global;
#include "runtime/predefined_names.inc"
#undef QK_NAME

// Expanding the same list as the globals above keeps each text in one row with the address of its
// own global.
const QKPredefinedName kQKPredefinedNames[kQKPredefinedNameCount] = {
#define QK_NAME(global, text) {text, &QKN_##global},
#include "runtime/predefined_names.inc"
#undef QK_NAME
};

void QKNamesInitialize() {
    // A name that fails does not end the loop; the later ones are still tried.
    for (const QKPredefinedName &n : kQKPredefinedNames)
        if (!QKNameCreateWithCString(n.text, *n.global))
            *n.global = nullptr;
}

void QKNamesFinalize() {
    for (const QKPredefinedName &n : kQKPredefinedNames) {
        // The global is cleared after its release so that it never points at a name it no longer
        // holds.
        QKValueReleaseAny(*n.global);
        *n.global = nullptr;
    }
}
