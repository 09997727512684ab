// The installer mode's answers that need nothing above the run-time state; the layers below
// the engine ask them (see mode_hooks.h for where the others are defined).

#include "runtime/mode_hooks.h"

#include "runtime/predefined_names.h"

QKNameRef QKModeEnvironmentName() {
    return QKN_installer;
}

bool QKModeMakeLocalWindows() { return true; }
