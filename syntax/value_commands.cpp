#include "syntax/value_commands.h"

#include "script/minimal_commands.h"

// Minimal form: the value commands of script/minimal_commands.h until the issue 'Engine
// execution core, secure mode, command pattern and value commands ...'.
QKStatement *QKNewValueCommand(uint32_t code) {
    return QKNewMinimalCommand(code);
}
