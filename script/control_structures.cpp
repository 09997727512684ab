#include "script/control_structures.h"

#include "script/declarations.h"

// Minimal form: only the declarations have classes; the control structures come with the
// issue 'Control structures, syntax node classes, function and operator templates ...'.
QKStatement *QKNewControlStatement(uint32_t code) {
    return QKNewCoreStatement(code);
}
