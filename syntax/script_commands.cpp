#include "syntax/script_commands.h"

// Minimal form: none of these commands is built yet; their codes get the classes of
// syntax/command_classes.h, whose parse fails.
QKStatement *QKNewScriptCommand(uint32_t) {
    return nullptr;
}
